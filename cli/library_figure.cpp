/*
 * Reads an export staged in a folder back into an exported_figure, adds the textures of the plan
 * that were found and, when the preview is built in, a thumbnail drawn from the staged files, then
 * hands it all to runtime_files. Missing textures only warn, an unreadable texture sets failed,
 * and a missing staged file gives nullopt.
 */
#include "cli/library_figure.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/file_bytes.h"
#include "cli/textures.h"
#ifdef VELLUMARK_HAS_PREVIEW
#include "preview/preview.h"
#endif

namespace vellumark::cli {
namespace {

std::string looked_in(const planned_texture& texture)
{
    std::string list;
    for (const std::string& path : texture.looked_in) {
        list += (list.empty() ? "" : ", ") + path;
    }
    return list;
}

}  // namespace

bool repeats_missing_texture(const std::string& warning, const std::string& folder, const texture_plan& textures)
{
    for (const planned_texture& texture : textures.textures) {
        // The trailing space stops one texture name from matching a longer one that begins with
        // it, e.g. wood.png inside wood.png.bak; only textures without a source count.
        if (!texture.source && warning.find(folder + "/" + texture.name + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::optional<library_figure> gather_library_figure(const std::string& folder, const std::string& name,
                                                    const std::string& category, const texture_plan& textures)
{
    const std::string staged = folder + "/" + name;
    exported_figure figure;
    figure.name = name;
    figure.category = category;
    const std::optional<std::string> library = file_bytes(staged + ".mtl");
    const std::optional<std::string> geometry = file_bytes(staged + ".obj");
    const std::optional<std::string> scene = file_bytes(staged + ".pz3");
    // If any of the three is missing, the export left no usable figure.
    if (!library || !geometry || !scene) {
        return std::nullopt;
    }
    figure.library = *library;
    figure.geometry = *geometry;
    figure.scene = *scene;

    library_figure gathered;
    for (const planned_texture& texture : textures.textures) {
        if (!texture.source) {
            gathered.messages.push_back("vellumark: warning: texture \"" + texture.name + "\" not found (looked in " +
                                        looked_in(texture) + ")");
            continue;
        }
        // A texture that has a source but cannot be read is reported with errno's text and fails
        // the input, while the remaining textures are still gathered.
        const std::optional<std::string> bytes = texture_bytes(texture);
        if (!bytes) {
            gathered.messages.push_back("vellumark: " + *texture.source + ": " + std::strerror(errno));
            gathered.failed = true;
            continue;
        }
        // Beside the staged files too, for the thumbnail.
        std::ofstream(folder + "/" + texture.name, std::ios::binary) << *bytes;
        figure.textures.push_back({texture.name, *bytes});
    }

#ifdef VELLUMARK_HAS_PREVIEW
    // The library's thumbnail: the figure alone, without its skeleton. A
    // texture that was not found has been warned of: the drawing's own
    // warnings of it (naming the staging folder) would only repeat that.
    preview::render_options thumbnail;
    // A square image, thumbnail_size on each side.
    thumbnail.width = thumbnail.height = thumbnail_size;
    thumbnail.skeleton = false;
    const preview::preview_result drawn = preview::make_preview(staged + ".pz3", staged + ".png", thumbnail);
    for (const std::string& warning : drawn.warnings) {
        if (!repeats_missing_texture(warning, folder, textures)) {
            gathered.messages.push_back("vellumark: warning: thumbnail: " + warning);
        }
    }
    if (drawn.ok) {
        // A drawn image that cannot be read back leaves the thumbnail empty, with no message.
        figure.thumbnail = file_bytes(staged + ".png").value_or(std::string());
    } else {
        gathered.messages.push_back("vellumark: warning: no thumbnail: " + drawn.error);
    }
#endif
    gathered.files = runtime_files(figure);
    return gathered;
}

}  // namespace vellumark::cli
