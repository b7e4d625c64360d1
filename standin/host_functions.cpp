// The 25 host functions over the current stand-in host.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/ac3d_host.h"
#include "standin/standin_host.h"

using vellumark::standin::host;

// The host functions. Each answers for the current host; with none, they
// answer as an empty host would.
extern "C" {

// Null strings are stored as empty ones. The call is logged in registration_order, which it shares
// with exporter registration, so the order of both kinds of call can be read back. It returns 1
// whether or not there is a current host.
int ac_add_command_full(const char* name, host_command_handler handler, int argument_count,
                        const char* argument_types, const char* usage, const char* help)
{
    if (host* h = host::current()) {
        h->registration_order.emplace_back("ac_add_command_full");
        h->commands.push_back({name ? name : "", handler, argument_count, argument_types ? argument_types : "",
                               usage ? usage : "", help ? help : ""});
    }
    return 1;
}

int ac_register_file_exporter(const char* identifier, const char* extension, const char* label,
                              host_exporter_callback callback, const char* description)
{
    if (host* h = host::current()) {
        h->registration_order.emplace_back("ac_register_file_exporter");
        h->exporters.push_back({identifier ? identifier : "", extension ? extension : "", label ? label : "",
                                callback, description ? description : ""});
    }
    return 1;
}

int message_dialog(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    va_copy(copy, arguments);
    // The first vsnprintf measures the text on a copy, because a va_list that one call has
    // consumed cannot be passed to another. For "%d of %d" with 3 and 10, length is 7, so the
    // string gets 7 characters.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An encoding error (a negative length) or an empty result leaves the text empty and skips the
    // second pass.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        // size() + 1 lets vsnprintf put its terminating null into the slot that std::string keeps
        // after its last character, so all `length` characters fit.
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    // Without a current host the text is formatted and then dropped; the callback sees it only
    // after it has been stored.
    if (host* h = host::current()) {
        h->dialogs.push_back(text);
        if (h->on_dialog) {
            h->on_dialog(text);
        }
    }
    return 1;
}

int display_message(const char* text)
{
    if (host* h = host::current()) {
        h->displays.emplace_back(text ? text : "");
        if (h->on_display) {
            // The callback gets a reference to the copy stored in displays.
            h->on_display(h->displays.back());
        }
    }
    // This function returns 2 where the registration and dialog functions return 1.
    return 2;
}

int ac_object_get_type(host_object* object) { return object ? object->type : -1; }

const char* ac_object_get_name(host_object* object)
{
    // An unnamed object gives null, not an empty string.
    return object && object->name ? object->name->c_str() : nullptr;
}

host_point3* ac_object_get_centre(host_object* object) { return object ? &object->centre : nullptr; }

int ac_object_get_num_vertices(host_object* object)
{
    if (object == nullptr) {
        return 0;
    }
    // A vertex count set in the object's faults is reported instead of the real one, so it can
    // disagree with the vertex list.
    return object->faults.vertex_count ? *object->faults.vertex_count : static_cast<int>(object->vertex_count());
}

host_list* ac_object_get_vertexlist(host_object* object)
{
    host* h = host::current();
    return h && object ? h->vertex_list(*object) : nullptr;
}

int ac_object_get_vertex_index(host_object* object, host_vertex* vertex)
{
    host* h = host::current();
    return h && object ? h->vertex_index(*object, vertex) : -1;
}

int ac_object_has_texture(host_object* object) { return object && object->textured ? 1 : 0; }

int ac_object_get_texture_index(host_object* object)
{
    if (object == nullptr) {
        return -1;
    }
    // A texture whose path the host has lost: an id that names nothing.
    return object->faults.null_texture_path ? -1 : object->texture_index;
}

const char* texture_id_to_name(int texture_id)
{
    host* h = host::current();
    return h ? h->texture_name(texture_id) : nullptr;
}

host_list* ac_object_get_triangle_surfaces(host_object* object)
{
    host* h = host::current();
    return h && object ? h->triangle_surfaces(*object) : nullptr;
}

void ac_surfacelist_free(host_list** list)
{
    if (host* h = host::current()) {
        h->free_surface_list(list);
    }
}

host_list* ac_object_get_childrenlist(host_object* object)
{
    host* h = host::current();
    return h && object ? h->children_list(*object) : nullptr;
}

int ac_object_get_num_children(host_object* object)
{
    if (object == nullptr) {
        return 0;
    }
    // A children count set in the faults overrides the real one in the same way, so it can
    // disagree with the children list.
    return object->faults.children_count ? *object->faults.children_count : static_cast<int>(object->children.size());
}

void* list_get_item(host_list* list, int index)
{
    host* h = host::current();
    return h ? h->list_item(list, index) : nullptr;
}

int list_count(host_list* list)
{
    // Counts by following `next` and needs no current host; a null list counts 0.
    int count = 0;
    for (host_list* node = list; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

void** list_create_array(host_list* list, int count)
{
    host* h = host::current();
    return h ? h->create_array(list, count) : nullptr;
}

void myfree(void* array)
{
    if (host* h = host::current()) {
        h->free_array(array);
    }
}

host_entity* ac_palette_get_material(int palette_index)
{
    host* h = host::current();
    return h ? h->palette_entity(palette_index) : nullptr;
}

int ac_entity_get_rgb_value(host_entity* entity, const char* key, float* rgb)
{
    if (entity == nullptr || key == nullptr || rgb == nullptr) {
        return 0;
    }
    const auto& values = entity->values;
    // Only the four keys below are known. An unknown key, or a value that the palette entry lacks,
    // returns 0 and leaves rgb untouched.
    const std::optional<std::array<float, 3>>* source = nullptr;
    if (std::strcmp(key, "diffuse") == 0) {
        source = &values.diffuse;
    } else if (std::strcmp(key, "ambient") == 0) {
        source = &values.ambient;
    } else if (std::strcmp(key, "emissive") == 0) {
        source = &values.emissive;
    } else if (std::strcmp(key, "specular") == 0) {
        source = &values.specular;
    }
    if (source == nullptr || !source->has_value()) {
        return 0;
    }
    std::memcpy(rgb, (*source)->data(), 3 * sizeof(float));
    return 1;
}

int ac_entity_get_float_value(host_entity* entity, const char* key, float* value)
{
    if (entity == nullptr || key == nullptr || value == nullptr) {
        return 0;
    }
    const auto& values = entity->values;
    const std::optional<float>* source = nullptr;
    if (std::strcmp(key, "shininess") == 0) {
        source = &values.shininess;
    } else if (std::strcmp(key, "transparency") == 0) {
        source = &values.transparency;
    }
    // An unknown key or an absent value returns 0 and leaves *value as it was.
    if (source == nullptr || !source->has_value()) {
        return 0;
    }
    *value = **source;
    return 1;
}

int ac_entity_get_string_value(host_entity* entity, const char* key, char** value)
{
    // Only the key "name" is answered, and only when the entry has a name.
    if (entity == nullptr || key == nullptr || value == nullptr || std::strcmp(key, "name") != 0 ||
        !entity->values.name) {
        return 0;
    }
    *value = entity->values.name->data();
    return 1;
}

}  // extern "C"
