#include "cli/model_listing.h"

#include <cstdint>
#include <vector>

#include "cli/export_summary.h"
#include "scene/object_walk.h"
#include "scene/records.h"
#include "standin/standin_host.h"

namespace vellumark::cli {
namespace {

// Lines longer than this are broken before the actor's part.
constexpr std::size_t columns = 80;
// Deeper levels are indented no further; the line says its depth instead.
constexpr std::size_t deepest_indent = 20;

const char* kind_of(int type)
{
    switch (type) {
    case object_type_poly:
        return "poly";
    case object_type_group:
        return "group";
    case object_type_light:
        return "light";
    default:
        return "world";
    }
}

// What the export makes of one object of type 0.
std::string actor_part(const actor_record& actor, const geometry_record* geometry)
{
    std::string text = "-> " + actor.name;
    if (geometry == nullptr) {
        return text + " (null actor)";
    }
    const std::size_t triangles = geometry->object->triangle_count();
    text += " (mesh, " + std::to_string(triangles) + (triangles == 1 ? " triangle" : " triangles");
    if (geometry->material != nullptr) {
        text += "; " + geometry->material->name;
        for (const indexed_material& other : geometry->other_materials) {
            text += ", " + other.material->name;
        }
    }
    return text + ")";
}

}  // namespace

std::string list_model(host_object* root, const std::string& label)
{
    // The export's walk gives one actor per object of type 0, in the order
    // of a depth-first visit with children in the host's order: the same
    // visit below pairs each such object with its actor.
    export_scene scene;
    std::int32_t actor_counter = 0;
    const bool walked = root != nullptr && collect_actors(root, scene, -1, -1, actor_counter);

    std::string text;
    actor_record* actor = walked ? scene.actors : nullptr;
    const geometry_record* geometry = walked ? scene.geometries : nullptr;
    struct pending_object {
        host_object* object;
        std::size_t depth;
    };
    std::vector<pending_object> pending;
    if (root != nullptr) {
        pending.push_back({root, 0});
    }
    while (!pending.empty()) {
        const auto [object, depth] = pending.back();
        pending.pop_back();
        std::string line(2 * std::min(depth, deepest_indent), ' ');
        if (depth > deepest_indent) {
            line += "(depth " + std::to_string(depth) + ") ";
        }
        line += kind_of(object->type);
        line += object->name ? " \"" + *object->name + "\"" : std::string(" (unnamed)");
        if (object->type == object_type_poly && actor != nullptr) {
            const bool has_mesh = actor->is_null == 0 && geometry != nullptr;
            const std::string part = actor_part(*actor, has_mesh ? geometry : nullptr);
            const std::size_t indent = 2 * std::min(depth, deepest_indent);
            if (line.size() + 1 + part.size() <= columns) {
                line += " " + part;
            } else {
                // On a line of its own, and its materials on the next when
                // they do not fit either.
                const std::string arrow(indent + 4, ' ');
                const std::size_t materials = part.find("; ");
                if (arrow.size() + part.size() <= columns || materials == std::string::npos) {
                    line += "\n" + arrow + part;
                } else {
                    line += "\n" + arrow + part.substr(0, materials + 1) + "\n" + std::string(indent + 6, ' ') +
                            part.substr(materials + 2);
                }
            }
            if (has_mesh) {
                geometry = geometry->next;
            }
            actor = actor->next;
        }
        text += line + "\n";
        for (auto child = object->children.rbegin(); child != object->children.rend(); ++child) {
            pending.push_back({*child, depth + 1});
        }
    }
    if (const std::optional<export_counts> counts = count_export(root)) {
        text += format_counts(label, *counts) + "\n";
    }
    return text;
}

}  // namespace vellumark::cli
