// Draws an exported figure: every face with depth (a z-buffer), lit by a
// fixed key light and an ambient term through the file's normals, lit on
// both sides, in its material's diffuse colour or texture, transparent faces
// blended over what lies behind; then the skeleton over it, each actor's
// origin a dot and a line to its parent's. The camera is orthographic and
// frames the whole figure with a margin; the image is supersampled and
// averaged down, so faces are anti-aliased. Plain arithmetic in one thread:
// the same input gives the same pixels on every run and machine.
#ifndef VELLUMARK_PREVIEW_RENDERER_H
#define VELLUMARK_PREVIEW_RENDERER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "preview/figure_mesh.h"
#include "preview/scene_outline.h"

namespace vellumark::preview {

enum class view { three_quarter, front, side, top, back };

struct render_options {
    int width = 1024;
    int height = 1024;
    view from = view::three_quarter;
    bool skeleton = true;
};

// The camera of a view: the direction from the figure toward the camera and
// the image's right and up directions, an orthonormal set.
struct camera_axes {
    vec3 toward_camera;
    vec3 right;
    vec3 up;
};
camera_axes axes_of(view from);

// The lighting, fixed: a face's colour is its material's times
// ambient + key * |n . light|, where light is the unit vector toward the key
// light, given in the camera's axes (right, up, toward the camera): from the
// upper left, in front.
inline constexpr double ambient_light = 0.3;
inline constexpr double key_light = 0.7;
inline constexpr vec3 light_in_camera_axes = {-0.36, 0.48, 0.8};

// The framing: the figure's box in the image plane, grown by this share of
// the image on each side, fills the image in one direction.
inline constexpr double frame_margin = 0.06;
// Samples a pixel across and down.
inline constexpr int supersampling = 2;

// Colours, 8-bit RGB.
inline constexpr std::array<std::uint8_t, 3> background_colour = {236, 238, 242};
inline constexpr std::array<std::uint8_t, 3> bone_colour = {200, 40, 40};
inline constexpr std::array<std::uint8_t, 3> joint_colour = {30, 70, 200};

// How heavily the skeleton is drawn over a figure of `actors` actors: up to
// a few dozen, a bone is a line of 1 pixel each side and a joint a dot of
// radius 3 (at 512 pixels, in proportion above that), both solid. Beyond, both
// thin out with the square root of the count and the bones become
// translucent, so that a figure of hundreds of actors, often hanging from one
// parent, still shows its model under the skeleton.
struct skeleton_style {
    double bone_half_width = 1;
    double joint_radius = 3;
    double bone_opacity = 1;
};
skeleton_style skeleton_style_for(std::size_t actors);

// An RGB image (channels 3) of the mesh and the outline's skeleton.
image render_figure(const figure_mesh& mesh, const scene_outline& outline, const render_options& options);

bool parse_view(const std::string& name, view& from);

}  // namespace vellumark::preview

#endif
