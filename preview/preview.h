// The preview of an exported set: reads the scene file, the geometry file it
// names and the material library beside them, draws the figure and writes
// the PNG. Used by vellumark-preview and by the converter's --preview alike.
#ifndef VELLUMARK_PREVIEW_PREVIEW_H
#define VELLUMARK_PREVIEW_PREVIEW_H

#include <string>
#include <vector>

#include "preview/renderer.h"

namespace vellumark::preview {

struct preview_result {
    bool ok = false;
    // The reason when not ok: "FILE:LINE: ..." or "FILE: ...".
    std::string error;
    // What was drawn otherwise than the files say (a texture that cannot be
    // read, a figure without geometry).
    std::vector<std::string> warnings;
};

preview_result make_preview(const std::string& scene_path, const std::string& image_path,
                            const render_options& options);

}  // namespace vellumark::preview

#endif
