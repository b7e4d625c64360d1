// Writes an image as a PNG file (through stb_image_write), replacing the
// target only once every byte is written, as the exports do.
#ifndef VELLUMARK_PREVIEW_PNG_FILE_H
#define VELLUMARK_PREVIEW_PNG_FILE_H

#include <string>

#include "preview/figure_mesh.h"

namespace vellumark::preview {

// The PNG's bytes: the same image gives the same bytes.
std::string encode_png(const image& picture);
// Empty when written; else why not, in the system's words ("Permission
// denied"), the target then being as it was.
std::string write_png(const std::string& path, const image& picture);

}  // namespace vellumark::preview

#endif
