// Which textures an export names, where each is found, and under which file
// name it is brought beside the files, decided after the model is read and
// before the export writes anything.
//
// The scene and the material library name each texture by its bare file
// name, so two textures of one name in different folders (t1/skin.png,
// t2/skin.png) would become one. Where the converter brings the textures, a
// second, different file of a name already taken is brought as skin_1.png,
// and an SGI image (which Poser cannot open) as a PNG of the same base name;
// the stand-in host then answers the new name, and the export's own rules
// write it into the files.
#ifndef VELLUMARK_CLI_TEXTURE_PLAN_H
#define VELLUMARK_CLI_TEXTURE_PLAN_H

#include <optional>
#include <string>
#include <vector>

#include "host/ac3d_host.h"
#include "standin/standin_host.h"

namespace vellumark::cli {

struct planned_texture {
    // The file name that the files give it (file name and extension).
    std::string name;
    // The path that the model gives.
    std::string model_path;
    // Where it was found; none when nowhere.
    std::optional<std::string> source;
    // Where it was looked for, in order.
    std::vector<std::string> looked_in;
    // The PNG bytes of an SGI image brought as a PNG.
    std::optional<std::string> converted;
};

struct texture_plan {
    // One per file name in the files, in the order of the export's
    // geometries.
    std::vector<planned_texture> textures;
    // Whole lines, each starting with "vellumark: warning: ".
    std::vector<std::string> warnings;
};

// Plans the textures of the export of `object`. `model_folder` is where the
// model's relative texture paths start ("" for the current folder). With
// `bringing` (--copy-textures and the library layouts), the textures get
// the names they will be brought under and the host answers those; without,
// the names stay as the model gives them and a name that two different files
// share is warned of.
texture_plan plan_textures(standin::host& host, host_object* object, const std::string& model_folder,
                           bool bringing);

}  // namespace vellumark::cli

#endif
