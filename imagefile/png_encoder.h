// An image as the bytes of a PNG file (through stb_image_write), for
// textures that the converter brings as PNG.
#ifndef VELLUMARK_IMAGEFILE_PNG_ENCODER_H
#define VELLUMARK_IMAGEFILE_PNG_ENCODER_H

#include <string>

#include "imagefile/sgi_image.h"

namespace vellumark {

// The PNG of the image, with its channels as they are (grey, grey and alpha,
// RGB, RGBA); empty when it could not be encoded. The same image always
// gives the same bytes.
std::string encode_png(const decoded_image& image);

}  // namespace vellumark

#endif
