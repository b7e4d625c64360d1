/*
 * Loads an OBJ geometry file for the preview into a figure_mesh. The file's mtllib lines are
 * scanned first. The loader then reads the geometry and asks a library_reader for each material
 * library, which looks in the geometry's folder and also tries names that contain spaces.
 * Materials become surface_materials whose textures are read once per path: SGI images through
 * decode_sgi, the other formats through stb_image, all turned into RGBA. Only three-corner faces
 * whose vertex indices are in range become triangles. Every library and texture path that is read
 * goes into sources, and what cannot be drawn goes into warnings.
 */
#include "preview/figure_mesh.h"

#include <stb/stb_image.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <istream>
#include <optional>

#include "common/path_split.h"
#include "imagefile/sgi_image.h"
#include "preview/scene_outline.h"

namespace vellumark::preview {
namespace {

// The image formats that the preview reads (through stb_image).
bool readable_format(const std::string& file)
{
    // The extension keeps its dot and is lowered, so ".PNG" and ".Jpg" match too.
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
    // The istreambuf iterators do not change the stream's state, so the stream tests false here
    // when the file did not open.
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
    // Grey is copied into red, green and blue; alpha is the second channel of grey and alpha, the
    // fourth of RGBA, and otherwise 255, so grey and alpha (120, 40) becomes (120, 120, 120, 40).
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
    // The reader is chosen by the name as the material writes it, not by the file's bytes; path is
    // the folder plus that name.
    if (has_sgi_extension(name)) {
        return load_sgi_texture(path, warnings);
    }
    if (!readable_format(name)) {
        warnings.push_back("texture " + path + " is not a PNG, JPEG, BMP, TGA or SGI image; drawn in its material's colour");
        return nullptr;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (file == nullptr) {
        warnings.push_back("texture " + path + " cannot be read: " + std::strerror(errno) +
                           "; drawn in its material's colour");
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // Asking for 4 channels gives RGBA pixels whatever the file holds; channels receives the
    // file's own count and is not used.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_file(file.get(), &width, &height, &channels, 4), stbi_image_free);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        warnings.push_back("texture " + path + " is damaged or of a kind of image that the preview does not read; "
                           "drawn in its material's colour");
        return nullptr;
    }
    auto texture = std::make_shared<image>();
    texture->width = width;
    texture->height = height;
    texture->channels = 4;
    // With 4 channels requested, the buffer holds width * height * 4 bytes.
    texture->pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return texture;
}

// The carriage return counts as a blank so that lines read from CRLF files trim cleanly.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_readable_file(const std::string& path)
{
    std::ifstream file(path);
    return file.is_open();
}

// A library line of the geometry file: its whole name (the rest of the line)
// and the names that the loader, splitting on spaces, takes from it.
struct library_line {
    std::string whole;
    std::vector<std::string> words;
};

// The library line that `text` (one line of the geometry file) is, if any.
std::optional<library_line> library_line_of(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    // "mtllib" must be followed by a blank and at least one more character, so "mtllibs x" and a
    // bare "mtllib" are not library lines.
    if (text.compare(at, 6, "mtllib") != 0 || at + 6 >= text.size() || !is_blank(text[at + 6])) {
        return std::nullopt;
    }
    // The whole name is the rest of the line with leading and trailing blanks removed.
    std::size_t first = at + 6;
    std::size_t last = text.size();
    while (first < last && is_blank(text[first])) {
        ++first;
    }
    while (last > first && is_blank(text[last - 1])) {
        --last;
    }
    library_line line;
    line.whole = text.substr(first, last - first);
    // Split as the loader splits it: on spaces only.
    for (std::size_t word = 0; word < line.whole.size();) {
        std::size_t word_end = line.whole.find(' ', word);
        word_end = word_end == std::string::npos ? line.whole.size() : word_end;
        if (word_end > word) {
            line.words.push_back(line.whole.substr(word, word_end - word));
        }
        word = word_end + 1;
    }
    return line;
}

// Every "mtllib" line of the geometry file, read from its start; the stream
// is left at its start again.
std::vector<library_line> library_lines(std::istream& file)
{
    std::vector<library_line> lines;
    for (std::string text; std::getline(file, text);) {
        if (auto line = library_line_of(text)) {
            lines.push_back(std::move(*line));
        }
    }
    // Reading to the end sets the stream's end and fail flags; clearing them lets seekg rewind so
    // that the loader reads from the first line.
    file.clear();
    file.seekg(0);
    return lines;
}

// Reads the material libraries that the geometry file names from the folder
// beside it. A library whose name has blanks ("mtllib robot arm.mtl") is
// split into several names by the loader; where none of those names a file,
// the whole rest of the line is the name. A library that is not there is
// warned of once, in the preview's words.
class library_reader : public tinyobj::MaterialReader {
public:
    library_reader(std::string folder, std::string geometry_path, std::vector<library_line> lines,
                   figure_mesh& mesh)
        : folder_(std::move(folder)), geometry_path_(std::move(geometry_path)), lines_(std::move(lines)), mesh_(mesh)
    {
    }

    // The name is first tried as given; otherwise the first library line with that word is used,
    // and its whole text is tried only when none of its words names a readable file. For "mtllib
    // robot arm.mtl" with only "robot arm.mtl" present, the request for "robot" fails, then loads
    // the whole name.
    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* /*warning*/, std::string* /*error*/) override
    {
        if (load(folder_ + name, materials, names)) {
            return true;
        }
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const library_line& line = lines_[i];
            if (std::find(line.words.begin(), line.words.end(), name) == line.words.end()) {
                continue;
            }
            const bool split_names_a_file =
                std::any_of(line.words.begin(), line.words.end(),
                            [&](const std::string& word) { return is_readable_file(folder_ + word); });
            // When some word of the line names a file, the loader's requests for those words find
            // it, so the whole name is not tried.
            if (!split_names_a_file && load(folder_ + line.whole, materials, names)) {
                return true;
            }
            // warned_ holds line indices, so each missing library line is warned of once,
            // whichever of its words the loader asks for.
            if (!split_names_a_file && warned_.insert(i).second) {
                mesh_.warnings.push_back(geometry_path_ + ": the material library \"" + line.whole +
                                    "\" is not beside it; its faces are drawn grey");
            }
            // Only the first line that holds the name is considered.
            return false;
        }
        // A name on no library line, and not a file itself, fails with no warning of the reader's
        // own.
        return false;
    }

private:
    // A library counts as found once it opens, whatever LoadMtl reports; its path goes into
    // sources and the loader's messages are dropped.
    bool load(const std::string& path, std::vector<tinyobj::material_t>* materials, std::map<std::string, int>* names)
    {
        std::ifstream file(path);
        if (!file.is_open()) {
            return false;
        }
        mesh_.sources.push_back(path);
        std::string ignored_warning;
        std::string ignored_error;
        tinyobj::LoadMtl(names, materials, &file, &ignored_warning, &ignored_error);
        return true;
    }

    std::string folder_;
    std::string geometry_path_;
    std::vector<library_line> lines_;
    std::set<std::size_t> warned_;
    figure_mesh& mesh_;
};

// Index i is the i-th tuple of three values; the caller checks it against the tuple count first.
vec3 at(const std::vector<tinyobj::real_t>& values, int index)
{
    const auto i = static_cast<std::size_t>(index) * 3;
    return {values[i], values[i + 1], values[i + 2]};
}

}  // namespace

figure_mesh load_figure_mesh(const std::string& geometry_path)
{
    // The folder keeps its trailing separator and is empty for a bare file name.
    const path_parts parts = split_path(geometry_path);
    const std::string folder = parts.drive + parts.directory;

    figure_mesh mesh;
    // Read twice: once for the library lines, once by the loader.
    std::ifstream file(geometry_path, std::ios::binary);
    if (!file.is_open()) {
        throw preview_error(geometry_path + ": cannot be read: " + std::strerror(errno));
    }
    // library_lines reads to the end and rewinds; the test below catches a rewind that failed.
    library_reader libraries(folder.empty() ? "./" : folder, geometry_path, library_lines(file), mesh);
    if (!file) {
        throw preview_error(geometry_path + ": cannot be read: " + std::strerror(errno));
    }
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    // The loader's own messages are left out: what matters to the preview is
    // warned of in its own words.
    std::string loader_warning;
    std::string loader_error;
    // The true asks the loader to triangulate faces, and the false turns off its default vertex
    // colours.
    if (!tinyobj::LoadObj(&attributes, &shapes, &materials, &loader_warning, &loader_error, &file, &libraries,
                          true, false)) {
        throw preview_error(geometry_path + ": cannot be read as a geometry file");
    }

    // Each texture file read once, whatever number of materials name it.
    std::map<std::string, std::shared_ptr<const image>> textures;
    for (const tinyobj::material_t& source : materials) {
        surface_material material;
        material.name = source.name;
        material.diffuse = {source.diffuse[0], source.diffuse[1], source.diffuse[2]};
        // The library's dissolve value becomes the opacity as it stands.
        material.opacity = source.dissolve;
        if (!source.diffuse_texname.empty()) {
            // Textures are looked up from the geometry's folder, with no "./" substitution, so a
            // bare geometry name resolves them against the working directory.
            const std::string path = folder + source.diffuse_texname;
            auto [found, fresh] = textures.try_emplace(path);
            if (fresh) {
                found->second = load_texture(path, source.diffuse_texname, mesh.warnings);
                // The path goes into sources even when its texture could not be read.
                mesh.sources.push_back(path);
            }
            material.texture = found->second;
        }
        mesh.materials.push_back(std::move(material));
    }

    // Whole tuples only: a trailing partial tuple is dropped by the division.
    const auto vertex_count = static_cast<int>(attributes.vertices.size() / 3);
    const auto normal_count = static_cast<int>(attributes.normals.size() / 3);
    const auto uv_count = static_cast<int>(attributes.texcoords.size() / 2);
    std::size_t skipped = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        const auto& indices = shape.mesh.indices;
        std::size_t first = 0;
        for (std::size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
            const std::size_t corners = shape.mesh.num_face_vertices[face];
            // first still advances by the face's corner count, so the faces after a skipped one
            // stay aligned with their indices.
            if (corners != 3 || first + 3 > indices.size()) {
                first += corners;
                ++skipped;
                continue;
            }
            mesh_triangle triangle;
            triangle.has_normals = true;
            triangle.has_uvs = true;
            bool usable = true;
            // A vertex index out of range drops the whole face; a missing normal or texture
            // coordinate at any corner only clears that flag for the whole triangle.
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
            // Advancing before the usable test keeps first aligned when the face is dropped.
            first += 3;
            if (!usable) {
                ++skipped;
                continue;
            }
            // A face with no material entry, or with an id outside mesh.materials, gets -1.
            const int material = face < shape.mesh.material_ids.size() ? shape.mesh.material_ids[face] : -1;
            triangle.material = material >= 0 && static_cast<std::size_t>(material) < mesh.materials.size() ? material : -1;
            mesh.triangles.push_back(triangle);
        }
    }
    // One warning counts the faces skipped across all shapes.
    if (skipped > 0) {
        mesh.warnings.push_back(geometry_path + ": " + std::to_string(skipped) +
                                " faces that are not triangles over listed vertices are not drawn");
    }
    return mesh;
}

}  // namespace vellumark::preview
