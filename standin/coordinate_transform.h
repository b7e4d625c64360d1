// A change of the model's size and up axis, applied to the stand-in host's
// tree once after it is read and before anything looks at it: every vertex,
// every object's centre and every corner's normal. The export then derives
// origins, end points and files from the changed tree by its own rules.
#ifndef VELLUMARK_STANDIN_COORDINATE_TRANSFORM_H
#define VELLUMARK_STANDIN_COORDINATE_TRANSFORM_H

#include <array>

namespace vellumark::standin {

struct coordinate_transform {
    // Each coordinate is multiplied by `multiply` and divided by `divide` in
    // double precision, then rounded to single precision once.
    double multiply = 1;
    double divide = 1;
    // The model's up axis is z: x stays, z becomes y and y becomes -z (a
    // rotation, so every triangle keeps its winding).
    bool z_up = false;

    bool changes_nothing() const { return multiply == 1 && divide == 1 && !z_up; }

    std::array<float, 3> position(float x, float y, float z) const
    {
        auto scaled = [this](float value) {
            return static_cast<float>(static_cast<double>(value) * multiply / divide);
        };
        return turned({scaled(x), scaled(y), scaled(z)});
    }

    // A direction turns with the model; a scale does not change it.
    std::array<float, 3> direction(float x, float y, float z) const { return turned({x, y, z}); }

private:
    // 0 - y rather than -y: a zero stays a plain zero.
    std::array<float, 3> turned(std::array<float, 3> p) const
    {
        return z_up ? std::array<float, 3>{p[0], p[2], 0.0F - p[1]} : p;
    }
};

}  // namespace vellumark::standin

#endif
