// The files of a figure in Poser's library (cli/runtime_layout.h), gathered
// from an export staged in a folder of its own: the export's three files,
// the textures that were found and the thumbnail drawn from them. The
// converter writes them into a Runtime folder or a zip; the browser page
// zips them itself.
#ifndef VELLUMARK_CLI_LIBRARY_FIGURE_H
#define VELLUMARK_CLI_LIBRARY_FIGURE_H

#include <optional>
#include <string>
#include <vector>

#include "cli/runtime_layout.h"
#include "cli/texture_plan.h"

namespace vellumark::cli {

struct library_figure {
    // In the order they are listed (runtime_files).
    std::vector<runtime_file> files;
    // Whole lines for standard error: textures not found or not readable,
    // the thumbnail's warnings.
    std::vector<std::string> messages;
    // A texture that was found could not be read.
    bool failed = false;
};

// The library's files of the figure `name` in `category`, exported to
// FOLDER/NAME.mtl, .obj and .pz3. The textures of the plan that were found
// are also put beside the staged files, and the thumbnail (where the
// preview's renderer is built in) is drawn from them as FOLDER/NAME.png.
// Nullopt when one of the three staged files cannot be read.
std::optional<library_figure> gather_library_figure(const std::string& folder, const std::string& name,
                                                    const std::string& category, const texture_plan& textures);

// Whether a drawing's warning about the staged files in `folder` only
// repeats the warning that a texture of the plan was not found.
bool repeats_missing_texture(const std::string& warning, const std::string& folder, const texture_plan& textures);

}  // namespace vellumark::cli

#endif
