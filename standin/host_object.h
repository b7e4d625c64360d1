// The stand-in host's object model: objects with their vertices, triangles
// and normals, children, names and textures, and the palette's entries.
// Built by the .ac reader or by a test in a few lines; read by the host
// functions.
#ifndef VELLUMARK_STANDIN_HOST_OBJECT_H
#define VELLUMARK_STANDIN_HOST_OBJECT_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/ac3d_host.h"
#include "standin/coordinate_transform.h"
#include "standin/odd_answers.h"

namespace vellumark::standin {

class host;

// While triangles are added: the last corner and the last normal kept at a
// vertex, by their indices in the object's own lists.
struct kept_at_vertex {
    std::uint32_t corner;
    std::uint32_t normal;
};

// Object types as the host reports them.
inline constexpr int type_poly = object_type_poly;
inline constexpr int type_group = object_type_group;
inline constexpr int type_light = object_type_light;
inline constexpr int type_world = object_type_world;

// A corner of a triangle: an index into its object's vertices, texture
// coordinates and normal.
struct corner {
    int vertex = 0;
    float u = 0, v = 0;
    float nx = 0, ny = 0, nz = 0;
};

struct triangle {
    std::array<corner, 3> corners{};
    std::uint16_t palette_index = 0;
};

// A palette entry: any subset of the values that the host can report.
struct palette_material {
    std::optional<std::string> name;
    std::optional<std::array<float, 3>> diffuse;
    std::optional<std::array<float, 3>> ambient;
    std::optional<std::array<float, 3>> emissive;
    std::optional<std::array<float, 3>> specular;
    std::optional<float> shininess;
    std::optional<float> transparency;
};

}  // namespace vellumark::standin

// A host object. Opaque to the plug-in; defined here for the stand-in host.
struct host_object {
    // Builders.
    host_object& add_child(int type, std::optional<std::string> name = std::nullopt);
    int add_vertex(float x, float y, float z);
    void add_triangle(const std::array<vellumark::standin::corner, 3>& corners, std::uint16_t palette_index);
    // A triangle over three vertex indices with zero texture coordinates and
    // normals.
    void add_triangle(int a, int b, int c, std::uint16_t palette_index = 0);
    // Room for `count` more triangles, asked for before adding many.
    void reserve_triangles(std::size_t count);
    // Ends a run of added triangles: the bookkeeping that lets them share
    // normals is dropped (later triangles still add correctly).
    void finish_triangles();
    void set_centre(float x, float y, float z) { centre = {x, y, z}; }
    void set_texture(const std::string& path);

    // The triangles as added, in order.
    std::size_t triangle_count() const { return triangles_.size(); }
    vellumark::standin::triangle triangle_at(std::size_t index) const;
    std::vector<vellumark::standin::triangle> triangles() const;
    // Moves the vertices and the centre and turns the normals. False when a
    // coordinate left single precision (it is then infinite).
    bool transform(const vellumark::standin::coordinate_transform& change);
    // Makes a corner name another vertex (an odd host's triangle).
    void set_corner_vertex(std::size_t triangle, std::size_t corner, int vertex);

    int type = vellumark::standin::type_poly;
    std::optional<std::string> name;
    host_point3 centre{};
    std::vector<host_object*> children;
    bool textured = false;
    int texture_index = -1;
    // Marked hidden in the model (the .ac file's "hidden" line). The host
    // functions report every object all the same; prune_hidden_objects
    // (standin/hidden_objects.h) takes hidden ones out of a tree.
    bool hidden = false;
    // For an object placed by the .ac reader: its loc in the host's
    // coordinates, its centre when neither it nor anything below it has
    // vertices (the reader's centre is the middle of the box of the
    // positions of the object and all below it, the world's the origin).
    // prune_hidden_objects places the centres again by the same rule.
    std::optional<host_point3> placed_origin;
    vellumark::standin::object_faults faults;

    std::size_t vertex_count() const { return vertices_.size(); }
    const host_vertex& vertex(std::size_t index) const { return vertices_[index].position; }

private:
    friend class vellumark::standin::host;
    struct slot {
        host_vertex position;
    };
    // The triangles are most of a large model's memory, so a corner is kept
    // once for the triangles that share it (a smooth surface's corners at one
    // vertex, a flat polygon's where its triangles meet), and a normal once
    // for the corners that share it one after the other or at one vertex.
    // The surface lists that the host hands out are built from these records
    // (standin_host.cpp), each shared corner once.
    struct stored_corner {
        std::int32_t vertex;
        float u, v;
        std::uint32_t normal;
    };
    struct stored_triangle {
        std::array<std::uint32_t, 3> corners;
        std::uint16_t palette_index;
    };
    std::uint32_t corner_index(const vellumark::standin::corner& corner);
    std::uint32_t normal_index(const vellumark::standin::corner& corner);

    explicit host_object(vellumark::standin::host& owner) : owner_(&owner) {}

    vellumark::standin::host* owner_;
    std::vector<stored_triangle> triangles_;
    std::vector<stored_corner> corners_;
    std::vector<std::array<float, 3>> normals_;
    // What was kept last at one of this object's vertices, in the host's
    // table (which this object then holds); null for a vertex out of range.
    vellumark::standin::kept_at_vertex* kept_at(int vertex);
    std::vector<slot> vertices_;
    std::vector<host_list> vertex_nodes_;
    std::vector<host_list> child_nodes_;
};

// A palette entity. Opaque to the plug-in.
struct host_entity {
    vellumark::standin::palette_material values;
};

#endif
