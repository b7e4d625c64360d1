// The textures that an export names, beside the files it wrote.
//
// The scene and the material library name each texture by its bare file
// name, so a reader looks for it beside them. After an export the converter
// says which are not there, or with --copy-textures brings them: found by the
// path that the model gives (relative to the model's folder, or absolute),
// else by the bare name in the model's folder, and copied through a temporary
// file and a rename, as the exports are.
#ifndef VELLUMARK_CLI_TEXTURES_H
#define VELLUMARK_CLI_TEXTURES_H

#include <string>
#include <vector>

#include "host/ac3d_host.h"
#include "scene/records.h"

namespace vellumark::cli {

struct texture_use {
    // As the files name it (file name and extension).
    std::string name;
    // As the model gives it.
    std::string path;
};

// Each texture that an export's walk named, once, in the order of its
// geometries.
std::vector<texture_use> textures_of_scene(const export_scene& scene);

struct texture_options {
    // The folder of the model, where relative texture paths start ("" for
    // the current folder).
    std::string model_folder;
    // The export's base path: the textures belong in its folder.
    std::string base_path;
    bool copy = false;
    bool force = false;
};

// Checks (or copies) each texture; returns the warnings, each a whole line
// starting with "vellumark: warning: ".
std::vector<std::string> bring_textures(const std::vector<texture_use>& textures, const texture_options& options);

}  // namespace vellumark::cli

#endif
