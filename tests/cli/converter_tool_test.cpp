// The converter as a tool: the listing of a model, textures that come along,
// standard input, folders given as -o, batches, and its help and messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/cli/large_model.h"
#include "tests/cli/sample_folder.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;

const std::string face_warning = "vellumark: warning: texture \"face.png\" is not beside ";

class converter_tool : public sample_folder {};

// The sample's tree as the file has it, with the export's names: the second
// leg is named as in the file, the neck joint is a null actor, and the group
// "legs" makes no actor. Written from the sample, not from the converter.
TEST_F(converter_tool, list_shows_the_tree_and_what_the_export_makes_of_it)
{
    const converter_run run = run_converter(folder(), {"--list", "figure.ac"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each actor's parent is the one the scene file gives it: right_leg
    // hangs from left_leg, the group's first actor.
    EXPECT_EQ(run.out, "world (unnamed)\n"
                       "  poly \"hip\" (mesh actor, parent BODY, 12 triangles; cloth)\n"
                       "    poly \"chest\" (mesh actor, parent hip, 12 triangles; cloth)\n"
                       "      poly \"NULL_neck\" (null actor, parent chest)\n"
                       "        poly \"head\" (mesh actor, parent NULL_neck, 12 triangles; skin [face.png])\n"
                       "      poly \"arm\" (mesh actor, parent chest, 8 triangles; skin_1)\n"
                       "    group \"legs\"\n"
                       "      poly \"left_leg\" (mesh actor, parent hip, 12 triangles; skin_1)\n"
                       "      poly \"right_leg\" (mesh actor, parent left_leg, 12 triangles; skin_1)\n"
                       "figure.ac: 7 actors (1 null), 6 meshes, 3 materials, 68 triangles\n");
    EXPECT_EQ(files_below(folder()), (std::set<std::string>{"figure.ac", "textures/face.png"}));

    // Every name it prints selects that object.
    const converter_run part = run_converter(folder(), {"--list", "--object", "legs", "figure.ac"});
    EXPECT_EQ(part.status, 0);
    EXPECT_EQ(lines_of(part.out).front(), "group \"legs\"");
}

// Names with blanks, several materials in one object, an unnamed object: the
// actor's name is shown where it differs from the object's, and each object
// stays on one line, however long, so that a search by line finds it whole.
// The world makes no actor: its first actor takes its place, and the later
// children hang from that one, as the scene file has them.
TEST_F(converter_tool, list_names_each_material_on_one_line_per_object)
{
    std::string model = "AC3Db\n"
                        "MATERIAL \"red paint\" rgb 1 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 0 trans 0\n"
                        "MATERIAL \"glass\" rgb 0 0 1 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 0 trans 0\n"
                        "OBJECT world\nkids 2\n"
                        "OBJECT poly\nname \"left wing of the aeroplane with a very long name\"\nnumvert 4\n"
                        "0 0 0\n1 0 0\n1 1 0\n0 1 0\nnumsurf 2\nSURF 0\nmat 1\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n"
                        "SURF 0\nmat 0\nrefs 3\n0 0 0\n2 0 0\n3 0 0\nkids 0\n"
                        "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n"
                        "kids 0\n";
    write_file(folder() / "wing.ac", model);
    const converter_run run = run_converter(folder(), {"-l", "wing.ac"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "world (unnamed)\n"
                       "  poly \"left wing of the aeroplane with a very long name\" -> "
                       "left_wing_of_the_aeroplane_with_a_very_long_name (mesh actor, parent BODY, 2 triangles; "
                       "glass, red_paint)\n"
                       "  poly (unnamed) -> object (mesh actor, parent "
                       "left_wing_of_the_aeroplane_with_a_very_long_name, 1 triangle; red_paint)\n"
                       "wing.ac: 2 actors (0 null), 2 meshes, 2 materials, 3 triangles\n");

    // Several inputs: each tree under its file's name.
    const converter_run both = run_converter(folder(), {"-l", "wing.ac", "figure.ac"});
    EXPECT_EQ(both.status, 0) << both.err;
    const std::vector<std::string> lines = lines_of(both.out);
    ASSERT_EQ(lines.size(), 16u) << both.out;
    EXPECT_EQ(lines[0], "wing.ac:");
    EXPECT_EQ(lines[1], "world (unnamed)");
    EXPECT_EQ(lines[5], "figure.ac:");
    EXPECT_EQ(lines[6], "world (unnamed)");
}

TEST_F(converter_tool, textures_are_named_when_missing_and_copied_when_asked)
{
    const converter_run plain = run_converter(folder(), {"figure.ac", "-q", "-o", "out/figure.pz3"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, face_warning + "out/figure.pz3 (--copy-textures copies it)\n");
    EXPECT_FALSE(fs::exists(folder() / "out" / "face.png"));

    // Found by the path the model gives (textures/face.png), copied beside
    // the files; a second run finds the same bytes there and leaves them.
    const converter_run copied = run_converter(folder(), {"figure.ac", "-q", "--copy-textures", "-o", "out/figure.pz3"});
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.err, "");
    EXPECT_TRUE(read_file(folder() / "out" / "face.png") == read_file(folder() / "textures" / "face.png"));
    const auto copied_time = fs::last_write_time(folder() / "out" / "face.png");
    const converter_run again = run_converter(folder(), {"figure.ac", "-q", "--copy-textures", "-o", "out/figure.pz3"});
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(fs::last_write_time(folder() / "out" / "face.png"), copied_time);

    // Another file of that name stays unless forced.
    write_file(folder() / "out" / "face.png", "someone else's picture");
    const converter_run kept = run_converter(folder(), {"figure.ac", "-q", "--copy-textures", "-o", "out/figure.pz3"});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.err, "vellumark: warning: out/face.png is another file than the model's texture; not replaced "
                        "(--force replaces it)\n");
    EXPECT_EQ(read_file(folder() / "out" / "face.png"), "someone else's picture");
    const converter_run forced =
        run_converter(folder(), {"figure.ac", "-q", "--copy-textures", "--force", "-o", "out/figure.pz3"});
    EXPECT_EQ(forced.err, "");
    EXPECT_TRUE(read_file(folder() / "out" / "face.png") == read_file(folder() / "textures" / "face.png"));

    // Nowhere to be found: the paths tried are named, and no hint to copy
    // what is not there; the exit status does not change.
    fs::remove(folder() / "textures" / "face.png");
    const converter_run lost = run_converter(folder(), {"figure.ac", "-q", "--copy-textures", "-o", "lost/figure.pz3"});
    EXPECT_EQ(lost.status, 0);
    EXPECT_EQ(lost.err,
              "vellumark: warning: texture \"face.png\" not found (looked in textures/face.png, face.png)\n");
    const converter_run nowhere = run_converter(folder(), {"figure.ac", "-q", "-o", "lost/figure.pz3"});
    EXPECT_EQ(nowhere.status, 0);
    EXPECT_EQ(nowhere.err, face_warning + "lost/figure.pz3 and not found (looked in textures/face.png, face.png)\n");
    // No temporary file is left anywhere.
    for (const std::string& name : files_below(folder())) {
        EXPECT_EQ(name.find(".vellumark-"), std::string::npos) << name;
    }
}

TEST_F(converter_tool, a_model_comes_from_standard_input)
{
    const fs::path model = folder() / "figure.ac";
    const converter_run named = run_converter_reading(folder(), {"-", "-q", "-o", "piped/scene.pz3"}, model);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, face_warning + "piped/scene.pz3 (--copy-textures copies it)\n");
    EXPECT_TRUE(read_file(folder() / "piped" / "scene.obj").has_value());

    const converter_run in_folder = run_converter_reading(folder(), {"-", "-d", "many"}, model);
    EXPECT_EQ(in_folder.status, 0) << in_folder.err;
    EXPECT_EQ(in_folder.out, "Done.\n<stdin>: 7 actors (1 null), 6 meshes, 3 materials, 68 triangles; wrote "
                             "many/stdin.mtl, many/stdin.obj, many/stdin.pz3\n");

    // The same bytes as from the file itself (the figure's name aside).
    const converter_run from_file = run_converter(folder(), {"figure.ac", "-q", "-o", "file/scene.pz3"});
    EXPECT_EQ(from_file.status, 0);
    EXPECT_TRUE(read_file(folder() / "file" / "scene.obj") == read_file(folder() / "piped" / "scene.obj"));

    write_file(folder() / "broken.ac", "AC3Db\nOBJECT world\nkids x\n");
    const converter_run broken = run_converter_reading(folder(), {"-", "-o", "x.pz3"}, folder() / "broken.ac");
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.err.rfind("<stdin>:3: ", 0), 0u) << broken.err;

    // /dev/stdin without -o or -d would put its files in /dev.
    const auto before = files_below(folder());
    const converter_run device = run_converter_reading(folder(), {"/dev/stdin"}, model);
    EXPECT_EQ(device.status, 2);
    EXPECT_EQ(device.err.rfind("vellumark: ", 0), 0u) << device.err;
    EXPECT_EQ(files_below(folder()), before);
    EXPECT_FALSE(fs::exists("/dev/stdin.pz3"));
}

TEST_F(converter_tool, an_output_that_names_a_folder_is_taken_as_the_folder)
{
    fs::create_directories(folder() / "existing");
    for (const char* output : {"fresh/", "existing"}) {
        const converter_run run = run_converter(folder(), {"figure.ac", "-q", "-o", output});
        EXPECT_EQ(run.status, 0) << output << ": " << run.err;
        const std::string dir = fs::path(output).generic_string();
        const std::string base = (dir.back() == '/' ? dir : dir + "/") + "figure";
        for (const char* extension : {".mtl", ".obj", ".pz3"}) {
            EXPECT_TRUE(fs::exists(folder() / (base + extension))) << base << extension;
        }
        const auto scene = read_file(folder() / (base + ".pz3"));
        ASSERT_TRUE(scene.has_value());
        EXPECT_NE(scene->find("figureResFile figure.obj\r\n"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(folder() / "fresh" / ".pz3"));
}

TEST_F(converter_tool, an_export_without_a_mesh_says_so_and_a_batch_ends_with_totals)
{
    write_file(folder() / "empty.ac", "AC3Db\nOBJECT world\nkids 1\nOBJECT group\nkids 0\n");
    write_file(folder() / "bad.ac", "AC3Db\nOBJECT world\n");
    const converter_run run = run_converter(folder(), {"-d", "out", "empty.ac", "figure.ac", "bad.ac"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("vellumark: warning: empty.ac: no object becomes a mesh; the scene has no geometry\n"),
              std::string::npos)
        << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "3 inputs: 2 converted, 1 failed");
    // A single input has no totals line.
    const converter_run one = run_converter(folder(), {"-d", "one", "figure.ac"});
    EXPECT_EQ(lines_of(one.out).size(), 2u);
}

// --preview draws the figure from the files just written, beside them.
TEST_F(converter_tool, preview_writes_a_picture_beside_the_files)
{
    const converter_run run = run_converter(folder(), {"figure.ac", "-q", "--copy-textures", "--preview", "-o", "out/"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto png = read_file(folder() / "out" / "figure.preview.png");
    ASSERT_TRUE(png.has_value());
    ASSERT_GT(png->size(), 24u);
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // 1024 x 1024 by default: the header's width and height.
    EXPECT_EQ(png->substr(16, 8), std::string("\0\0\x04\0\0\0\x04\0", 8));
}

// Writing a large file on a terminal: the bar names the file and how many
// megabytes of it are written, and its clock runs on from reading.
TEST_F(converter_tool, the_bar_shows_the_bytes_written)
{
    write_file(folder() / "big.ac", large_model(400));
    const converter_run run = run_converter_on_terminal(folder(), {"-q", "big.ac", "-o", "big.pz3"},
                                                        {{"VELLUMARK_PROGRESS_DELAY_MS", "0"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("vellumark: writing big.obj "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" MB"), std::string::npos) << run.err;
}

// Every line of --help fits 80 columns, and every message of the converter
// starts with its name or with the file and line it is about.
TEST_F(converter_tool, help_fits_80_columns_and_messages_say_whose_they_are)
{
    const converter_run help = run_converter(folder(), {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const std::string& line : lines_of(help.out)) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    for (const char* option : {"--output", "--output-dir", "--object", "--list", "--copy-textures", "--force",
                               "--preview", "--silent", "--quiet", "--help", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }

    write_file(folder() / "bad.ac", "AC3Db\nOBJECT world\nkids 1\nOBJECT wobbly\nkids 0\n");
    write_file(folder() / "blocked", "");
    const std::vector<std::vector<std::string>> runs = {
        {"missing.ac"}, {"bad.ac"}, {"--nonsense"}, {"figure.ac", "-o", "blocked/x.pz3"}, {"-"},
        {"figure.ac", "--object", "nobody"}};
    for (const auto& arguments : runs) {
        const converter_run run = run_converter(folder(), arguments);
        for (const std::string& line : lines_of(run.err)) {
            const bool ours = line.rfind("vellumark: ", 0) == 0 || line.rfind("bad.ac:", 0) == 0;
            EXPECT_TRUE(ours) << arguments.front() << ": " << line;
        }
    }
}

}  // namespace
}  // namespace vellumark::testing
