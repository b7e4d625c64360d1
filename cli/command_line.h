// The converter's command line: `vellumark [options] INPUT.ac...`.
#ifndef VELLUMARK_CLI_COMMAND_LINE_H
#define VELLUMARK_CLI_COMMAND_LINE_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/runtime_layout.h"

namespace vellumark::cli {

// Exit statuses of the converter.
inline constexpr int exit_ok = 0;
// An export reported an error (a file that could not be written).
inline constexpr int exit_export_failed = 1;
// A usage error, or an input that cannot be read or is malformed.
inline constexpr int exit_usage = 2;
// An interrupted run ends with 128 + the signal number (cli/interruption.h).

// The input that stands for standard input, and the name it goes by.
inline constexpr const char* standard_input = "-";
inline constexpr const char* standard_input_label = "<stdin>";

struct command_line {
    std::vector<std::string> inputs;
    // -o: the file to export to, as chosen in the modeller's export dialog.
    std::optional<std::string> output;
    // -d: the folder that every input's files go to (also -o naming a
    // folder).
    std::optional<std::string> output_dir;
    // --object: the name of the object to export instead of the whole model.
    std::optional<std::string> object_name;
    // -l: print each input's object tree and what the export makes of it;
    // write nothing.
    bool list = false;
    // --copy-textures: bring the textures that the files name beside them;
    // --force: also over a different file of the same name.
    bool copy_textures = false;
    bool force = false;
    // --preview: BASE.preview.png, a picture of the figure, after each
    // export.
    bool preview = false;
    // --skip-hidden: objects marked hidden, and everything below them, are
    // left out of the export, the listing and the preview.
    bool skip_hidden = false;
    // --units: the model's unit (cli/model_units.h); --scale: a factor
    // instead; --up z: the model is z-up.
    std::optional<std::string> units;
    std::optional<double> scale;
    bool z_up = false;
    // --runtime: the Poser content folder to write the figure into; --zip:
    // the zip to write it into; --category: its library category
    // (cli/runtime_layout.h).
    std::optional<std::string> runtime;
    std::optional<std::string> zip;
    std::string category = default_category;
    // --silent: the export's own silent flag.
    bool silent = false;
    // -q: no "Done." and no summary.
    bool quiet = false;
};

struct parsed_command_line {
    // Set when the converter is to run; otherwise it ends with exit_status
    // (0 after --help or --version, exit_usage after an error, which has
    // been written to `err`).
    std::optional<command_line> line;
    int exit_status = exit_ok;
};

parsed_command_line parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The lines of --version: the version, then the licence.
std::string version_text();

}  // namespace vellumark::cli

#endif
