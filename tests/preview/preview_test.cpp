// The preview, checked on properties whose values the tests work out for
// themselves from the drawing's rules (lighting, framing, depth, textures,
// transparency, the skeleton), never against pictures the code made.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "preview/preview.h"
#include "preview/scene_outline.h"
#include "tests/support/test_files.h"

namespace vellumark::preview {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::scratch_dir;
using testing::write_file;

// The drawing's rules, as the tool documents them.
constexpr double ambient = 0.3;
constexpr double key = 0.7;
constexpr std::array<double, 3> light = {-0.36, 0.48, 0.8};  // right, up, toward the camera
constexpr double margin = 0.06;
constexpr std::array<int, 3> background = {236, 238, 242};
constexpr std::array<int, 3> bone = {200, 40, 40};
constexpr std::array<int, 3> joint = {30, 70, 200};

struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Read back with stb_image, not with the code under test.
picture load_png(const fs::path& file)
{
    picture result;
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(file.c_str(), &result.width, &result.height, &channels, 3), stbi_image_free);
    EXPECT_NE(pixels, nullptr) << file;
    if (pixels != nullptr) {
        result.rgb.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(result.width) * result.height * 3);
    }
    return result;
}

// A face's colour in the front view: its colour times the light on a face
// whose normal points at the camera (n . light = 0.8).
std::array<int, 3> lit(std::array<double, 3> colour, double n_dot_light = 0.8)
{
    const double intensity = ambient + key * std::fabs(n_dot_light);
    std::array<int, 3> result{};
    for (std::size_t c = 0; c < 3; ++c) {
        result[c] = static_cast<int>(std::lround(std::min(1.0, colour[c] * intensity) * 255));
    }
    return result;
}

void expect_near(const std::array<int, 3>& got, const std::array<int, 3>& want, const std::string& where, int slack = 2)
{
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_LE(std::abs(got[c] - want[c]), slack)
            << where << ": got " << got[0] << " " << got[1] << " " << got[2] << ", want " << want[0] << " " << want[1]
            << " " << want[2];
    }
}

// A square in the plane z, from low to high in x and y, as two triangles
// facing the front, with texture coordinates over the whole square.
std::string square(double low, double high, double z, const std::string& material, int first_vertex,
                   int first_uv)
{
    auto number = [](double v) { return std::to_string(v); };
    std::string text;
    text += "v " + number(low) + " " + number(low) + " " + number(z) + "\n";
    text += "v " + number(high) + " " + number(low) + " " + number(z) + "\n";
    text += "v " + number(high) + " " + number(high) + " " + number(z) + "\n";
    text += "v " + number(low) + " " + number(high) + " " + number(z) + "\n";
    text += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
    text += "usemtl " + material + "\n";
    auto corner = [&](int k) {
        return " " + std::to_string(first_vertex + k) + "/" + std::to_string(first_uv + k) + "/" + "NORMAL";
    };
    text += "f" + corner(0) + corner(1) + corner(2) + "\n";
    text += "f" + corner(0) + corner(2) + corner(3) + "\n";
    return text;
}

struct actor_spec {
    std::string name;
    std::string parent;  // "" for BODY
    std::array<double, 3> origin;
};

std::string scene_file(const std::vector<actor_spec>& actors)
{
    std::string text = "{\n\nversion\n\t{\n\tnumber 6\n\t}\nfigureResFile scene.obj\nactor BODY:1\n\t{\n\n\t}\n";
    for (const actor_spec& actor : actors) {
        text += "actor " + actor.name + ":1\n\t{\n\n\t}\n";
    }
    text += "actor BODY:1\n\t{\n\tname BODY\n\tparent UNIVERSE\n\tchannels\n\t\t{\n\t\t}\n\tendPoint 0 0 -0.1\n"
            "\torigin 0 0 0\n\t}\n";
    for (const actor_spec& actor : actors) {
        auto number = [](double v) { return std::to_string(v); };
        text += "actor " + actor.name + ":1\n\t{\n\tname " + actor.name + "\n\tparent " +
                (actor.parent.empty() ? std::string("BODY") : actor.parent) + ":1\n\tchannels\n\t\t{\n\t\t"
                "groups\n\t\t\t{\n\t\t\t}\n\t\t}\n\tendPoint " + number(actor.origin[0]) + " " +
                number(actor.origin[1]) + " " + number(actor.origin[2] + 0.1) + "\n\torigin " +
                number(actor.origin[0]) + " " + number(actor.origin[1]) + " " + number(actor.origin[2]) + "\n\t}\n";
    }
    return text + "figure\n\t{\n\tname scene\n\troot BODY:1\n\t}\n}\n";
}

class preview_test : public ::testing::Test {
protected:
    // The files of a figure: its geometry (NORMAL standing for the normal's
    // number, the last normal written), its library and its scene.
    void write_figure(std::string geometry, const std::string& library, const std::vector<actor_spec>& actors)
    {
        std::size_t at = 0;
        int normals = 0;
        std::string numbered;
        for (std::size_t line_start = 0; line_start < geometry.size();) {
            std::size_t line_end = geometry.find('\n', line_start);
            std::string line = geometry.substr(line_start, line_end - line_start + 1);
            if (line.rfind("vn ", 0) == 0) {
                ++normals;
            }
            for (std::size_t n = line.find("NORMAL"); n != std::string::npos; n = line.find("NORMAL")) {
                line.replace(n, 6, std::to_string(normals));
            }
            numbered += line;
            line_start = line_end + 1;
        }
        (void)at;
        write_file(folder() / "scene.obj", "mtllib scene.mtl\n" + numbered);
        write_file(folder() / "scene.mtl", library);
        write_file(folder() / "scene.pz3", scene_file(actors));
    }

    picture render(const render_options& options)
    {
        const preview_result result =
            make_preview((folder() / "scene.pz3").string(), (folder() / "scene.png").string(), options);
        EXPECT_TRUE(result.ok) << result.error;
        last_warnings_ = result.warnings;
        return load_png(folder() / "scene.png");
    }

    // The pixel that a point of the plane z = 0 falls on in the front view,
    // when the figure's box in that view runs from low to high in x and y.
    static std::array<int, 2> front_pixel(double x, double y, double low, double high, int size)
    {
        const double scale = size * (1 - 2 * margin) / (high - low);
        const double centre = (low + high) / 2;
        return {static_cast<int>(std::floor(size / 2.0 + (x - centre) * scale)),
                static_cast<int>(std::floor(size / 2.0 - (y - centre) * scale))};
    }

    const fs::path& folder() const { return scratch_.path(); }
    std::vector<std::string> last_warnings_;

private:
    scratch_dir scratch_;
};

// A red square in front of a larger blue one: the red hides the blue where
// both are, the blue shows around it, the background beyond; each face in its
// colour times the key light and the ambient term.
TEST_F(preview_test, faces_are_lit_and_a_nearer_face_hides_a_farther_one)
{
    write_figure(square(-1, 1, 0, "red", 1, 1) + square(-2, 2, -1, "blue", 5, 5),
                 "newmtl red\nKd 1 0.2 0.2\nd 1\nnewmtl blue\nKd 0.2 0.3 1\nd 1\n", {{"only", "", {0, 0, 0}}});
    render_options options;
    options.width = options.height = 200;
    options.from = view::front;
    options.skeleton = false;
    const picture image = render(options);
    ASSERT_EQ(image.width, 200);

    const auto centre = front_pixel(0.3, -0.4, -2, 2, 200);
    expect_near(image.at(centre[0], centre[1]), lit({1, 0.2, 0.2}), "red square");
    const auto outside_red = front_pixel(1.6, 1.5, -2, 2, 200);
    expect_near(image.at(outside_red[0], outside_red[1]), lit({0.2, 0.3, 1}), "blue around it");
    expect_near(image.at(2, 2), background, "corner", 0);
    expect_near(image.at(199, 100), background, "right edge", 0);
}

// A 2 x 2 texture (red, green above blue, white) on a square: each quarter
// shows its texel, lit; v = 0 is the image's bottom row.
TEST_F(preview_test, a_texture_shows_its_texels_where_the_coordinates_say)
{
    // A 2 x 2 BMP written here: bottom row first, BGR.
    std::string bmp = "BM";
    auto put32 = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto put16 = [&bmp](std::uint16_t v) {
        bmp.push_back(static_cast<char>(v & 0xFF));
        bmp.push_back(static_cast<char>(v >> 8));
    };
    put32(14 + 40 + 16);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(2);
    put32(2);
    put16(1);
    put16(24);
    put32(0);
    put32(16);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    const std::array<std::array<int, 3>, 4> rows = {{{0, 0, 255}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}}};
    // Bottom row: blue, white; top row: red, green.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const auto& rgb = rows[static_cast<std::size_t>(row * 2 + column)];
            bmp.push_back(static_cast<char>(rgb[2]));
            bmp.push_back(static_cast<char>(rgb[1]));
            bmp.push_back(static_cast<char>(rgb[0]));
        }
        bmp.append(2, '\0');  // rows padded to four bytes
    }
    write_file(folder() / "checks.bmp", bmp);
    write_figure(square(-1, 1, 0, "checked", 1, 1), "newmtl checked\nKd 0.5 0.5 0.5\nd 1\nmap_Kd checks.bmp\n",
                 {{"only", "", {0, 0, 0}}});
    render_options options;
    options.width = options.height = 200;
    options.from = view::front;
    options.skeleton = false;
    const picture image = render(options);
    EXPECT_TRUE(last_warnings_.empty());
    struct quarter {
        double x, y;
        std::array<double, 3> colour;
        const char* name;
    };
    for (const quarter& q : {quarter{-0.5, 0.5, {1, 0, 0}, "top left"}, quarter{0.5, 0.5, {0, 1, 0}, "top right"},
                             quarter{-0.5, -0.5, {0, 0, 1}, "bottom left"},
                             quarter{0.5, -0.5, {1, 1, 1}, "bottom right"}}) {
        const auto pixel = front_pixel(q.x, q.y, -1, 1, 200);
        expect_near(image.at(pixel[0], pixel[1]), lit(q.colour), q.name);
    }

    // A texture that cannot be read: the material's colour, and a warning
    // naming the file.
    write_file(folder() / "checks.bmp", "not an image");
    const picture fallback = render(options);
    ASSERT_EQ(last_warnings_.size(), 1u);
    EXPECT_NE(last_warnings_[0].find("checks.bmp"), std::string::npos) << last_warnings_[0];
    const auto pixel = front_pixel(-0.5, 0.5, -1, 1, 200);
    expect_near(fallback.at(pixel[0], pixel[1]), lit({0.5, 0.5, 0.5}), "fallback colour");
}

// The same 2 x 2 texture as an SGI image (a verbatim RGB one: a plane per
// channel, rows from the bottom), as models for flight simulators have it.
TEST_F(preview_test, an_sgi_texture_is_drawn_too)
{
    std::string sgi(512, '\0');
    sgi[0] = 0x01;
    sgi[1] = static_cast<char>(0xda);
    sgi[3] = 1;
    sgi[5] = 3;
    sgi[7] = 2;
    sgi[9] = 2;
    sgi[11] = 3;
    // Bottom row: blue, white; top row: red, green.
    const std::array<std::array<int, 3>, 4> texels = {{{0, 0, 255}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}}};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (const auto& texel : texels) {
            sgi.push_back(static_cast<char>(texel[channel]));
        }
    }
    write_file(folder() / "checks.rgb", sgi);
    write_figure(square(-1, 1, 0, "checked", 1, 1), "newmtl checked\nKd 0.5 0.5 0.5\nd 1\nmap_Kd checks.rgb\n",
                 {{"only", "", {0, 0, 0}}});
    render_options options;
    options.width = options.height = 200;
    options.from = view::front;
    options.skeleton = false;
    const picture image = render(options);
    EXPECT_TRUE(last_warnings_.empty());
    const auto top_left = front_pixel(-0.5, 0.5, -1, 1, 200);
    expect_near(image.at(top_left[0], top_left[1]), lit({1, 0, 0}), "top left");
    const auto bottom_left = front_pixel(-0.5, -0.5, -1, 1, 200);
    expect_near(image.at(bottom_left[0], bottom_left[1]), lit({0, 0, 1}), "bottom left");

    write_file(folder() / "checks.rgb", "not an image");
    render(options);
    ASSERT_EQ(last_warnings_.size(), 1u);
    EXPECT_NE(last_warnings_[0].find("not an SGI image"), std::string::npos) << last_warnings_[0];
}

// Half transparent over the background: half the lit colour, half what is
// behind.
TEST_F(preview_test, transparency_blends_with_what_lies_behind)
{
    write_figure(square(-1, 1, 0, "glass", 1, 1), "newmtl glass\nKd 0.1 0.2 1\nd 0.5\n", {{"only", "", {0, 0, 0}}});
    render_options options;
    options.width = options.height = 200;
    options.from = view::front;
    options.skeleton = false;
    const picture image = render(options);
    const auto face = lit({0.1, 0.2, 1});
    std::array<int, 3> want{};
    for (std::size_t c = 0; c < 3; ++c) {
        want[c] = static_cast<int>(std::lround(0.5 * face[c] + 0.5 * background[c]));
    }
    const auto pixel = front_pixel(0.2, 0.1, -1, 1, 200);
    expect_near(image.at(pixel[0], pixel[1]), want, "half transparent", 3);
}

// The skeleton over the mesh: a dot at each origin, a line between a child's
// origin and its parent's.
TEST_F(preview_test, the_skeleton_joins_each_origin_to_its_parents)
{
    write_figure(square(-1, 1, 0, "grey", 1, 1), "newmtl grey\nKd 0.5 0.5 0.5\nd 1\n",
                 {{"root", "", {-1, -1, 0.5}}, {"tip", "root", {1, 1, 0.5}}});
    render_options options;
    options.width = options.height = 200;
    options.from = view::front;
    const picture image = render(options);
    for (const auto& [x, y] : {std::pair{-1.0, -1.0}, std::pair{1.0, 1.0}}) {
        const auto pixel = front_pixel(x, y, -1, 1, 200);
        expect_near(image.at(pixel[0], pixel[1]), joint, "joint", 8);
    }
    for (const double t : {0.3, 0.6}) {
        const auto pixel = front_pixel(-1 + 2 * t, -1 + 2 * t, -1, 1, 200);
        expect_near(image.at(pixel[0], pixel[1]), bone, "bone", 8);
    }
    // Off the line, the mesh.
    const auto off = front_pixel(0.5, -0.5, -1, 1, 200);
    expect_near(image.at(off[0], off[1]), lit({0.5, 0.5, 0.5}), "mesh beside the bone");

    options.skeleton = false;
    const picture bare = render(options);
    const auto middle = front_pixel(0, 0, -1, 1, 200);
    expect_near(bare.at(middle[0], middle[1]), lit({0.5, 0.5, 0.5}), "no skeleton");
}

TEST_F(preview_test, the_same_input_gives_the_same_bytes)
{
    write_figure(square(-1, 1, 0, "red", 1, 1) + square(-2, 2, -1, "blue", 5, 5),
                 "newmtl red\nKd 1 0.2 0.2\nd 0.7\nnewmtl blue\nKd 0.2 0.3 1\nd 1\n", {{"only", "", {0, 0, 0}}});
    render_options options;
    options.width = 300;
    options.height = 180;
    render(options);
    const auto first = read_file(folder() / "scene.png");
    render(options);
    EXPECT_EQ(read_file(folder() / "scene.png"), first);
    const picture image = load_png(folder() / "scene.png");
    EXPECT_EQ(image.width, 300);
    EXPECT_EQ(image.height, 180);
}

TEST_F(preview_test, a_figure_without_geometry_is_its_skeleton_with_a_warning)
{
    write_figure("", "", {{"root", "", {0, 0, 0}}, {"tip", "root", {0, 2, 0}}});
    render_options options;
    options.width = options.height = 100;
    options.from = view::front;
    const picture image = render(options);
    ASSERT_FALSE(last_warnings_.empty());
    EXPECT_NE(last_warnings_.back().find("no geometry"), std::string::npos);
    // The box is the bone itself, from (0, 0) to (0, 2): its middle is the
    // image's.
    expect_near(image.at(50, 50), bone, "bone", 8);
    expect_near(image.at(25, 50), background, "beside the bone", 0);
}

// Files whose names have blanks: the geometry file named by the rest of the
// scene's line, the library by the rest of its mtllib line (a reader that
// splits on blanks finds no file of either half), the texture likewise.
TEST_F(preview_test, files_whose_names_have_blanks_are_found)
{
    struct named_case {
        const char* what;
        std::string library;         // as the mtllib line names it
        std::string library_file;    // the file written, "" for none
        std::string texture;         // as map_Kd names it, "" for none
        std::array<double, 3> colour;
        bool warned;
    };
    const std::vector<named_case> cases = {
        {"a library with a blank", "robot arm.mtl", "robot arm.mtl", "", {1, 0, 0}, false},
        {"with two blanks and trailing blanks", "my  robot arm.mtl  ", "my  robot arm.mtl", "", {1, 0, 0}, false},
        {"a texture with a blank too", "robot arm.mtl", "robot arm.mtl", "my face.bmp", {0, 0, 1}, false},
        {"a library that is not there", "robot arm.mtl", "", "", {0.8, 0.8, 0.8}, true},
        {"a library with a tab", "robot\tarm.mtl", "robot\tarm.mtl", "", {1, 0, 0}, false},
        {"a library with a tab that is not there", "robot\tarm.mtl", "", "", {0.8, 0.8, 0.8}, true},
    };
    for (const named_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(folder())) {
            fs::remove(entry.path());
        }
        write_figure(square(-1, 1, 0, "red", 1, 1), "", {{"only", "", {0, 0, 0}}});
        std::string geometry = *read_file(folder() / "scene.obj");
        geometry.replace(0, geometry.find('\n'), "mtllib " + c.library);
        write_file(folder() / "robot arm.obj", geometry);
        std::string scene = *read_file(folder() / "scene.pz3");
        const std::string named = "figureResFile scene.obj";
        scene.replace(scene.find(named), named.size(), "figureResFile robot arm.obj");
        write_file(folder() / "robot arm.pz3", scene);
        std::string library = "newmtl red\nKd 1 0 0\nd 1\n";
        if (!c.texture.empty()) {
            library += "map_Kd " + c.texture + "\n";
            // A 1 x 1 blue BMP.
            std::string bmp = "BM";
            for (const std::uint32_t v : {14u + 40u + 4u, 0u, 54u, 40u, 1u, 1u}) {
                for (int i = 0; i < 4; ++i) {
                    bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
                }
            }
            bmp += std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
            bmp += std::string("\xff\x00\x00\x00", 4);
            write_file(folder() / c.texture, bmp);
        }
        if (!c.library_file.empty()) {
            write_file(folder() / c.library_file, library);
        }

        render_options options;
        options.width = options.height = 100;
        options.from = view::front;
        options.skeleton = false;
        const preview_result result = make_preview((folder() / "robot arm.pz3").string(),
                                                   (folder() / "robot arm.preview.png").string(), options);
        ASSERT_TRUE(result.ok) << result.error;
        const picture image = load_png(folder() / "robot arm.preview.png");
        expect_near(image.at(50, 50), lit(c.colour), "the square");
        if (c.warned) {
            ASSERT_EQ(result.warnings.size(), 1u);
            EXPECT_EQ(result.warnings[0], (folder() / "robot arm.obj").string() + ": the material library \"" +
                                              c.library + "\" is not beside it; its faces are drawn grey");
        } else {
            EXPECT_TRUE(result.warnings.empty()) << result.warnings[0];
        }
    }
}

// Warnings and errors say what is wrong in the preview's own words and the
// system's, never in a library's.
TEST_F(preview_test, messages_name_the_file_and_the_reason)
{
    write_figure(square(-1, 1, 0, "red", 1, 1), "newmtl red\nKd 1 0 0\nmap_Kd gone.png\nnewmtl bad\nmap_Kd bad.png\n",
                 {{"only", "", {0, 0, 0}}});
    write_file(folder() / "bad.png", "not an image");
    render_options options;
    options.width = options.height = 32;
    const preview_result drawn =
        make_preview((folder() / "scene.pz3").string(), (folder() / "scene.preview.png").string(), options);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    const std::string gone = (folder() / "gone.png").string();
    const std::string bad = (folder() / "bad.png").string();
    EXPECT_EQ(drawn.warnings,
              (std::vector<std::string>{
                  "texture " + gone + " cannot be read: No such file or directory; drawn in its material's colour",
                  "texture " + bad + " is damaged or of a kind of image that the preview does not read; drawn in its "
                                     "material's colour"}));

    // An image that cannot be written: the system's reason, nothing left.
    const std::string nowhere = (folder() / "no folder" / "x.preview.png").string();
    const preview_result unwritten = make_preview((folder() / "scene.pz3").string(), nowhere, options);
    EXPECT_FALSE(unwritten.ok);
    EXPECT_EQ(unwritten.error, nowhere + ": No such file or directory");

    // A geometry file that is not there: the system's reason.
    fs::remove(folder() / "scene.obj");
    const preview_result no_geometry =
        make_preview((folder() / "scene.pz3").string(), (folder() / "scene.preview.png").string(), options);
    EXPECT_FALSE(no_geometry.ok);
    EXPECT_EQ(no_geometry.error, (folder() / "scene.obj").string() + ": cannot be read: No such file or directory");
}

// The image never replaces a file that the figure is drawn from: a texture
// of the same name stays as it was.
TEST_F(preview_test, the_image_never_replaces_a_file_it_is_drawn_from)
{
    write_figure(square(-1, 1, 0, "red", 1, 1), "newmtl red\nKd 1 0 0\nmap_Kd scene.png\n", {{"only", "", {0, 0, 0}}});
    write_file(folder() / "scene.png", "the user's texture");
    for (const char* file : {"scene.png", "scene.mtl", "scene.obj", "scene.pz3"}) {
        const std::string before = *read_file(folder() / file);
        const preview_result result =
            make_preview((folder() / "scene.pz3").string(), (folder() / file).string(), render_options{});
        EXPECT_FALSE(result.ok) << file;
        EXPECT_EQ(result.error, (folder() / file).string() +
                                    ": the figure is drawn from this file; the preview does not replace it");
        EXPECT_EQ(*read_file(folder() / file), before) << file;
    }
}

// Hundreds of actors hanging from one (as real models have them): the
// skeleton thins out so that most of the model still shows through. A few
// actors keep their solid bones and joints (the test above).
TEST_F(preview_test, a_skeleton_of_hundreds_of_actors_leaves_the_model_visible)
{
    std::vector<actor_spec> actors = {{"hub", "", {0, 0, 0.5}}};
    constexpr int spokes = 400;
    for (int i = 0; i < spokes; ++i) {
        const double angle = 2 * 3.14159265358979 * i / spokes;
        actors.push_back({"spoke" + std::to_string(i), "hub", {0.95 * std::cos(angle), 0.95 * std::sin(angle), 0.5}});
    }
    write_figure(square(-1, 1, 0, "grey", 1, 1), "newmtl grey\nKd 0.5 0.5 0.5\nd 1\n", actors);
    render_options options;
    options.width = options.height = 400;
    options.from = view::front;
    const picture image = render(options);
    const auto grey = lit({0.5, 0.5, 0.5});
    std::size_t model = 0;
    std::size_t total = 0;
    const auto low = front_pixel(-0.9, 0.9, -1, 1, 400);
    const auto high = front_pixel(0.9, -0.9, -1, 1, 400);
    for (int y = low[1]; y <= high[1]; ++y) {
        for (int x = low[0]; x <= high[0]; ++x) {
            const auto got = image.at(x, y);
            model += std::abs(got[0] - grey[0]) + std::abs(got[1] - grey[1]) + std::abs(got[2] - grey[2]) <= 6;
            ++total;
        }
    }
    // Solid bones of two pixels each leave about an eighth of it; thinned
    // and translucent, over a third shows untouched.
    EXPECT_GT(model, total * 3 / 10) << model << " of " << total << " pixels show the model";
    // The hub's joint is still drawn in its colour.
    const auto hub = front_pixel(0, 0, -1, 1, 400);
    EXPECT_GT(image.at(hub[0], hub[1])[2], image.at(hub[0], hub[1])[0]);
}

// Broken scene files are refused with their line.
TEST_F(preview_test, malformed_scene_files_name_their_line)
{
    write_figure(square(-1, 1, 0, "red", 1, 1), "newmtl red\nKd 1 0 0\n", {{"only", "", {0, 0, 0}}});
    const std::string good = *read_file(folder() / "scene.pz3");
    struct broken_case {
        std::string from, to;
        const char* message;
    };
    for (const broken_case& c : std::vector<broken_case>{
             {"\torigin 0.000000 0.000000 0.000000", "\torigin 0 zero 0", ":37: origin: \"zero\" is not a number"},
             {"\torigin 0.000000 0.000000 0.000000", "\torigin 0 0", ":37: origin needs three numbers"},
             {"figureResFile scene.obj\n", "", ": names no geometry file"},
             {"figure\n\t{\n\tname scene\n\troot BODY:1\n\t}\n}\n", "", ":38: the file ends inside a block"},
         }) {
        std::string broken = good;
        const auto at = broken.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        broken.replace(at, c.from.size(), c.to);
        write_file(folder() / "scene.pz3", broken);
        const preview_result result =
            make_preview((folder() / "scene.pz3").string(), (folder() / "scene.png").string(), render_options{});
        EXPECT_FALSE(result.ok) << c.to;
        EXPECT_EQ(result.error.rfind((folder() / "scene.pz3").string(), 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
    const preview_result missing = make_preview((folder() / "none.pz3").string(),
                                                (folder() / "none.png").string(), render_options{});
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(fs::exists(folder() / "none.png"));
}

int run_tool(const std::vector<std::string>& arguments)
{
    std::string command = VELLUMARK_PREVIEW_TOOL;
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    command += " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(preview_test, the_tool_exits_with_2_on_bad_input)
{
    write_figure(square(-1, 1, 0, "red", 1, 1), "newmtl red\nKd 1 0 0\n", {{"only", "", {0, 0, 0}}});
    const std::string scene = (folder() / "scene.pz3").string();
    EXPECT_EQ(run_tool({scene, "--size", "64x48"}), 0);
    EXPECT_EQ(load_png(folder() / "scene.preview.png").width, 64);
    EXPECT_EQ(run_tool({scene, "-o", (folder() / "side.png").string(), "--view", "side"}), 0);
    EXPECT_EQ(run_tool({(folder() / "missing.pz3").string()}), 2);
    EXPECT_EQ(run_tool({scene, "--size", "64"}), 2);
    EXPECT_EQ(run_tool({scene, "--view", "below"}), 2);
    write_file(folder() / "scene.obj", "v 1 2\nf 1 2 3\n");
    EXPECT_NE(run_tool({scene}), -1);  // a broken geometry file never crashes it
}

struct tool_run {
    int status = -1;
    std::string out;
};

// The read end of a command's standard output, closed on every path.
class command_pipe {
public:
    explicit command_pipe(const std::string& command) : file_(::popen(command.c_str(), "r")) {}
    ~command_pipe()
    {
        if (file_ != nullptr) {
            ::pclose(file_);
        }
    }
    command_pipe(const command_pipe&) = delete;
    command_pipe& operator=(const command_pipe&) = delete;
    FILE* get() const { return file_; }
    // The command's wait status.
    int close()
    {
        const int status = ::pclose(file_);
        file_ = nullptr;
        return status;
    }

private:
    FILE* file_;
};

// A program run with its standard output kept and standard error with it.
tool_run run_program(const std::string& program, const std::string& arguments)
{
    tool_run run;
    command_pipe pipe(program + " " + arguments + " 2>&1");
    if (pipe.get() == nullptr) {
        return run;
    }
    for (int c = std::fgetc(pipe.get()); c != EOF; c = std::fgetc(pipe.get())) {
        run.out.push_back(static_cast<char>(c));
    }
    const int status = pipe.close();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The help line of an option, from the option to the line's end.
std::string help_line(const std::string& help, const std::string& option)
{
    const auto at = help.find("  " + option + " ");
    return at == std::string::npos ? std::string() : help.substr(at, help.find('\n', at) - at);
}

// The preview tool speaks as the converter does: its version in the same
// form, the same help and version lines, an exit status note, and the same
// hint after a usage error.
TEST(preview_tool, words_its_help_and_version_as_the_converter)
{
    const tool_run version = run_program(VELLUMARK_PREVIEW_TOOL, "--version");
    const tool_run converter_version = run_program(VELLUMARK_CONVERTER, "--version");
    EXPECT_EQ(version.status, 0);
    ASSERT_EQ(converter_version.out.rfind("vellumark ", 0), 0u) << converter_version.out;
    EXPECT_EQ(version.out, "vellumark-preview " + converter_version.out.substr(10));

    const tool_run help = run_program(VELLUMARK_PREVIEW_TOOL, "--help");
    const tool_run converter_help = run_program(VELLUMARK_CONVERTER, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"-h,--help", "--version"}) {
        EXPECT_NE(help_line(help.out, option), "") << option << " in " << help.out;
        EXPECT_EQ(help_line(help.out, option), help_line(converter_help.out, option));
    }
    EXPECT_NE(help.out.find("\nExit status: 0 when"), std::string::npos) << help.out;
    std::size_t widest = 0;
    for (std::size_t start = 0, end = 0; start < help.out.size(); start = end + 1) {
        end = help.out.find('\n', start);
        end = end == std::string::npos ? help.out.size() : end;
        widest = std::max(widest, end - start);
    }
    EXPECT_LE(widest, 80u) << help.out;

    const tool_run wrong = run_program(VELLUMARK_PREVIEW_TOOL, "--size 3 x.pz3");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "vellumark-preview: --size: \"3\" is not WIDTHxHEIGHT (1 to 16384 each)\n"
                         "vellumark-preview: run with --help for more information\n");
}

// Every real model: converted, then drawn small; the picture has the figure
// in it and a frame of background all round.
TEST(preview_corpus, every_model_is_drawn_and_framed)
{
    const auto shared = testing::shared_dir();
    if (!shared) {
        GTEST_SKIP() << "the shared model corpus (../shared/corpus) is not there";
    }
    scratch_dir out;
    for (const auto& entry : fs::directory_iterator(*shared / "corpus")) {
        if (entry.path().extension() != ".ac") {
            continue;
        }
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const std::string base = (out.path() / name).string();
        const std::string convert =
            std::string(VELLUMARK_CONVERTER) + " -q '" + entry.path().string() + "' -o '" + base + ".pz3' 2>/dev/null";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        render_options options;
        options.width = options.height = 160;
        const preview_result result = make_preview(base + ".pz3", base + ".png", options);
        ASSERT_TRUE(result.ok) << result.error;
        const picture image = load_png(base + ".png");
        ASSERT_EQ(image.width, 160);
        std::size_t drawn = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool empty = image.at(x, y) == background;
                drawn += empty ? 0 : 1;
                if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1) {
                    EXPECT_TRUE(empty) << "border pixel " << x << " " << y;
                }
            }
        }
        // A model without any actor (only a world) draws nothing.
        if (!read_scene_outline(base + ".pz3").actors.empty()) {
            EXPECT_GT(drawn, 0u);
        }
    }
}

}  // namespace
}  // namespace vellumark::preview
