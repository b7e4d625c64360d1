// Writing a figure's library files (cli/runtime_layout.h) into a Runtime
// folder, or into a zip with Runtime/ at its top.
//
// Into a folder: every file goes to a temporary file beside its target
// first; only when all are complete are they renamed over their targets,
// with the interrupting signals held back for those few renames, so that an
// interruption leaves the Runtime as it was (or, after the renames, whole).
// The export's own kind of file replaces an earlier one; a texture that is
// already there with other bytes stays unless forced.
#ifndef VELLUMARK_CLI_RUNTIME_INSTALL_H
#define VELLUMARK_CLI_RUNTIME_INSTALL_H

#include <string>
#include <vector>

#include "cli/runtime_layout.h"

namespace vellumark::cli {

struct install_outcome {
    // The files written (or already there with the same bytes), as paths.
    std::vector<std::string> written;
    // Whole lines for standard error.
    std::vector<std::string> messages;
    bool failed = false;
};

install_outcome install_in_runtime(const std::string& runtime_dir, const std::vector<runtime_file>& files, bool force);

install_outcome write_runtime_zip(const std::string& zip_path, const std::vector<runtime_file>& files);

}  // namespace vellumark::cli

#endif
