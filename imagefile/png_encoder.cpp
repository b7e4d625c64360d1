/*
 * Encodes a decoded image as PNG bytes in memory; the writer calls the lambda with each piece of
 * output, and the lambda appends it to the string.
 */
#include "imagefile/png_encoder.h"

#include <stb/stb_image_write.h>

namespace vellumark {

std::string encode_png(const decoded_image& image)
{
    std::string bytes;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    // Rows are passed as tightly packed, width times channels bytes each; a failed write gives an
    // empty string, not partial bytes.
    const int ok = stbi_write_png_to_func(append, &bytes, image.width, image.height, image.channels,
                                          image.pixels.data(), image.width * image.channels);
    return ok != 0 ? bytes : std::string();
}

}  // namespace vellumark
