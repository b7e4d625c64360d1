// The planned textures (cli/texture_plan.h) brought beside the files that
// name them, or warned of where they are missing.
//
// With --copy-textures each found texture is copied (an SGI image written as
// its PNG) through a temporary file and a rename, as the exports are; an
// equal file already there is left alone, a different one replaced only
// with --force. Without, each texture that is not beside the files is
// warned of, with where it was found or looked for.
#ifndef VELLUMARK_CLI_TEXTURES_H
#define VELLUMARK_CLI_TEXTURES_H

#include <optional>
#include <string>
#include <vector>

#include "cli/texture_plan.h"

namespace vellumark::cli {

struct texture_options {
    // The export's base path: the textures belong in its folder.
    std::string base_path;
    bool copy = false;
    bool force = false;
};

struct brought_textures {
    // Whole lines for standard error: warnings ("vellumark: warning: ...")
    // and copies that failed ("vellumark: FILE: REASON").
    std::vector<std::string> messages;
    // Whether a texture could not be written.
    bool failed = false;
};

brought_textures bring_textures(const texture_plan& plan, const texture_options& options);

// The bytes that a planned texture is brought as: its PNG, or its file's
// bytes; nullopt when the file cannot be read.
std::optional<std::string> texture_bytes(const planned_texture& texture);

}  // namespace vellumark::cli

#endif
