#include "acfile/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>


namespace vellumark::acfile {
namespace {

// Tolerance, relative to the edge lengths, below which a turn counts as
// straight: corners that are collinear up to rounding keep a polygon convex.
constexpr double straight_tolerance = 1e-12;

}  // namespace

vec3 newell_normal(const std::vector<vec3>& corners)
{
    vec3 n;
    const std::size_t count = corners.size();
    for (std::size_t i = 0; i < count; ++i) {
        const vec3& a = corners[i];
        const vec3& b = corners[i + 1 < count ? i + 1 : 0];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

vec3 normalized(const vec3& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0) || !std::isfinite(length)) {
        return vec3{};
    }
    return vec3{v.x / length, v.y / length, v.z / length};
}

// Drops the normal's largest component and keeps the polygon's turning sense
// positive in the remaining two, so that a convex corner has a positive cross
// product.
void polygon_triangulator::project(const std::vector<vec3>& corners, const vec3& normal)
{
    const double ax = std::fabs(normal.x);
    const double ay = std::fabs(normal.y);
    const double az = std::fabs(normal.z);
    points_.resize(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const vec3& c = corners[i];
        if (az >= ax && az >= ay) {
            points_[i] = {c.x, normal.z >= 0 ? c.y : -c.y};
        } else if (ax >= ay) {
            points_[i] = {c.y, normal.x >= 0 ? c.z : -c.z};
        } else {
            points_[i] = {c.z, normal.y >= 0 ? c.x : -c.x};
        }
    }
}

bool polygon_triangulator::projected_convex() const
{
    // Every turn must be to the left (or straight), and the turns must add up
    // to one full revolution: a star polygon turns left everywhere but winds
    // twice.
    const std::size_t count = points_.size();
    // Calls visit(dx0, dy0, dx1, dy1) for each turn round the outline, from
    // one edge to the next, repeated corners left out; stops at the first
    // turn that it says no to. False when it did; true as well when all the
    // corners lie in one point, which makes no turn.
    bool any_edge = false;
    auto each_turn = [&](auto&& visit) {
        double previous_dx = 0;
        double previous_dy = 0;
        bool have_previous = false;
        double first_dx = 0;
        double first_dy = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const point2& a = points_[i];
            const point2& b = points_[i + 1 < count ? i + 1 : 0];
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            if (dx == 0 && dy == 0) {
                continue;  // a repeated corner makes no turn
            }
            if (!have_previous) {
                first_dx = dx;
                first_dy = dy;
                have_previous = true;
            } else if (!visit(previous_dx, previous_dy, dx, dy)) {
                return false;
            }
            previous_dx = dx;
            previous_dy = dy;
        }
        any_edge = have_previous;
        return !have_previous || visit(previous_dx, previous_dy, first_dx, first_dy);
    };
    // First whether every turn is to the left, and bounds of their sum: a
    // turn whose edges make a right angle or less turns by a quarter turn at
    // most, the others by more than that and a half turn at most.
    const double pi = std::acos(-1.0);
    double most_turned = 0;
    double least_turned = 0;
    const bool all_left = each_turn([&](double dx0, double dy0, double dx1, double dy1) {
        const double cross = dx0 * dy1 - dy0 * dx1;
        if (cross < 0) {
            const double scale = std::sqrt((dx0 * dx0 + dy0 * dy0) * (dx1 * dx1 + dy1 * dy1));
            if (cross < -straight_tolerance * scale) {
                return false;
            }
        }
        const bool at_most_right_angle = dx0 * dx1 + dy0 * dy1 >= 0;
        most_turned += at_most_right_angle ? pi / 2 : pi;
        least_turned += at_most_right_angle ? 0 : pi / 2;
        return true;
    });
    if (!all_left || !any_edge) {
        return all_left;
    }
    // Turns that add up to one and a quarter rounds at most (a quad, a
    // pentagon of right angles) cannot wind twice; the sum itself is needed
    // only between the bounds.
    if (most_turned <= 2.5 * pi) {
        return true;
    }
    // Nor can turns that add up to more than one and three quarter rounds
    // (a star of sharp points) wind once.
    if (least_turned >= 3.5 * pi) {
        return false;
    }
    double total_turn = 0;
    each_turn([&](double dx0, double dy0, double dx1, double dy1) {
        const double cross = dx0 * dy1 - dy0 * dx1;
        const double dot = dx0 * dx1 + dy0 * dy1;
        total_turn += std::atan2(cross > 0 ? cross : 0.0, dot);
        return true;
    });
    return total_turn < 3 * pi;
}

bool polygon_triangulator::is_convex(const std::vector<vec3>& corners, const vec3& normal)
{
    project(corners, normal);
    return projected_convex();
}

namespace {

// Twice the signed area of the triangle a, b, c along `axis`: positive when
// it winds as the polygon does about its Newell vector.
double signed_area_along(const vec3& a, const vec3& b, const vec3& c, const vec3& axis)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return (uy * vz - uz * vy) * axis.x + (uz * vx - ux * vz) * axis.y + (ux * vy - uy * vx) * axis.z;
}

// A triangle folds over when it winds against the polygon by more than this
// share of the polygon's area; rounding alone stays far below the first. A
// cut is searched for past the first, and one is taken in place of the first
// cut when its worst triangle is better and within the second.
constexpr double fold_tolerance = 1e-10;
constexpr double accepted_fold = 1e-9;

// Along the Newell vector N, twice a triangle's area in the plane is
// (cross . N) / |N| and twice the polygon's is |N|: a share of the polygon's
// area is that share of |N|^2 along N.
double share_of_area(const vec3& newell, double share)
{
    return share * (newell.x * newell.x + newell.y * newell.y + newell.z * newell.z);
}

double smallest_triangle(const std::vector<vec3>& corners, const vec3& newell,
                         const std::vector<corner_triple>& triangles, std::size_t first)
{
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t t = first; t < triangles.size(); ++t) {
        const corner_triple& triangle = triangles[t];
        smallest = std::min(smallest,
                            signed_area_along(corners[triangle[0]], corners[triangle[1]], corners[triangle[2]], newell));
    }
    return smallest;
}

}  // namespace

void polygon_triangulator::triangulate(const std::vector<vec3>& corners, const vec3& normal,
                                       std::vector<corner_triple>& triangles)
{
    const auto count = static_cast<std::uint32_t>(corners.size());
    if (count < 3) {
        return;
    }
    const bool degenerate = normal.x == 0 && normal.y == 0 && normal.z == 0;
    const std::size_t first = triangles.size();
    if (count == 3 || degenerate || is_convex(corners, normal)) {
        for (std::uint32_t i = 1; i + 1 < count; ++i) {
            triangles.push_back({0, i, i + 1});
        }
    } else {
        clip_ears(triangles);
    }
    if (count == 3 || degenerate) {
        return;  // one cut only, or no plane to fold in
    }
    // The convexity test and the ear clipping work on the outline projected
    // onto a coordinate plane, which for an outline not quite in one plane
    // is not its own plane, and within rounding; the check is not.
    const vec3 newell = newell_normal(corners);
    if (keeps_winding(corners, newell, triangles, first)) {
        return;
    }
    if (count <= most_corners_searched) {
        cut_with_largest_smallest_triangle(corners, newell, triangles, first);
        return;
    }
    // Too many corners for the search: clip ears again, in the polygon's own
    // plane, and keep whichever cut folds less.
    project_into_plane(corners, normal);
    std::vector<corner_triple> again;
    clip_ears(again);
    if (smallest_triangle(corners, newell, again, 0) > smallest_triangle(corners, newell, triangles, first)) {
        triangles.resize(first);
        triangles.insert(triangles.end(), again.begin(), again.end());
    }
}

// No proper ear among the corners left. A corner given twice in a row splits
// what may be the outline's only convex corners into two that do not turn at
// all: one is cut off first, with a flat triangle that leaves the outline as
// it was. Otherwise (a self-intersecting or degenerate outline) a corner that
// turns left, else the current one, so that the polygon still gives its
// n - 2 triangles.
std::uint32_t polygon_triangulator::forced_corner(std::uint32_t current, std::uint32_t remaining)
{
    if (!repeats_known_) {
        // Whether any two corners lie at one point: without, no corner can
        // be at its neighbour's point, however the outline shrinks.
        sorted_points_ = points_;
        std::sort(sorted_points_.begin(), sorted_points_.end(),
                  [](const point2& a, const point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        has_repeats_ = std::adjacent_find(sorted_points_.begin(), sorted_points_.end(), [](const point2& a, const point2& b) {
                           return a.x == b.x && a.y == b.y;
                       }) != sorted_points_.end();
        repeats_known_ = true;
    }
    for (std::uint32_t k = 0, i = current; has_repeats_ && k < remaining; ++k, i = next_[i]) {
        if (at_same_point(i, prev_[i]) || at_same_point(i, next_[i])) {
            return i;
        }
    }
    // The first corner that turns left, going round from the current one.
    const std::uint32_t left = turns_left_.next_from(current);
    return left == corner_bits::none ? current : left;
}

// Onto the plane through the origin across the unit normal n, in axes u and
// v with u x v = n, so that the polygon turns positively and a corner's
// cross product is its signed area in the polygon's own plane.
void polygon_triangulator::project_into_plane(const std::vector<vec3>& corners, const vec3& n)
{
    const vec3 helper = std::fabs(n.x) < 0.5 ? vec3{1, 0, 0} : vec3{0, 1, 0};
    const vec3 u = normalized(vec3{helper.y * n.z - helper.z * n.y, helper.z * n.x - helper.x * n.z,
                                   helper.x * n.y - helper.y * n.x});
    const vec3 v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
    points_.resize(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const vec3& c = corners[i];
        points_[i] = {c.x * u.x + c.y * u.y + c.z * u.z, c.x * v.x + c.y * v.y + c.z * v.z};
    }
}


bool polygon_triangulator::keeps_winding(const std::vector<vec3>& corners, const vec3& newell,
                                         const std::vector<corner_triple>& triangles, std::size_t first)
{
    return smallest_triangle(corners, newell, triangles, first) >= -share_of_area(newell, fold_tolerance);
}

// Every cut of a polygon into triangles over its corners joins corners 0 and
// n - 1 to one apex k and cuts the runs 0..k and k..n-1 the same way. Taking,
// for each run i..j, the apex whose worst triangle is best gives the cut
// whose smallest triangle is largest. The triangles of any cut add up to the
// polygon's area along its Newell vector, so when none of them winds
// backwards they cover the polygon exactly once: if such a cut exists, this
// is one.
//
// Only a cut whose worst triangle is within the accepted fold is ever taken,
// so only runs that can be cut so (feasible runs) matter: an apex k counts
// for i..j only when both i..k and k..j are feasible, and a run i..j is
// looked at only when some such k exists. The runs are taken by their first
// corner from the last to the first, and by their last corner upwards, so
// that both halves are known; the apexes are drawn from the shorter of the
// feasible runs from i and to j, in increasing order, so that the apex found
// is the one that trying every k would find. An outline that crosses itself
// all over (a star through every 101st corner of a circle) has feasible runs
// of a few corners only, and is searched in about n^2 / 2 byte tests instead
// of n^3 / 6 triangle areas.
void polygon_triangulator::cut_with_largest_smallest_triangle(const std::vector<vec3>& corners, const vec3& newell,
                                                              std::vector<corner_triple>& triangles,
                                                              std::size_t first)
{
    const std::size_t count = corners.size();
    const double accepted = -share_of_area(newell, accepted_fold);
    // An entry is written when its run is found feasible, and read only
    // then.
    best_smallest_.resize(count * count);
    best_apex_.resize(count * count);
    // A run is feasible when its entry holds this search's number: no
    // clearing of n^2 entries for every polygon searched.
    if (feasible_.size() < count * count || search_number_ == UINT32_MAX) {
        feasible_.assign(std::max(feasible_.size(), count * count), 0);
        search_number_ = 0;
    }
    const std::uint32_t search = ++search_number_;
    auto at = [count](std::size_t i, std::size_t j) { return i * count + j; };
    // For each corner, the feasible runs that start at it (by their end, in
    // increasing order) and that end at it (by their start, in decreasing
    // order).
    feasible_from_.resize(count);
    feasible_to_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        feasible_from_[i].clear();
        feasible_to_[i].clear();
    }
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    auto add_feasible = [&](std::size_t i, std::size_t j) {
        feasible_[at(i, j)] = search;
        feasible_from_[i].push_back(static_cast<std::uint32_t>(j));
        feasible_to_[j].push_back(static_cast<std::uint32_t>(i));
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        best_smallest_[at(i, i + 1)] = unbounded;  // an edge: no triangle
        add_feasible(i, i + 1);
    }
    // The ends j that some apex may join to i: the ends of the feasible runs
    // from the ends of the feasible runs from i.
    // Only the ends up to the last one marked are looked at (and cleared
    // again), so that an outline whose feasible runs are all short is
    // searched in about n steps for each first corner.
    candidate_.assign(count, 0);
    for (std::size_t i = count - 2; i-- > 0;) {
        std::size_t last_candidate = i + 1;
        auto mark_ends_from = [&](std::size_t k) {
            for (const std::uint32_t m : feasible_from_[k]) {
                candidate_[m] = 1;
                last_candidate = std::max<std::size_t>(last_candidate, m);
            }
        };
        mark_ends_from(i + 1);
        for (std::size_t j = i + 2; j <= last_candidate; ++j) {
            if (candidate_[j] == 0) {
                continue;
            }
            candidate_[j] = 0;
            double best = -unbounded;
            auto apex = static_cast<std::uint32_t>(i + 1);
            auto consider = [&](std::size_t k) {
                const double own = signed_area_along(corners[i], corners[k], corners[j], newell);
                const double worst = std::min({own, best_smallest_[at(i, k)], best_smallest_[at(k, j)]});
                if (worst > best) {
                    best = worst;
                    apex = static_cast<std::uint32_t>(k);
                }
            };
            const std::vector<std::uint32_t>& from_i = feasible_from_[i];
            const std::vector<std::uint32_t>& to_j = feasible_to_[j];
            if (from_i.size() <= to_j.size()) {
                for (const std::uint32_t k : from_i) {
                    if (feasible_[at(k, j)] == search) {
                        consider(k);
                    }
                }
            } else {
                for (auto k = to_j.rbegin(); k != to_j.rend(); ++k) {
                    if (feasible_[at(i, *k)] == search) {
                        consider(*k);
                    }
                }
            }
            if (best >= accepted) {
                best_smallest_[at(i, j)] = best;
                best_apex_[at(i, j)] = apex;
                add_feasible(i, j);
                mark_ends_from(j);
            }
        }
    }
    // A polygon that no cut keeps from folding (an outline twisted out of
    // its plane, or crossing itself) keeps the cut it had.
    if (feasible_[at(0, count - 1)] != search) {
        return;
    }
    const double best = best_smallest_[at(0, count - 1)];
    if (!(best > smallest_triangle(corners, newell, triangles, first))) {
        return;
    }
    triangles.resize(first);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs{{0, static_cast<std::uint32_t>(count - 1)}};
    while (!runs.empty()) {
        const auto [i, j] = runs.back();
        runs.pop_back();
        if (j - i < 2) {
            continue;
        }
        const std::uint32_t k = best_apex_[at(i, j)];
        triangles.push_back({i, k, j});
        runs.emplace_back(k, j);
        runs.emplace_back(i, k);
    }
}

void polygon_triangulator::clip_ears(std::vector<corner_triple>& triangles)
{
    const auto count = static_cast<std::uint32_t>(points_.size());
    repeats_known_ = false;
    prev_.resize(count);
    next_.resize(count);
    reflex_.assign(count, 0);
    reflex_list_.clear();
    reflex_points_.clear();
    listed_at_.assign(count, not_listed);
    in_ring_.assign(count, true);
    turns_left_.assign(count, false);
    open_.assign(count, true);
    blocker_.assign(count, no_blocker);
    if (blocked_by_.size() < count) {
        blocked_by_.resize(count);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        blocked_by_[i].clear();
        prev_[i] = i == 0 ? count - 1 : i - 1;
        next_[i] = i + 1 == count ? 0 : i + 1;
    }
    auto cross = [this](std::uint32_t a, std::uint32_t b, std::uint32_t c) { return turn(a, b, c); };
    // A corner that does not turn left may lie inside an ear; only those are
    // tested against candidate ears.
    bool gridded = false;
    // A corner that stops being reflex leaves the list (in its place comes
    // the list's last corner) or the grid at once, so that ear tests look
    // only at corners that are reflex.
    auto forget_reflex = [&](std::uint32_t i) {
        const std::uint32_t at = listed_at_[i];
        if (at != not_listed) {
            const std::uint32_t last = reflex_list_.back();
            reflex_list_[at] = last;
            reflex_points_[at] = reflex_points_.back();
            listed_at_[last] = at;
            reflex_list_.pop_back();
            reflex_points_.pop_back();
            listed_at_[i] = not_listed;
        } else if (gridded) {
            grid_.remove(i);
        }
    };
    auto update = [&](std::uint32_t i) {
        const bool is_reflex = !(cross(prev_[i], i, next_[i]) > 0);
        if (is_reflex && reflex_[i] == 0) {
            listed_at_[i] = static_cast<std::uint32_t>(reflex_list_.size());
            reflex_list_.push_back(i);
            reflex_points_.push_back(points_[i]);
        } else if (!is_reflex && reflex_[i] != 0) {
            forget_reflex(i);
        }
        reflex_[i] = is_reflex ? 1 : 0;
        if (is_reflex) {
            turns_left_.reset(i);
        } else {
            turns_left_.set(i);
        }
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        update(i);
    }
    // With many reflex corners, they go into a grid over the polygon's box
    // so that an ear is tested only against those near it; corners that turn
    // reflex later (only in outlines that are not simple) stay in the list.
    gridded = reflex_list_.size() > grid_threshold;
    if (gridded) {
        grid_.build(points_, reflex_list_);
        for (const std::uint32_t i : reflex_list_) {
            listed_at_[i] = not_listed;
        }
        reflex_list_.clear();
        reflex_points_.clear();
    }
    auto same_point = [this](std::uint32_t a, std::uint32_t b) { return at_same_point(a, b); };
    // Containment tests are budgeted: an outline that crosses itself all
    // over (garbage rather than a model) can make ear clipping quadratic or
    // worse; past the budget, any corner that turns left is clipped, which
    // still gives n - 2 triangles in the polygon's winding, but may fold
    // some over. A simple outline with long runs of reflex or collinear
    // corners (combs, spirals) needs up to about n^2 tests, so that much is
    // allowed up to a bound that keeps one polygon well under a second.
    constexpr std::uint64_t most_quadratic_tests = 20000000;
    const std::uint64_t squared = std::uint64_t{count} * count;
    std::uint64_t tests_left = 64 * std::uint64_t{count} + 100000 + std::min(squared, most_quadratic_tests);
    // Inlined by force: it runs for every corner that may lie inside an ear.
    auto blocks = [&](std::uint32_t a, std::uint32_t i, std::uint32_t c, std::uint32_t j) __attribute__((always_inline)) {
        if (tests_left > 0) {
            --tests_left;
        }
        if (reflex_[j] == 0 || j == a || j == i || j == c) {
            return false;
        }
        // The turns first: most corners lie outside the ear.
        if (!(cross(a, i, j) >= 0 && cross(i, c, j) >= 0 && cross(c, a, j) >= 0)) {
            return false;
        }
        return !same_point(j, a) && !same_point(j, i) && !same_point(j, c);
    };
    // Whether corner i is an ear. One that is not is settled: it stays not
    // an ear until one of its neighbours goes, or the reflex corner found
    // inside it (its blocker) goes or stops being reflex, which can happen
    // only when a neighbour of that corner goes.
    auto settle = [&](std::uint32_t i) { open_.reset(i); };
    auto is_ear = [&](std::uint32_t i) {
        const std::uint32_t a = prev_[i];
        const std::uint32_t c = next_[i];
        if (!(cross(a, i, c) > 0)) {
            settle(i);
            return false;
        }
        if (tests_left == 0) {
            return true;
        }
        std::uint32_t& blocker = blocker_[i];
        auto blocked = [&](std::uint32_t j) {
            blocker = j;
            blocked_by_[j].push_back(i);
            settle(i);
            return false;
        };
        // The blocker found the last time usually still is one.
        if (blocker != no_blocker && blocks(a, i, c, blocker)) {
            return blocked(blocker);
        }
        // The listed corners, all reflex, by their points side by side: the
        // same three turns as `blocks` takes, computed alike, so that the
        // same corners are found inside; the ear's own corners (on its
        // edges) are told apart only where all three turns pass.
        {
            const point2 pa = points_[a];
            const point2 pi = points_[i];
            const point2 pc = points_[c];
            const double ai_x = pi.x - pa.x, ai_y = pi.y - pa.y;
            const double ic_x = pc.x - pi.x, ic_y = pc.y - pi.y;
            const double ca_x = pa.x - pc.x, ca_y = pa.y - pc.y;
            const std::size_t listed = reflex_points_.size();
            for (std::size_t k = 0; k < listed; ++k) {
                const point2 pj = reflex_points_[k];
                if (ai_x * (pj.y - pa.y) - ai_y * (pj.x - pa.x) >= 0 &&
                    ic_x * (pj.y - pi.y) - ic_y * (pj.x - pi.x) >= 0 &&
                    ca_x * (pj.y - pc.y) - ca_y * (pj.x - pc.x) >= 0) {
                    const std::uint32_t j = reflex_list_[k];
                    if (j != a && j != c && !same_point(j, a) && !same_point(j, i) && !same_point(j, c)) {
                        tests_left -= std::min<std::uint64_t>(tests_left, k + 1);
                        return blocked(j);
                    }
                }
            }
            tests_left -= std::min<std::uint64_t>(tests_left, listed);
        }
        if (gridded) {
            const double low_x = std::min({points_[a].x, points_[i].x, points_[c].x});
            const double low_y = std::min({points_[a].y, points_[i].y, points_[c].y});
            const double high_x = std::max({points_[a].x, points_[i].x, points_[c].x});
            const double high_y = std::max({points_[a].y, points_[i].y, points_[c].y});
            std::uint32_t found = no_blocker;
            if (grid_.any_near(low_x, low_y, high_x, high_y, [&](std::uint32_t j) {
                    if (!blocks(a, i, c, j)) {
                        return false;
                    }
                    found = j;
                    return true;
                })) {
                return blocked(found);
            }
        }
        return true;
    };
    // The corners whose settling may rest on corner j become open again.
    auto reopen_blocked_by = [&](std::uint32_t j) {
        for (const std::uint32_t i : blocked_by_[j]) {
            if (in_ring_.test(i)) {
                open_.set(i);
            }
        }
        blocked_by_[j].clear();
    };
    auto remove = [&](std::uint32_t i) {
        const std::uint32_t a = prev_[i];
        const std::uint32_t c = next_[i];
        triangles.push_back({a, i, c});
        next_[a] = c;
        prev_[c] = a;
        if (reflex_[i] != 0) {
            forget_reflex(i);
        }
        reflex_[i] = 0;
        in_ring_.reset(i);
        turns_left_.reset(i);
        open_.reset(i);
        reopen_blocked_by(i);
        reopen_blocked_by(a);
        reopen_blocked_by(c);
        open_.set(a);
        open_.set(c);
        update(a);
        update(c);
    };

    // The corners are tried round the outline from the current one; the
    // first ear is cut off, and the round starts again after it. A round
    // that finds no ear ends with a forced corner at the corner it started
    // from. Settled corners are not ears, so while the test budget lasts
    // they are stepped over, as many at a time as lie before the next open
    // corner: the same ears and forced corners, in the same order, as trying
    // every corner would give.
    std::uint32_t remaining = count;
    std::uint32_t current = 0;
    std::uint32_t since_last_ear = 0;
    std::uint32_t round_start = 0;
    while (remaining > 3) {
        if (tests_left > 0 && !open_.test(current)) {
            const std::uint32_t open = open_.next_from(current);
            const std::uint32_t skipped = open == corner_bits::none ? remaining : in_ring_.count_between(current, open);
            if (since_last_ear + skipped >= remaining) {
                // No ear in this round: it went all the way round.
                current = round_start;
                since_last_ear = remaining;
            } else {
                current = open;
                since_last_ear += skipped;
            }
        }
        if (since_last_ear < remaining) {
            if (is_ear(current)) {
                const std::uint32_t after = next_[current];
                remove(current);
                --remaining;
                current = after;
                round_start = current;
                since_last_ear = 0;
                continue;
            }
            current = next_[current];
            if (++since_last_ear < remaining) {
                continue;
            }
        }
        const std::uint32_t chosen = forced_corner(current, remaining);
        current = next_[chosen];
        remove(chosen);
        --remaining;
        round_start = current;
        since_last_ear = 0;
    }
    triangles.push_back({prev_[current], current, next_[current]});
}

}  // namespace vellumark::acfile
