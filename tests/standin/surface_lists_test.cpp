// The triangle surface lists of the stand-in host: built from corners that
// triangles share and from one block of storage reused from list to list, so
// a list must still give every triangle its own values, end where its object
// ends, and a corner changed on one triangle must not change another.
#include <array>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "host/ac3d_host.h"
#include "standin/standin_host.h"

namespace vellumark::standin {
namespace {

// One corner as a list gives it: vertex index (by the host's own answer),
// texture coordinates and normal.
struct listed_corner {
    int vertex;
    float u, v, nx, ny, nz;
    bool operator==(const listed_corner&) const = default;
};

struct listed_surface {
    std::vector<listed_corner> corners;
    int palette_index;
    bool operator==(const listed_surface&) const = default;
};

// Everything that one request for the object's list gives, following the
// links as the plug-in does; the list is released at once.
std::vector<listed_surface> list_of(host_object& object)
{
    std::vector<listed_surface> surfaces;
    host_list* list = ac_object_get_triangle_surfaces(&object);
    for (host_list* node = list; node != nullptr; node = node->next) {
        const auto* surface = static_cast<const host_surface*>(node->item);
        listed_surface listed{{}, surface->palette_index};
        for (host_list* c = surface->corners; c != nullptr; c = c->next) {
            const auto* corner = static_cast<const host_surface_vertex*>(c->item);
            listed.corners.push_back({ac_object_get_vertex_index(&object, corner->vertex), corner->u, corner->v,
                                      corner->nx, corner->ny, corner->nz});
        }
        surfaces.push_back(listed);
    }
    ac_surfacelist_free(&list);
    return surfaces;
}

// What the object was given, in the same form.
std::vector<listed_surface> expected_of(const host_object& object)
{
    std::vector<listed_surface> surfaces;
    for (const triangle& t : object.triangles()) {
        listed_surface listed{{}, t.palette_index};
        for (const corner& c : t.corners) {
            listed.corners.push_back({c.vertex, c.u, c.v, c.nx, c.ny, c.nz});
        }
        surfaces.push_back(listed);
    }
    return surfaces;
}

// A strip of `quads` quads, two triangles each, sharing the corners along
// their diagonals and between neighbours; `smooth` gives every vertex one
// normal and texture coordinate (all corners there shared), otherwise each
// quad has its own normal and the strip's triangles share only within a quad.
host_object& strip(host_object& root, int quads, bool smooth, std::uint16_t palette_index)
{
    host_object& object = root.add_child(type_poly);
    for (int i = 0; i <= quads; ++i) {
        object.add_vertex(static_cast<float>(i), 0, 0);
        object.add_vertex(static_cast<float>(i), 1, 0);
    }
    auto corner_at = [&](int vertex, int quad) {
        const float tilt = smooth ? 0.0F : 0.1F * static_cast<float>(quad);
        return corner{vertex, static_cast<float>(vertex) * 0.25F, smooth ? 0.5F : static_cast<float>(quad), tilt,
                      0, 1};
    };
    object.reserve_triangles(2 * static_cast<std::size_t>(quads));
    for (int q = 0; q < quads; ++q) {
        const int a = 2 * q, b = 2 * q + 1, c = 2 * q + 3, d = 2 * q + 2;
        object.add_triangle({corner_at(a, q), corner_at(b, q), corner_at(c, q)}, palette_index);
        object.add_triangle({corner_at(a, q), corner_at(c, q), corner_at(d, q)},
                            static_cast<std::uint16_t>(palette_index + q % 2));
    }
    object.finish_triangles();
    return object;
}

TEST(surface_lists, give_each_triangle_its_corners_whatever_they_share)
{
    host h;
    host_object& root = h.root();
    host_object& smooth = strip(root, 5, true, 0);
    host_object& flat = strip(root, 4, false, 2);
    EXPECT_EQ(list_of(smooth), expected_of(smooth));
    EXPECT_EQ(list_of(flat), expected_of(flat));
}

// Lists of several lengths one after another, longer and shorter, reuse the
// storage of the ones released before: each must end after its own object's
// last triangle and have every value of its own object.
TEST(surface_lists, end_where_their_object_ends_as_storage_is_reused)
{
    host h;
    host_object& root = h.root();
    std::vector<host_object*> objects;
    for (const int quads : {6, 1, 9, 3, 9, 2}) {
        objects.push_back(&strip(root, quads, quads % 2 == 0, 1));
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (host_object* object : objects) {
            EXPECT_EQ(list_of(*object), expected_of(*object)) << "pass " << pass;
        }
    }
    EXPECT_EQ(h.outstanding(), 0u);
}

// Two lists of the same object handed out at once are apart: one released
// first leaves the other whole.
TEST(surface_lists, held_at_once_are_apart)
{
    host h;
    host_object& object = strip(h.root(), 3, true, 0);
    host_list* first = ac_object_get_triangle_surfaces(&object);
    host_list* second = ac_object_get_triangle_surfaces(&object);
    EXPECT_NE(first, second);
    ac_surfacelist_free(&first);
    EXPECT_EQ(first, nullptr);
    int count = 0;
    for (host_list* node = second; node != nullptr; node = node->next) {
        ++count;
    }
    EXPECT_EQ(count, 6);
    ac_surfacelist_free(&second);
    EXPECT_EQ(list_of(object), expected_of(object));
}

TEST(surface_lists, a_corner_changed_on_one_triangle_leaves_those_that_shared_it)
{
    host h;
    host_object& object = strip(h.root(), 2, true, 0);
    std::vector<listed_surface> expected = expected_of(object);
    // Corner 0 of triangle 1 is the same corner as corner 0 of triangle 0.
    object.set_corner_vertex(1, 0, 5);
    expected[1].corners[0].vertex = 5;
    EXPECT_EQ(list_of(object), expected);
}

}  // namespace
}  // namespace vellumark::standin
