/*
 * Measures and words what an export of one object holds. count_export walks the object with the
 * export's own collect_actors into an export_scene and counts its actor, geometry and material
 * lists. The format functions turn those counts, and which files were written, into the
 * converter's one-line summary and its empty-mesh warning. The helpers at the top only join words
 * and touch no files.
 */
#include "cli/export_summary.h"

#include <cstdint>

#include "scene/object_walk.h"
#include "scene/records.h"
#include "standin/standin_host.h"

namespace vellumark::cli {
namespace {

// Picks the word by the count alone: 1 gives "1 mesh", while 0 and 2 give "0 meshes" and "2
// meshes".
std::string counted(std::size_t count, const char* singular, const char* plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// Names in a list: "a, b, c", and "a, b, c and d" from four on.
std::string listed(const std::vector<std::string>& names)
{
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // Only the last gap of a list of four or more gets " and ": for a, b, c, d, i = 3
            // gives 3 + 1 == 4 and 4 > 3, while three names stay "a, b, c".
            list += i + 1 == names.size() && names.size() > 3 ? " and " : ", ";
        }
        list += names[i];
    }
    return list;
}

// Keeps the files whose written flag equals `which` and stops at the shorter of the two vectors,
// so format_summary lists the written and the unwritten files with the same call.
std::string joined(const std::vector<std::string>& files, const std::vector<bool>& written, bool which)
{
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < files.size() && i < written.size(); ++i) {
        if (written[i] == which) {
            chosen.push_back(files[i]);
        }
    }
    return listed(chosen);
}

// How many empty meshes the warning names before "and N more".
constexpr std::size_t named_empty_meshes = 5;

}  // namespace

std::optional<export_counts> count_export(host_object* object)
{
    export_scene scene;
    std::int32_t actor_counter = 0;
    // No object, or a walk that fails, yields nullopt rather than zero counts.
    if (object == nullptr || !collect_actors(object, scene, -1, -1, actor_counter)) {
        return std::nullopt;
    }
    export_counts counts;
    for (const actor_record* actor = scene.actors; actor != nullptr; actor = actor->next) {
        ++counts.actors;
        counts.null_actors += actor->is_null != 0 ? 1 : 0;
    }
    for (const geometry_record* geometry = scene.geometries; geometry != nullptr; geometry = geometry->next) {
        ++counts.meshes;
        const std::size_t triangles = geometry->object->triangle_count();
        counts.triangles += triangles;
        // A mesh without an actor still adds its triangles, but it cannot be named in the warning.
        if (triangles == 0 && geometry->actor != nullptr) {
            counts.empty_meshes.push_back(geometry->actor->name);
        }
    }
    for (const material_record* material = scene.materials; material != nullptr; material = material->next) {
        ++counts.materials;
    }
    return counts;
}

std::string format_counts(const std::string& input, const export_counts& counts)
{
    return input + ": " + counted(counts.actors, "actor", "actors") + " (" + std::to_string(counts.null_actors) +
           " null), " + counted(counts.meshes, "mesh", "meshes") + ", " +
           counted(counts.materials, "material", "materials") + ", " +
           counted(counts.triangles, "triangle", "triangles");
}

std::string format_summary(const std::string& input, const export_counts& counts,
                           const std::vector<std::string>& files, const std::vector<bool>& written)
{
    std::string line = format_counts(input, counts);
    const std::string done = joined(files, written, true);
    const std::string failed = joined(files, written, false);
    // An empty side adds nothing, so a run where every file was written has no "not written" part.
    if (!done.empty()) {
        line += "; wrote " + done;
    }
    if (!failed.empty()) {
        line += "; not written: " + failed;
    }
    return line;
}

std::optional<std::string> empty_mesh_warning(const std::string& input, const export_counts& counts)
{
    const std::vector<std::string>& empty = counts.empty_meshes;
    if (empty.empty()) {
        return std::nullopt;
    }
    std::string names;
    // With seven empty meshes the first five are named and " and 2 more" follows.
    for (std::size_t i = 0; i < empty.size() && i < named_empty_meshes; ++i) {
        names += (i == 0 ? "" : ", ") + empty[i];
    }
    if (empty.size() > named_empty_meshes) {
        names += " and " + std::to_string(empty.size() - named_empty_meshes) + " more";
    }
    return input + ": " + (empty.size() == 1 ? "1 mesh actor has" : std::to_string(empty.size()) + " mesh actors have") +
           " no triangles (their groups in the geometry are empty): " + names;
}

}  // namespace vellumark::cli
