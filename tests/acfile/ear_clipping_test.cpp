// The two first steps of cutting a polygon: the test for a convex outline
// (cut as a fan), and the ear clipping of the others. The ear clipping steps
// over corners known to be no ear (until a neighbour of theirs, or the
// reflex corner found inside them, goes) and keeps its reflex corners in a
// list and a grid. None of that may change which ears it cuts: its
// triangles must be those of the plain rule, tried corner by corner round
// the outline, written out here on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "acfile/polygon_triangulation.h"

namespace vellumark::acfile {
namespace {

struct point {
    double x, y;
};

double turn(const point& a, const point& b, const point& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool same(const point& a, const point& b) { return a.x == b.x && a.y == b.y; }

// The plain rule. Round the corners left from the current one: the first
// corner that turns left and holds no reflex corner of the outline left
// (inside or on its triangle, other than at one of its three points) is an
// ear, cut off, and the round starts again at the corner after it. A round
// that finds no ear cuts off, from the corner where it started: the first
// corner at the same point as a neighbour (when any two corners of the
// polygon share a point), else the first that turns left, else that corner.
std::vector<corner_triple> plain_ear_clipping(const std::vector<point>& p)
{
    std::vector<std::uint32_t> ring(p.size());
    for (std::uint32_t i = 0; i < ring.size(); ++i) {
        ring[i] = i;
    }
    bool repeats = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            repeats = repeats || same(p[i], p[j]);
        }
    }
    const auto before = [&](std::size_t k) { return (k + ring.size() - 1) % ring.size(); };
    const auto after = [&](std::size_t k) { return (k + 1) % ring.size(); };
    const auto turns_left = [&](std::size_t k) {
        return turn(p[ring[before(k)]], p[ring[k]], p[ring[after(k)]]) > 0;
    };
    const auto is_ear = [&](std::size_t k) {
        if (!turns_left(k)) {
            return false;
        }
        const point& a = p[ring[before(k)]];
        const point& i = p[ring[k]];
        const point& c = p[ring[after(k)]];
        for (std::size_t m = 0; m < ring.size(); ++m) {
            if (m == k || m == before(k) || m == after(k) || turns_left(m)) {
                continue;
            }
            const point& j = p[ring[m]];
            if (turn(a, i, j) >= 0 && turn(i, c, j) >= 0 && turn(c, a, j) >= 0 && !same(j, a) && !same(j, i) &&
                !same(j, c)) {
                return false;
            }
        }
        return true;
    };
    std::vector<corner_triple> triangles;
    const auto cut = [&](std::size_t k) {
        triangles.push_back({ring[before(k)], ring[k], ring[after(k)]});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
        return k % ring.size();  // the corner after it
    };
    std::size_t current = 0;
    while (ring.size() > 3) {
        bool found = false;
        for (std::size_t tried = 0; tried < ring.size(); ++tried) {
            const std::size_t k = (current + tried) % ring.size();
            if (is_ear(k)) {
                current = cut(k);
                found = true;
                break;
            }
        }
        if (found) {
            continue;
        }
        std::size_t chosen = current;
        bool chosen_found = false;
        for (std::size_t tried = 0; repeats && !chosen_found && tried < ring.size(); ++tried) {
            const std::size_t k = (current + tried) % ring.size();
            if (same(p[ring[k]], p[ring[before(k)]]) || same(p[ring[k]], p[ring[after(k)]])) {
                chosen = k;
                chosen_found = true;
            }
        }
        for (std::size_t tried = 0; !chosen_found && tried < ring.size(); ++tried) {
            const std::size_t k = (current + tried) % ring.size();
            if (turns_left(k)) {
                chosen = k;
                chosen_found = true;
            }
        }
        current = cut(chosen);
    }
    // The last three corners, from the one before the current one.
    triangles.push_back({ring[before(current)], ring[current], ring[after(current)]});
    return triangles;
}

std::vector<corner_triple> ours(const std::vector<point>& p)
{
    std::vector<vec3> corners;
    for (const point& q : p) {
        corners.push_back(vec3{q.x, q.y, 0});
    }
    polygon_triangulator triangulator;
    std::vector<corner_triple> triangles;
    triangulator.clip_ears_along(corners, vec3{0, 0, 1}, triangles);
    return triangles;
}

// Outlines of the kinds that keep ear clipping busy, on a coarse lattice so
// that corners fall on one another's lines and points.
std::vector<point> random_outline(std::mt19937& random, int kind)
{
    std::uniform_int_distribution<int> corners_of(5, 90);
    const int n = corners_of(random);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto lattice = [](double v) { return std::round(v * 16) / 16; };
    std::vector<point> p;
    const double pi = std::acos(-1.0);
    switch (kind) {
    case 0: {  // a star through every k-th corner of a circle, at random radii
        std::uniform_int_distribution<int> step_of(2, std::max(2, n / 2));
        int step = step_of(random);
        while (std::gcd(step, n) != 1) {
            ++step;
        }
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * pi * ((i * step) % n) / n;
            const double radius = 4 + 4 * unit(random);
            p.push_back({lattice(radius * std::cos(angle)), lattice(radius * std::sin(angle))});
        }
        break;
    }
    case 1: {  // a simple outline of random radii round a centre: a comb
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * pi * i / n;
            const double radius = i % 2 == 0 ? 8 : 1 + 6 * unit(random);
            p.push_back({lattice(radius * std::cos(angle)), lattice(radius * std::sin(angle))});
        }
        break;
    }
    default: {  // random corners of a small lattice, repeats included
        std::uniform_int_distribution<int> at(0, 6);
        for (int i = 0; i < n; ++i) {
            p.push_back({static_cast<double>(at(random)), static_cast<double>(at(random))});
        }
        break;
    }
    }
    return p;
}

std::string describe(const std::vector<point>& p)
{
    std::string text;
    for (const point& q : p) {
        text += "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ") ";
    }
    return text;
}

TEST(ear_clipping, cuts_the_ears_that_trying_every_corner_cuts)
{
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<point> outline = random_outline(random, round % 3);
        const std::vector<corner_triple> expected = plain_ear_clipping(outline);
        const std::vector<corner_triple> got = ours(outline);
        ASSERT_EQ(got, expected) << "round " << round << ": " << describe(outline);
    }
}

// More than 32 reflex corners from the start: the clipping looks them up in
// a grid, and corners that turn reflex later in a list beside it.
TEST(ear_clipping, cuts_the_same_ears_with_many_reflex_corners)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double pi = std::acos(-1.0);
    for (int round = 0; round < 200; ++round) {
        const int n = 120 + round % 80;
        std::vector<point> outline;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * pi * i / n;
            const double radius = 2 + 6 * unit(random);
            outline.push_back({std::round(radius * std::cos(angle) * 8) / 8, std::round(radius * std::sin(angle) * 8) / 8});
        }
        if (round % 2 == 1) {
            // The same corners in a crossing order.
            std::vector<point> crossing;
            for (int i = 0; i < n; ++i) {
                crossing.push_back(outline[static_cast<std::size_t>((i * 7) % n)]);
            }
            if (std::gcd(7, n) == 1) {
                outline = crossing;
            }
        }
        ASSERT_EQ(ours(outline), plain_ear_clipping(outline)) << "round " << round << ": " << describe(outline);
    }
}

// Convex means: every turn to the left or straight, and once round. The
// second part is decided without adding the turns up wherever they cannot
// reach two rounds, so the cases sit on both sides of that shortcut.
TEST(ear_clipping, convex_outlines_are_told_from_those_that_turn_back_or_wind_twice)
{
    const double pi = std::acos(-1.0);
    const auto regular = [&](int n, int step) {
        std::vector<point> p;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * pi * ((i * step) % n) / n;
            p.push_back({std::cos(angle), std::sin(angle)});
        }
        return p;
    };
    const struct {
        const char* what;
        std::vector<point> outline;
        bool convex;
    } cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"square, a corner given twice", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"square, a corner halfway along an edge", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, true},
        {"kite with two obtuse corners", {{0, 0}, {4, -1}, {5, 0}, {4, 1}}, true},
        {"regular pentagon", regular(5, 1), true},
        {"regular 64-gon", regular(64, 1), true},
        {"pentagram: left turns that wind twice", regular(5, 2), false},
        {"star through every third of seven corners", regular(7, 3), false},
        {"square in the other sense", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false},
        {"dart: one corner turns right", {{0, 0}, {2, 1}, {4, 0}, {2, 3}}, false},
        {"edge that doubles back on itself", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, false},
        {"all corners in one point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, true},
    };
    polygon_triangulator triangulator;
    for (const auto& c : cases) {
        std::vector<vec3> corners;
        for (const point& q : c.outline) {
            corners.push_back(vec3{q.x, q.y, 0});
        }
        EXPECT_EQ(triangulator.is_convex(corners, vec3{0, 0, 1}), c.convex) << c.what;
    }
}

}  // namespace
}  // namespace vellumark::acfile
