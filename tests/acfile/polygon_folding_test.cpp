// Triangles that never fold over: whenever a polygon can be cut into
// triangles that all keep its winding in its own (Newell) plane, the reader's
// triangles are such a cut. Checked on random polygons of the shapes that
// trip ear clipping up, and on every polygon of the real models.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "acfile/ac_reader.h"
#include "acfile/polygon_triangulation.h"
#include "tests/support/test_files.h"

namespace vellumark::acfile {
namespace {

// A triangle may be flat up to this share of its polygon's area, and the
// triangles' areas must add up to the polygon's within the second.
constexpr double fold_tolerance = 1e-9;
constexpr double area_tolerance = 1e-6;

struct fold_check {
    bool ok = true;
    // The most negative triangle area as a share of the polygon's area.
    double worst = 0;
    double area_error = 0;
};

vec3 minus(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Twice the signed areas in the polygon's plane, computed here on their own
// from the corners: the Newell vector of the outline, then each triangle's
// cross product along it.
fold_check check_triangles(const std::vector<vec3>& corners, const std::vector<corner_triple>& triangles)
{
    fold_check check;
    vec3 n;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const vec3& a = corners[i];
        const vec3& b = corners[(i + 1) % corners.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double twice_area = std::sqrt(dot(n, n));
    if (!(twice_area > 0)) {
        return check;  // a degenerate outline: no plane to fold in
    }
    double sum = 0;
    for (const corner_triple& t : triangles) {
        const vec3& a = corners[t[0]];
        const double twice = dot(cross(minus(corners[t[1]], a), minus(corners[t[2]], a)), n) / twice_area;
        sum += twice;
        check.worst = std::min(check.worst, twice / twice_area);
    }
    check.area_error = std::fabs(sum - twice_area) / twice_area;
    check.ok = check.worst >= -fold_tolerance && check.area_error <= area_tolerance &&
               triangles.size() + 2 == corners.size();
    return check;
}

// Whether some cut of the outline into triangles over its corners keeps
// every triangle within the tolerance: a run of corners i..j can be cut so
// when some apex k makes a good triangle i, k, j and both runs i..k and k..j
// can be cut so.
bool some_cut_keeps_winding(const std::vector<vec3>& corners)
{
    const vec3 n = newell_normal(corners);
    const double twice_area = std::sqrt(dot(n, n));
    if (!(twice_area > 0)) {
        return false;
    }
    const std::size_t count = corners.size();
    std::vector<std::vector<char>> can(count, std::vector<char>(count, 0));
    for (std::size_t i = 0; i + 1 < count; ++i) {
        can[i][i + 1] = 1;
    }
    for (std::size_t span = 2; span < count; ++span) {
        for (std::size_t i = 0; i + span < count; ++i) {
            const std::size_t j = i + span;
            for (std::size_t k = i + 1; k < j && can[i][j] == 0; ++k) {
                const vec3& a = corners[i];
                const double twice = dot(cross(minus(corners[k], a), minus(corners[j], a)), n) / twice_area;
                can[i][j] = static_cast<char>(twice / twice_area >= -fold_tolerance && can[i][k] && can[k][j]);
            }
        }
    }
    return can[0][count - 1] != 0;
}

std::vector<corner_triple> triangulate(const std::vector<vec3>& corners)
{
    polygon_triangulator triangulator;
    std::vector<corner_triple> triangles;
    triangulator.triangulate(corners, normalized(newell_normal(corners)), triangles);
    return triangles;
}

std::string describe(const std::vector<vec3>& corners)
{
    std::ostringstream text;
    text.precision(17);
    for (const vec3& c : corners) {
        text << "(" << c.x << " " << c.y << " " << c.z << ") ";
    }
    return text.str();
}

std::string triangles_text(const std::vector<corner_triple>& triangles)
{
    std::string text = "\ntriangles:";
    for (const corner_triple& t : triangles) {
        text.append(1, ' ').append(std::to_string(t[0])).append(1, '-').append(std::to_string(t[1]));
        text.append(1, '-').append(std::to_string(t[2]));
    }
    return text;
}

// Random simple outlines in the plane, then turned into space, some bent
// slightly out of their plane.
class outline_maker {
public:
    explicit outline_maker(std::uint64_t seed) : random_(seed) {}

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    std::size_t pick(std::size_t count) { return static_cast<std::size_t>(random_() % count); }

    // A star: corners at increasing angles, each at its own radius.
    std::vector<std::array<double, 2>> star(std::size_t count)
    {
        std::vector<std::array<double, 2>> points;
        for (std::size_t i = 0; i < count; ++i) {
            const double angle = 2 * std::numbers::pi * (static_cast<double>(i) + uniform(0.1, 0.9)) / static_cast<double>(count);
            const double radius = uniform(0.05, 1.0);
            points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        return points;
    }

    // A spiral band: out along one arm, back along another.
    std::vector<std::array<double, 2>> spiral(std::size_t count)
    {
        const std::size_t half = std::max<std::size_t>(count / 2, 3);
        const double turns = uniform(0.8, 2.5);
        const double width = uniform(0.02, 0.3);
        std::vector<std::array<double, 2>> points;
        for (std::size_t i = 0; i < half; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(half - 1);
            const double angle = 2 * std::numbers::pi * turns * t;
            const double radius = 1 + 2 * t;
            points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        for (std::size_t i = half; i-- > 0;) {
            const double t = static_cast<double>(i) / static_cast<double>(half - 1);
            const double angle = 2 * std::numbers::pi * turns * t;
            const double radius = 1 + 2 * t + width;
            points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        return points;
    }

    // A comb: a spine with teeth, each tooth's sides on straight runs of
    // corners (collinear corners), some corners repeated.
    std::vector<std::array<double, 2>> comb(std::size_t teeth)
    {
        std::vector<std::array<double, 2>> points;
        const double depth = uniform(0.5, 5);
        points.push_back({0, 0});
        for (std::size_t t = 0; t < teeth; ++t) {
            const double x = static_cast<double>(t);
            const std::size_t along = 1 + pick(3);
            for (std::size_t k = 0; k <= along; ++k) {
                points.push_back({x + 0.6, depth * static_cast<double>(k) / static_cast<double>(along)});
            }
            if (pick(4) == 0) {
                points.push_back(points.back());  // a corner given twice
            }
            for (std::size_t k = along + 1; k-- > 0;) {
                points.push_back({x + 1, depth * static_cast<double>(k) / static_cast<double>(along) + 0.0});
            }
            points.back()[1] = -1;
        }
        points.push_back({static_cast<double>(teeth) + 0.2, -1});
        points.push_back({static_cast<double>(teeth) + 0.2, -2});
        points.push_back({0, -2});
        return points;
    }

    // A rectangle whose sides are runs of collinear corners, some nearly
    // duplicated.
    std::vector<std::array<double, 2>> collinear_runs()
    {
        std::vector<std::array<double, 2>> points;
        const double w = uniform(0.5, 20);
        const double h = uniform(0.001, 3);
        const std::array<std::array<double, 2>, 4> box = {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
        for (std::size_t side = 0; side < 4; ++side) {
            const auto& a = box[side];
            const auto& b = box[(side + 1) % 4];
            const std::size_t steps = 1 + pick(6);
            for (std::size_t k = 0; k < steps; ++k) {
                const double t = static_cast<double>(k) / static_cast<double>(steps);
                points.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
                if (pick(5) == 0) {
                    points.push_back({points.back()[0] + 1e-7 * w, points.back()[1]});
                }
            }
        }
        // A notch into the top side makes it concave.
        points.insert(points.end() - static_cast<std::ptrdiff_t>(points.size() / 8),
                      {w * uniform(0.2, 0.8), h * uniform(0.1, 0.9)});
        return points;
    }

    // Into space: an orthonormal frame at random, float positions as the
    // host keeps them, and optionally a small bend out of the plane.
    std::vector<vec3> place(const std::vector<std::array<double, 2>>& points, bool bend)
    {
        const vec3 axis = normalized({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
        vec3 helper = std::fabs(axis.x) < 0.9 ? vec3{1, 0, 0} : vec3{0, 1, 0};
        const vec3 u = normalized(cross(helper, axis));
        const vec3 v = cross(axis, u);
        const double scale = std::pow(10.0, uniform(-2, 3));
        const vec3 origin{uniform(-100, 100), uniform(-100, 100), uniform(-100, 100)};
        std::vector<vec3> corners;
        for (const auto& p : points) {
            const double lift = bend ? uniform(-0.01, 0.01) : 0;
            auto component = [&](double o, double a, double b, double c) {
                return static_cast<double>(static_cast<float>(o + scale * (p[0] * a + p[1] * b + lift * c)));
            };
            corners.push_back({component(origin.x, u.x, v.x, axis.x), component(origin.y, u.y, v.y, axis.y),
                               component(origin.z, u.z, v.z, axis.z)});
        }
        return corners;
    }

private:
    std::mt19937_64 random_;
};

// Random outlines of every kind, `rounds` of them: each gives n - 2
// triangles, none folded over, covering the polygon's area, wherever some
// cut can.
void expect_no_folds(std::uint64_t seed, int rounds, std::size_t size, bool bend)
{
    outline_maker make(seed);
    int failures = 0;
    for (int round = 0; round < rounds && failures < 5; ++round) {
        std::vector<std::array<double, 2>> points;
        const char* kind = "";
        switch (round % 4) {
        case 0:
            points = make.star(4 + make.pick(60 * size));
            kind = "star";
            break;
        case 1:
            points = make.spiral(8 + make.pick(80 * size));
            kind = "spiral";
            break;
        case 2:
            points = make.comb(1 + make.pick(12 * size));
            kind = "comb";
            break;
        default:
            points = make.collinear_runs();
            kind = "collinear runs";
            break;
        }
        if (make.pick(2) == 0) {
            std::reverse(points.begin(), points.end());
        }
        std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(make.pick(points.size())),
                    points.end());
        const std::vector<vec3> corners = make.place(points, bend && make.pick(3) == 0);
        const fold_check check = check_triangles(corners, triangulate(corners));
        // Positions rounded to single precision can make a simple outline
        // cross itself (near-duplicate corners), and a bent one can be
        // twisted past any cut: only where a cut exists must ours be one.
        if (!check.ok && some_cut_keeps_winding(corners)) {
            ++failures;
            ADD_FAILURE() << kind << " of " << corners.size() << " corners, round " << round << ": worst triangle "
                          << check.worst << " of the area, area off by " << check.area_error << "\n"
                          << describe(corners);
        }
    }
}

// Up to about ninety corners, a third of them bent slightly out of their
// plane: every cut is searched where the ear clipping folds.
TEST(polygon_folding, random_simple_polygons_give_triangles_that_keep_their_winding)
{
    expect_no_folds(13, 4000, 1, true);
}

// Hundreds to a couple of thousand corners in a plane, more than the search
// over every cut takes: the ear clipping alone must hold, with long runs of
// reflex and collinear corners and corners given twice.
TEST(polygon_folding, large_plane_polygons_give_triangles_that_keep_their_winding)
{
    expect_no_folds(29, 60, 25, false);
}

// Outlines that cross themselves: stars through every k-th of n corners at
// random radii, some bent slightly out of their plane. Most can be cut into
// no triangles that keep their winding; where some cut can, ours is one, as
// for simple outlines. (The hostile shape of a star through every 101st of
// 256 corners on a circle is among the kinds; the search for it is timed in
// the benchmark.)
TEST(polygon_folding, self_crossing_outlines_give_triangles_that_keep_their_winding_where_any_cut_can)
{
    outline_maker make(41);
    int cuttable = 0;
    int failures = 0;
    for (int round = 0; round < 1500 && failures < 5; ++round) {
        const std::size_t n = 5 + make.pick(round % 10 == 0 ? 250 : 60);
        std::size_t step = 2 + make.pick(n / 2 - 1);
        while (std::gcd(step, n) != 1) {
            ++step;
        }
        const bool on_circle = make.pick(2) == 0;
        std::vector<std::array<double, 2>> ring;
        for (std::size_t i = 0; i < n; ++i) {
            const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
            const double radius = on_circle ? 1.0 : make.uniform(0.3, 1.0);
            ring.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        std::vector<std::array<double, 2>> points;
        for (std::size_t k = 0; k < n; ++k) {
            points.push_back(ring[(k * step) % n]);
        }
        // A corner or two of another outline spliced in makes some of them
        // cuttable.
        if (make.pick(3) == 0) {
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(make.pick(points.size())),
                          {make.uniform(-0.2, 0.2), make.uniform(-0.2, 0.2)});
        }
        const std::vector<vec3> corners = make.place(points, make.pick(4) == 0);
        const auto triangles = triangulate(corners);
        ASSERT_EQ(triangles.size() + 2, corners.size());
        const bool can = some_cut_keeps_winding(corners);
        cuttable += can ? 1 : 0;
        const fold_check check = check_triangles(corners, triangles);
        if (can && !check.ok) {
            ++failures;
            ADD_FAILURE() << "star of " << n << " corners through every " << step << "th, round " << round
                          << ": worst triangle " << check.worst << " of the area, area off by " << check.area_error
                          << "\n"
                          << describe(corners) << triangles_text(triangles);
        }
    }
    // The rounds must reach the search where it succeeds, not only where
    // it finds nothing.
    EXPECT_GT(cuttable, 20);
}

// A convex polygon is cut as a fan from its first corner; one with a corner
// that turns the other way, however slightly, is not a fan when the fan would
// fold.
TEST(polygon_folding, a_barely_reflex_corner_is_not_taken_for_convex)
{
    // A long thin quadrilateral whose third corner dents in by a hair: the
    // fan from corner 0 would fold its second triangle over.
    const std::vector<vec3> dented = {{0, 0, 0}, {10, 0, 0}, {5, 1e-7, 0}, {0, 1, 0}};
    const std::vector<vec3> corners = {{0, 0, 0}, {10, 0, 0}, {5, 0.00001, 0}, {4.9, 0.0000099, 0}, {0, 1, 0}};
    for (const auto& outline : {dented, corners}) {
        const fold_check check = check_triangles(outline, triangulate(outline));
        EXPECT_TRUE(check.ok) << describe(outline) << " worst " << check.worst;
    }
    // A convex one stays a fan.
    const std::vector<vec3> square = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    EXPECT_EQ(triangulate(square), (std::vector<corner_triple>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
}

// Where a corner lies on the line of its neighbours, the ear is taken at a
// corner that is not: no flat triangle when a cut without one exists.
TEST(polygon_folding, prefers_ears_whose_corner_is_not_collinear)
{
    // An L shape with a collinear corner in the middle of its long side.
    const std::vector<vec3> outline = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
    const auto triangles = triangulate(outline);
    const fold_check check = check_triangles(outline, triangles);
    EXPECT_TRUE(check.ok);
    for (const corner_triple& t : triangles) {
        const vec3& a = outline[t[0]];
        const double twice = cross(minus(outline[t[1]], a), minus(outline[t[2]], a)).z;
        EXPECT_GT(twice, 0) << t[0] << " " << t[1] << " " << t[2];
    }
}

// The polygons of an .ac file, object by object in file order, as lists of
// vertex indices: a reading of the file's structure of its own, for the
// lines that the real models use.
std::vector<std::vector<std::vector<std::uint32_t>>> polygons_by_object(const std::string& text)
{
    std::vector<std::vector<std::vector<std::uint32_t>>> objects;
    std::istringstream lines(text);
    std::string line;
    auto next = [&](std::string& out) {
        if (!std::getline(lines, out)) {
            return false;
        }
        if (!out.empty() && out.back() == '\r') {
            out.pop_back();
        }
        return true;
    };
    while (next(line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "OBJECT") {
            objects.emplace_back();
        } else if (keyword == "data") {
            long long count = 0;
            words >> count;
            // The data ends at a line end.
            std::string skipped;
            while (count > 0 && next(skipped)) {
                count -= static_cast<long long>(skipped.size()) + 1;
            }
        } else if (keyword == "SURF") {
            std::string flags;
            words >> flags;
            const unsigned long kind = std::stoul(flags, nullptr, 0) & 0xF;
            std::string refs_line;
            do {
                next(refs_line);
            } while (refs_line.rfind("refs", 0) != 0);
            const int count = std::stoi(refs_line.substr(5));
            std::vector<std::uint32_t> polygon;
            for (int k = 0; k < count; ++k) {
                std::string ref;
                next(ref);
                polygon.push_back(static_cast<std::uint32_t>(std::stoul(ref)));
            }
            if (kind == 0 && polygon.size() >= 3) {
                objects.back().push_back(polygon);
            }
        }
    }
    return objects;
}

// Every polygon of every real model: its host triangles, in the polygon's
// own plane from the host positions, keep its winding and cover its area.
// The folds that once came out here: 18 polygons of lightning.ac, 8 of
// panthera.ac, 1 of beachtrack.ac.
TEST(polygon_folding, no_polygon_of_the_real_models_folds)
{
    const auto shared = testing::shared_dir();
    if (!shared) {
        GTEST_SKIP() << "the shared model corpus (../shared/corpus) is not there";
    }
    for (const auto& entry : std::filesystem::directory_iterator(*shared / "corpus")) {
        if (entry.path().extension() != ".ac") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const auto text = testing::read_file(entry.path());
        ASSERT_TRUE(text);
        standin::host host;
        const read_result result = read_ac_text(*text, entry.path().string(), host);
        ASSERT_TRUE(result.ok) << result.error;
        // The host's objects depth first; a world that the host added for a
        // file without one is not in the file.
        std::vector<const host_object*> order;
        std::vector<const host_object*> pending{result.world};
        while (!pending.empty()) {
            const host_object* object = pending.back();
            pending.pop_back();
            order.push_back(object);
            for (auto child = object->children.rbegin(); child != object->children.rend(); ++child) {
                pending.push_back(*child);
            }
        }
        const auto polygons = polygons_by_object(*text);
        if (order.size() == polygons.size() + 1) {
            order.erase(order.begin());
        }
        ASSERT_EQ(order.size(), polygons.size());
        int folded = 0;
        for (std::size_t o = 0; o < order.size(); ++o) {
            const auto triangles = order[o]->triangles();
            std::size_t next_triangle = 0;
            for (const auto& polygon : polygons[o]) {
                std::vector<vec3> corners;
                for (const std::uint32_t index : polygon) {
                    const host_vertex& v = order[o]->vertex(index);
                    corners.push_back({v.x, v.y, v.z});
                }
                // The host's triangles name vertices; map them back to the
                // polygon's corners in order.
                std::vector<corner_triple> local;
                ASSERT_LE(next_triangle + polygon.size() - 2, triangles.size());
                for (std::size_t t = 0; t + 2 < polygon.size(); ++t) {
                    corner_triple triple{};
                    for (std::size_t c = 0; c < 3; ++c) {
                        const auto vertex = static_cast<std::uint32_t>(triangles[next_triangle].corners[c].vertex);
                        const auto at = std::find(polygon.begin(), polygon.end(), vertex);
                        triple[c] = static_cast<std::uint32_t>(at - polygon.begin());
                    }
                    local.push_back(triple);
                    ++next_triangle;
                }
                // A vertex used twice in one outline maps to its first
                // corner, which has the same position.
                const fold_check check = check_triangles(corners, local);
                if (!check.ok && some_cut_keeps_winding(corners) && ++folded <= 3) {
                    ADD_FAILURE() << "object " << o << ": polygon of " << polygon.size() << " corners folds ("
                                  << check.worst << " of its area; area off by " << check.area_error << ")\n"
                                  << describe(corners) << triangles_text(local);
                }
            }
            EXPECT_EQ(next_triangle, triangles.size()) << "object " << o;
        }
        EXPECT_EQ(folded, 0);
    }
}

}  // namespace
}  // namespace vellumark::acfile
