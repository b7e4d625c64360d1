/*
 * Grows an axis-aligned box point by point and turns it into an object's centre: the origin for
 * type_world, the object's loc when the box is still empty, else the midpoint on each axis.
 */
#include "standin/object_centre.h"

#include <algorithm>

#include "standin/host_object.h"

namespace vellumark::standin {

void bounding_box::add(const std::array<float, 3>& p)
{
    // The first point sets both corners, so the zero initial values of low and high never enter
    // the box.
    if (empty) {
        low = high = p;
        empty = false;
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], p[i]);
        high[i] = std::max(high[i], p[i]);
    }
}

void bounding_box::add(const bounding_box& other)
{
    // Adding another box's two corners gives the same box as adding all its points; an empty box
    // adds nothing.
    if (!other.empty) {
        add(other.low);
        add(other.high);
    }
}

host_point3 placed_centre(int type, const bounding_box& box, const host_point3& loc)
{
    if (type == type_world) {
        return host_point3{0, 0, 0};
    }
    if (box.empty) {
        return loc;
    }
    // In double, the sum cannot overflow; halving and rounding once give the
    // single-precision (min + max) / 2.
    auto middle = [](float low, float high) { return static_cast<float>((static_cast<double>(low) + high) / 2); };
    return host_point3{middle(box.low[0], box.high[0]), middle(box.low[1], box.high[1]),
                       middle(box.low[2], box.high[2])};
}

}  // namespace vellumark::standin
