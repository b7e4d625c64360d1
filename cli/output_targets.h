// Where each input's files go, and whether an export really replaced them.
#ifndef VELLUMARK_CLI_OUTPUT_TARGETS_H
#define VELLUMARK_CLI_OUTPUT_TARGETS_H

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace vellumark::cli {

// The base path of one input: -o's file without its extension (by the
// export's path rule), as the user gave it; or DIR/ and the input's
// file-name part with -d ("stdin" for standard input), or else the input's
// own path without its extension. A file-name part that the converter makes
// itself has its blanks, tabs and line breaks turned into "_", as object
// names have: the files name each other by it in whitespace-separated lines.
std::string base_path_for(const command_line& line, const std::string& input);

// The three files of a base path, in the order the export writes them.
std::array<std::string, 3> output_files(const std::string& base_path);

// The picture that --preview draws beside them.
std::string preview_file(const std::string& base_path);

// Every file that the converter writes for one base path: the three files,
// and the preview with --preview.
std::vector<std::string> written_files(const command_line& line, const std::string& base_path);

// A message for the first input whose files would overwrite another input's
// files, or an input itself; nullopt when every file is written once.
std::optional<std::string> find_target_clash(const command_line& line, const std::vector<std::string>& base_paths);

// One spelling per file, so that a/../x.obj and x.obj compare equal.
std::string comparable_path(const std::string& file);

// A warning when -o's file-name part holds a blank or a tab, which the
// converter keeps as given: readers that split lines at blanks do not find
// the library and the geometry that the files name. nullopt otherwise.
std::optional<std::string> base_name_warning(const command_line& line);

// The identity of a base path's three files before an export. The export
// writes each file beside its target and moves it over the target only once
// it is complete, so a file that was written has a new identity afterwards;
// one that could not be written is missing or unchanged. This tells a failed
// write also when the export was silent.
// A message for the first input whose files cannot go where they would:
// standard input without -o or -d, an input that is not a regular file (a
// device, a pipe) when its files would go beside it, a base path whose folder
// is something other than a folder. nullopt when all can be written.
std::optional<std::string> find_unwritable_target(const command_line& line,
                                                  const std::vector<std::string>& base_paths);

class target_snapshot {
public:
    explicit target_snapshot(const std::string& base_path);
    const std::array<std::string, 3>& files() const { return files_; }
    // Whether file i (0 .mtl, 1 .obj, 2 .pz3) was written since the snapshot.
    bool replaced(std::size_t index) const;

private:
    struct identity {
        unsigned long long device = 0;
        unsigned long long inode = 0;
    };
    static std::optional<identity> identify(const std::string& file);

    std::array<std::string, 3> files_;
    std::array<std::optional<identity>, 3> before_;
};

}  // namespace vellumark::cli

#endif
