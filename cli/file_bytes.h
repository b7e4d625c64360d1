// A file's bytes and whether it is a plain file: how the converter looks at
// the textures it brings and the files it would replace.
#ifndef VELLUMARK_CLI_FILE_BYTES_H
#define VELLUMARK_CLI_FILE_BYTES_H

#include <optional>
#include <string>

namespace vellumark::cli {

// Whether `path` names a regular file (after links).
bool is_regular_file(const std::string& path);

// The whole file, byte for byte; nullopt when it cannot be opened or read.
std::optional<std::string> file_bytes(const std::string& path);

}  // namespace vellumark::cli

#endif
