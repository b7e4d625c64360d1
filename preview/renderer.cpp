/*
 * Rasterises a figure_mesh and the skeleton of a scene_outline into an RGB image in software.
 * render_figure fits the box of everything drawn, in the view's image plane, to the requested size
 * less the margins. It then builds a canvas at supersampling times that resolution and draws
 * opaque triangles with a depth buffer, then transparent triangles blended over them, then bones
 * and joints over everything. The canvas keeps float colour and depth buffers that every drawing
 * call shares, and finish must come last, since it averages each block of samples into one 8-bit
 * pixel.
 */
#include "preview/renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vellumark::preview {
namespace {

double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3 cross(const vec3& a, const vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
vec3 minus(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// A zero vector yields a zero vector rather than NaN, which lets callers detect degenerate input,
// as the dot(smooth, smooth) test does.
vec3 unit(const vec3& v)
{
    const double length = std::sqrt(dot(v, v));
    return length > 0 ? vec3{v[0] / length, v[1] / length, v[2] / length} : vec3{0, 0, 0};
}

// A point in the supersampled image: x to the right, y down, and its depth
// (larger is nearer the camera).
struct screen_point {
    double x, y, depth;
};

class canvas {
public:
    // width_, height_ and scale_ are in samples, not output pixels, so project returns sample
    // coordinates; depth starts at minus infinity so the first surface at a sample always passes
    // the test.
    canvas(const render_options& options, const camera_axes& axes, double centre_x, double centre_y, double scale)
        : axes_(axes), width_(options.width * supersampling), height_(options.height * supersampling),
          centre_x_(centre_x), centre_y_(centre_y), scale_(scale * supersampling),
          colour_(static_cast<std::size_t>(width_) * height_ * 3),
          depth_(static_cast<std::size_t>(width_) * height_, -std::numeric_limits<float>::infinity())
    {
        for (std::size_t i = 0; i < colour_.size(); i += 3) {
            for (std::size_t c = 0; c < 3; ++c) {
                colour_[i + c] = static_cast<float>(background_colour[c] / 255.0);
            }
        }
        // The light is given in camera axes and turned into world space as a sum of the axis
        // vectors, so it keeps the same place relative to the viewer in every view.
        light_ = unit({light_in_camera_axes[0] * axes.right[0] + light_in_camera_axes[1] * axes.up[0] +
                           light_in_camera_axes[2] * axes.toward_camera[0],
                       light_in_camera_axes[0] * axes.right[1] + light_in_camera_axes[1] * axes.up[1] +
                           light_in_camera_axes[2] * axes.toward_camera[1],
                       light_in_camera_axes[0] * axes.right[2] + light_in_camera_axes[1] * axes.up[2] +
                           light_in_camera_axes[2] * axes.toward_camera[2]});
    }

    // A point at (centre_x_, centre_y_) in the image plane lands in the middle of the canvas; y is
    // negated because rows run downward while the up axis points up.
    screen_point project(const vec3& p) const
    {
        return {width_ / 2.0 + (dot(p, axes_.right) - centre_x_) * scale_,
                height_ / 2.0 - (dot(p, axes_.up) - centre_y_) * scale_, dot(p, axes_.toward_camera)};
    }

    // One triangle; `blend` for a transparent one (drawn over what is nearer
    // than nothing, without hiding what comes later).
    void draw(const mesh_triangle& triangle, const surface_material* material, bool blend)
    {
        const std::array<screen_point, 3> s = {project(triangle.positions[0]), project(triangle.positions[1]),
                                               project(triangle.positions[2])};
        // This is twice the signed screen area; its sign follows the winding, and dividing each
        // edge function by it makes the weights positive inside for either winding, so no face is
        // culled.
        const double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[1].y - s[0].y) * (s[2].x - s[0].x);
        // Written as !(> 0) so that both zero area and NaN skip the triangle.
        if (!(std::fabs(area) > 0)) {
            return;
        }
        const vec3 face_normal = unit(cross(minus(triangle.positions[1], triangle.positions[0]),
                                            minus(triangle.positions[2], triangle.positions[0])));
        // The box is clamped to the canvas; for a triangle wholly off the canvas x0 > x1 or y0 >
        // y1, and the loops do nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
        const vec3 diffuse = material != nullptr ? material->diffuse : vec3{0.8, 0.8, 0.8};
        // Opacity is applied only in the blend pass; opaque faces always write their colour fully.
        const double opacity = blend && material != nullptr ? std::clamp(material->opacity, 0.0, 1.0) : 1.0;
        // A texture is sampled only when the triangle has uvs; otherwise the material's diffuse
        // colour is used.
        const image* texture =
            material != nullptr && material->texture != nullptr && triangle.has_uvs ? material->texture.get() : nullptr;
        for (int y = y0; y <= y1; ++y) {
            const double py = y + 0.5;
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5;
                // Barycentric weights from the edge functions.
                double w0 = ((s[1].x - px) * (s[2].y - py) - (s[1].y - py) * (s[2].x - px)) / area;
                double w1 = ((s[2].x - px) * (s[0].y - py) - (s[2].y - py) * (s[0].x - px)) / area;
                double w2 = 1 - w0 - w1;
                // A weight of exactly zero counts as inside, so samples on an edge are covered.
                if (w0 < 0 || w1 < 0 || w2 < 0) {
                    continue;
                }
                const auto depth = static_cast<float>(w0 * s[0].depth + w1 * s[1].depth + w2 * s[2].depth);
                const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
                // Strictly nearer wins, and a NaN depth fails the test and draws nothing.
                if (!(depth > depth_[at])) {
                    continue;
                }
                // The face normal remains in use when the vertex normals blend to a zero vector,
                // such as two opposite normals at equal weights.
                vec3 normal = face_normal;
                if (triangle.has_normals) {
                    const vec3 blended{
                        w0 * triangle.normals[0][0] + w1 * triangle.normals[1][0] + w2 * triangle.normals[2][0],
                        w0 * triangle.normals[0][1] + w1 * triangle.normals[1][1] + w2 * triangle.normals[2][1],
                        w0 * triangle.normals[0][2] + w1 * triangle.normals[1][2] + w2 * triangle.normals[2][2]};
                    const vec3 smooth = unit(blended);
                    if (dot(smooth, smooth) > 0) {
                        normal = smooth;
                    }
                }
                // The absolute value lights both sides of a face alike, so a face turned away from
                // the light is as bright as one turned toward it; ambient_light is the floor.
                const double light = ambient_light + key_light * std::fabs(dot(normal, light_));
                vec3 base = diffuse;
                if (texture != nullptr) {
                    base = texel(*texture, w0 * triangle.uvs[0][0] + w1 * triangle.uvs[1][0] + w2 * triangle.uvs[2][0],
                                 w0 * triangle.uvs[0][1] + w1 * triangle.uvs[1][1] + w2 * triangle.uvs[2][1]);
                }
                float* out = &colour_[at * 3];
                for (std::size_t c = 0; c < 3; ++c) {
                    // The lit value is capped at 1 before blending; with opacity 1 this replaces
                    // the sample, and with 0.3 it keeps 70% of what was there.
                    const double lit = std::min(1.0, base[c] * light);
                    out[c] = static_cast<float>(opacity * lit + (1 - opacity) * out[c]);
                }
                // Transparent faces leave the depth untouched, so a later transparent face behind
                // one still shows through it.
                if (!blend) {
                    depth_[at] = depth;
                }
            }
        }
    }

    // A line of `half_width` pixels each side, over everything, blended by
    // `opacity`.
    void line(const vec3& from, const vec3& to, double half_width, const std::array<std::uint8_t, 3>& rgb,
              double opacity)
    {
        const screen_point a = project(from);
        const screen_point b = project(to);
        // reach is converted from output pixels to samples, like the scale in the constructor.
        const double reach = half_width * supersampling;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        paint_box(std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
                  std::max(a.y, b.y) + reach, rgb, opacity, [&](double px, double py) {
                      // t is the projection of the sample onto the segment, clamped to [0, 1], so
                      // the ends are round; a zero-length segment becomes the distance to point a.
                      double t = length2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0;
                      t = std::clamp(t, 0.0, 1.0);
                      const double ex = a.x + t * dx - px;
                      const double ey = a.y + t * dy - py;
                      return ex * ex + ey * ey <= reach * reach;
                  });
    }

    void dot_at(const vec3& centre, double radius, const std::array<std::uint8_t, 3>& rgb)
    {
        const screen_point c = project(centre);
        const double reach = radius * supersampling;
        // Joints are always fully opaque, unlike bones.
        paint_box(c.x - reach, c.y - reach, c.x + reach, c.y + reach, rgb, 1.0, [&](double px, double py) {
            return (px - c.x) * (px - c.x) + (py - c.y) * (py - c.y) <= reach * reach;
        });
    }

    // Each pixel the average of its samples.
    image finish(int width, int height) const
    {
        image result;
        result.width = width;
        result.height = height;
        result.channels = 3;
        result.pixels.resize(static_cast<std::size_t>(width) * height * 3);
        constexpr double samples = supersampling * supersampling;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (std::size_t c = 0; c < 3; ++c) {
                    double sum = 0;
                    for (int sy = 0; sy < supersampling; ++sy) {
                        for (int sx = 0; sx < supersampling; ++sx) {
                            // The sample block for output pixel (x, y) starts at row y *
                            // supersampling and column x * supersampling of the canvas.
                            const std::size_t at =
                                (static_cast<std::size_t>(y * supersampling + sy) * width_ + (x * supersampling + sx)) *
                                3;
                            sum += colour_[at + c];
                        }
                    }
                    const double value = std::clamp(sum / samples, 0.0, 1.0);
                    // Rounded, not truncated: a value of 0.5 gives 127.5, which becomes 128.
                    result.pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                        static_cast<std::uint8_t>(std::lround(value * 255));
                }
            }
        }
        return result;
    }

private:
    // Bilinear, wrapping: v = 0 is the image's bottom row.
    static vec3 texel(const image& texture, double u, double v)
    {
        // u is wrapped into [0, 1) and scaled to texels; the 0.5 puts texel centres on whole
        // numbers, e.g. width 4 and u 0.5 give fx 1.5, blending texels 1 and 2 equally; v is
        // flipped because rows are stored from the top.
        const double fx = (u - std::floor(u)) * texture.width - 0.5;
        const double fy = (1 - (v - std::floor(v))) * texture.height - 0.5;
        const double x0 = std::floor(fx);
        const double y0 = std::floor(fy);
        const double tx = fx - x0;
        const double ty = fy - y0;
        auto fetch = [&texture](double x, double y, std::size_t c) {
            // x0 can be -1 near u = 0; C++ % keeps the sign, so -1 % 4 is -1, adding 4 and taking
            // % again gives 3, the last column.
            const int ix = ((static_cast<int>(x) % texture.width) + texture.width) % texture.width;
            const int iy = ((static_cast<int>(y) % texture.height) + texture.height) % texture.height;
            return texture.pixels[(static_cast<std::size_t>(iy) * texture.width + ix) * texture.channels + c] / 255.0;
        };
        vec3 rgb{};
        for (std::size_t c = 0; c < 3; ++c) {
            const double top = fetch(x0, y0, c) * (1 - tx) + fetch(x0 + 1, y0, c) * tx;
            const double bottom = fetch(x0, y0 + 1, c) * (1 - tx) + fetch(x0 + 1, y0 + 1, c) * tx;
            rgb[c] = top * (1 - ty) + bottom * ty;
        }
        return rgb;
    }

    template <typename Inside>
    void paint_box(double left, double top, double right, double bottom, const std::array<std::uint8_t, 3>& rgb,
                   double opacity, Inside&& inside)
    {
        // The box is clamped to the canvas, and inside is tested at each sample's centre; there is
        // no depth test, so the shape is drawn over the triangles.
        const int x0 = std::max(0, static_cast<int>(std::floor(left)));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(right)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (inside(x + 0.5, y + 0.5)) {
                    float* out = &colour_[(static_cast<std::size_t>(y) * width_ + x) * 3];
                    for (std::size_t c = 0; c < 3; ++c) {
                        out[c] = static_cast<float>(opacity * (rgb[c] / 255.0) + (1 - opacity) * out[c]);
                    }
                }
            }
        }
    }

    camera_axes axes_;
    int width_;
    int height_;
    double centre_x_;
    double centre_y_;
    double scale_;
    vec3 light_{};
    // Single precision: a 1024 x 1024 image is 4 million samples.
    std::vector<float> colour_;
    std::vector<float> depth_;
};

}  // namespace

// toward points from the figure to the camera. right = up × toward, and up is then recomputed as
// toward × right, so the axes stay at right angles when toward is not perpendicular to y, as in
// three_quarter. For top, up is -z, which makes right = (1, 0, 0).
camera_axes axes_of(view from)
{
    vec3 toward{0, 0, 1};
    vec3 up{0, 1, 0};
    switch (from) {
    case view::front:
        break;
    case view::back:
        toward = {0, 0, -1};
        break;
    case view::side:
        toward = {1, 0, 0};
        break;
    case view::top:
        toward = {0, 1, 0};
        up = {0, 0, -1};
        break;
    case view::three_quarter:
        toward = unit({0.6, 0.45, 0.8});
        break;
    }
    const vec3 right = unit(cross(up, toward));
    return {toward, right, cross(toward, right)};
}

// Matching is exact and case-sensitive; on failure `from` is left as it was.
bool parse_view(const std::string& name, view& from)
{
    static const std::unordered_map<std::string, view> names = {{"three-quarter", view::three_quarter},
                                                                {"front", view::front},
                                                                {"side", view::side},
                                                                {"top", view::top},
                                                                {"back", view::back}};
    const auto found = names.find(name);
    if (found == names.end()) {
        return false;
    }
    from = found->second;
    return true;
}

// With 32 actors or fewer the default style is returned. Above that, the weight is sqrt(32 /
// actors): 128 actors give 0.5, halving the bone width and the joint radius, with the radius kept
// at 1 or more, and setting bone opacity to 0.7. From 512 actors on, the weight stays at 0.25.
skeleton_style skeleton_style_for(std::size_t actors)
{
    // Full weight up to this many actors.
    constexpr double full_weight_actors = 32;
    // The thinnest: a bone of a quarter pixel each side is still seen
    // (supersampled, it shades its pixels), a joint of one pixel too.
    constexpr double lightest = 0.25;
    skeleton_style style;
    if (static_cast<double>(actors) <= full_weight_actors) {
        return style;
    }
    const double weight = std::max(lightest, std::sqrt(full_weight_actors / static_cast<double>(actors)));
    style.bone_half_width *= weight;
    style.joint_radius = std::max(1.0, style.joint_radius * weight);
    style.bone_opacity = 0.4 + 0.6 * weight;
    return style;
}

image render_figure(const figure_mesh& mesh, const scene_outline& outline, const render_options& options)
{
    const camera_axes axes = axes_of(options.from);
    // The box of everything drawn, in the image plane.
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double bottom = left;
    double top = -left;
    auto include = [&](const vec3& p) {
        const double x = dot(p, axes.right);
        const double y = dot(p, axes.up);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    };
    for (const mesh_triangle& triangle : mesh.triangles) {
        for (const vec3& p : triangle.positions) {
            include(p);
        }
    }
    // Actor origins count toward the fit only when the skeleton will be drawn, so hidden joints do
    // not shrink the figure.
    if (options.skeleton || mesh.triangles.empty()) {
        for (const actor_outline& actor : outline.actors) {
            include(actor.origin);
        }
    }
    // When nothing was included, left is still infinite and the test fails, so the box collapses
    // to the origin.
    if (!(left <= right)) {
        left = right = bottom = top = 0;
    }
    const double room_x = options.width * (1 - 2 * frame_margin);
    const double room_y = options.height * (1 - 2 * frame_margin);
    const double extent_x = right - left;
    const double extent_y = top - bottom;
    double scale = 1;
    // With both extents zero (one point or nothing) the scale stays 1; with only one zero, the
    // other axis alone sets the scale.
    if (extent_x > 0 || extent_y > 0) {
        scale = std::min(extent_x > 0 ? room_x / extent_x : std::numeric_limits<double>::infinity(),
                         extent_y > 0 ? room_y / extent_y : std::numeric_limits<double>::infinity());
    }
    // The centre of the box is passed in so that it maps to the middle of the image.
    canvas drawing(options, axes, (left + right) / 2, (bottom + top) / 2, scale);

    auto material_of = [&mesh](const mesh_triangle& triangle) -> const surface_material* {
        // A material of -1 gives null, which draw handles as opaque, default grey and untextured.
        return triangle.material >= 0 ? &mesh.materials[static_cast<std::size_t>(triangle.material)] : nullptr;
    };
    // Opaque faces first, with depth; then the transparent ones over them,
    // in file order.
    for (const mesh_triangle& triangle : mesh.triangles) {
        const surface_material* material = material_of(triangle);
        // This test and the one in the second loop are exact complements, so each triangle is
        // drawn in exactly one pass.
        if (material == nullptr || material->opacity >= 1) {
            drawing.draw(triangle, material, false);
        }
    }
    for (const mesh_triangle& triangle : mesh.triangles) {
        const surface_material* material = material_of(triangle);
        if (material != nullptr && material->opacity < 1) {
            drawing.draw(triangle, material, true);
        }
    }
    if (options.skeleton || mesh.triangles.empty()) {
        // emplace keeps the first actor with a given name, so every parent lookup goes to that
        // first actor.
        std::unordered_map<std::string, const actor_outline*> by_name;
        for (const actor_outline& actor : outline.actors) {
            by_name.emplace(actor.name, &actor);
        }
        // Skeleton sizes grow with the smaller image side: 1024 gives 2, and anything up to 512
        // stays at 1.
        const double pixels = std::max(1.0, std::min(options.width, options.height) / 512.0);
        const skeleton_style style = skeleton_style_for(outline.actors.size());
        for (const actor_outline& actor : outline.actors) {
            // Actors whose parent name is not found, roots among them, get a joint but no bone.
            if (const auto parent = by_name.find(actor.parent); parent != by_name.end()) {
                drawing.line(actor.origin, parent->second->origin, style.bone_half_width * pixels, bone_colour,
                             style.bone_opacity);
            }
        }
        // Joints are drawn after all the bones so that they lie on top of them.
        for (const actor_outline& actor : outline.actors) {
            drawing.dot_at(actor.origin, style.joint_radius * pixels, joint_colour);
        }
    }
    return drawing.finish(options.width, options.height);
}

}  // namespace vellumark::preview
