/*
 * Removes hidden children from an object tree and then places again the centres that depended on
 * them. The pruning walks the tree with an explicit stack and records each parent that lost a
 * child. Those parents are sorted so that a second, post-order walk can find them by binary
 * search. That walk grows each object's bounding box in the reader's order and marks an object for
 * re-placing when it, or anything below it, lost a child.
 */
#include "standin/hidden_objects.h"

#include <algorithm>
#include <array>
#include <vector>

#include "standin/object_centre.h"

namespace vellumark::standin {
namespace {

// The objects in the subtree under `top`, `top` included.
std::size_t subtree_size(const host_object& top)
{
    std::size_t count = 0;
    // Visit order does not matter for a count, so a plain stack is enough.
    std::vector<const host_object*> pending{&top};
    while (!pending.empty()) {
        const host_object* object = pending.back();
        pending.pop_back();
        ++count;
        pending.insert(pending.end(), object->children.begin(), object->children.end());
    }
    return count;
}

// Places the centre of every object that the reader placed and that lost
// something below it, by the reader's rule, without recursion.
void place_centres_again(host_object& root, const std::vector<const host_object*>& lost_below)
{
    struct frame {
        explicit frame(host_object* visited) : object(visited) {}
        host_object* object;
        std::size_t next_child = 0;
        bounding_box own;  // grown in the reader's order: own vertices, then each child's box
        bool changed = false;
    };
    std::vector<frame> stack;
    stack.emplace_back(&root);
    bounding_box finished;
    bool finished_changed = false;
    while (!stack.empty()) {
        frame& top = stack.back();
        // This holds only on a frame's first pass, before any child has been pushed. An object
        // with neither vertices nor children also passes it, but only once, because it is popped
        // in that same pass.
        if (top.next_child == 0 && top.own.empty) {
            for (std::size_t v = 0; v < top.object->vertex_count(); ++v) {
                const host_vertex& p = top.object->vertex(v);
                top.own.add(std::array<float, 3>{p.x, p.y, p.z});
            }
            top.changed = std::binary_search(lost_below.begin(), lost_below.end(), top.object);
        }
        if (top.next_child < top.object->children.size()) {
            host_object* child = top.object->children[top.next_child++];
            // emplace_back may reallocate the stack and leave `top` dangling; the continue keeps
            // it from being used afterwards.
            stack.emplace_back(child);
            continue;
        }
        host_object& object = *top.object;
        // Only objects that the reader placed are moved. `changed` is true for a parent that lost
        // a child and, through the propagation below, for every object above it, because their
        // boxes contain its box.
        if (top.changed && object.placed_origin) {
            object.centre = placed_centre(object.type, top.own, *object.placed_origin);
        }
        // Copied before the pop, which destroys `top`.
        finished = top.own;
        finished_changed = top.changed;
        stack.pop_back();
        if (!stack.empty()) {
            stack.back().own.add(finished);
            stack.back().changed = stack.back().changed || finished_changed;
        }
    }
}

}  // namespace

std::size_t prune_hidden_objects(host_object& root)
{
    std::size_t removed = 0;
    std::vector<const host_object*> lost_below;
    std::vector<host_object*> pending{&root};
    while (!pending.empty()) {
        host_object* object = pending.back();
        pending.pop_back();
        auto& children = object->children;
        // stable_partition moves the visible children to the front in their old order. The hidden
        // ones, from `kept` on, are counted together with their subtrees and then erased. Because
        // they are never pushed, nothing below a hidden object is walked.
        const auto kept = std::stable_partition(children.begin(), children.end(),
                                                [](const host_object* child) { return !child->hidden; });
        if (kept != children.end()) {
            lost_below.push_back(object);
        }
        for (auto child = kept; child != children.end(); ++child) {
            removed += subtree_size(**child);
        }
        children.erase(kept, children.end());
        pending.insert(pending.end(), children.begin(), children.end());
    }
    if (!lost_below.empty()) {
        // Sorted by pointer value so that place_centres_again can look each object up by binary
        // search.
        std::sort(lost_below.begin(), lost_below.end());
        place_centres_again(root, lost_below);
    }
    return removed;
}

}  // namespace vellumark::standin
