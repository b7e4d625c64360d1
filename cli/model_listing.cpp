#include "cli/model_listing.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/export_summary.h"
#include "plugin/export_driver.h"
#include "scene/object_walk.h"
#include "scene/records.h"
#include "standin/standin_host.h"

namespace vellumark::cli {
namespace {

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

// A material as the listing names it: its name, and its texture in
// brackets.
std::string material_part(const material_record& material)
{
    return material.texture_name.empty() ? material.name : material.name + " [" + material.texture_name + "]";
}

// What the export makes of one object of type 0: the actor's name when it
// is not the object's own, its kind, its parent in the figure, and a mesh's
// triangles and materials.
std::string actor_part(const std::optional<std::string>& object_name, const actor_record& actor,
                       const geometry_record* geometry)
{
    std::string text = object_name && *object_name == actor.name ? std::string() : "-> " + actor.name + " ";
    text += geometry == nullptr ? "(null actor" : "(mesh actor";
    text += ", parent " + (actor.parent != nullptr ? actor.parent->name : std::string("BODY"));
    if (geometry == nullptr) {
        return text + ")";
    }
    const std::size_t triangles = geometry->object->triangle_count();
    text += ", " + std::to_string(triangles) + (triangles == 1 ? " triangle" : " triangles");
    if (geometry->material != nullptr) {
        text += "; " + material_part(*geometry->material);
        for (const indexed_material& other : geometry->other_materials) {
            text += ", " + material_part(*other.material);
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
    if (walked) {
        // Each actor's parent as the scene file names it.
        link_actor_parents(scene);
    }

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
        if (object->hidden) {
            line += " hidden";
        }
        if (object->type == object_type_poly && actor != nullptr) {
            const bool has_mesh = actor->is_null == 0 && geometry != nullptr;
            // One object a line, however long, so that a search by line
            // finds the object with its actor.
            line += " " + actor_part(object->name, *actor, has_mesh ? geometry : nullptr);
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
