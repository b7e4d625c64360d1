// The preview, checked on properties whose values the tests work out for
// themselves from the drawing's rules (lighting, framing, depth, textures,
// transparency, the skeleton), never against pictures the code made.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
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
    EXPECT_EQ(load_png(folder() / "scene.png").width, 64);
    EXPECT_EQ(run_tool({scene, "-o", (folder() / "side.png").string(), "--view", "side"}), 0);
    EXPECT_EQ(run_tool({(folder() / "missing.pz3").string()}), 2);
    EXPECT_EQ(run_tool({scene, "--size", "64"}), 2);
    EXPECT_EQ(run_tool({scene, "--view", "below"}), 2);
    write_file(folder() / "scene.obj", "v 1 2\nf 1 2 3\n");
    EXPECT_NE(run_tool({scene}), -1);  // a broken geometry file never crashes it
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
