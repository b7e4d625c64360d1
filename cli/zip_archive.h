// A zip archive of files held in memory, built with libzip.
#ifndef VELLUMARK_CLI_ZIP_ARCHIVE_H
#define VELLUMARK_CLI_ZIP_ARCHIVE_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumark::cli {

struct zip_entry {
    // The entry's path in the archive, with slashes.
    std::string path;
    std::string bytes;
};

// The bytes of an archive of the entries, in their order, each compressed;
// nullopt with `error` set when libzip fails.
std::optional<std::string> zip_bytes(const std::vector<zip_entry>& entries, std::string& error);

}  // namespace vellumark::cli

#endif
