#include "preview/png_file.h"

#include <stb/stb_image_write.h>

#include "common/replacing_file.h"

namespace vellumark::preview {

std::string encode_png(const image& picture)
{
    std::string bytes;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    stbi_write_png_to_func(append, &bytes, picture.width, picture.height, picture.channels, picture.pixels.data(),
                           picture.width * picture.channels);
    return bytes;
}

bool write_png(const std::string& path, const image& picture)
{
    const std::string bytes = encode_png(picture);
    return !bytes.empty() && replace_file_contents(path, bytes);
}

}  // namespace vellumark::preview
