// How the converter brings textures: different files of one name, SGI
// images brought as PNG, formats Poser cannot open, and copies that cannot
// be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;

// A model of one triangle per texture path, objects named a, b, c, ...
std::string model_with_textures(const std::vector<std::string>& textures)
{
    // The header declares one white material and a world object whose kids count equals the number
    // of textures, and each pass of the loop below adds one child. An empty list therefore gives
    // "kids 0" and no children.
    std::string text = "AC3Db\nMATERIAL \"paint\" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0 0 0  shi 0  trans 0\n"
                       "OBJECT world\nkids " +
                       std::to_string(textures.size()) + "\n";
    for (std::size_t i = 0; i < textures.size(); ++i) {
        // Each triangle sits at depth z equal to its index, so the triangles never coincide.
        // Triangle 2, for example, has its vertices at (0,0,2), (1,0,2) and (0,1,2).
        const std::string z = std::to_string(i);
        // Each refs line is a vertex index followed by its u and v, so the three corners map to
        // the texture corners (0,0), (1,0) and (0,1).
        text += "OBJECT poly\nname \"" + std::string(1, static_cast<char>('a' + i)) + "\"\ntexture \"" +
                textures[i] + "\"\nnumvert 3\n0 0 " + z + "\n1 0 " + z + "\n0 1 " + z +
                "\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 0 1\nkids 0\n";
    }
    return text;
}

// The lines of a file that start with `prefix`, joined by "|".
std::string lines_starting(const fs::path& file, const std::string& prefix)
{
    // A file that cannot be read gives an empty optional, the loop never runs, and the result is
    // "".
    const std::optional<std::string> text = read_file(file);
    std::string found;
    std::size_t start = 0;
    while (text && start < text->size()) {
        std::size_t end = text->find('\n', start);
        // The last line may lack a line feed, so it runs to the end of the text.
        end = end == std::string::npos ? text->size() : end;
        std::string line = text->substr(start, end - start);
        // A trailing carriage return is dropped, so CRLF and LF files match alike.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Only leading tabs are skipped, not spaces. An empty line, or a line of tabs only, gives
        // npos and is never matched.
        const std::size_t first = line.find_first_not_of('\t');
        if (first != std::string::npos && line.compare(first, prefix.size(), prefix) == 0) {
            // For example, the lines "map_Kd a" and "\tmap_Kd b" with prefix "map_Kd" give "map_Kd
            // a|map_Kd b".
            found += (found.empty() ? "" : "|") + line.substr(first);
        }
        // After the last line, end equals the text's size, so start passes the end and the loop
        // stops.
        start = end + 1;
    }
    return found;
}

// A 3 x 2 RGB SGI image stored verbatim: channel planes, rows from the
// bottom.
std::string sgi_rgb_3x2(const std::vector<unsigned char>& top_down_rgb)
{
    // The header is 512 bytes, all zero except the few fields set below, and the pixel data
    // follows it directly.
    std::string bytes(512, '\0');
    bytes[0] = 0x01;
    bytes[1] = static_cast<char>(0xda);
    bytes[3] = 1;
    bytes[5] = 3;
    bytes[7] = 3;
    bytes[9] = 2;
    bytes[11] = 3;
    // The input is top-down and interleaved, as in (row * 3 + x) * 3 + channel, so it needs at
    // least 18 values. The output holds all red values, then all green, then all blue, each plane
    // starting from the bottom row. With the test's pixels, the red plane is 10, 40, 70, 255, 0,
    // 0.
    for (int channel = 0; channel < 3; ++channel) {
        for (int row = 1; row >= 0; --row) {
            for (int x = 0; x < 3; ++x) {
                bytes += static_cast<char>(top_down_rgb[static_cast<std::size_t>((row * 3 + x) * 3 + channel)]);
            }
        }
    }
    // The result is 512 + 18 = 530 bytes.
    return bytes;
}

// Each test gets a fresh scratch_dir, handed to run_converter together with paths relative to it.
class converter_textures : public ::testing::Test {
protected:
    const fs::path& folder() const { return scratch_.path(); }

private:
    scratch_dir scratch_;
};

TEST_F(converter_textures, different_files_of_one_name_stay_apart)
{
    // t3's file equals t2's: it shares t2's new name rather than taking one
    // of its own.
    write_file(folder() / "model.ac", model_with_textures({"t1/skin.png", "t2/skin.png", "t3/skin.png"}));
    fs::create_directories(folder() / "t1");
    fs::create_directories(folder() / "t2");
    fs::create_directories(folder() / "t3");
    // t1 and t2 hold different bytes, while t3 holds the same bytes as t2.
    write_file(folder() / "t1" / "skin.png", "first");
    write_file(folder() / "t2" / "skin.png", "second");
    write_file(folder() / "t3" / "skin.png", "second");

    // Without --copy-textures, each clash with t1 is warned about once, and the material file
    // names only the base name.
    const converter_run plain = run_converter(folder(), {"-q", "model.ac", "-o", "plain/model.pz3"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err,
              "vellumark: warning: textures t1/skin.png and t2/skin.png are different files that the files both "
              "name \"skin.png\" (--copy-textures brings the second as skin_1.png)\n"
              "vellumark: warning: textures t1/skin.png and t3/skin.png are different files that the files both "
              "name \"skin.png\" (--copy-textures brings the second as skin_1.png)\n"
              "vellumark: warning: texture \"skin.png\" is not beside plain/model.pz3 (--copy-textures copies it)\n");
    EXPECT_EQ(lines_starting(folder() / "plain" / "model.mtl", "map_Kd"), "map_Kd skin.png");

    // With copying, t1 keeps skin.png, t2 becomes skin_1.png, and t3, being identical, reuses
    // skin_1.png. Each of the two distinct images gets its own material, paint and paint_1.
    const converter_run copied = run_converter(folder(), {"-q", "--copy-textures", "model.ac", "-o", "out/model.pz3"});
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.err, "");
    EXPECT_EQ(read_file(folder() / "out" / "skin.png"), "first");
    EXPECT_EQ(read_file(folder() / "out" / "skin_1.png"), "second");
    // There is no skin_2.png, which shows that equal contents are recognised rather than renamed
    // again.
    EXPECT_FALSE(fs::exists(folder() / "out" / "skin_2.png"));
    EXPECT_EQ(lines_starting(folder() / "out" / "model.mtl", "newmtl") + "|" +
                  lines_starting(folder() / "out" / "model.mtl", "map_Kd"),
              "newmtl paint|newmtl paint_1|map_Kd skin.png|map_Kd skin_1.png");
    EXPECT_EQ(lines_starting(folder() / "out" / "model.pz3", "textureMap \""),
              "textureMap \"skin.png\"|textureMap \"skin_1.png\"");
}

TEST_F(converter_textures, an_sgi_image_is_brought_as_a_png_of_the_same_base_name)
{
    // These are six pixels, top row first: red, green, blue, then three grey-ish mixes.
    const std::vector<unsigned char> pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    write_file(folder() / "model.ac", model_with_textures({"tex/warning_triangles.rgb"}));
    fs::create_directories(folder() / "tex");
    write_file(folder() / "tex" / "warning_triangles.rgb", sgi_rgb_3x2(pixels));

    // Without bringing, the files name the image as the model does.
    const converter_run plain = run_converter(folder(), {"-q", "model.ac", "-o", "plain/model.pz3"});
    EXPECT_EQ(plain.status, 0);
    // Without copying, the material keeps the model's .rgb name.
    EXPECT_EQ(lines_starting(folder() / "plain" / "model.mtl", "map_Kd"), "map_Kd warning_triangles.rgb");

    const converter_run copied = run_converter(folder(), {"-q", "--copy-textures", "model.ac", "-o", "out/model.pz3"});
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.err, "");
    EXPECT_EQ(lines_starting(folder() / "out" / "model.mtl", "map_Kd"), "map_Kd warning_triangles.png");
    EXPECT_EQ(lines_starting(folder() / "out" / "model.pz3", "textureMap \""), "textureMap \"warning_triangles.png\"");
    // The image is converted, not copied: only the PNG exists in the output.
    EXPECT_FALSE(fs::exists(folder() / "out" / "warning_triangles.rgb"));
    ASSERT_TRUE(fs::exists(folder() / "out" / "warning_triangles.png"));

    // The PNG's pixels, read by netpbm's PNG reader.
    if (std::system("command -v pngtopnm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pngtopnm (Debian: netpbm; scripts/install-deps --tests) is not installed";
    }
    const std::string command = "pngtopnm '" + (folder() / "out" / "warning_triangles.png").string() + "' > '" +
                                (folder() / "read.ppm").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // P6 stores the rows top-down, so matching the original order proves that the bottom-up SGI
    // rows were turned back.
    EXPECT_EQ(read_file(folder() / "read.ppm"), "P6\n3 2\n255\n" + std::string(pixels.begin(), pixels.end()));
}

TEST_F(converter_textures, formats_poser_cannot_open_are_brought_as_they_are_with_a_warning)
{
    write_file(folder() / "model.ac", model_with_textures({"sky.dds", "broken.rgb"}));
    write_file(folder() / "sky.dds", "DDS data");
    write_file(folder() / "broken.rgb", "not an image");
    // sky.dds draws a single warning. broken.rgb, at 12 bytes, fails as an SGI image and then also
    // draws the format warning. Both are still copied and the run exits with 0.
    const converter_run run = run_converter(folder(), {"-q", "--copy-textures", "model.ac", "-o", "out/model.pz3"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "vellumark: warning: texture \"sky.dds\" is in a format that Poser may not open; brought as it is\n"
              "vellumark: warning: texture broken.rgb: not an SGI image (shorter than its 512-byte header); "
              "brought as it is\n"
              "vellumark: warning: texture \"broken.rgb\" is in a format that Poser may not open; brought as it "
              "is\n");
    EXPECT_EQ(read_file(folder() / "out" / "sky.dds"), "DDS data");
    EXPECT_EQ(read_file(folder() / "out" / "broken.rgb"), "not an image");
    EXPECT_EQ(lines_starting(folder() / "out" / "model.mtl", "map_Kd"), "map_Kd sky.dds|map_Kd broken.rgb");
}

TEST_F(converter_textures, a_copy_that_cannot_be_written_says_why_and_fails)
{
    write_file(folder() / "model.ac", model_with_textures({"skin.png"}));
    write_file(folder() / "skin.png", "picture");
    // A folder where the texture's copy belongs.
    fs::create_directories(folder() / "out" / "skin.png");
    const converter_run run = run_converter(folder(), {"-q", "--copy-textures", "model.ac", "-o", "out/model.pz3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vellumark: out/skin.png: Is a directory\n");
    EXPECT_TRUE(fs::is_directory(folder() / "out" / "skin.png"));
    // No temporary file with ".vellumark-" in its name may remain anywhere under the scratch
    // folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder())) {
        EXPECT_EQ(entry.path().filename().string().find(".vellumark-"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace vellumark::testing
