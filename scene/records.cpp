/*
 * Keeps each record kind in a vector of unique_ptr that owns it, and threads the same records into
 * the public linked lists through tail pointers, so an append costs one allocation plus a link.
 * Each store and its list hold the same records in the same order, which lets actor_at index the
 * store directly.
 */
#include "scene/records.h"

#include <new>

#include "common/fault_injection.h"

namespace vellumark {
namespace {

// Allocates one record and takes it into the store; null on failure.
template <typename Record>
Record* allocate_into(std::vector<std::unique_ptr<Record>>& store)
{
    // When fault injection reports a failure, null comes back before the store is touched.
    if (fault_injection::record_allocation_fails()) {
        return nullptr;
    }
    try {
        // push_back grows the store geometrically, and when it throws the
        // new record is released with its unique_ptr.
        store.push_back(std::make_unique<Record>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return store.back().get();
}

}  // namespace

export_scene::~export_scene()
{
    // The explicit clears release actors, then geometries, then materials; left to member
    // destruction, the stores would go in reverse declaration order, materials first.
    actor_store_.clear();
    geometry_store_.clear();
    material_store_.clear();
}

actor_record* export_scene::append_actor()
{
    actor_record* actor = allocate_into(actor_store_);
    if (actor == nullptr) {
        return nullptr;
    }
    // Only actors are linked both ways; geometries and materials get no back link.
    actor->prev = actor_tail_;
    if (actor_tail_ != nullptr) {
        actor_tail_->next = actor;
    } else {
        actors = actor;
    }
    actor_tail_ = actor;
    return actor;
}

geometry_record* export_scene::append_geometry()
{
    geometry_record* geometry = allocate_into(geometry_store_);
    if (geometry == nullptr) {
        return nullptr;
    }
    if (geometry_tail_ != nullptr) {
        geometry_tail_->next = geometry;
    } else {
        geometries = geometry;
    }
    geometry_tail_ = geometry;
    return geometry;
}

material_record* export_scene::append_material()
{
    material_record* material = allocate_into(material_store_);
    if (material == nullptr) {
        return nullptr;
    }
    if (material_tail_ != nullptr) {
        material_tail_->next = material;
    } else {
        materials = material;
    }
    material_tail_ = material;
    return material;
}

actor_record* export_scene::actor_at(std::int32_t position) const
{
    // Records are only appended at the tail, so the store's creation order is the list order and a
    // store index is a list position; negative or past-the-end positions give null.
    if (position < 0 || static_cast<std::size_t>(position) >= actor_store_.size()) {
        return nullptr;
    }
    return actor_store_[static_cast<std::size_t>(position)].get();
}

void export_scene::release_walk_tables()
{
    actor_names = name_registry();
    material_names = name_registry();
    // Swapping with an empty map also gives back the bucket array, which clear() would keep.
    std::unordered_map<std::string, material_record*>().swap(material_index);
}

}  // namespace vellumark
