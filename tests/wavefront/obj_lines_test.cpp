#include "wavefront/obj_lines.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/output_file.h"
#include "tests/support/test_files.h"

namespace vellumark {
namespace {

// A face line as the OBJ format spells it, built from std::to_string: each
// corner "vertex/slot/slot", the slots one after another from first_slot.
std::string expected_face_line(const long long (&vertices)[3], long long first_slot)
{
    std::string line = "f";
    for (int c = 0; c < 3; ++c) {
        const std::string slot = std::to_string(first_slot + c);
        line += " " + std::to_string(vertices[c]) + "/" + slot + "/" + slot;
    }
    return line + "\r\n";
}

struct face_case {
    long long vertices[3];
    long long first_slot;
};

// The slots' digits carry inside the line (9 -> 10, 99 -> 100, 19 -> 20,
// 1999 -> 2000), at its end, and not at all; numbers of every length up to
// the largest; and slots that are not positive, which no export writes but
// the line spells all the same.
TEST(obj_face_line, SpellsEachCornersVertexAndSlotNumbers)
{
    const face_case cases[] = {
        {{1, 2, 3}, 1},
        {{7, 8, 9}, 8},
        {{1, 2, 3}, 9},
        {{40, 41, 42}, 98},
        {{5, 6, 7}, 99},
        {{10, 20, 30}, 18},
        {{10, 20, 30}, 1998},
        {{3, 1, 2}, 1000},
        {{999, 1000, 1001}, 999997},
        {{123456, 7, 89}, 123456789},
        {{1, 2, 3}, 9999999998},
        {{LLONG_MAX, 1, LLONG_MAX - 1}, LLONG_MAX - 2},
        {{1, 2, 3}, 0},
        {{1, 2, 3}, -1},
        {{-3, -2, -1}, -12},
    };
    testing::scratch_dir scratch;
    output_file out(scratch.file("faces.obj"));
    ASSERT_TRUE(out.is_open());
    for (const face_case& face : cases) {
        SCOPED_TRACE(face.first_slot);
        const std::size_t mark = out.mark(256);
        write_triangle_face_line(out, face.vertices, face.first_slot);
        EXPECT_EQ(out.written_since(mark), expected_face_line(face.vertices, face.first_slot));
    }
}

}  // namespace
}  // namespace vellumark
