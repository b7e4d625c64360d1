// The second half of reading a .ac file: the objects that the parser has
// read, placed in the host's coordinates and built into the stand-in host's
// tree. The parser (acfile/ac_reader) turns lines into values and hands each
// object over once its kids line is read; this unit places the object's
// vertices by its own and its ancestors' rot and loc, keeps the open objects
// whose children are still to come with their bounding boxes, gives each
// closed object its centre, and hands the objects' geometry to the mesh
// thread to be cut into triangles.
//
// It works as the file streams by: only the open objects (one per level) are
// held, never the whole model a second time.
#ifndef VELLUMARK_ACFILE_PLACED_TREE_H
#define VELLUMARK_ACFILE_PLACED_TREE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "acfile/ac_lines.h"
#include "acfile/ac_mesh.h"
#include "acfile/ac_transform.h"
#include "acfile/mesh_worker.h"
#include "standin/object_centre.h"
#include "standin/standin_host.h"

namespace vellumark::acfile {

// An object as the parser read it, up to its kids line.
struct object_read {
    host_object* object = nullptr;
    // The OBJECT line, and the numvert line (0 without one): where a value
    // beyond single precision is reported.
    std::size_t line = 0;
    std::size_t numvert_line = 0;
    placement own;
    std::array<double, 2> texrep{1, 1};
    std::array<double, 2> texoff{0, 0};
    double crease_degrees = default_crease_degrees;
};

using standin::bounding_box;

// An object whose kids line has been read, while its children are read.
struct open_object {
    host_object* object = nullptr;
    std::size_t kids_line = 0;
    std::uint64_t kids_announced = 0;
    std::uint64_t kids_left = 0;
    // Whether the object has a rot or loc (and so an entry on the stack of
    // placements).
    bool moves = false;
    // The loc of this object in the host's coordinates.
    std::array<float, 3> origin{};
    bounding_box box;
};

class placed_tree {
public:
    explicit placed_tree(standin::host& host) : host_(host) {}

    // A new object: a child of the innermost open object, which counts it,
    // or at the top when none is open.
    host_object& add_object(int type);
    // The innermost open object, whose children are being read; null at the
    // top.
    const open_object* innermost() const { return open_.empty() ? nullptr : &open_.back(); }

    // Places the object's loc and vertices (file positions, as the parser
    // read them) in the host's coordinates: its own placement, then each
    // ancestor's, computed in double, each result rounded to single
    // precision once. Throws parse_error for a value beyond single
    // precision. The host positions are kept for open_for_children.
    void place(const object_read& read, const std::vector<std::array<double, 3>>& file_positions);
    // Hands the placed object's surfaces to the mesh thread (they may be
    // moved from) and opens it for its `kids` children, announced on
    // kids_line. Throws parse_error for an earlier object that failed to
    // build.
    void open_for_children(const object_read& read, std::vector<surface_record>& surfaces,
                           std::vector<ref_record>& refs, std::uint64_t kids, std::size_t kids_line);
    // Closes every open object whose children have all been read.
    void close_finished_objects();
    // Closes the innermost open object as if its children had all been read
    // (a file that ends before the children its kids line announces).
    void close_innermost();
    // Waits for every object's triangles; the first object that failed.
    std::optional<mesh_failure> finish_meshes();

    // The reader's error for an object whose triangles could not be built.
    static parse_error mesh_error(const mesh_failure& failed);

private:
    // The placement of an open object that has a rot or loc. The stack of
    // these follows the stack of open objects, so the entry below one belongs
    // to the nearest ancestor that moves its vertices.
    struct open_placement {
        placement own;
        // This placement and all the ones below it, combined.
        placement combined;
    };

    // Applies the first `count` placements of the stack, innermost (the
    // top) first.
    vec3 place_by_ancestors(vec3 p, std::size_t count) const;
    void hand_over_batch();

    // A batch of objects goes to the mesh thread once it holds this many
    // corners (a large object goes on its own).
    static constexpr std::size_t corners_for_a_batch = 4096;

    standin::host& host_;
    // Deques: a deeply nested file grows them without copying them over.
    std::deque<open_object> open_;
    std::deque<open_placement> placements_;
    // The object being placed: its own placement, its loc in the host's
    // coordinates, and its vertices' host positions.
    placement pending_own_;
    std::array<float, 3> pending_origin_{};
    bounding_box pending_box_;
    std::vector<std::array<float, 3>> positions_;
    // The objects read since the last batch was handed over.
    mesh_job batch_;
    // Declared last, so that it is stopped before anything that its jobs use
    // goes.
    mesh_worker meshes_;
};

}  // namespace vellumark::acfile

#endif
