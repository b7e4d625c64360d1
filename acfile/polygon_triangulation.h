// Splits one polygon into triangles that keep its winding: a fan from the
// first corner when the polygon is convex, ear clipping in its plane
// otherwise. A polygon of n corners always gives n - 2 triangles.
//
// The triangles are then checked in the polygon's own (Newell) plane: none
// may fold over (turn against the polygon's winding) beyond rounding. A cut
// that does is replaced by the cut whose smallest triangle is largest, which
// keeps the winding whenever any cut can; polygons with more corners than
// that search affords keep the ear clipping's cut.
#ifndef VELLUMARK_ACFILE_POLYGON_TRIANGULATION_H
#define VELLUMARK_ACFILE_POLYGON_TRIANGULATION_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "acfile/corner_bits.h"
#include "acfile/reflex_grid.h"

namespace vellumark::acfile {

struct vec3 {
    double x = 0, y = 0, z = 0;
};

// The polygon's Newell normal, not normalized; zero for a degenerate
// polygon.
vec3 newell_normal(const std::vector<vec3>& corners);

// The unit vector along `v`, or zero when `v` has no length.
vec3 normalized(const vec3& v);

using corner_triple = std::array<std::uint32_t, 3>;

class polygon_triangulator {
public:
    // Appends the polygon's triangles to `triangles` as indices into
    // `corners` (at least 3 of them), each triangle in the polygon's winding.
    // `normal` is the polygon's Newell normal.
    void triangulate(const std::vector<vec3>& corners, const vec3& normal, std::vector<corner_triple>& triangles);

    // Whether the polygon, seen along `normal`, is convex (collinear corners
    // allowed) and winds once.
    bool is_convex(const std::vector<vec3>& corners, const vec3& normal);

    // The ear clipping alone, as `triangulate` starts it for a polygon that
    // is not convex, before any check for folds: appends n - 2 triangles.
    void clip_ears_along(const std::vector<vec3>& corners, const vec3& normal, std::vector<corner_triple>& triangles)
    {
        project(corners, normal);
        clip_ears(triangles);
    }

private:
    void project(const std::vector<vec3>& corners, const vec3& normal);
    void project_into_plane(const std::vector<vec3>& corners, const vec3& normal);
    // Whether every triangle, from `first` on, keeps the polygon's winding
    // in the plane of its Newell vector, up to rounding.
    static bool keeps_winding(const std::vector<vec3>& corners, const vec3& newell,
                              const std::vector<corner_triple>& triangles, std::size_t first);
    // Replaces the triangles from `first` on by the cut whose smallest
    // triangle, measured along the Newell vector, is largest, when that cut
    // keeps the polygon's winding and is better than the one in hand.
    void cut_with_largest_smallest_triangle(const std::vector<vec3>& corners, const vec3& newell,
                                            std::vector<corner_triple>& triangles, std::size_t first);
    bool projected_convex() const;
    void clip_ears(std::vector<corner_triple>& triangles);
    // Twice the signed area of the projected triangle a, b, c: positive
    // when it turns left.
    // Defined here: the ear clipping calls them in its innermost loops, and
    // a library built as position-independent code inlines only functions
    // that are inline.
    double turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const
    {
        const point2& pa = points_[a];
        const point2& pb = points_[b];
        const point2& pc = points_[c];
        return (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
    }
    bool at_same_point(std::uint32_t a, std::uint32_t b) const
    {
        return points_[a].x == points_[b].x && points_[a].y == points_[b].y;
    }
    // The corner to clip when no corner left is a proper ear.
    std::uint32_t forced_corner(std::uint32_t current, std::uint32_t remaining);

    // Above this many reflex corners, ear tests use the grid.
    static constexpr std::size_t grid_threshold = 32;
    // The search over all cuts takes time in the cube of the corner count
    // when most runs of corners can be cut without folding (an outline
    // slightly bent out of its plane), up to a few milliseconds at this
    // many corners; about the square when few can (an outline that crosses
    // itself all over).
    static constexpr std::size_t most_corners_searched = 256;

    // Reused between polygons so that a model's many polygons allocate only
    // for the largest one.
    std::vector<point2> points_;
    // The search over all cuts: for each run of corners i..j, the largest
    // smallest triangle of its cuts and the corner that the best cut joins
    // to i and j.
    std::vector<double> best_smallest_;
    std::vector<std::uint32_t> best_apex_;
    // The runs that can be cut within the accepted fold, from and to each
    // corner; and for each run, the number of the last search that found it
    // so (searches are numbered from one, anew when the table grows).
    std::vector<std::vector<std::uint32_t>> feasible_from_;
    std::vector<std::vector<std::uint32_t>> feasible_to_;
    std::vector<std::uint32_t> feasible_;
    std::uint32_t search_number_ = 0;
    // The ends that a run from the corner at hand may reach.
    std::vector<std::uint8_t> candidate_;
    std::vector<std::uint32_t> prev_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint8_t> reflex_;
    // The ear clipping's view of the outline left: the corners still in it,
    // those that turn left, and those not known to be no ear (open).
    corner_bits in_ring_;
    corner_bits turns_left_;
    corner_bits open_;
    // For each corner, the reflex corner last found inside its ear, if any
    // (whether a corner is an ear does not depend on which one is found),
    // and the corners that it was found inside.
    static constexpr std::uint32_t no_blocker = UINT32_MAX;
    std::vector<std::uint32_t> blocker_;
    std::vector<std::vector<std::uint32_t>> blocked_by_;
    std::vector<std::uint32_t> reflex_list_;
    std::vector<point2> reflex_points_;
    // Where each corner is in that list.
    static constexpr std::uint32_t not_listed = UINT32_MAX;
    std::vector<std::uint32_t> listed_at_;
    // Whether two corners of the polygon being clipped lie at one point,
    // found out at its first forced corner.
    bool repeats_known_ = false;
    bool has_repeats_ = false;
    std::vector<point2> sorted_points_;
    // With many reflex corners: those corners by where they lie.
    reflex_grid grid_;
};

}  // namespace vellumark::acfile

#endif
