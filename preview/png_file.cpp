/*
 * Encodes an image to PNG in memory with stb_image_write, then writes those bytes through
 * replacing_file, which changes the target only on a successful commit. Failures come back as a
 * reason string rather than as exceptions, and the temporary file is discarded when the write
 * fails.
 */
#include "preview/png_file.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/replacing_file.h"

namespace vellumark::preview {

std::string encode_png(const image& picture)
{
    std::string bytes;
    // stb calls this with successive chunks of the PNG; the context is the address of bytes, so
    // the chunks are appended in order.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    stbi_write_png_to_func(append, &bytes, picture.width, picture.height, picture.channels, picture.pixels.data(),
                           picture.width * picture.channels);
    return bytes;
}

std::string write_png(const std::string& path, const image& picture)
{
    const std::string bytes = encode_png(picture);
    // An empty result means stb produced no output, which is treated as an encoding failure before
    // any file is opened.
    if (bytes.empty()) {
        return "the image cannot be encoded";
    }
    // errno is read right after the step that failed, before the temporary
    // file is removed.
    auto reason = [] {
        const int error = errno;
        return error != 0 ? std::string(std::strerror(error)) : std::string("cannot be written");
    };
    // errno is cleared so that a value left by an earlier call is not reported; if the failing
    // step sets no errno, reason falls back to "cannot be written".
    errno = 0;
    replacing_file file(path);
    if (!file.is_open()) {
        return reason();
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        std::string why = reason();
        file.discard();
        return why;
    }
    errno = 0;
    if (!file.commit()) {
        return reason();
    }
    return {};
}

}  // namespace vellumark::preview
