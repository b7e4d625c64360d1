#include "cli/textures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "common/path_split.h"
#include "common/replacing_file.h"
#include "scene/name_registry.h"
#include "scene/records.h"

namespace vellumark::cli {
namespace {

bool is_regular_file(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::string> bytes_of(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// Where the texture may be: its path as the model gives it (from the
// model's folder unless absolute; also with backslashes read as slashes),
// then its bare name in the model's folder.
std::vector<std::string> candidates(const texture_use& texture, const std::string& model_folder)
{
    std::vector<std::string> paths;
    auto add = [&paths](const std::string& path) {
        if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(path);
        }
    };
    auto from_model = [&model_folder](const std::string& path) {
        return !path.empty() && path.front() == '/' ? path : model_folder + path;
    };
    add(from_model(texture.path));
    std::string slashes = texture.path;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    add(from_model(slashes));
    add(model_folder + texture.name);
    return paths;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::vector<texture_use> textures_of_scene(const export_scene& scene)
{
    std::vector<texture_use> textures;
    std::set<std::string> seen;
    for (const geometry_record* geometry = scene.geometries; geometry != nullptr; geometry = geometry->next) {
        const material_record* material = geometry->material;
        if (material == nullptr || material->texture_name.empty() ||
            !seen.insert(fold_ascii_case(material->texture_name)).second) {
            continue;
        }
        const char* path = texture_id_to_name(ac_object_get_texture_index(geometry->object));
        textures.push_back({material->texture_name, path != nullptr ? path : material->texture_name});
    }
    return textures;
}

std::vector<std::string> bring_textures(const std::vector<texture_use>& textures, const texture_options& options)
{
    std::vector<std::string> warnings;
    const path_parts parts = split_path(options.base_path);
    const std::string folder = parts.drive + parts.directory;
    const std::string scene_file = options.base_path + ".pz3";
    for (const texture_use& texture : textures) {
        const std::string beside = folder + texture.name;
        if (!options.copy) {
            if (!is_regular_file(beside)) {
                warnings.push_back("vellumark: warning: texture " + quoted(texture.name) + " is not beside " +
                                   scene_file + " (--copy-textures copies it)");
            }
            continue;
        }
        const std::vector<std::string> tried = candidates(texture, options.model_folder);
        std::optional<std::string> bytes;
        for (const std::string& path : tried) {
            if (is_regular_file(path) && (bytes = bytes_of(path))) {
                break;
            }
        }
        if (!bytes) {
            std::string list;
            for (const std::string& path : tried) {
                list += (list.empty() ? "" : ", ") + path;
            }
            warnings.push_back("vellumark: warning: texture " + quoted(texture.name) + " not found (tried " + list +
                               ")");
            continue;
        }
        if (is_regular_file(beside)) {
            const std::optional<std::string> there = bytes_of(beside);
            if (there && *there == *bytes) {
                continue;  // already there
            }
            if (!options.force) {
                warnings.push_back("vellumark: warning: " + beside +
                                   " is another file than the model's texture; not replaced (--force replaces it)");
                continue;
            }
        }
        if (!replace_file_contents(beside, *bytes)) {
            warnings.push_back("vellumark: warning: could not copy texture " + quoted(texture.name) + " to " +
                               beside);
        }
    }
    return warnings;
}

}  // namespace vellumark::cli
