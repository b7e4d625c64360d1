/*
 * Copies planned textures into the export's folder, or warns about those that are not there.
 * texture_bytes chooses the converted PNG over the source file. bring_textures compares each
 * texture with the file beside the export and writes only what is new or forced.
 */
#include "cli/textures.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "cli/file_bytes.h"
#include "common/path_split.h"
#include "common/replacing_file.h"

namespace vellumark::cli {
namespace {

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// Joins with ", ". An empty list gives "".
std::string joined(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths) {
        list += (list.empty() ? "" : ", ") + path;
    }
    return list;
}

}  // namespace

// A texture with no source gives nullopt without reading anything.
std::optional<std::string> texture_bytes(const planned_texture& texture)
{
    if (texture.converted) {
        return texture.converted;
    }
    return texture.source ? file_bytes(*texture.source) : std::nullopt;
}

brought_textures bring_textures(const texture_plan& plan, const texture_options& options)
{
    brought_textures result;
    // For base_path "out/robot", folder is "out/" and the warnings name "out/robot.pz3".
    const path_parts parts = split_path(options.base_path);
    const std::string folder = parts.drive + parts.directory;
    const std::string scene_file = options.base_path + ".pz3";
    // Without bringing, different files may share a name in the files:
    // warned of once.
    std::set<std::string> told;
    for (const planned_texture& texture : plan.textures) {
        const std::string beside = folder + texture.name;
        const std::string not_found =
            "not found (looked in " + joined(texture.looked_in) + ")";
        if (!options.copy) {
            // A name is warned of once at most, and only when no file of that name is already
            // beside the export.
            if (told.insert(texture.name).second && !is_regular_file(beside)) {
                result.messages.push_back("vellumark: warning: texture " + in_quotes(texture.name) + " is not beside " +
                                          scene_file +
                                          (texture.source ? " (--copy-textures copies it)" : " and " + not_found));
            }
            continue;
        }
        // A texture that was not found is only warned of; it does not set failed.
        if (!texture.source) {
            result.messages.push_back("vellumark: warning: texture " + in_quotes(texture.name) + " " + not_found);
            continue;
        }
        const std::optional<std::string> bytes = texture_bytes(texture);
        if (!bytes) {
            result.messages.push_back("vellumark: " + *texture.source + ": " + std::strerror(errno));
            result.failed = true;
            continue;
        }
        // An existing file with equal bytes is left alone, so running the export again rewrites
        // nothing.
        if (is_regular_file(beside)) {
            const std::optional<std::string> there = file_bytes(beside);
            if (there && *there == *bytes) {
                continue;  // already there
            }
            if (!options.force) {
                result.messages.push_back("vellumark: warning: " + beside +
                                          " is another file than the model's texture; not replaced (--force "
                                          "replaces it)");
                continue;
            }
        }
        // A failed write sets failed, but the remaining textures are still tried.
        if (!replace_file_contents(beside, *bytes)) {
            result.messages.push_back("vellumark: " + beside + ": " + std::strerror(errno));
            result.failed = true;
        }
    }
    return result;
}

}  // namespace vellumark::cli
