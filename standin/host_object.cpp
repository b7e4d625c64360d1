#include "standin/host_object.h"

#include <cmath>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstring>

#include "common/checks.h"
#include "standin/standin_host.h"

using vellumark::standin::host;

host_object& host_object::add_child(int child_type, std::optional<std::string> child_name)
{
    // The owner host creates the child, so the child is owned and linked there rather than by this
    // object.
    return owner_->add_object(this, child_type, std::move(child_name));
}

int host_object::add_vertex(float x, float y, float z)
{
    vertices_.push_back(slot{host_vertex{x, y, z}});
    // The returned index is the vertex's position, which is what corners refer to.
    return static_cast<int>(vertices_.size() - 1);
}

namespace {

// No corner or normal kept at a vertex yet.
constexpr std::uint32_t no_index = 0xFFFFFFFFu;

// The same normal bit for bit (so that -0 and 0 stay apart).
bool same_normal(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(float) * 3) == 0;
}

// Asks the system to back a large block of fresh memory with huge pages
// where it can. Filled page by page, each small page costs a page fault,
// which on some machines (virtual ones above all) takes longer than building
// the triangles on it. Only a hint: nothing changes where it is not followed.
void advise_huge_pages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 4096;
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    // The start is rounded up and the end rounded down to 4096-byte boundaries, so only whole
    // pages inside the block are advised. A span shorter than two 2 MiB huge pages (4 MiB) is left
    // alone; an aligned 10 MiB block is advised in full.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > start && end - start >= 2 * huge_page) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace

vellumark::standin::kept_at_vertex* host_object::kept_at(int vertex)
{
    if (vertex < 0 || static_cast<std::size_t>(vertex) >= vertices_.size()) {
        return nullptr;
    }
    std::vector<vellumark::standin::kept_at_vertex>& table = owner_->kept_at_vertex_;
    // The table serves one object at a time; when another object asks, the old entries are
    // dropped. Every entry is compared before it is reused, so a reset costs only sharing.
    if (owner_->kept_for_ != this) {
        owner_->kept_for_ = this;
        table.clear();
    }
    if (table.size() < vertices_.size()) {
        // The table grows with vertices added since the last call, and new entries start at
        // no_index.
        table.resize(vertices_.size(), vellumark::standin::kept_at_vertex{no_index, no_index});
    }
    return &table[static_cast<std::size_t>(vertex)];
}

std::uint32_t host_object::normal_index(const vellumark::standin::corner& corner)
{
    const std::array<float, 3> normal{corner.nx, corner.ny, corner.nz};
    // The previous normal is tried first, which catches runs of corners on a flat surface, and
    // then the last normal kept at this vertex, which catches a smooth one. For a quad split into
    // two triangles with one normal, all six corners share a single entry. Only one normal is
    // remembered per vertex, so corners that alternate between two normals can store duplicates.
    if (!normals_.empty() && same_normal(normals_.back(), normal)) {
        return static_cast<std::uint32_t>(normals_.size() - 1);
    }
    vellumark::standin::kept_at_vertex* const at_vertex = kept_at(corner.vertex);
    if (at_vertex != nullptr && at_vertex->normal != no_index && same_normal(normals_[at_vertex->normal], normal)) {
        return at_vertex->normal;
    }
    VELLUMARK_ASSERT(normals_.size() < no_index, "a normal's index fits 32 bits");
    normals_.push_back(normal);
    const auto index = static_cast<std::uint32_t>(normals_.size() - 1);
    if (at_vertex != nullptr) {
        at_vertex->normal = index;
    }
    return index;
}

std::uint32_t host_object::corner_index(const vellumark::standin::corner& corner)
{
    // The same corner bit for bit: vertex, texture coordinates and normal.
    auto same_corner = [&](const stored_corner& kept) {
        return kept.vertex == corner.vertex && std::memcmp(&kept.u, &corner.u, sizeof(float)) == 0 &&
               std::memcmp(&kept.v, &corner.v, sizeof(float)) == 0 &&
               same_normal(normals_[kept.normal], {corner.nx, corner.ny, corner.nz});
    };
    vellumark::standin::kept_at_vertex* const at_vertex = kept_at(corner.vertex);
    // Only the last corner kept at this vertex is compared; on a match the triangles share its
    // record.
    if (at_vertex != nullptr && at_vertex->corner != no_index && same_corner(corners_[at_vertex->corner])) {
        return at_vertex->corner;
    }
    VELLUMARK_ASSERT(corners_.size() < no_index, "a corner's index fits 32 bits");
    // normal_index can append a normal but never a corner, so the index taken after this push is
    // the new corner's.
    corners_.push_back({corner.vertex, corner.u, corner.v, normal_index(corner)});
    const auto index = static_cast<std::uint32_t>(corners_.size() - 1);
    if (at_vertex != nullptr) {
        at_vertex->corner = index;
    }
    return index;
}

void host_object::add_triangle(const std::array<vellumark::standin::corner, 3>& corners, std::uint16_t palette_index)
{
    stored_triangle stored{};
    for (std::size_t c = 0; c < 3; ++c) {
        stored.corners[c] = corner_index(corners[c]);
    }
    stored.palette_index = palette_index;
    triangles_.push_back(stored);
}

void host_object::reserve_triangles(std::size_t count)
{
    const std::size_t first_new = triangles_.size();
    triangles_.reserve(first_new + count);
    // Only the part of the buffer past the existing triangles is advised, since that is the fresh
    // memory about to be filled.
    advise_huge_pages(triangles_.data() + first_new, count * sizeof(stored_triangle));
    // At most three new corners and normals a triangle; finish_triangles
    // gives back what sharing saved.
    corners_.reserve(corners_.size() + 3 * count);
    normals_.reserve(normals_.size() + 3 * count);
}

void host_object::finish_triangles()
{
    // The table's memory stays with the host for the next object.
    if (owner_->kept_for_ == this) {
        owner_->kept_for_ = nullptr;
        owner_->kept_at_vertex_.clear();
    }
    // shrink_to_fit gives back whatever reserve_triangles asked for beyond what sharing used.
    corners_.shrink_to_fit();
    normals_.shrink_to_fit();
}

vellumark::standin::triangle host_object::triangle_at(std::size_t index) const
{
    // Nothing checks the index, so it must be below triangle_count().
    const stored_triangle& stored = triangles_[index];
    vellumark::standin::triangle result;
    for (std::size_t c = 0; c < 3; ++c) {
        const stored_corner& from = corners_[stored.corners[c]];
        const std::array<float, 3>& normal = normals_[from.normal];
        result.corners[c] = {from.vertex, from.u, from.v, normal[0], normal[1], normal[2]};
    }
    result.palette_index = stored.palette_index;
    return result;
}

std::vector<vellumark::standin::triangle> host_object::triangles() const
{
    std::vector<vellumark::standin::triangle> all;
    all.reserve(triangles_.size());
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        all.push_back(triangle_at(t));
    }
    return all;
}

void host_object::set_corner_vertex(std::size_t triangle, std::size_t corner, int vertex)
{
    // The corner may be shared with other triangles: this one gets a copy of
    // its own.
    stored_corner changed = corners_[triangles_[triangle].corners[corner]];
    changed.vertex = vertex;
    VELLUMARK_ASSERT(corners_.size() < no_index, "a corner's index fits 32 bits");
    // The old record stays in corners_, possibly no longer referenced.
    corners_.push_back(changed);
    triangles_[triangle].corners[corner] = static_cast<std::uint32_t>(corners_.size() - 1);
}

void host_object::add_triangle(int a, int b, int c, std::uint16_t palette_index)
{
    vellumark::standin::corner first;
    vellumark::standin::corner second;
    vellumark::standin::corner third;
    first.vertex = a;
    second.vertex = b;
    third.vertex = c;
    // The three corners all have zero normals, so the second and third reuse the first one's
    // normal entry.
    add_triangle({first, second, third}, palette_index);
}

void host_object::set_texture(const std::string& path)
{
    textured = true;
    // texture_index is the id that the owner host assigns to this path.
    texture_index = owner_->add_texture(path);
}

bool host_object::transform(const vellumark::standin::coordinate_transform& change)
{
    bool finite = true;
    auto check = [&finite](const std::array<float, 3>& p) {
        // `finite` accumulates, so every vertex and the centre are still moved after a non-finite
        // result. Normals are turned but not checked, because direction applies no scale.
        finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    };
    for (slot& vertex : vertices_) {
        const auto moved = change.position(vertex.position.x, vertex.position.y, vertex.position.z);
        check(moved);
        vertex.position = host_vertex{moved[0], moved[1], moved[2]};
    }
    const auto moved = change.position(centre.x, centre.y, centre.z);
    check(moved);
    centre = host_point3{moved[0], moved[1], moved[2]};
    for (std::array<float, 3>& normal : normals_) {
        normal = change.direction(normal[0], normal[1], normal[2]);
    }
    return finite;
}
