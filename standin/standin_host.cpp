/*
 * Plays the host for the C entry points: each host becomes current when constructed, owns every
 * object and palette entry flat, and hands out lists and arrays that it tracks until they are
 * released. Vertex and child lists are contiguous node arrays recorded in contiguous_lists_, so
 * list_item can index them directly. Triangle surface lists come from surface_block arrays, kept
 * in surface_lists_ by head node while handed out. free_surface_list must see a list before its
 * storage is reused as spare_. handed_out_ counts every list and array ever given out.
 */
#include "standin/standin_host.h"

#include <cstdint>
#include <functional>

#include "common/checks.h"

namespace vellumark::standin {
namespace {

// The hosts form a chain: each constructor saves the previous current host in previous_.
host* current_host = nullptr;

#if defined(__SANITIZE_ADDRESS__)
// Detected through GCC's __SANITIZE_ADDRESS__ or Clang's __has_feature; when true,
// free_surface_list never keeps storage in spare_.
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// Rebuilds a contiguous list of nodes over items, linked in order.
template <typename Item>
void link_nodes(std::vector<host_list>& nodes, std::vector<Item*> items)
{
    // assign may move the nodes, so next pointers are taken only afterwards. For items {a, b, c}
    // this links a to b to c to null.
    nodes.assign(items.size(), host_list{});
    for (std::size_t i = 0; i < items.size(); ++i) {
        nodes[i].item = items[i];
        nodes[i].next = i + 1 < items.size() ? &nodes[i + 1] : nullptr;
    }
}

}  // namespace

host::host() : previous_(current_host) { current_host = this; }

host::~host()
{
    // Only a host that is still current restores its predecessor.
    if (current_host == this) {
        current_host = previous_;
    }
}

host* host::current() { return current_host; }

host_object& host::root(int type)
{
    if (root_ == nullptr) {
        // The type is used only on the first call; later calls return the existing root whatever
        // type they pass.
        root_ = &add_object(nullptr, type, std::nullopt);
    }
    return *root_;
}

host_object& host::add_object(host_object* parent, int type, std::optional<std::string> name)
{
    // Each object sits behind its own unique_ptr, so its address stays fixed as objects_ grows,
    // and children pointers and root_ stay valid.
    objects_.push_back(std::unique_ptr<host_object>(new host_object(*this)));
    host_object& object = *objects_.back();
    object.type = type;
    object.name = std::move(name);
    if (parent != nullptr) {
        parent->children.push_back(&object);
    }
    return object;
}

int host::add_material(palette_material material)
{
    palette_.push_back(std::make_unique<host_entity>(host_entity{std::move(material)}));
    return static_cast<int>(palette_.size() - 1);
}

int host::add_texture(const std::string& path)
{
    textures_.push_back({path, std::nullopt});
    return static_cast<int>(textures_.size() - 1);
}

bool host::transform_model(const coordinate_transform& change)
{
    if (change.changes_nothing()) {
        return true;
    }
    bool finite = true;
    for (const std::unique_ptr<host_object>& object : objects_) {
        // The transform is called before the &&, so every object is transformed even after one has
        // gone non-finite.
        finite = object->transform(change) && finite;
    }
    return finite;
}

const std::string& host::texture_path(int texture_id) const
{
    return textures_.at(static_cast<std::size_t>(texture_id)).path;
}

void host::answer_texture_as(int texture_id, std::string name)
{
    textures_.at(static_cast<std::size_t>(texture_id)).answer = std::move(name);
}

host_list* host::vertex_list(host_object& object)
{
    if (object.faults.null_vertex_list || object.vertices_.empty()) {
        return nullptr;
    }
    // The nodes are rebuilt only when their count no longer matches the vertices. The old data
    // pointer is dropped from contiguous_lists_ first, because link_nodes may move the nodes.
    if (object.vertex_nodes_.size() != object.vertices_.size()) {
        if (!object.vertex_nodes_.empty()) {
            contiguous_lists_.erase(object.vertex_nodes_.data());
        }
        std::vector<host_vertex*> items;
        items.reserve(object.vertices_.size());
        for (auto& slot : object.vertices_) {
            items.push_back(&slot.position);
        }
        link_nodes(object.vertex_nodes_, std::move(items));
        contiguous_lists_[object.vertex_nodes_.data()] = object.vertex_nodes_.size();
    }
    return object.vertex_nodes_.data();
}

int host::vertex_index(host_object& object, const host_vertex* vertex) const
{
    if (object.faults.vertex_index) {
        return *object.faults.vertex_index;
    }
    if (object.vertices_.empty() || vertex == nullptr) {
        return -1;
    }
    // Constant time: the position of the slot in the object's array, when the
    // vertex is one of them.
    const auto* first = reinterpret_cast<const char*>(object.vertices_.data());
    const auto* last = reinterpret_cast<const char*>(object.vertices_.data() + object.vertices_.size());
    const auto* probe = reinterpret_cast<const char*>(vertex);
    // std::less gives a total order even for pointers into unrelated storage. A vertex counts only
    // if it lies in the half-open range [first, last).
    if (std::less<const char*>()(probe, first) || !std::less<const char*>()(probe, last)) {
        return -1;
    }
    // A pointer 2 * sizeof(slot) bytes past first gives index 2.
    return static_cast<int>(static_cast<std::size_t>(probe - first) / sizeof(host_object::slot));
}

host_list* host::children_list(host_object& object)
{
    if (object.children.empty()) {
        return nullptr;
    }
    // Besides the length, only the first child is compared with the cached nodes.
    if (object.child_nodes_.size() != object.children.size() ||
        object.child_nodes_.front().item != object.children.front()) {
        if (!object.child_nodes_.empty()) {
            contiguous_lists_.erase(object.child_nodes_.data());
        }
        link_nodes(object.child_nodes_, object.children);
        contiguous_lists_[object.child_nodes_.data()] = object.child_nodes_.size();
    }
    return object.child_nodes_.data();
}

host::surface_block host::linked_block(std::size_t capacity)
{
    surface_block block;
    block.capacity = capacity;
    block.surface_nodes.reset(new host_list[capacity]);
    block.surfaces.reset(new host_surface[capacity]);
    block.corner_nodes.reset(new host_list[3 * capacity]);
    // Each surface's three corner nodes are chained once here, with null items until
    // triangle_surfaces fills them.
    for (std::size_t t = 0; t < capacity; ++t) {
        host_list* const corner_nodes = &block.corner_nodes[3 * t];
        for (std::size_t c = 0; c < 3; ++c) {
            corner_nodes[c].item = nullptr;
            corner_nodes[c].next = c + 1 < 3 ? &corner_nodes[c + 1] : nullptr;
        }
        block.surfaces[t] = host_surface{corner_nodes, 0, 0};
        block.surface_nodes[t].item = &block.surfaces[t];
        block.surface_nodes[t].next = t + 1 < capacity ? &block.surface_nodes[t + 1] : nullptr;
    }
    return block;
}

host_list* host::triangle_surfaces(host_object& object)
{
    const std::size_t count = object.triangles_.size();
    if (count == 0) {
        return nullptr;
    }
    surface_block block;
    // Spare storage is taken only when it has room for every triangle. spare_ is then reset, so no
    // two blocks own the same arrays.
    if (spare_.capacity >= count) {
        block = std::move(spare_);
        spare_ = surface_block{};
    } else {
        block = linked_block(count);
    }
    // Only the values are written here: every link already stands, but for
    // the list's end, which free_surface_list joins up again.
    VELLUMARK_ASSERT(block.capacity >= count && block.surface_nodes[block.capacity - 1].next == nullptr,
                     "a block at rest is linked through all its room");
    block.count = count;
    // For 5 triangles in room for 8, node 4's next is cut to null; free_surface_list links it back
    // to node 5.
    block.surface_nodes[count - 1].next = nullptr;

    const std::size_t corner_count = object.corners_.size();
    // The corner array only grows; it is reallocated only when it is too small for this object.
    if (block.corner_capacity < corner_count) {
        block.corners.reset(new host_surface_vertex[corner_count]);
        block.corner_capacity = corner_count;
    }
    const std::size_t vertex_count = object.vertices_.size();
    for (std::size_t k = 0; k < corner_count; ++k) {
        const host_object::stored_corner& from = object.corners_[k];
        host_surface_vertex& to = block.corners[k];
        const bool in_range = from.vertex >= 0 && static_cast<std::size_t>(from.vertex) < vertex_count;
        // A vertex index outside the object's vertices leaves the corner's vertex pointer null.
        to.vertex = in_range ? &object.vertices_[static_cast<std::size_t>(from.vertex)].position : nullptr;
        to.u = from.u;
        to.v = from.v;
        const std::array<float, 3>& normal = object.normals_[from.normal];
        to.nx = normal[0];
        to.ny = normal[1];
        to.nz = normal[2];
    }
    // Outside test builds the fault is an empty constexpr optional, so each surface reports 3
    // corners.
    const std::uint16_t corners_each = object.faults.corner_count.value_or(3);
    for (std::size_t t = 0; t < count; ++t) {
        const host_object::stored_triangle& source = object.triangles_[t];
        host_list* const corner_nodes = &block.corner_nodes[3 * t];
        for (std::size_t c = 0; c < 3; ++c) {
            // The corner nodes point into the one corner array, so surfaces that share a corner
            // share its record.
            corner_nodes[c].item = &block.corners[source.corners[c]];
        }
        host_surface& surface = block.surfaces[t];
        surface.corner_count = corners_each;
        surface.palette_index = source.palette_index;
    }
    host_list* head = block.surface_nodes.get();
    // The block is keyed by its head node, the pointer the plug-in later passes to
    // free_surface_list.
    surface_lists_.emplace(head, std::move(block));
    ++handed_out_;
    return head;
}

void host::free_surface_list(host_list** list)
{
    // A null pointer, or a list already cleared, is ignored.
    if (list == nullptr || *list == nullptr) {
        return;
    }
    auto found = surface_lists_.find(*list);
    if (found != surface_lists_.end()) {
        surface_block& block = found->second;
        // Restores the link cut in triangle_surfaces, so that a block at rest is chained through
        // all its room.
        if (block.count < block.capacity) {
            block.surface_nodes[block.count - 1].next = &block.surface_nodes[block.count];
        }
        // Under AddressSanitizer every list is freed at once, so that a use
        // after its release is caught.
        if (!address_sanitizer && block.capacity > spare_.capacity) {
            spare_ = std::move(block);
        }
        surface_lists_.erase(found);
    }
    *list = nullptr;
}

void** host::create_array(host_list* list, int count)
{
    // A negative count is treated as zero. At least one slot is allocated, and all slots start
    // null, so entries past the end of a short list stay null.
    const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
    void** array = new void*[size == 0 ? 1 : size]();
    host_list* node = list;
    for (std::size_t i = 0; i < size && node != nullptr; ++i, node = node->next) {
        array[i] = node->item;
    }
    arrays_.insert(array);
    ++handed_out_;
    return array;
}

void host::free_array(void* array)
{
    // A pointer that was not handed out, or was already freed, is ignored.
    auto found = arrays_.find(array);
    if (found != arrays_.end()) {
        arrays_.erase(found);
        delete[] static_cast<void**>(array);
    }
}

void* host::list_item(host_list* list, int index) const
{
    if (list == nullptr || index < 0) {
        return nullptr;
    }
    // A few steps along the list (the corners of a surface) cost less than
    // the lookup below, and give the same item.
    constexpr int short_walk = 4;
    if (index < short_walk) {
        host_list* node = list;
        for (int i = 0; i < index && node != nullptr; ++i) {
            node = node->next;
        }
        return node != nullptr ? node->item : nullptr;
    }
    // A contiguous list is indexed directly and checked against its recorded length: index 10 in a
    // six-vertex list gives null. Other lists are walked and give null past their end.
    auto contiguous = contiguous_lists_.find(list);
    if (contiguous != contiguous_lists_.end()) {
        return static_cast<std::size_t>(index) < contiguous->second ? list[index].item : nullptr;
    }
    host_list* node = list;
    for (int i = 0; i < index && node != nullptr; ++i) {
        node = node->next;
    }
    return node != nullptr ? node->item : nullptr;
}

const char* host::texture_name(int texture_id) const
{
    if (texture_id < 0 || static_cast<std::size_t>(texture_id) >= textures_.size()) {
        return nullptr;
    }
    const texture_entry& texture = textures_[static_cast<std::size_t>(texture_id)];
    // A name set by answer_texture_as takes the place of the stored path.
    return texture.answer ? texture.answer->c_str() : texture.path.c_str();
}

host_entity* host::palette_entity(int index) const
{
    // Indices outside the palette give null.
    if (index < 0 || static_cast<std::size_t>(index) >= palette_.size()) {
        return nullptr;
    }
    return palette_[static_cast<std::size_t>(index)].get();
}

}  // namespace vellumark::standin

