#include "acfile/placed_tree.h"

#include <algorithm>
#include <string>
#include <utility>

#include "acfile/ac_numbers.h"

namespace vellumark::acfile {
namespace {

// Placements applied one by one, innermost first, before the rest of a deep
// chain of ancestors is applied as one combined placement (which keeps deep
// nesting linear in time).
constexpr std::size_t sequential_placements = 64;

bool narrow(const vec3& p, std::array<float, 3>& narrowed)
{
    return narrow_to_float(p.x, narrowed[0]) && narrow_to_float(p.y, narrowed[1]) &&
           narrow_to_float(p.z, narrowed[2]);
}

}  // namespace

parse_error placed_tree::mesh_error(const mesh_failure& failed)
{
    return parse_error{failed.line, "surface " + std::to_string(failed.surface + 1) +
                                        ": texture coordinates beyond single precision after texrep and texoff"};
}

host_object& placed_tree::add_object(int type)
{
    host_object* parent = nullptr;
    if (!open_.empty()) {
        parent = open_.back().object;
        --open_.back().kids_left;
    }
    return host_.add_object(parent, type, std::nullopt);
}

void placed_tree::place(const object_read& read, const std::vector<std::array<double, 3>>& file_positions)
{
    // The object's loc, and its vertices, in the host's coordinates: its
    // own placement first, then each moving ancestor's.
    const vec3 origin =
        place_by_ancestors(vec3{read.own.loc[0], read.own.loc[1], read.own.loc[2]}, placements_.size());
    if (!narrow(origin, pending_origin_)) {
        throw parse_error{read.line, "the object's loc lies beyond single precision once placed by its ancestors"};
    }
    if (read.own.moves()) {
        open_placement entry;
        entry.own = read.own;
        entry.combined = placements_.empty() ? read.own : placements_.back().combined.after(read.own);
        placements_.push_back(entry);
    }
    pending_own_ = read.own;
    pending_box_ = bounding_box{};
    host_object& object = *read.object;
    // Each host position is computed in double from the file's numbers and
    // rounded to single precision once.
    positions_.resize(file_positions.size());
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const std::array<double, 3>& file = file_positions[i];
        std::array<float, 3>& p = positions_[i];
        if (!narrow(place_by_ancestors(vec3{file[0], file[1], file[2]}, placements_.size()), p)) {
            throw parse_error{read.numvert_line,
                              "vertex " + std::to_string(i + 1) + " lies beyond single precision once placed by rot and loc"};
        }
        object.add_vertex(p[0], p[1], p[2]);
        pending_box_.add(p);
    }
}

void placed_tree::open_for_children(const object_read& read, std::vector<surface_record>& surfaces,
                                    std::vector<ref_record>& refs, std::uint64_t kids, std::size_t kids_line)
{
    // The object's triangles, on the mesh thread: its geometry joins the
    // batch in hand, which is handed over once it holds enough corners to
    // be worth it.
    if (!surfaces.empty()) {
        mesh_job::piece piece;
        piece.object = read.object;
        piece.line = read.line;
        piece.texrep = read.texrep;
        piece.texoff = read.texoff;
        piece.crease_degrees = read.crease_degrees;
        batch_.add(piece, positions_, surfaces, refs);
        if (batch_.refs.size() >= corners_for_a_batch) {
            hand_over_batch();
            if (const auto failed = meshes_.failure()) {
                throw mesh_error(*failed);  // stop reading at once
            }
        }
    }
    open_object opened;
    opened.object = read.object;
    opened.kids_line = kids_line;
    opened.kids_announced = kids;
    opened.kids_left = kids;
    opened.moves = pending_own_.moves();
    opened.origin = pending_origin_;
    opened.box = pending_box_;
    open_.push_back(std::move(opened));
}

void placed_tree::hand_over_batch()
{
    if (!batch_.pieces.empty()) {
        meshes_.submit(std::move(batch_));
        batch_ = mesh_job{};
    }
}

std::optional<mesh_failure> placed_tree::finish_meshes()
{
    hand_over_batch();
    return meshes_.finish();
}

vec3 placed_tree::place_by_ancestors(vec3 p, std::size_t count) const
{
    for (std::size_t applied = 0; count > 0; --count, ++applied) {
        const open_placement& entry = placements_[count - 1];
        if (applied == sequential_placements) {
            return entry.combined.apply(p);
        }
        p = entry.own.apply(p);
    }
    return p;
}

// An object's centre is the middle of the box around its own and its
// descendants' vertices, or its loc when there is none.
void placed_tree::close_innermost()
{
    if (!open_.empty()) {
        open_.back().kids_left = 0;
        close_finished_objects();
    }
}

void placed_tree::close_finished_objects()
{
    while (!open_.empty() && open_.back().kids_left == 0) {
        open_object& done = open_.back();
        host_object& object = *done.object;
        object.placed_origin = host_point3{done.origin[0], done.origin[1], done.origin[2]};
        object.centre = standin::placed_centre(object.type, done.box, *object.placed_origin);
        const bounding_box box = done.box;
        if (done.moves) {
            placements_.pop_back();
        }
        open_.pop_back();
        if (!open_.empty()) {
            open_.back().box.add(box);
        }
    }
}

}  // namespace vellumark::acfile
