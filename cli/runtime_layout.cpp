/*
 * Lays out a figure under a Runtime folder. It checks the category and finds the Runtime folder.
 * It rewrites the scene text so the geometry and texture references use colon-separated Runtime
 * paths. It lists the library files, with their bytes, for the installers.
 */
#include "cli/runtime_layout.h"

#include "common/path_split.h"

namespace vellumark::cli {
namespace {

// The rest of a line after its leading tabs, when it starts with `key`
// followed by a quoted, non-empty name: the position of the name's first
// character and its length.
std::optional<std::pair<std::size_t, std::size_t>> quoted_value(const std::string& line, const std::string& key)
{
    // Only leading tabs are skipped, so a line indented with spaces never matches a key.
    const std::size_t start = line.find_first_not_of('\t');
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
        return std::nullopt;
    }
    // For "\ttextureMap \"skin.png\"" the key ends at 12, where the quote stands. The result is
    // (13, 8), the position and length of skin.png. An empty "" gives nullopt because close is
    // open + 1.
    const std::size_t open = start + key.size();
    if (open >= line.size() || line[open] != '"') {
        return std::nullopt;
    }
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos || close == open + 1) {
        return std::nullopt;
    }
    return std::make_pair(open + 1, close - open - 1);
}

}  // namespace

std::optional<std::string> category_problem(const std::string& category)
{
    if (category.empty() || category == "." || category == "..") {
        return "the category must name a folder";
    }
    // The colon is rejected because figure_file_text joins the Poser path with colons, and the
    // slash because it splits folders.
    if (category.find_first_of("/\\:") != std::string::npos) {
        return "the category may not hold a slash, a backslash or a colon";
    }
    return std::nullopt;
}

std::string runtime_folder(const std::string& dir)
{
    // Trailing slashes are trimmed, but a lone "/" is kept. So "lib/" gives "lib/Runtime",
    // "x/Runtime/" gives "x/Runtime", and "/" gives "/Runtime" without a doubled slash.
    std::string trimmed = dir;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.rfind('/');
    const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (last == "Runtime") {
        return trimmed;
    }
    return trimmed + (trimmed.back() == '/' ? "" : "/") + "Runtime";
}

// The scene is taken line by line with each line's ending kept. Only the part before any \r or \n
// is matched, so the endings pass through unchanged.
std::string figure_file_text(const std::string& scene, const std::string& name, const std::string& category)
{
    const std::string geometry_line = "figureResFile " + name + ".obj";
    const std::string texture_prefix = ":Runtime:Textures:" + category + ":" + name + ":";
    std::string text;
    // The extra 4096 bytes leave room for the inserted prefixes.
    text.reserve(scene.size() + 4096);
    std::size_t start = 0;
    while (start < scene.size()) {
        std::size_t end = scene.find('\n', start);
        end = end == std::string::npos ? scene.size() : end + 1;
        std::string line = scene.substr(start, end - start);
        std::size_t body = line.size();
        while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) {
            --body;
        }
        // Only a line that is exactly "figureResFile NAME.obj" is rewritten; a line with other
        // text after the name is left as it is.
        if (line.compare(0, body, geometry_line) == 0 && body == geometry_line.size()) {
            line.replace(0, body, "figureResFile :Runtime:Geometries:" + category + ":" + name + ".obj");
        } else if (auto value = quoted_value(line, "textureMap ")) {
            // The prefix goes in front of the first quoted name. For category Vellumark and name
            // robot, "skin.png" becomes ":Runtime:Textures:Vellumark:robot:skin.png".
            line.insert(value->first, texture_prefix);
        } else if (auto file = quoted_value(line, "file ")) {
            line.insert(file->first, texture_prefix);
        }
        text += line;
        start = end;
    }
    return text;
}

// The order is the .cr2, the thumbnail when there is one, the .obj, the .mtl, and then the
// textures. Only the textures are marked own_kind false.
std::vector<runtime_file> runtime_files(const exported_figure& figure)
{
    const std::string library = "Libraries/Character/" + figure.category + "/" + figure.name;
    const std::string geometry = "Geometries/" + figure.category + "/" + figure.name;
    std::vector<runtime_file> files;
    files.push_back({library + ".cr2", figure_file_text(figure.scene, figure.name, figure.category), true});
    if (!figure.thumbnail.empty()) {
        files.push_back({library + ".png", figure.thumbnail, true});
    }
    files.push_back({geometry + ".obj", figure.geometry, true});
    files.push_back({geometry + ".mtl", figure.library, true});
    for (const runtime_texture& texture : figure.textures) {
        files.push_back({"Textures/" + figure.category + "/" + figure.name + "/" + texture.name, texture.bytes, false});
    }
    return files;
}

std::string zip_entry_path(const runtime_file& file) { return "Runtime/" + file.path; }

}  // namespace vellumark::cli
