#include "wavefront/obj_lines.h"

#include "common/checks.h"
#include "common/number_format.h"

#include <cstring>

namespace vellumark {

void write_mtllib_line(output_file& out, std::string_view library)
{
    out.text("mtllib ");
    out.text(library);
    out.text('\n');
}

namespace {

// A keyword with its blank, three numbers, the line end.
void write_triple_line(output_file& out, std::string_view keyword, float x, float y, float z)
{
    out.text(keyword);
    out.three_numbers(x, y, z);
    out.text('\n');
}

// Writes at `to` the decimal digits at `from` (`length` of them) with one
// added. False, with `to` left unfinished, when the carry runs out of the
// digits (all nines): the sum is then a digit longer.
bool add_one_to_digits(const char* from, std::size_t length, char* to)
{
    std::memcpy(to, from, length);
    for (std::size_t i = length; i-- > 0;) {
        if (to[i] != '9') {
            ++to[i];
            return true;
        }
        to[i] = '0';
    }
    return false;
}

}  // namespace

void write_vertex_line(output_file& out, float x, float y, float z) { write_triple_line(out, "v ", x, y, z); }

void write_texture_coordinate_line(output_file& out, float u, float v)
{
    out.text("vt ");
    out.number(u);
    out.text(' ');
    out.number(v);
    out.text('\n');
}

void write_normal_line(output_file& out, float x, float y, float z) { write_triple_line(out, "vn ", x, y, z); }

void write_empty_group_line(output_file& out) { out.text("g g0\n"); }

void write_group_line(output_file& out, std::string_view name)
{
    out.text("g ");
    out.text(name);
    out.text('\n');
}

void write_usemtl_line(output_file& out, std::string_view material)
{
    out.text("usemtl ");
    out.text(material);
    out.text('\n');
}

void write_smoothing_line(output_file& out) { out.text("s 1\n"); }

void write_triangle_face_line(output_file& out, const long long (&vertex_numbers)[3], long long first_slot)
{
    // "f", three corners of a blank, a number and twice a slash and a
    // number, "\r\n".
    constexpr std::size_t most = 1 + 3 * (1 + 3 * max_integer_length + 2) + 2;
    char* cursor = out.line_room(most);
    if (cursor == nullptr) {
        return;
    }
    *cursor++ = 'f';
    // The three slot numbers follow one another: the second and the third are
    // the one before with one added to its digits, which holds for a positive
    // number while the carry stays inside it.
    const char* previous_slot = nullptr;
    std::size_t slot_length = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        *cursor++ = ' ';
        cursor += format_integer(vertex_numbers[c], cursor);
        *cursor++ = '/';
        const long long slot = first_slot + static_cast<long long>(c);
        if (previous_slot != nullptr && slot > 1 && add_one_to_digits(previous_slot, slot_length, cursor)) {
            VELLUMARK_ASSERT(cursor[0] != '0', "one added to a positive number's digits leaves no leading zero");
        } else {
            slot_length = format_integer(slot, cursor);
        }
        previous_slot = cursor;
        cursor += slot_length;
        *cursor++ = '/';
        std::memcpy(cursor, previous_slot, slot_length);
        cursor += slot_length;
    }
    *cursor++ = '\r';
    *cursor++ = '\n';
    out.line_written(cursor);
}

}  // namespace vellumark
