// The exported geometry as the preview draws it: triangles with positions,
// normals and texture coordinates, and their materials' colours, opacity and
// texture images. Read from the geometry file and its material library with
// tinyobjloader, and the textures with stb_image, not with our own code.
#ifndef VELLUMARK_PREVIEW_FIGURE_MESH_H
#define VELLUMARK_PREVIEW_FIGURE_MESH_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellumark::preview {

using vec3 = std::array<double, 3>;

// An 8-bit image, rows from the top, `channels` bytes a pixel.
struct image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

struct surface_material {
    std::string name;
    // Diffuse colour, 0 to 1.
    vec3 diffuse{0.8, 0.8, 0.8};
    // 1 - transparency ("d").
    double opacity = 1;
    // map_Kd, when the image is beside the files and readable (shared by the
    // materials that name the same file).
    std::shared_ptr<const image> texture;
};

struct mesh_triangle {
    std::array<vec3, 3> positions{};
    std::array<vec3, 3> normals{};
    std::array<std::array<double, 2>, 3> uvs{};
    bool has_normals = false;
    bool has_uvs = false;
    // Index into figure_mesh::materials; -1 for none.
    int material = -1;
};

struct figure_mesh {
    std::vector<mesh_triangle> triangles;
    std::vector<surface_material> materials;
    // What could not be used, each a whole line without a line end.
    std::vector<std::string> warnings;
    // The material libraries and textures it was read from, as paths.
    std::vector<std::string> sources;
};

// Reads `geometry_path` and the material library it names (beside it).
// Throws preview_error when the geometry file cannot be read.
figure_mesh load_figure_mesh(const std::string& geometry_path);

}  // namespace vellumark::preview

#endif
