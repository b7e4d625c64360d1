// RAII over what the host hands out: a list of triangle surfaces (released
// with ac_surfacelist_free) and a list's items as an array (released with
// myfree). Lists that belong to a host object (vertices, children) are read
// in place and never released.
#ifndef VELLUMARK_HOST_HOST_LISTS_H
#define VELLUMARK_HOST_HOST_LISTS_H

#include <cstddef>

#include "host/ac3d_host.h"

namespace vellumark {

// An object's triangle surfaces, a new list from the host, released when
// this goes. Null when the host gives none.
class host_surface_list {
public:
    explicit host_surface_list(host_object* object)
        : list_(object != nullptr ? ac_object_get_triangle_surfaces(object) : nullptr)
    {
    }
    ~host_surface_list()
    {
        if (list_ != nullptr) {
            ac_surfacelist_free(&list_);
        }
    }
    host_surface_list(const host_surface_list&) = delete;
    host_surface_list& operator=(const host_surface_list&) = delete;

    host_list* get() const { return list_; }

private:
    host_list* list_;
};

// The items of a host list as an array (list_count, list_create_array),
// released with myfree. Empty for a null list, a count below one or an array
// that the host could not make.
class host_array {
public:
    explicit host_array(host_list* list)
    {
        if (list == nullptr) {
            return;
        }
        const int count = list_count(list);
        if (count <= 0) {
            return;
        }
        items_ = list_create_array(list, count);
        if (items_ != nullptr) {
            size_ = static_cast<std::size_t>(count);
        }
    }
    ~host_array()
    {
        if (items_ != nullptr) {
            myfree(items_);
        }
    }
    host_array(const host_array&) = delete;
    host_array& operator=(const host_array&) = delete;

    std::size_t size() const { return size_; }
    void* operator[](std::size_t index) const { return items_[index]; }

private:
    void** items_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vellumark

#endif
