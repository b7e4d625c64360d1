#include "preview/figure_mesh.h"

#include <stb/stb_image.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "common/path_split.h"
#include "imagefile/sgi_image.h"
#include "preview/scene_outline.h"

namespace vellumark::preview {
namespace {

// The image formats that the preview reads (through stb_image).
bool readable_format(const std::string& file)
{
    std::string extension = split_path(file).extension;
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" ||
           extension == ".tga";
}

// An SGI image (imagefile/sgi_image.h) as RGBA pixels.
std::shared_ptr<const image> load_sgi_texture(const std::string& path, std::vector<std::string>& warnings)
{
    std::ifstream stream(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const sgi_result decoded = stream ? decode_sgi(bytes) : sgi_result{std::nullopt, "cannot be opened"};
    if (!decoded.image) {
        warnings.push_back("texture " + path + " cannot be read (" + decoded.error + "); drawn in its material's colour");
        return nullptr;
    }
    const decoded_image& from = *decoded.image;
    auto texture = std::make_shared<image>();
    texture->width = from.width;
    texture->height = from.height;
    texture->channels = 4;
    const std::size_t pixels = static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height);
    texture->pixels.resize(pixels * 4);
    const auto channels = static_cast<std::size_t>(from.channels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* in = &from.pixels[i * channels];
        std::uint8_t* out = &texture->pixels[i * 4];
        const bool grey = channels < 3;
        out[0] = in[0];
        out[1] = grey ? in[0] : in[1];
        out[2] = grey ? in[0] : in[2];
        out[3] = channels == 2 ? in[1] : channels == 4 ? in[3] : 255;
    }
    return texture;
}

std::shared_ptr<const image> load_texture(const std::string& path, const std::string& name,
                                          std::vector<std::string>& warnings)
{
    if (has_sgi_extension(name)) {
        return load_sgi_texture(path, warnings);
    }
    if (!readable_format(name)) {
        warnings.push_back("texture " + path + " is not a PNG, JPEG, BMP, TGA or SGI image; drawn in its material's colour");
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(path.c_str(), &width, &height, &channels, 4),
                                                           stbi_image_free);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        const char* reason = stbi_failure_reason();
        warnings.push_back("texture " + path + " cannot be read (" + (reason != nullptr ? reason : "unknown") +
                           "); drawn in its material's colour");
        return nullptr;
    }
    auto texture = std::make_shared<image>();
    texture->width = width;
    texture->height = height;
    texture->channels = 4;
    texture->pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return texture;
}

vec3 at(const std::vector<tinyobj::real_t>& values, int index)
{
    const auto i = static_cast<std::size_t>(index) * 3;
    return {values[i], values[i + 1], values[i + 2]};
}

}  // namespace

figure_mesh load_figure_mesh(const std::string& geometry_path)
{
    const path_parts parts = split_path(geometry_path);
    const std::string folder = parts.drive + parts.directory;

    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    config.mtl_search_path = folder.empty() ? "./" : folder;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(geometry_path, config)) {
        std::string reason = reader.Error();
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
            reason.pop_back();
        }
        throw preview_error(geometry_path + ": cannot be read" + (reason.empty() ? "" : " (" + reason + ")"));
    }

    figure_mesh mesh;
    // Each texture file read once, whatever number of materials name it.
    std::map<std::string, std::shared_ptr<const image>> textures;
    for (const tinyobj::material_t& source : reader.GetMaterials()) {
        surface_material material;
        material.name = source.name;
        material.diffuse = {source.diffuse[0], source.diffuse[1], source.diffuse[2]};
        material.opacity = source.dissolve;
        if (!source.diffuse_texname.empty()) {
            const std::string path = folder + source.diffuse_texname;
            auto [found, fresh] = textures.try_emplace(path);
            if (fresh) {
                found->second = load_texture(path, source.diffuse_texname, mesh.warnings);
            }
            material.texture = found->second;
        }
        mesh.materials.push_back(std::move(material));
    }

    const tinyobj::attrib_t& attributes = reader.GetAttrib();
    const auto vertex_count = static_cast<int>(attributes.vertices.size() / 3);
    const auto normal_count = static_cast<int>(attributes.normals.size() / 3);
    const auto uv_count = static_cast<int>(attributes.texcoords.size() / 2);
    std::size_t skipped = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        const auto& indices = shape.mesh.indices;
        std::size_t first = 0;
        for (std::size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
            const std::size_t corners = shape.mesh.num_face_vertices[face];
            if (corners != 3 || first + 3 > indices.size()) {
                first += corners;
                ++skipped;
                continue;
            }
            mesh_triangle triangle;
            triangle.has_normals = true;
            triangle.has_uvs = true;
            bool usable = true;
            for (std::size_t c = 0; c < 3; ++c) {
                const tinyobj::index_t& index = indices[first + c];
                if (index.vertex_index < 0 || index.vertex_index >= vertex_count) {
                    usable = false;
                    break;
                }
                triangle.positions[c] = at(attributes.vertices, index.vertex_index);
                if (index.normal_index >= 0 && index.normal_index < normal_count) {
                    triangle.normals[c] = at(attributes.normals, index.normal_index);
                } else {
                    triangle.has_normals = false;
                }
                if (index.texcoord_index >= 0 && index.texcoord_index < uv_count) {
                    const auto i = static_cast<std::size_t>(index.texcoord_index) * 2;
                    triangle.uvs[c] = {attributes.texcoords[i], attributes.texcoords[i + 1]};
                } else {
                    triangle.has_uvs = false;
                }
            }
            first += 3;
            if (!usable) {
                ++skipped;
                continue;
            }
            const int material = face < shape.mesh.material_ids.size() ? shape.mesh.material_ids[face] : -1;
            triangle.material = material >= 0 && static_cast<std::size_t>(material) < mesh.materials.size() ? material : -1;
            mesh.triangles.push_back(triangle);
        }
    }
    if (skipped > 0) {
        mesh.warnings.push_back(geometry_path + ": " + std::to_string(skipped) +
                                " faces that are not triangles over listed vertices are not drawn");
    }
    return mesh;
}

}  // namespace vellumark::preview
