// `vellumark --list`: the object tree of a model, one object a line (never
// broken, so that a search by line finds it whole), and what the export
// makes of each object, found by the export's own walk (so the actor names
// are the export's, after the name rules and uniquing).
#ifndef VELLUMARK_CLI_MODEL_LISTING_H
#define VELLUMARK_CLI_MODEL_LISTING_H

#include <string>

#include "host/ac3d_host.h"

namespace vellumark::cli {

// The listing of the tree below `root` (inclusive), every line ending in
// "\n", then the summary line "LABEL: N actors (N null), N meshes, N
// materials, N triangles".
std::string list_model(host_object* root, const std::string& label);

}  // namespace vellumark::cli

#endif
