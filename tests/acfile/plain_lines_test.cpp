// Vertex and corner lines of the common form (numbers one blank apart, the
// line ending right after the last) are read by a fast path; any other form
// of the same line goes the general way. Both must read the same values and
// report the same faults at the same lines, so each case here reads a model
// twice, its data lines written plainly and written otherwise, and compares.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "acfile/ac_lines.h"
#include "acfile/ac_reader.h"

namespace vellumark::acfile {
namespace {

// The lines of a surface before its corners: SURF, mat (when given) and
// refs.
struct surface_head {
    std::string surf = "SURF 0x10";
    std::string mat = "mat 0";
    std::string refs;  // "refs N" for the corners given when empty
};

// A model with one poly whose vertex lines and corner lines are given.
std::string model(const std::vector<std::string>& vertices, const std::vector<std::string>& corners,
                  const std::string& end = "\n", const surface_head& head = {})
{
    std::string text = "AC3Db" + end +
                       "MATERIAL \"m\" rgb 1 1 1  amb 0 0 0  emis 0 0 0  spec 0 0 0  shi 1  trans 0" + end +
                       "OBJECT world" + end + "kids 1" + end + "OBJECT poly" + end + "name \"p\"" + end +
                       "numvert " + std::to_string(vertices.size()) + end;
    for (const std::string& v : vertices) {
        text += v + end;
    }
    text += "numsurf 1" + end + head.surf + end;
    if (!head.mat.empty()) {
        text += head.mat + end;
    }
    text += (head.refs.empty() ? "refs " + std::to_string(corners.size()) : head.refs) + end;
    for (const std::string& c : corners) {
        text += c + end;
    }
    return text + "kids 0" + end;
}

struct reading {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings;
    std::vector<float> positions;
    std::vector<standin::triangle> triangles;
};

reading read(const std::string& text)
{
    standin::host host;
    const read_result result = read_ac_text(text, "m.ac", host);
    reading r;
    r.ok = result.ok;
    r.error = result.error;
    r.warnings = result.warnings;
    if (!result.ok) {
        return r;
    }
    const host_object* poly = result.world->children.at(0);
    for (std::size_t i = 0; i < poly->vertex_count(); ++i) {
        const host_vertex& v = poly->vertex(i);
        r.positions.insert(r.positions.end(), {v.x, v.y, v.z});
    }
    r.triangles = poly->triangles();
    return r;
}

void expect_same(const reading& a, const reading& b, const std::string& what)
{
    ASSERT_EQ(a.ok, b.ok) << what << ": " << a.error << " / " << b.error;
    EXPECT_EQ(a.error, b.error) << what;
    EXPECT_EQ(a.warnings, b.warnings) << what;
    EXPECT_EQ(a.positions, b.positions) << what;
    ASSERT_EQ(a.triangles.size(), b.triangles.size()) << what;
    for (std::size_t t = 0; t < a.triangles.size(); ++t) {
        EXPECT_EQ(a.triangles[t].palette_index, b.triangles[t].palette_index) << what;
        for (std::size_t c = 0; c < 3; ++c) {
            const standin::corner& x = a.triangles[t].corners[c];
            const standin::corner& y = b.triangles[t].corners[c];
            EXPECT_EQ(x.vertex, y.vertex) << what;
            EXPECT_EQ(x.u, y.u) << what;
            EXPECT_EQ(x.v, y.v) << what;
            EXPECT_EQ(x.nx, y.nx) << what;
            EXPECT_EQ(x.ny, y.ny) << what;
            EXPECT_EQ(x.nz, y.nz) << what;
        }
    }
}

const std::vector<std::string> square_vertices = {"0 0 0", "1.5 0 -0.25", "1.5 2.125 0", "-0 2.125 0.0000001"};
const std::vector<std::string> square_corners = {"0 0 0", "1 0.75 0", "2 0.75 1.0625", "3 -0 1.0625"};

// The same lines, each written in a form that the fast path leaves to the
// general one: tabs, two blanks, blanks around, a plus sign, more digits
// than the fast path reads, an exponent.
TEST(plain_lines, other_forms_of_the_same_lines_read_the_same)
{
    const reading plain = read(model(square_vertices, square_corners));
    ASSERT_TRUE(plain.ok) << plain.error;
    const struct {
        const char* what;
        std::vector<std::string> vertices;
        std::vector<std::string> corners;
    } cases[] = {
        {"tabs", {"0\t0\t0", "1.5\t0\t-0.25", "1.5 2.125\t0", "-0 2.125 0.0000001"},
         {"0\t0\t0", "1 0.75\t0", "2 0.75 1.0625", "3\t-0 1.0625"}},
        {"two blanks", {"0  0 0", "1.5 0  -0.25", "1.5 2.125 0", "-0 2.125  0.0000001"},
         {"0 0  0", "1  0.75 0", "2 0.75 1.0625", "3 -0 1.0625"}},
        {"blanks before and after", {" 0 0 0", "1.5 0 -0.25 ", "1.5 2.125 0", "-0 2.125 0.0000001\t"},
         {"0 0 0 ", " 1 0.75 0", "2 0.75 1.0625", "3 -0 1.0625  "}},
        {"plus signs", {"+0 0 0", "1.5 +0 -0.25", "+1.5 2.125 0", "-0 2.125 0.0000001"},
         {"0 +0 0", "+1 0.75 0", "2 0.75 +1.0625", "3 -0 1.0625"}},
        {"long digits and exponents", {"0.0000000000000000 0 0", "1.50000000000000000000 0 -2.5e-1", "15e-1 2.125 0",
                                       "-0 2.125 1e-7"},
         {"0 0 0", "1 0.7500000000000000000000 0", "2 75e-2 1.0625", "00003 -0 1.0625"}},
        {"blank lines between", {"0 0 0", "", "1.5 0 -0.25", "1.5 2.125 0", "  ", "-0 2.125 0.0000001"},
         {"0 0 0", "1 0.75 0", "", "2 0.75 1.0625", "3 -0 1.0625"}},
    };
    for (const auto& c : cases) {
        // The lines as they are, blank ones included; the counts stay the
        // square's.
        std::string other = "AC3Db\nMATERIAL \"m\" rgb 1 1 1  amb 0 0 0  emis 0 0 0  spec 0 0 0  shi 1  trans 0\n"
                            "OBJECT world\nkids 1\nOBJECT poly\nname \"p\"\nnumvert 4\n";
        for (const std::string& v : c.vertices) {
            other += v + "\n";
        }
        other += "numsurf 1\nSURF 0x10\nmat 0\nrefs 4\n";
        for (const std::string& k : c.corners) {
            other += k + "\n";
        }
        other += "kids 0\n";
        expect_same(plain, read(other), c.what);
    }
    // Lines ending in CR LF, and a last line without an end.
    expect_same(plain, read(model(square_vertices, square_corners, "\r\n")), "CR LF");
    std::string unended = model(square_vertices, square_corners);
    unended.pop_back();
    expect_same(plain, read(unended), "no end on the last line");
}

// Faults in lines that look plain are reported as the general path reports
// them, at the same line: a vertex index out of range, a number beyond a
// float, a word for a number, a line short of a number.
TEST(plain_lines, faults_are_reported_alike)
{
    const struct {
        const char* what;
        std::vector<std::string> vertices;
        std::vector<std::string> corners;
        std::vector<std::string> vertices_otherwise;
        std::vector<std::string> corners_otherwise;
    } cases[] = {
        {"vertex index out of range", square_vertices, {"0 0 0", "1 0 0", "9 0 0", "3 0 0"}, square_vertices,
         {"0 0 0", "1 0 0", "9\t0 0", "3 0 0"}},
        {"u beyond a float", square_vertices, {"0 0 0", "1 1e39 0", "2 0 0", "3 0 0"}, square_vertices,
         {"0 0 0", "1  1e39 0", "2 0 0", "3 0 0"}},
        {"a word for a coordinate", {"0 0 0", "1 x 0", "1 1 0", "0 1 0"}, square_corners,
         {"0 0 0", "1\tx 0", "1 1 0", "0 1 0"}, square_corners},
        {"a vertex short of a number", {"0 0 0", "1 0", "1 1 0", "0 1 0"}, square_corners,
         {"0 0 0", "1\t0", "1 1 0", "0 1 0"}, square_corners},
        {"a corner short of v", square_vertices, {"0 0 0", "1 0", "2 0 0", "3 0 0"}, square_vertices,
         {"0 0 0", "1  0", "2 0 0", "3 0 0"}},
        {"a coordinate of 400000 digits", {"0 0 0", "1 " + std::string(400000, '9') + " 0", "1 1 0", "0 1 0"},
         square_corners, {"0 0 0", "1\t" + std::string(400000, '9') + " 0", "1 1 0", "0 1 0"}, square_corners},
    };
    for (const auto& c : cases) {
        const reading plain = read(model(c.vertices, c.corners));
        const reading other = read(model(c.vertices_otherwise, c.corners_otherwise));
        EXPECT_FALSE(plain.ok) << c.what;
        expect_same(plain, other, c.what);
    }
}

// The lines before a surface's corners (SURF, mat, refs) take the same
// path: other forms of them read the same, and their faults are reported
// alike. A second material makes the mat line tell.
TEST(plain_lines, surface_heads_of_other_forms_read_the_same)
{
    const auto with_second_material = [](std::string text) {
        const std::string first = "trans 0\n";
        return text.insert(text.find(first) + first.size(),
                           "MATERIAL \"n\" rgb 0 1 0  amb 0 0 0  emis 0 0 0  spec 0 0 0  shi 1  trans 0\n");
    };
    const auto read_head = [&](const surface_head& head) {
        return read(with_second_material(model(square_vertices, square_corners, "\n", head)));
    };
    const reading plain = read_head({"SURF 0x10", "mat 1", ""});
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_FALSE(plain.triangles.empty());
    EXPECT_EQ(plain.triangles[0].palette_index, 1);
    const struct {
        const char* what;
        surface_head head;
    } same[] = {
        {"tabs", {"SURF\t0x10", "mat\t1", "refs\t4"}},
        {"blanks before and after", {" SURF 0x10", "mat 1 ", "  refs 4"}},
        {"two blanks", {"SURF  0x10", "mat  1", "refs  4"}},
        {"decimal flags, leading zeros, a plus sign", {"SURF 16", "mat 01", "refs +4"}},
        {"blank lines between", {"SURF 0x10\n", "\nmat 1\n", "refs 4"}},
    };
    for (const auto& c : same) {
        expect_same(plain, read_head(c.head), c.what);
    }
    // Without a mat line the palette's first material is the surface's.
    expect_same(read_head({"SURF 0x10", "mat 0", ""}), read_head({"SURF 0x10", "", ""}), "no mat line");

    const struct {
        const char* what;
        surface_head plain_form;
        surface_head other_form;
    } faults[] = {
        {"a material index beyond the limit", {"SURF 0x10", "mat 70000", ""}, {"SURF 0x10", "mat\t70000", ""}},
        {"a refs count that is no number", {"SURF 0x10", "mat 1", "refs x"}, {"SURF 0x10", "mat 1", "refs\tx"}},
        {"SURF flags that are no number", {"SURF 0xZZ", "mat 1", ""}, {"SURF\t0xZZ", "mat 1", ""}},
        {"a second mat line", {"SURF 0x10", "mat 1\nmat 0", ""}, {"SURF 0x10", "mat\t1\nmat 0", ""}},
        {"refs missing", {"SURF 0x10", "mat 1", "kids 0"}, {"SURF 0x10", "mat\t1", "kids 0"}},
        {"more corners than refs says", {"SURF 0x10", "mat 1", "refs 3"}, {"SURF 0x10", "mat 1", "refs\t3"}},
    };
    for (const auto& c : faults) {
        const reading a = read_head(c.plain_form);
        EXPECT_FALSE(a.ok) << c.what;
        expect_same(a, read_head(c.other_form), c.what);
    }
}

// The word scan takes eight bytes at a time: it must stop where a scan of
// one byte at a time stops, at the first byte at or below the blank, for
// bytes of every value (above 0x7F too) and every length and alignment.
TEST(plain_lines, the_word_scan_stops_where_a_byte_scan_stops)
{
    std::mt19937 random(5);
    const std::string alphabet = std::string("0123456789.-e+x") + '\x20' + '\x21' + '\x1F' + '\x09' + '\x0D' + '\x0A' +
                                 '\x00' + '\x7F' + '\x80' + '\xA0' + '\xFF';
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length_of(0, 40);
    std::uniform_int_distribution<int> word_chance(0, 3);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = length_of(random);
        for (int i = 0; i < length; ++i) {
            // Mostly word bytes, so that words run long.
            text += word_chance(random) != 0 ? alphabet[pick(random) % 15] : alphabet[pick(random)];
        }
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const char* const begin = text.data() + from;
            const char* const end = text.data() + text.size();
            const char* expected = begin;
            while (expected != end && static_cast<unsigned char>(*expected) > ' ') {
                ++expected;
            }
            ASSERT_EQ(end_of_word(begin, end), expected) << "round " << round << " from " << from;
        }
    }
}

}  // namespace
}  // namespace vellumark::acfile
