// What the preview needs of an exported scene file: the geometry file it
// names, each actor's parent, origin and end point, and the figure's material
// names. Only those lines are read; they are read strictly, and anything
// malformed among them is refused with "FILE:LINE: what is wrong".
#ifndef VELLUMARK_PREVIEW_SCENE_OUTLINE_H
#define VELLUMARK_PREVIEW_SCENE_OUTLINE_H

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellumark::preview {

// A file that cannot be read or is malformed; the message names it (and the
// line, where there is one).
struct preview_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct actor_outline {
    std::string name;
    // The parent actor's name; empty for one whose parent is the figure's
    // root (BODY) or none.
    std::string parent;
    std::array<double, 3> origin{};
    std::array<double, 3> end_point{};
};

struct scene_outline {
    // As the figureResFile line gives it.
    std::string geometry_file;
    // The object actors in file order (the figure's own BODY and control
    // props left out).
    std::vector<actor_outline> actors;
    std::vector<std::string> materials;
};

scene_outline read_scene_outline(const std::string& path);

}  // namespace vellumark::preview

#endif
