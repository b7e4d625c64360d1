// The converter never harms and never hides: no file of the user's is
// written over, the names it makes are names every reader can follow, an
// option that would do nothing is refused, and a file that cannot be
// written says why.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;

// Every file below `folder` with its bytes.
std::map<std::string, std::string> contents_below(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(folder).generic_string()] = read_file(entry.path()).value_or("");
        }
    }
    return files;
}

const std::string model_start = "AC3Db\n"
                                "MATERIAL \"paint\" rgb 1 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 0 trans 0\n";

// One square object named `name`, textured with `texture` when given.
std::string square_object(const std::string& name, const std::string& texture = "")
{
    return "OBJECT poly\nname \"" + name + "\"\n" +
           (texture.empty() ? std::string() : "texture \"" + texture + "\"\n") +
           "numvert 4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\nnumsurf 1\nSURF 0\nmat 0\nrefs 4\n"
           "0 0 0\n1 1 0\n2 1 1\n3 0 1\nkids 0\n";
}

// A model of that one square.
std::string square_model(const std::string& name, const std::string& texture = "")
{
    return model_start + "OBJECT world\nkids 1\n" + square_object(name, texture);
}

// A small picture file's bytes: only their identity matters here.
const std::string user_picture = "\x89PNG\r\n\x1a\n the user's own texture";

class converter_safety : public ::testing::Test {
protected:
    const fs::path& folder() const { return scratch_.path(); }

private:
    scratch_dir scratch_;
};

// The preview goes to BASE.preview.png: the common texture BASE.png beside
// the model stays the user's, and the summary names the picture.
TEST_F(converter_safety, the_preview_never_takes_the_name_of_the_models_texture)
{
    write_file(folder() / "deviation.ac", square_model("panel", "deviation.png"));
    write_file(folder() / "deviation.png", user_picture);
    const converter_run run = run_converter(folder(), {"--preview", "deviation.ac"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder() / "deviation.png"), user_picture);
    EXPECT_EQ(lines_of(run.out).back(),
              "deviation.ac: 1 actor (0 null), 1 mesh, 1 material, 2 triangles; wrote deviation.mtl, deviation.obj, "
              "deviation.pz3 and deviation.preview.png");
    const auto picture = read_file(folder() / "deviation.preview.png");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Where a file of the converter's would still land on a texture that a
// scene names, or a texture it brings on a file of the run, the input is
// refused before anything of it is written.
TEST_F(converter_safety, no_file_of_the_run_lands_on_a_texture)
{
    struct refused_case {
        const char* what;
        std::map<std::string, std::string> models;  // file name, model
        std::vector<std::string> arguments;
        const char* message;  // a part of the refusal
    };
    const std::vector<refused_case> cases = {
        {"the preview on the model's own texture",
         {{"scene.ac", square_model("panel", "scene.preview.png")}},
         {"--preview", "scene.ac"},
         "scene.preview.png is a texture that the scene names"},
        {"a texture brought over another input's file",
         {{"a.ac", square_model("panel", "b.pz3")}, {"b.ac", square_model("panel")}},
         {"--copy-textures", "-d", "out", "a.ac", "b.ac"},
         "the texture \"b.pz3\" would be copied over out/b.pz3"},
        {"a later input's preview on an earlier input's texture",
         {{"a.ac", square_model("panel", "b.preview.png")}, {"b.ac", square_model("panel")}},
         {"--preview", "-d", "out", "a.ac", "b.ac"},
         "out/b.preview.png is a texture that the scene names"},
    };
    for (const refused_case& c : cases) {
        scratch_dir scratch;
        const fs::path& here = scratch.path();
        for (const auto& [name, model] : c.models) {
            write_file(here / name, model);
        }
        // The textures exist beside the models, so --copy-textures finds
        // them.
        write_file(here / "b.pz3", user_picture);
        write_file(here / "scene.preview.png", user_picture);
        write_file(here / "b.preview.png", user_picture);
        fs::create_directories(here / "out");
        write_file(here / "out" / "b.preview.png", user_picture);
        const auto before = contents_below(here);

        const converter_run run = run_converter(here, c.arguments);
        EXPECT_EQ(run.status, 2) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // The user's files are as they were; the refused input wrote
        // nothing.
        const auto after = contents_below(here);
        for (const auto& [name, bytes] : before) {
            EXPECT_EQ(after.at(name), bytes) << c.what << ": " << name;
        }
        if (c.models.size() == 1) {
            EXPECT_EQ(after.size(), before.size()) << c.what;
        }
    }
}

// The converter's own base names have no blank (the files name each other
// in whitespace-separated lines); a name that the user gave with -o is
// written as given, with a warning.
TEST_F(converter_safety, base_names_made_from_the_input_have_no_blanks)
{
    struct naming_case {
        std::vector<std::string> arguments;
        std::string base;  // the files written, without extension
        bool warned;
    };
    const std::vector<naming_case> cases = {
        {{"my models/robot arm.ac"}, "my models/robot_arm", false},
        {{"-d", "out dir", "my models/robot arm.ac"}, "out dir/robot_arm", false},
        {{"my models/robot\tarm.ac", "-o", "given/robot arm.pz3"}, "given/robot arm", true},
    };
    fs::create_directories(folder() / "my models");
    write_file(folder() / "my models" / "robot arm.ac", square_model("arm"));
    write_file(folder() / "my models" / "robot\tarm.ac", square_model("arm"));
    for (const naming_case& c : cases) {
        const converter_run run = run_converter(folder(), c.arguments);
        EXPECT_EQ(run.status, 0) << c.base << ": " << run.err;
        const std::string name = fs::path(c.base).filename().string();
        EXPECT_EQ(read_file(folder() / (c.base + ".obj")).value_or("").substr(0, name.size() + 13),
                  "mtllib " + name + ".mtl\r\n")
            << c.base;
        const auto scene = read_file(folder() / (c.base + ".pz3")).value_or("");
        EXPECT_NE(scene.find("figureResFile " + name + ".obj\r\n"), std::string::npos) << c.base;
        EXPECT_NE(run.out.find("wrote " + c.base + ".mtl, " + c.base + ".obj, " + c.base + ".pz3"),
                  std::string::npos)
            << run.out;
        const std::string warning = "vellumark: warning: the file name \"robot arm\" has a blank or a tab: readers "
                                    "that split lines at blanks (tinyobjloader among them) will not find robot "
                                    "arm.mtl named in robot arm.obj, nor robot arm.obj named in robot arm.pz3\n";
        EXPECT_EQ(run.err, c.warned ? warning : "") << c.base;
    }
}

// Options that would do nothing, and outputs that name no file, are usage
// errors: nothing is written.
TEST_F(converter_safety, options_that_would_do_nothing_are_refused)
{
    write_file(folder() / "figure.ac", square_model("panel"));
    struct usage_case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<usage_case> cases = {
        {{"figure.ac", "-o", ""}, "--output: \"\" names no file before its extension"},
        {{"figure.ac", "-o", ".pz3"}, "--output: \".pz3\" names no file before its extension"},
        {{"figure.ac", "-o", "sub/.pz3"}, "--output: \"sub/.pz3\" names no file before its extension"},
        {{"figure.ac", "--force"}, "--force: replaces only textures that --copy-textures, --runtime or --zip brings; give one of them"},
        {{"--list", "figure.ac", "-d", "out"}, "--output-dir: does nothing with --list, which writes no file"},
        {{"--list", "figure.ac", "-o", "x.pz3"}, "--output: does nothing with --list, which writes no file"},
        {{"--list", "figure.ac", "--preview"}, "--preview: does nothing with --list, which writes no file"},
        {{"--list", "figure.ac", "--copy-textures"},
         "--copy-textures: does nothing with --list, which writes no file"},
    };
    for (const usage_case& c : cases) {
        const converter_run run = run_converter(folder(), c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, std::string("vellumark: ") + c.message +
                               "\nvellumark: run with --help for more information\n");
        EXPECT_EQ(files_below(folder()), std::set<std::string>{"figure.ac"}) << c.message;
    }
}

// -o naming a folder is -d, also for several inputs.
TEST_F(converter_safety, an_existing_folder_as_output_takes_several_inputs)
{
    write_file(folder() / "a.ac", square_model("first"));
    write_file(folder() / "b.ac", square_model("second"));
    fs::create_directories(folder() / "out");
    const converter_run run = run_converter(folder(), {"-q", "-o", "out", "a.ac", "b.ac"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(files_below(folder() / "out"),
              (std::set<std::string>{"a.mtl", "a.obj", "a.pz3", "b.mtl", "b.obj", "b.pz3"}));
}

// A user's folder that the user may not write to: the export's own message
// for each file, then the system's reason; nothing is left behind.
TEST_F(converter_safety, a_file_that_cannot_be_written_says_why)
{
    write_file(folder() / "figure.ac", square_model("panel"));
    fs::create_directories(folder() / "ro");
    fs::permissions(folder(), fs::perms::all);
    fs::permissions(folder() / "figure.ac", fs::perms::all);
    fs::permissions(folder() / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
    const converter_run run = run_converter_unprivileged(folder(), {"figure.ac", "-o", "ro/ok.pz3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vellumark: Could not write to file ro/ok.mtl.\n"
                       "vellumark: ro/ok.mtl: Permission denied\n"
                       "vellumark: Could not write to file ro/ok.obj.\n"
                       "vellumark: ro/ok.obj: Permission denied\n"
                       "vellumark: Could not write to file ro/ok.pz3.\n"
                       "vellumark: ro/ok.pz3: Permission denied\n");
    EXPECT_EQ(lines_of(run.out).back(),
              "figure.ac: 1 actor (0 null), 1 mesh, 1 material, 2 triangles; not written: ro/ok.mtl, ro/ok.obj, "
              "ro/ok.pz3");
    EXPECT_TRUE(fs::is_empty(folder() / "ro"));

    // Silent: no message, and so no reason; the exit status still tells.
    const converter_run silent = run_converter_unprivileged(folder(), {"--silent", "figure.ac", "-o", "ro/ok.pz3"});
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.err, "");
}

// Mesh actors without a triangle (lines, surfaces that fell away) are
// named; many are counted.
TEST_F(converter_safety, meshes_without_triangles_are_named)
{
    auto line_object = [](const std::string& name) {
        return "OBJECT poly\nname \"" + name +
               "\"\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf 1\nSURF 2\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n";
    };
    auto model = [&](int lines) {
        std::string text = model_start + "OBJECT world\nkids " + std::to_string(lines + 1) + "\n" +
                           square_object("panel");
        for (int i = 1; i <= lines; ++i) {
            text += line_object("wire" + std::to_string(i));
        }
        return text;
    };
    struct empty_case {
        int lines;
        const char* warning;
    };
    const std::vector<empty_case> cases = {
        {1, "vellumark: warning: few.ac: 1 mesh actor has no triangles (their groups in the geometry are empty): "
            "wire1\n"},
        {7, "vellumark: warning: few.ac: 7 mesh actors have no triangles (their groups in the geometry are "
            "empty): wire1, wire2, wire3, wire4, wire5 and 2 more\n"},
    };
    for (const empty_case& c : cases) {
        write_file(folder() / "few.ac", model(c.lines));
        const converter_run run = run_converter(folder(), {"-q", "few.ac"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.warning);
    }
}

// A hidden object (a long light cone, say) and what hangs from it: marked
// in the listing; with --skip-hidden left out of the listing and the export,
// which then equals the export of the same model without them.
TEST_F(converter_safety, hidden_objects_are_marked_and_left_out_when_asked)
{
    const std::string cone = "OBJECT poly\nname \"cone\"\nhidden\nnumvert 3\n0 0 0\n300 0 0\n0 40 0\n"
                             "numsurf 1\nSURF 0\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 0 1\nkids 1\n" +
                             square_object("bulb");
    write_file(folder() / "lamp.ac", model_start + "OBJECT world\nkids 2\n" + square_object("body") + cone);
    write_file(folder() / "plain.ac", model_start + "OBJECT world\nkids 1\n" + square_object("body"));

    const converter_run listed = run_converter(folder(), {"--list", "lamp.ac"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(lines_of(listed.out).at(2), "  poly \"cone\" hidden (mesh actor, parent body, 1 triangle; paint)");
    const converter_run skipped = run_converter(folder(), {"--list", "--skip-hidden", "lamp.ac"});
    EXPECT_EQ(skipped.out, "world (unnamed)\n"
                           "  poly \"body\" (mesh actor, parent BODY, 2 triangles; paint)\n"
                           "lamp.ac: 1 actor (0 null), 1 mesh, 1 material, 2 triangles\n");

    const converter_run lamp = run_converter(folder(), {"-q", "--skip-hidden", "lamp.ac", "-o", "a/figure.pz3"});
    const converter_run plain = run_converter(folder(), {"-q", "plain.ac", "-o", "b/figure.pz3"});
    EXPECT_EQ(lamp.status, 0) << lamp.err;
    EXPECT_EQ(plain.status, 0) << plain.err;
    for (const char* name : {"figure.mtl", "figure.obj", "figure.pz3"}) {
        const auto pruned = read_file(folder() / "a" / name);
        ASSERT_TRUE(pruned.has_value()) << name;
        EXPECT_TRUE(pruned == read_file(folder() / "b" / name)) << name;
    }
    // Without the option the plug-in's rule holds: everything is exported.
    const converter_run all = run_converter(folder(), {"-q", "lamp.ac", "-o", "c/figure.pz3"});
    EXPECT_NE(read_file(folder() / "c" / "figure.obj").value_or("").find("g cone"), std::string::npos);
}

}  // namespace
}  // namespace vellumark::testing
