// One input of the converter: read the .ac file into a stand-in host, pick
// the object, run the plug-in's own export on it and report; or, with
// --list, show what the export would make of it.
#ifndef VELLUMARK_CLI_CONVERT_H
#define VELLUMARK_CLI_CONVERT_H

#include <set>
#include <string>

#include "cli/command_line.h"
#include "cli/interruption.h"
#include "cli/progress_bar.h"

namespace vellumark::cli {

// What one run of the converter writes, across its inputs, so that no input
// writes over a file that another one wrote or named (paths as
// comparable_path spells them).
struct run_files {
    // Every input's files (the three and the preview), known before the
    // first input is read.
    std::set<std::string> targets;
    // The textures beside the files that the inputs converted so far name.
    std::set<std::string> textures;
};

// Converts `input` ("-" for standard input) to the three files of
// `base_path`. Returns exit_ok when all three were written, exit_export_failed
// when the export reported an error or a file was not written (also in silent
// mode), exit_usage when the input cannot be read, is malformed (nothing is
// exported then), lacks the object asked for, or when a file of this input
// would land on a texture, or a texture that it brings on another file of
// the run (nothing of the input is written then).
int convert_input(const command_line& line, const std::string& input, const std::string& base_path,
                  run_files& run, progress_bar& progress, interruption_guard& guard);

// The name that messages give an input: "<stdin>" for "-".
std::string input_label(const std::string& input);

}  // namespace vellumark::cli

#endif
