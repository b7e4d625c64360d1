// --units, --scale and --up: the model brought to Poser's size and up axis
// before the export, so that vertices, normals, origins and end points all
// follow. Expectations computed by hand from the model below.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;

// One triangle in the model's xy plane, facing +z, lifted by its loc:
// 2.62128 is one of Poser's units in metres.
const char* const triangle_model = "AC3Db\n"
                                   "MATERIAL \"paint\" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0 0 0  shi 0  "
                                   "trans 0\n"
                                   "OBJECT world\nkids 1\nOBJECT poly\nname \"wing\"\nloc 0 0 2.62128\nnumvert 3\n"
                                   "0 0 0\n2.62128 0 0\n0 2.62128 0\n"
                                   "numsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 0 1\nkids 0\n";

// The lines of a CRLF file that start with `prefix` (after leading
// blanks and tabs).
std::vector<std::string> lines_starting(const fs::path& file, const std::string& prefix)
{
    std::vector<std::string> found;
    const std::optional<std::string> text = read_file(file);
    std::size_t start = 0;
    while (text && start < text->size()) {
        std::size_t end = text->find("\r\n", start);
        end = end == std::string::npos ? text->size() : end;
        const std::string line = text->substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, prefix.size(), prefix) == 0) {
            found.push_back(line.substr(first));
        }
        start = end + 2;
    }
    return found;
}

struct units_case {
    std::vector<std::string> options;
    std::vector<std::string> vertices;
    std::string normal;
    // The wing's origin (the middle of its box) and end point (the mean of
    // its vertices).
    std::string origin;
    std::string end_point;
};

TEST(converter_units, coordinates_follow_the_unit_scale_and_up_axis)
{
    const std::vector<units_case> cases{
        {{},
         {"v 0.000000 0.000000 2.621280", "v 2.621280 0.000000 2.621280", "v 0.000000 2.621280 2.621280"},
         "vn 0.000000 0.000000 1.000000",
         "origin 1.310640 1.310640 2.621280",
         "endPoint  0.873760 0.873760 2.621280"},
        // Metres: divided by 2.62128; z up: (x, y, z) becomes (x, z, -y),
        // the normal +z becomes +y and the faces keep their corner order.
        {{"--units", "m", "--up", "z"},
         {"v 0.000000 1.000000 0.000000", "v 1.000000 1.000000 0.000000", "v 0.000000 1.000000 -1.000000"},
         "vn 0.000000 1.000000 0.000000",
         "origin 0.500000 1.000000 -0.500000",
         "endPoint  0.333333 1.000000 -0.333333"},
        {{"--up", "z"},
         {"v 0.000000 2.621280 0.000000", "v 2.621280 2.621280 0.000000", "v 0.000000 2.621280 -2.621280"},
         "vn 0.000000 1.000000 0.000000",
         "origin 1.310640 2.621280 -1.310640",
         "endPoint  0.873760 2.621280 -0.873760"},
        {{"--up", "y", "--units", "cm"},
         {"v 0.000000 0.000000 0.010000", "v 0.010000 0.000000 0.010000", "v 0.000000 0.010000 0.010000"},
         "vn 0.000000 0.000000 1.000000",
         "origin 0.005000 0.005000 0.010000",
         "endPoint  0.003333 0.003333 0.010000"},
        {{"--units", "mm"},
         {"v 0.000000 0.000000 0.001000", "v 0.001000 0.000000 0.001000", "v 0.000000 0.001000 0.001000"},
         "vn 0.000000 0.000000 1.000000",
         "origin 0.000500 0.000500 0.001000",
         "endPoint  0.000333 0.000333 0.001000"},
        // 2.62128 inches are 0.0254 of Poser's 103.2; 2.62128 feet are
        // 0.3048 of its 8.6.
        {{"--units", "in"},
         {"v 0.000000 0.000000 0.025400", "v 0.025400 0.000000 0.025400", "v 0.000000 0.025400 0.025400"},
         "vn 0.000000 0.000000 1.000000",
         "origin 0.012700 0.012700 0.025400",
         "endPoint  0.008467 0.008467 0.025400"},
        {{"--units", "ft"},
         {"v 0.000000 0.000000 0.304800", "v 0.304800 0.000000 0.304800", "v 0.000000 0.304800 0.304800"},
         "vn 0.000000 0.000000 1.000000",
         "origin 0.152400 0.152400 0.304800",
         "endPoint  0.101600 0.101600 0.304800"},
        {{"--scale", "2"},
         {"v 0.000000 0.000000 5.242560", "v 5.242560 0.000000 5.242560", "v 0.000000 5.242560 5.242560"},
         "vn 0.000000 0.000000 1.000000",
         "origin 2.621280 2.621280 5.242560",
         "endPoint  1.747520 1.747520 5.242560"},
    };
    const scratch_dir scratch;
    write_file(scratch.path() / "tri.ac", triangle_model);
    for (const units_case& c : cases) {
        std::string label;
        for (const std::string& option : c.options) {
            label += option + " ";
        }
        std::vector<std::string> arguments{"-q", "tri.ac", "-o", "out/tri.pz3"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const converter_run run = run_converter(scratch.path(), arguments);
        ASSERT_EQ(run.status, 0) << label << run.err;
        const fs::path obj = scratch.path() / "out" / "tri.obj";
        const fs::path pz3 = scratch.path() / "out" / "tri.pz3";
        EXPECT_EQ(lines_starting(obj, "v "), c.vertices) << label;
        EXPECT_EQ(lines_starting(obj, "vn "), std::vector<std::string>(3, c.normal)) << label;
        EXPECT_EQ(lines_starting(obj, "f "), std::vector<std::string>{"f 1/1/1 2/2/2 3/3/3"}) << label;
        // The fixed actors' own origins come first; the wing's is the last.
        ASSERT_FALSE(lines_starting(pz3, "origin ").empty());
        EXPECT_EQ(lines_starting(pz3, "origin ").back(), c.origin) << label;
        EXPECT_EQ(lines_starting(pz3, "endPoint ").back(), c.end_point) << label;
    }
}

TEST(converter_units, contradictory_or_unknown_values_are_usage_errors)
{
    const scratch_dir scratch;
    write_file(scratch.path() / "tri.ac", triangle_model);
    const std::vector<std::vector<std::string>> refused{
        {"--units", "m", "--scale", "2"}, {"--units", "km"}, {"--scale", "0"},  {"--scale", "-1"},
        {"--scale", "nan"},                {"--scale", "1e400"}, {"--up", "x"}, {"--up", "Z"},
    };
    // A factor that makes a coordinate too large for the host's numbers:
    // refused, nothing written.
    const converter_run overflow =
        run_converter(scratch.path(), {"tri.ac", "-o", "out/tri.pz3", "--scale", "1e39"});
    EXPECT_EQ(overflow.status, 2);
    EXPECT_EQ(overflow.err, "vellumark: tri.ac: scaled, the model lies beyond single precision\n");
    for (const std::vector<std::string>& options : refused) {
        std::vector<std::string> arguments{"tri.ac", "-o", "out/tri.pz3"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const converter_run run = run_converter(scratch.path(), arguments);
        EXPECT_EQ(run.status, 2) << options[0] << " " << options[1];
        EXPECT_NE(run.err.find("vellumark: "), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scratch.path() / "out")) << options[0] << " " << options[1];
    }
}

}  // namespace
}  // namespace vellumark::testing
