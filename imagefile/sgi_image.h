// The SGI image format (.rgb, .rgba, .sgi, .bw), read into 8-bit pixels.
//
// Models made for flight simulators name their textures in this format,
// which most image readers and Poser cannot open; the converter brings such
// a texture as a PNG and the preview draws it. One reader serves both, and
// the browser page too: it depends on the standard library only.
//
// Read: 8 bits a channel, 1 to 4 channels (grey, grey and alpha, RGB,
// RGBA), stored verbatim or run-length encoded, of the three dimension
// kinds. Refused with a reason: 16 bits a channel, colour-map images, and
// any file whose header, offset table or runs do not fit its size.
#ifndef VELLUMARK_IMAGEFILE_SGI_IMAGE_H
#define VELLUMARK_IMAGEFILE_SGI_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

struct decoded_image {
    int width = 0;
    int height = 0;
    // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
    int channels = 0;
    // Rows from the top, each pixel's channels together.
    std::vector<std::uint8_t> pixels;
};

struct sgi_result {
    std::optional<decoded_image> image;
    // Why the bytes are not an image this reader reads, when there is none.
    std::string error;
};

// Whether a file name has one of the format's extensions (any letter case).
bool has_sgi_extension(std::string_view file_name);

// The image of a file's bytes.
sgi_result decode_sgi(std::string_view bytes);

// The largest image read, in bytes of pixels: a few bytes of header may
// claim 65535 x 65535 x 4.
inline constexpr std::size_t sgi_pixel_byte_limit = std::size_t{1} << 28;

}  // namespace vellumark

#endif
