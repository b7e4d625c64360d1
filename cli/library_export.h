// --runtime and --zip: one input's export written as a figure of Poser's
// content library (cli/runtime_layout.h) instead of three files side by
// side.
//
// The export writes its three files into a private folder of its own; the
// figure file, the thumbnail (drawn from them by the preview's renderer),
// the geometry, the library and the textures are then written into the
// Runtime folder all at once, or into the zip.
#ifndef VELLUMARK_CLI_LIBRARY_EXPORT_H
#define VELLUMARK_CLI_LIBRARY_EXPORT_H

#include <string>

#include "cli/command_line.h"
#include "cli/interruption.h"
#include "cli/progress_bar.h"
#include "cli/texture_plan.h"
#include "standin/standin_host.h"

namespace vellumark::cli {

// Exports `object` of the model in `host` as the figure NAME (the file-name
// part of `base_path`). Returns the exit status as convert_input does.
int export_to_library(const command_line& line, const std::string& label, standin::host& host, host_object* object,
                      const std::string& base_path, const texture_plan& textures, progress_bar& progress,
                      interruption_guard& guard);

}  // namespace vellumark::cli

#endif
