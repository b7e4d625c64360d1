// Where a placed object's centre lies: the middle of the box around its own
// and its descendants' vertices, its loc when it has none, the origin for the
// world. The .ac reader places every object by this rule, and leaving hidden
// objects out places the objects that held them again by the same rule.
#ifndef VELLUMARK_STANDIN_OBJECT_CENTRE_H
#define VELLUMARK_STANDIN_OBJECT_CENTRE_H

#include <array>

#include "host/ac3d_host.h"

namespace vellumark::standin {

struct bounding_box {
    bool empty = true;
    std::array<float, 3> low{};
    std::array<float, 3> high{};

    void add(const std::array<float, 3>& p);
    void add(const bounding_box& other);
};

// The centre of an object of `type` whose vertices, and its descendants',
// lie in `box`, and whose loc is `loc`.
host_point3 placed_centre(int type, const bounding_box& box, const host_point3& loc);

}  // namespace vellumark::standin

#endif
