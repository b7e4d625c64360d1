#include "preview/png_file.h"

#include <stb/stb_image_write.h>

#include <cstdio>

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
    if (bytes.empty()) {
        return false;
    }
    replacing_file file(path);
    if (!file.is_open()) {
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        file.discard();
        return false;
    }
    return file.commit();
}

}  // namespace vellumark::preview
