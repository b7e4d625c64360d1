/*
 * Decodes the bytes of an SGI image. It reads big-endian fields of the fixed header and refuses,
 * with a reason, any value it does not handle or any size the bytes cannot hold. It then fills a
 * decoded_image either from verbatim channel planes or from run-length rows located through two
 * offset tables. In both cases it flips the bottom-up rows to top-down and interleaves the
 * channels of each pixel.
 */
#include "imagefile/sgi_image.h"

#include <array>

namespace vellumark {
namespace {

// Pixel planes or the row tables begin right after this fixed header.
constexpr std::size_t header_size = 512;
constexpr unsigned magic = 474;

// The caller keeps at + 1 inside the bytes: every header read lies within the 512 bytes checked
// first, and every table read lies within the range checked before the run-length loop.
unsigned be16(std::string_view bytes, std::size_t at)
{
    return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 8) |
           static_cast<unsigned char>(bytes[at + 1]);
}

std::uint32_t be32(std::string_view bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(be16(bytes, at)) << 16) | be16(bytes, at + 2);
}

// A result with no image, only the reason.
sgi_result refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

// Expands one run-length encoded row of `width` values from `bytes` (from
// `start`, at most `length` bytes) into every `stride`-th byte of `out`.
// False when the runs leave the row's bytes or overfill the row.
bool expand_row(std::string_view bytes, std::size_t start, std::size_t length, std::size_t width,
                std::uint8_t* out, std::size_t stride)
{
    // Comparing length with size minus start avoids the overflow that start + length could give
    // for offsets taken from the file.
    if (start > bytes.size() || length > bytes.size() - start) {
        return false;
    }
    std::size_t at = start;
    const std::size_t end = start + length;
    std::size_t filled = 0;
    while (at < end) {
        const auto head = static_cast<unsigned char>(bytes[at++]);
        // The low seven bits give the run's count; a count of zero ends the row early.
        const std::size_t count = head & 0x7fU;
        if (count == 0) {
            break;
        }
        // filled never exceeds width, so width - filled cannot wrap.
        if (count > width - filled) {
            return false;
        }
        // With the high bit set, count literal bytes follow (0x83 then three values); otherwise
        // one byte follows and is repeated count times (0x05 then one value written five times).
        if ((head & 0x80U) != 0) {
            if (count > end - at) {
                return false;
            }
            for (std::size_t i = 0; i < count; ++i) {
                out[(filled + i) * stride] = static_cast<std::uint8_t>(bytes[at + i]);
            }
            at += count;
        } else {
            if (at >= end) {
                return false;
            }
            const auto value = static_cast<std::uint8_t>(bytes[at++]);
            for (std::size_t i = 0; i < count; ++i) {
                out[(filled + i) * stride] = value;
            }
        }
        filled += count;
    }
    // A row that stops early, through a zero count or the end of its length, fails unless exactly
    // width values were written.
    return filled == width;
}

}  // namespace

bool has_sgi_extension(std::string_view file_name)
{
    const std::size_t dot = file_name.rfind('.');
    // A separator after the last dot means the dot belongs to a folder, so the name has no
    // extension.
    if (dot == std::string_view::npos || file_name.find_first_of("/\\", dot) != std::string_view::npos) {
        return false;
    }
    std::string extension;
    for (const char c : file_name.substr(dot + 1)) {
        // Only ASCII letters are lowered, so "TEX.RGB" matches "rgb".
        extension += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static constexpr std::array<std::string_view, 4> known{"rgb", "rgba", "sgi", "bw"};
    for (const std::string_view name : known) {
        if (extension == name) {
            return true;
        }
    }
    return false;
}

sgi_result decode_sgi(std::string_view bytes)
{
    if (bytes.size() < header_size) {
        return refused("not an SGI image (shorter than its 512-byte header)");
    }
    if (be16(bytes, 0) != magic) {
        return refused("not an SGI image (no magic number 474)");
    }
    // Byte 2 is the storage kind (0 verbatim, 1 run-length), byte 3 the bytes a channel, then
    // dimension, width, height and channel count as 16-bit fields, and the colour-map kind at 104.
    const auto storage = static_cast<unsigned char>(bytes[2]);
    const auto bytes_per_channel = static_cast<unsigned char>(bytes[3]);
    const unsigned dimension = be16(bytes, 4);
    std::size_t width = be16(bytes, 6);
    std::size_t height = be16(bytes, 8);
    std::size_t channels = be16(bytes, 10);
    const std::uint32_t colour_map = be32(bytes, 104);
    if (storage > 1) {
        return refused("SGI image of unknown storage " + std::to_string(storage));
    }
    if (bytes_per_channel != 1) {
        // The count is shown in bits: 2 bytes a channel gives "16 bits".
        return refused("SGI image of " + std::to_string(8 * bytes_per_channel) +
                       " bits a channel (only 8 are read)");
    }
    if (colour_map != 0) {
        return refused("SGI colour-map image (not read)");
    }
    // A one-dimensional image is a single row, a two-dimensional one a
    // single channel, whatever the other sizes say.
    if (dimension == 1) {
        height = 1;
        channels = 1;
    } else if (dimension == 2) {
        channels = 1;
    } else if (dimension != 3) {
        return refused("SGI image of dimension " + std::to_string(dimension));
    }
    if (width == 0 || height == 0) {
        return refused("SGI image of no pixels");
    }
    if (channels < 1 || channels > 4) {
        return refused("SGI image of " + std::to_string(channels) + " channels (1 to 4 are read)");
    }
    // The limit is inclusive: 8192 x 8192 x 4 is exactly 2^28 bytes and is still read.
    const std::size_t pixel_bytes = width * height * channels;
    if (pixel_bytes > sgi_pixel_byte_limit) {
        return refused("SGI image too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    }

    decoded_image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels = static_cast<int>(channels);
    image.pixels.resize(pixel_bytes);
    // The file's rows run from the bottom up, each channel in a plane of its
    // own; ours from the top down with a pixel's channels together.
    auto row_start = [&](std::size_t file_row, std::size_t channel) {
        // File row 0 is the bottom, so with height 4 it goes to output row 3; the pointer is
        // offset by the channel, and the writers then step by channels to reach the next pixel.
        return image.pixels.data() + (height - 1 - file_row) * width * channels + channel;
    };
    if (storage == 0) {
        // The size was checked to be at least 512 earlier, so this subtraction cannot wrap; the
        // check keeps every at++ below inside the bytes.
        if (bytes.size() - header_size < pixel_bytes) {
            return refused("SGI image shorter than its pixels");
        }
        std::size_t at = header_size;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            for (std::size_t row = 0; row < height; ++row) {
                std::uint8_t* out = row_start(row, channel);
                for (std::size_t x = 0; x < width; ++x) {
                    out[x * channels] = static_cast<std::uint8_t>(bytes[at++]);
                }
            }
        }
        return {std::move(image), {}};
    }
    // Two tables of 32-bit entries follow the header, starts and then lengths, each indexed by
    // channel * height + row; height 2 with 3 channels gives 6 rows, starts at 512 and lengths at
    // 536, so 8 bytes are needed for each row.
    const std::size_t rows = height * channels;
    if ((bytes.size() - header_size) / 8 < rows) {
        return refused("SGI image shorter than its table of rows");
    }
    const std::size_t starts = header_size;
    const std::size_t lengths = header_size + rows * 4;
    for (std::size_t channel = 0; channel < channels; ++channel) {
        for (std::size_t row = 0; row < height; ++row) {
            const std::size_t index = channel * height + row;
            // Starts and lengths come from the file unchecked, and expand_row bounds both against
            // the bytes.
            if (!expand_row(bytes, be32(bytes, starts + index * 4), be32(bytes, lengths + index * 4), width,
                            row_start(row, channel), channels)) {
                return refused("SGI image damaged: row " + std::to_string(row) + " of channel " +
                               std::to_string(channel) + " does not fit its runs");
            }
        }
    }
    return {std::move(image), {}};
}

}  // namespace vellumark
