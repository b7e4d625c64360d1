// The SGI reader against an independent decoder: each image is written here
// by a small encoder of the format, decoded by netpbm's sgitopnm (one channel
// at a time, as a PGM) and by our reader, and the pixels must agree. The
// damaged files must be refused with a reason, never read past their end.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imagefile/sgi_image.h"
#include "tests/support/test_files.h"

namespace vellumark {
namespace {

using testing::read_file;
using testing::scratch_dir;
using testing::write_file;

struct image_case {
    const char* name;
    int width;
    int height;
    int channels;
    bool rle;
    // 2: a grey image stored as a plane; 3: planes of channels.
    int dimension;
};

// Writes the low 16 bits of value big-endian, high byte first; for example 474 (0x01DA) becomes
// 0x01 then 0xDA. Both bytes must already exist in the string, because nothing is appended.
void put16(std::string& bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<char>((value >> 8) & 0xff);
    bytes[at + 1] = static_cast<char>(value & 0xff);
}

// Big-endian as well: the high half goes first through put16, so 255 becomes 00 00 00 FF.
void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value >> 16);
    put16(bytes, at + 2, value & 0xffff);
}

// A row's runs as the format has them: repeated values as one run, the rest
// as literal runs, each at most 127 long, ended by a zero.
std::string encode_row(const std::vector<std::uint8_t>& row)
{
    std::string runs;
    std::size_t at = 0;
    while (at < row.size()) {
        std::size_t same = 1;
        // Counts how many values equal the first one, stopping at 127 because a run's count must
        // fit in the low seven bits of its count byte.
        while (at + same < row.size() && row[at + same] == row[at] && same < 127) {
            ++same;
        }
        // Three or more equal values become a repeat run: a count byte with the high bit clear,
        // then the value once. Pairs are cheaper left inside a literal run.
        if (same >= 3) {
            runs += static_cast<char>(same);
            runs += static_cast<char>(row[at]);
            at += same;
            continue;
        }
        std::size_t literal = 0;
        // A literal run stops where three equal values begin, so that they can form a repeat run.
        // For the row 5,5,1,1,1 this gives 0x82 5 5, then 0x03 1, then the ending 0.
        while (at + literal < row.size() && literal < 127 &&
               !(at + literal + 2 < row.size() && row[at + literal] == row[at + literal + 1] &&
                 row[at + literal] == row[at + literal + 2])) {
            ++literal;
        }
        // The high bit marks a literal run, and the low bits hold how many bytes follow verbatim.
        runs += static_cast<char>(0x80 | literal);
        for (std::size_t i = 0; i < literal; ++i) {
            runs += static_cast<char>(row[at + i]);
        }
        at += literal;
    }
    // A count byte of zero ends the row, so every encoded row is at least one byte long.
    runs += '\0';
    return runs;
}

// planes[c][y][x], y counted from the bottom as the file stores rows.
using planes = std::vector<std::vector<std::vector<std::uint8_t>>>;

std::string encode_sgi(const image_case& image, const planes& values)
{
    // The header is always 512 bytes and zero-filled, and only the fields set below differ from
    // zero. Byte 3 is the bytes per channel, byte 2 the storage, and the 32-bit value at 16 the
    // largest pixel value.
    std::string bytes(512, '\0');
    put16(bytes, 0, 474);
    bytes[2] = image.rle ? 1 : 0;
    bytes[3] = 1;
    put16(bytes, 4, static_cast<unsigned>(image.dimension));
    put16(bytes, 6, static_cast<unsigned>(image.width));
    put16(bytes, 8, static_cast<unsigned>(image.height));
    put16(bytes, 10, static_cast<unsigned>(image.channels));
    put32(bytes, 16, 255);
    // Verbatim storage is every plane in turn, each as its rows in stored order (bottom first),
    // with no tables.
    if (!image.rle) {
        for (const auto& plane : values) {
            for (const auto& row : plane) {
                bytes.append(row.begin(), row.end());
            }
        }
        return bytes;
    }
    const std::size_t rows = static_cast<std::size_t>(image.height) * image.channels;
    // The run-length tables come after the header, each rows*4 bytes: first the offsets, then the
    // lengths, with one entry per row of every channel. For the 4x2 RGB case that is 6 rows, so
    // the tables span bytes 512 to 559.
    bytes.resize(512 + rows * 8);
    for (std::size_t c = 0; c < values.size(); ++c) {
        for (std::size_t y = 0; y < values[c].size(); ++y) {
            // Rows are indexed channel-major, as c*height + y, because values[c].size() is the
            // plane's row count.
            const std::size_t index = c * values[c].size() + y;
            const std::string runs = encode_row(values[c][y]);
            // The offset is the string's size before the runs are appended, which is exactly where
            // this row's runs start.
            put32(bytes, 512 + index * 4, static_cast<std::uint32_t>(bytes.size()));
            put32(bytes, 512 + rows * 4 + index * 4, static_cast<std::uint32_t>(runs.size()));
            bytes += runs;
        }
    }
    return bytes;
}

// Pixels with runs and noise, so that both kinds of run occur.
planes make_planes(const image_case& image, unsigned seed)
{
    // The fixed seed makes the same image case always produce the same bytes.
    std::mt19937 random(seed);
    planes values(static_cast<std::size_t>(image.channels));
    for (int c = 0; c < image.channels; ++c) {
        for (int y = 0; y < image.height; ++y) {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width));
            for (int x = 0; x < image.width; ++x) {
                // Where (x/7 + y) is a multiple of 3, a stretch of up to seven columns takes one
                // fixed value, 40*c+y, which wraps in uint8_t. This gives repeat runs, and the
                // random values around them give literal runs.
                row[static_cast<std::size_t>(x)] =
                    (x / 7 + y) % 3 == 0 ? static_cast<std::uint8_t>(40 * c + y) : static_cast<std::uint8_t>(random());
            }
            values[static_cast<std::size_t>(c)].push_back(std::move(row));
        }
    }
    return values;
}

// The values of a binary PGM (P5, maxval 255).
std::vector<std::uint8_t> pgm_values(const std::string& pgm, int& width, int& height)
{
    std::size_t at = 0;
    auto token = [&]() {
        // Whitespace and '#' comments up to the end of the line are skipped before each token.
        while (at < pgm.size() && (std::isspace(static_cast<unsigned char>(pgm[at])) || pgm[at] == '#')) {
            if (pgm[at] == '#') {
                while (at < pgm.size() && pgm[at] != '\n') {
                    ++at;
                }
            } else {
                ++at;
            }
        }
        const std::size_t start = at;
        while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) {
            ++at;
        }
        return pgm.substr(start, at - start);
    };
    // Any other magic, or a maxval other than 255, gives an empty vector, which the size check in
    // the test then rejects. std::stoi throws if a size is not a number.
    if (token() != "P5") {
        return {};
    }
    width = std::stoi(token());
    height = std::stoi(token());
    if (token() != "255") {
        return {};
    }
    // Exactly one whitespace byte separates the maxval from the pixels, so only that byte is
    // skipped.
    ++at;
    return std::vector<std::uint8_t>(pgm.begin() + static_cast<std::ptrdiff_t>(at), pgm.end());
}

// The shell's command -v exits with 0 only when the program is found on the PATH.
bool have_sgitopnm() { return std::system("command -v sgitopnm >/dev/null 2>&1") == 0; }

class sgi_reference : public ::testing::TestWithParam<image_case> {};

TEST_P(sgi_reference, decodes_every_channel_as_the_reference_does)
{
    // The test is skipped, not failed, so machines without netpbm still run the rest of the suite.
    if (!have_sgitopnm()) {
        GTEST_SKIP() << "sgitopnm (Debian: netpbm; scripts/install-deps --tests) is not installed";
    }
    const image_case& image = GetParam();
    const scratch_dir scratch;
    const std::string file = scratch.file("image.sgi");
    write_file(file, encode_sgi(image, make_planes(image, 7)));

    // Our reader gets the same bytes that sgitopnm reads, taken back from the written file.
    const sgi_result decoded = decode_sgi(*read_file(file));
    ASSERT_TRUE(decoded.image) << decoded.error;
    ASSERT_EQ(decoded.image->width, image.width);
    ASSERT_EQ(decoded.image->height, image.height);
    ASSERT_EQ(decoded.image->channels, image.channels);
    for (int c = 0; c < image.channels; ++c) {
        const std::string pgm_file = scratch.file("channel" + std::to_string(c) + ".pgm");
        // The paths are single-quoted for the shell, and each run extracts one channel as a
        // greyscale PGM.
        const std::string command =
            "sgitopnm -channel=" + std::to_string(c) + " '" + file + "' > '" + pgm_file + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        int width = 0;
        int height = 0;
        const std::vector<std::uint8_t> reference = pgm_values(*read_file(pgm_file), width, height);
        ASSERT_EQ(width, image.width);
        ASSERT_EQ(height, image.height);
        // The reference must hold exactly width*height values, so the loop below covers every
        // pixel.
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < reference.size(); ++i) {
            // Decoded pixels are interleaved, so channel c of pixel i is at i*channels+c. The
            // reference lists rows from the top, so this comparison also checks that the stored
            // bottom-first rows are flipped.
            ASSERT_EQ(decoded.image->pixels[i * image.channels + c], reference[i])
                << "channel " << c << ", pixel " << i % width << "," << i / width << " from the top";
        }
    }
}

// The cases cover dimensions 2 and 3, one to four channels, and both storages. The widths 300 and
// 130 exceed 127, so rows must be split into several runs.
INSTANTIATE_TEST_SUITE_P(kinds, sgi_reference,
                         ::testing::Values(image_case{"grey_plane_verbatim", 13, 5, 1, false, 2},
                                           image_case{"grey_plane_rle", 300, 4, 1, true, 2},
                                           image_case{"grey_verbatim", 9, 6, 1, false, 3},
                                           image_case{"grey_alpha_rle", 31, 17, 2, true, 3},
                                           image_case{"grey_alpha_verbatim", 8, 3, 2, false, 3},
                                           image_case{"rgb_verbatim", 16, 16, 3, false, 3},
                                           image_case{"rgb_rle", 130, 9, 3, true, 3},
                                           image_case{"rgba_verbatim", 5, 7, 4, false, 3},
                                           image_case{"rgba_rle", 64, 33, 4, true, 3}),
                         [](const auto& kind) { return std::string(kind.param.name); });

// Images written by netpbm's own encoder, in both storages, read back to
// the pixels it was given.
TEST(sgi_image, reads_what_the_reference_encoder_writes)
{
    if (!have_sgitopnm()) {
        GTEST_SKIP() << "pnmtosgi (Debian: netpbm; scripts/install-deps --tests) is not installed";
    }
    const scratch_dir scratch;
    std::mt19937 random(11);
    for (const int channels : {1, 3}) {
        for (const char* storage : {"-rle", "-verbatim"}) {
            const int width = 37;
            const int height = 11;
            std::string pixels;
            for (int i = 0; i < width * height * channels; ++i) {
                pixels += static_cast<char>(i % 5 == 0 ? 200 : static_cast<int>(random() % 256));
            }
            // P6 interleaves RGB the way the decoded buffer does, so the raw pixel string can be
            // compared directly with the result.
            const std::string header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) +
                                       " " + std::to_string(height) + "\n255\n";
            const std::string pnm = scratch.file("in.pnm");
            const std::string sgi = scratch.file("out.sgi");
            write_file(pnm, header + pixels);
            const std::string command =
                std::string("pnmtosgi ") + storage + " '" + pnm + "' > '" + sgi + "' 2>/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const sgi_result decoded = decode_sgi(*read_file(sgi));
            ASSERT_TRUE(decoded.image) << decoded.error;
            EXPECT_EQ(decoded.image->channels, channels);
            EXPECT_EQ(std::string(decoded.image->pixels.begin(), decoded.image->pixels.end()), pixels)
                << channels << " channels, " << storage;
        }
    }
}

TEST(sgi_image, a_one_dimensional_image_is_one_grey_row)
{
    const image_case row{"row", 6, 1, 1, false, 1};
    // A single plane of one row; with dimension 1 the height field is ignored by this writer's
    // caller only as far as it is 1 here.
    const sgi_result decoded = decode_sgi(encode_sgi(row, {{{1, 2, 3, 4, 5, 6}}}));
    ASSERT_TRUE(decoded.image) << decoded.error;
    EXPECT_EQ(decoded.image->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(sgi_image, rows_come_out_from_the_top)
{
    // Two rows, the file's first (the bottom) all 10, the second all 20.
    const image_case tall{"tall", 2, 2, 1, true, 2};
    const sgi_result decoded = decode_sgi(encode_sgi(tall, {{{10, 10}, {20, 20}}}));
    ASSERT_TRUE(decoded.image) << decoded.error;
    // The file's second row (20) must come out first.
    EXPECT_EQ(decoded.image->pixels, (std::vector<std::uint8_t>{20, 20, 10, 10}));
}

TEST(sgi_image, damaged_or_unread_files_are_refused_with_a_reason)
{
    // Three channels of two rows give six rows and tables spanning bytes 512 to 559, so row data
    // starts at byte 560.
    const image_case rgb{"rgb", 4, 2, 3, true, 3};
    const std::string good = encode_sgi(rgb, make_planes(rgb, 3));
    ASSERT_TRUE(decode_sgi(good).image);

    // Each use copies the valid file and changes a single byte.
    auto with = [&good](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::string offset_outside = good;
    // The first offset entry now points far beyond the file's end.
    put32(offset_outside, 512, 0x7fffffff);
    // Six rows in all (three channels of two); channel 1's first row is the
    // third entry of the table of lengths.
    std::string length_outside = good;
    put32(length_outside, 512 + 6 * 4 + 2 * 4, 0xffffffff);
    std::string overfull_run = good;
    // Only the low half of the first offset is read, at bytes 514 and 515, which is enough because
    // this file is a few hundred bytes long.
    const std::size_t first_row = (static_cast<std::size_t>(static_cast<unsigned char>(good[514])) << 8) |
                                  static_cast<unsigned char>(good[515]);
    // The first count byte of that row becomes a repeat run of 127, more pixels than a 4-wide row
    // holds.
    overfull_run[first_row] = static_cast<char>(0x7f);
    std::string huge = good;
    // Width and height become 65535 each, while the data stays that of a 4x2 image.
    put16(huge, 6, 65535);
    put16(huge, 8, 65535);
    const image_case flat{"flat", 4, 2, 1, false, 2};
    const std::string verbatim = encode_sgi(flat, make_planes(flat, 1));

    // Each case pairs damaged bytes with a phrase the error message must contain. Byte 107 ends
    // the 32-bit colour-map field, byte 5 is the dimension's low byte, byte 7 the width's low
    // byte, and cutting the file at 530 leaves the tables incomplete.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "shorter than its 512-byte header"},
        {good.substr(0, 100), "shorter than its 512-byte header"},
        {with(1, 0), "no magic number"},
        {with(3, 2), "16 bits a channel"},
        {with(2, 5), "unknown storage"},
        {with(11, 5), "5 channels"},
        {with(107, 1), "colour-map"},
        {with(5, 4), "dimension 4"},
        {with(7, 0), "no pixels"},
        {offset_outside, "row 0 of channel 0"},
        {length_outside, "row 0 of channel 1"},
        {overfull_run, "row 0 of channel 0"},
        {good.substr(0, 530), "table of rows"},
        {good.substr(0, good.size() - 3), "row 1 of channel 2"},
        {huge, "too large"},
        {verbatim.substr(0, verbatim.size() - 1), "shorter than its pixels"},
    };
    for (const auto& [bytes, reason] : cases) {
        const sgi_result decoded = decode_sgi(bytes);
        // A refusal must both give no image and name its reason, so a case refused for another
        // cause fails.
        EXPECT_FALSE(decoded.image) << reason;
        EXPECT_NE(decoded.error.find(reason), std::string::npos) << decoded.error << " (expected: " << reason << ")";
    }
}

TEST(sgi_image, extensions_of_the_format_in_any_case)
{
    // The match is case-insensitive and only the last extension counts, so x.png.rgb is accepted.
    for (const char* name : {"a.rgb", "a.RGBA", "dir/a.sgi", "a.Bw", "x.png.rgb"}) {
        EXPECT_TRUE(has_sgi_extension(name)) << name;
    }
    // Rejected are a name with no dot, an extension followed by more path, a longer extension and
    // an empty extension.
    for (const char* name : {"a.png", "rgb", "a.rgb/b", "a.rgbx", "a.", "a.dds"}) {
        EXPECT_FALSE(has_sgi_extension(name)) << name;
    }
}

}  // namespace
}  // namespace vellumark
