// Objects that the model marks hidden, left out of a stand-in host's tree:
// for a front end that exports, lists or draws only what the modeller shows.
#ifndef VELLUMARK_STANDIN_HIDDEN_OBJECTS_H
#define VELLUMARK_STANDIN_HIDDEN_OBJECTS_H

#include <cstddef>

#include "standin/host_object.h"

namespace vellumark::standin {

// Takes every object below `root` that is marked hidden, with everything
// below it, out of its parent's children, so that the host functions (and
// so the export, a listing or a preview that walks from `root`) never reach
// them. `root` itself stays, even when it is marked hidden: the caller
// decides what a hidden starting point means. The objects taken out stay
// owned by the host, unreachable. Gives how many objects were taken out
// (the hidden ones and those below them). A tree of any depth is walked
// without recursion.
std::size_t prune_hidden_objects(host_object& root);

}  // namespace vellumark::standin

#endif
