// Our own host: an in-memory object tree (standin/host_object.h) behind the 25
// host functions (standin/host_functions.cpp), for the converter and the
// tests. This part owns the tree and the palette, records what the plug-in
// registers and every message it shows, and hands out the lists and arrays,
// keeping count of them so that a test can check that the plug-in released
// them all.
//
// One host is current at a time (the host functions have no context
// argument): constructing a host makes it current, destroying it restores the
// one before.
#ifndef VELLUMARK_STANDIN_STANDIN_HOST_H
#define VELLUMARK_STANDIN_STANDIN_HOST_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/ac3d_host.h"
#include "standin/host_object.h"

namespace vellumark::standin {

struct command_registration {
    std::string name;
    host_command_handler handler = nullptr;
    int argument_count = 0;
    std::string argument_types;
    std::string usage;
    std::string help;
};

struct exporter_registration {
    std::string identifier;
    std::string extension;
    std::string label;
    host_exporter_callback callback = nullptr;
    std::string description;
};

class host {
public:
    host();
    ~host();
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    // The host that the host functions answer for, or null.
    static host* current();

    // The tree. The root is created on first use, of type world unless
    // given.
    host_object& root(int type = type_world);
    bool has_root() const { return root_ != nullptr; }
    // Makes an object already in the tree the root (a reader that learns only
    // at the end of a file which object is the root).
    void set_root(host_object& object) { root_ = &object; }
    host_object& add_object(host_object* parent, int type, std::optional<std::string> name);
    int add_material(palette_material material);
    int add_texture(const std::string& path);
    // The textures as the model gives them, by id.
    std::size_t texture_count() const { return textures_.size(); }
    const std::string& texture_path(int texture_id) const;
    // Makes texture_id_to_name answer `name` for a texture instead of its
    // path: the converter brings a texture beside the files under another
    // name (a PNG for an image Poser cannot open, a second file of a name
    // already taken), and the export then names the file as brought.
    void answer_texture_as(int texture_id, std::string name);
    std::size_t palette_size() const { return palette_.size(); }
    const palette_material& material(std::size_t index) const { return palette_[index]->values; }
    std::size_t object_count() const { return objects_.size(); }
    // Changes the size and up axis of every object in the host. False when
    // a coordinate left single precision: the tree is then unusable.
    bool transform_model(const coordinate_transform& change);

    // What the plug-in registered and showed.
    std::vector<command_registration> commands;
    std::vector<exporter_registration> exporters;
    // The registration calls in the order made, by host function name.
    std::vector<std::string> registration_order;
    std::vector<std::string> dialogs;
    std::vector<std::string> displays;
    // Called with each text as it is shown, when set (the converter prints
    // them).
    std::function<void(const std::string&)> on_dialog;
    std::function<void(const std::string&)> on_display;

    // Lists and arrays handed out and not yet released.
    std::size_t outstanding() const { return surface_lists_.size() + arrays_.size(); }
    // All lists and arrays ever handed out.
    std::size_t handed_out() const { return handed_out_; }

    // The host functions' side, called from the C entry points.
    host_list* vertex_list(host_object& object);
    int vertex_index(host_object& object, const host_vertex* vertex) const;
    host_list* children_list(host_object& object);
    host_list* triangle_surfaces(host_object& object);
    void free_surface_list(host_list** list);
    void** create_array(host_list* list, int count);
    void free_array(void* array);
    void* list_item(host_list* list, int index) const;
    const char* texture_name(int texture_id) const;
    host_entity* palette_entity(int index) const;

private:
    // One list of triangle surfaces as handed out. Each kind of node and
    // record lies in an array of its own, so that following the list reads
    // the list nodes only, one after the other. The links between them
    // depend on the block alone: they are laid once when the block is made,
    // through all its room, and a list that uses less ends early only while
    // it is handed out (see triangle_surfaces).
    struct surface_block {
        // Surfaces that the arrays have room for; surfaces in the list handed
        // out.
        std::size_t capacity = 0;
        std::size_t count = 0;
        std::unique_ptr<host_list[]> surface_nodes;
        std::unique_ptr<host_surface[]> surfaces;
        std::unique_ptr<host_list[]> corner_nodes;
        // The object's corners, each once however many surfaces share it.
        std::size_t corner_capacity = 0;
        std::unique_ptr<host_surface_vertex[]> corners;
    };
    static surface_block linked_block(std::size_t capacity);

    host* previous_ = nullptr;
    host_object* root_ = nullptr;
    // Every object, owned flat so that a deep tree needs no deep recursion
    // to build or to destroy.
    std::vector<std::unique_ptr<host_object>> objects_;
    std::vector<std::unique_ptr<host_entity>> palette_;
    struct texture_entry {
        std::string path;
        std::optional<std::string> answer;
    };
    std::vector<texture_entry> textures_;
    std::unordered_map<const host_list*, surface_block> surface_lists_;
    // The storage of the largest list released so far, for the next list
    // that fits: the writers ask for the same object's list pass after pass,
    // and each page of fresh memory costs a page fault.
    surface_block spare_;
    std::unordered_set<void*> arrays_;
    // Lists whose nodes are contiguous, with their length, so that
    // list_get_item answers them in constant time.
    std::unordered_map<const host_list*, std::size_t> contiguous_lists_;
    std::size_t handed_out_ = 0;

    friend struct ::host_object;
    // What was kept last at each vertex of the object whose triangles are
    // being added (kept_for_). Triangles are added to one object at a time,
    // from one thread (the reader's mesh thread), so one table serves them
    // all and no object carries one; an object that adds after another
    // starts the table afresh, so an interleaving only shares less.
    const host_object* kept_for_ = nullptr;
    std::vector<kept_at_vertex> kept_at_vertex_;
};

}  // namespace vellumark::standin

#endif
