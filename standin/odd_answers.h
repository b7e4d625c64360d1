// Odd answers that a host may give within what the interface allows; the
// plug-in must survive every one of them. The tests set them on an object of
// the stand-in host; they exist only in a build with the tests
// (VELLUMARK_TEST_HOOKS), and elsewhere the stand-in host always answers
// plainly.
#ifndef VELLUMARK_STANDIN_ODD_ANSWERS_H
#define VELLUMARK_STANDIN_ODD_ANSWERS_H

#include <cstdint>
#include <optional>

namespace vellumark::standin {

#ifdef VELLUMARK_TEST_HOOKS

struct object_faults {
    // Reported by ac_object_get_num_vertices instead of the real count.
    std::optional<int> vertex_count;
    // ac_object_has_texture says yes, texture_id_to_name gives null.
    bool null_texture_path = false;
    // ac_object_get_vertexlist gives null even when there are vertices.
    bool null_vertex_list = false;
    // ac_object_get_vertex_index answers this for every vertex.
    std::optional<int> vertex_index;
    // Reported by ac_object_get_num_children instead of the real count (the
    // children list itself is unchanged, so it may be shorter or empty).
    std::optional<int> children_count;
    // Reported as every triangle surface's corner count; each surface still
    // lists its three corners.
    std::optional<std::uint16_t> corner_count;
};

#else

struct object_faults {
    static constexpr std::optional<int> vertex_count{};
    static constexpr bool null_texture_path = false;
    static constexpr bool null_vertex_list = false;
    static constexpr std::optional<int> vertex_index{};
    static constexpr std::optional<int> children_count{};
    static constexpr std::optional<std::uint16_t> corner_count{};
};

#endif

}  // namespace vellumark::standin

#endif
