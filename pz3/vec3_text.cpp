/*
 * Writes a vector's x, y and z, in that order, through three_numbers.
 */
#include "pz3/vec3_text.h"

namespace vellumark {

void write_vec3(output_file& out, const vec3& value) { out.three_numbers(value.x, value.y, value.z); }

}  // namespace vellumark
