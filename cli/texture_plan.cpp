#include "cli/texture_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "cli/file_bytes.h"
#include "common/path_split.h"
#include "imagefile/png_encoder.h"
#include "imagefile/sgi_image.h"
#include "scene/name_registry.h"
#include "scene/object_walk.h"
#include "scene/records.h"

namespace vellumark::cli {
namespace {

// Where a texture may be: its path as the model gives it (from the model's
// folder unless absolute; also with backslashes read as slashes), then its
// bare name in the model's folder.
std::vector<std::string> candidates(const std::string& model_path, const std::string& name,
                                    const std::string& model_folder)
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
    add(from_model(model_path));
    std::string slashes = model_path;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    add(from_model(slashes));
    add(model_folder + name);
    return paths;
}

// The formats that Poser opens as textures.
bool poser_opens(const std::string& name)
{
    std::string extension = fold_ascii_case(split_path(name).extension);
    for (const char* known : {".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".tga", ".gif"}) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

// Whether two found textures are the same file or files of equal bytes.
bool same_texture(const planned_texture& a, const planned_texture& b)
{
    if (a.converted || b.converted) {
        return a.converted == b.converted;
    }
    std::error_code error;
    if (std::filesystem::equivalent(*a.source, *b.source, error)) {
        return true;
    }
    const std::optional<std::string> first = file_bytes(*a.source);
    return first && first == file_bytes(*b.source);
}

// "skin.png" -> "skin_1.png", "skin_2.png", ...
std::string numbered(const std::string& name, int number)
{
    const path_parts parts = split_path(name);
    return parts.file_name + "_" + std::to_string(number) + parts.extension;
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

texture_plan plan_textures(standin::host& host, host_object* object, const std::string& model_folder,
                           bool bringing)
{
    texture_plan plan;
    if (object == nullptr || host.texture_count() == 0) {
        return plan;
    }
    // The export's own walk gives the textures in the order of its
    // geometries, so that the first to use a name keeps it.
    export_scene scene;
    std::int32_t actor_counter = 0;
    collect_actors(object, scene, -1, -1, actor_counter);
    std::vector<std::string> paths;
    std::map<std::string, std::vector<int>> ids_of_path;
    for (const geometry_record* geometry = scene.geometries; geometry != nullptr; geometry = geometry->next) {
        if (geometry->material == nullptr || geometry->material->texture_name.empty()) {
            continue;
        }
        const int id = ac_object_get_texture_index(geometry->object);
        if (id < 0 || static_cast<std::size_t>(id) >= host.texture_count()) {
            continue;
        }
        const std::string& path = host.texture_path(id);
        auto [entry, added] = ids_of_path.try_emplace(path);
        if (added) {
            paths.push_back(path);
        }
        entry->second.push_back(id);
    }

    // Folded name in the files -> the texture that has it.
    std::map<std::string, std::size_t> holder_of_name;
    for (const std::string& path : paths) {
        planned_texture texture;
        texture.model_path = path;
        texture.name = file_name_with_extension(replace_line_breaks(path));
        texture.looked_in = candidates(path, texture.name, model_folder);
        for (const std::string& candidate : texture.looked_in) {
            if (is_regular_file(candidate)) {
                texture.source = candidate;
                break;
            }
        }
        if (bringing && texture.source && has_sgi_extension(texture.name)) {
            const std::optional<std::string> bytes = file_bytes(*texture.source);
            const sgi_result image = bytes ? decode_sgi(*bytes) : sgi_result{std::nullopt, "cannot be read"};
            std::string png = image.image ? encode_png(*image.image) : std::string();
            if (!png.empty()) {
                texture.converted = std::move(png);
                texture.name = split_path(texture.name).file_name + ".png";
            } else {
                plan.warnings.push_back("vellumark: warning: texture " + *texture.source + ": " +
                                        (image.image ? "cannot be made a PNG" : image.error) +
                                        "; brought as it is");
            }
        }
        if (bringing && texture.source && !texture.converted && !poser_opens(texture.name)) {
            plan.warnings.push_back("vellumark: warning: texture " + in_quotes(texture.name) +
                                    " is in a format that Poser may not open; brought as it is");
        }

        // A name already taken by another file gets the next free numbered
        // name (or the one that an equal file already has). A texture not
        // found cannot be told apart and keeps its name. Without bringing,
        // the names stay and the clash is warned of.
        const std::string given = file_name_with_extension(replace_line_breaks(path));
        std::string name = texture.name;
        std::optional<std::size_t> first_holder;
        for (int number = 1;; ++number) {
            const auto holder = holder_of_name.find(fold_ascii_case(name));
            if (holder == holder_of_name.end()) {
                break;
            }
            const planned_texture& other = plan.textures[holder->second];
            if (!texture.source || !other.source || same_texture(texture, other)) {
                break;
            }
            first_holder = first_holder.value_or(holder->second);
            name = numbered(texture.name, number);
        }
        if (!bringing && first_holder) {
            plan.warnings.push_back("vellumark: warning: textures " + *plan.textures[*first_holder].source + " and " +
                                    *texture.source + " are different files that the files both name " +
                                    in_quotes(texture.name) + " (--copy-textures brings the second as " + name +
                                    ")");
        }
        if (bringing) {
            texture.name = name;
            if (name != given) {
                for (const int id : ids_of_path[path]) {
                    host.answer_texture_as(id, name);
                }
            }
        }
        if (holder_of_name.try_emplace(fold_ascii_case(name), plan.textures.size()).second) {
            plan.textures.push_back(std::move(texture));
        }
    }
    return plan;
}

}  // namespace vellumark::cli
