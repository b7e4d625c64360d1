// --units, --scale and --up: the change of size and up axis that brings a
// model into Poser's coordinates.
//
// Poser's native unit is 8.6 feet (103.2 inches, 2.62128 m); a model in
// metres is scaled by 1 / 2.62128, and so on for the other units. Poser's up
// axis is y; a z-up model is turned about x.
#ifndef VELLUMARK_CLI_MODEL_UNITS_H
#define VELLUMARK_CLI_MODEL_UNITS_H

#include <optional>
#include <string>
#include <vector>

#include "standin/coordinate_transform.h"

namespace vellumark::cli {

// The units that --units takes, in the order --help lists them.
const std::vector<std::string>& model_unit_names();

// A --scale factor from its text: a positive, finite number (so that every
// coordinate stays one), all of the text; nullopt for anything else.
std::optional<double> parse_scale(const std::string& text);

// The change for a model in `units` (nullopt: Poser's own units) scaled by
// `scale` (nullopt: 1), z-up or not.
standin::coordinate_transform model_transform(const std::optional<std::string>& units,
                                              const std::optional<double>& scale, bool z_up);

}  // namespace vellumark::cli

#endif
