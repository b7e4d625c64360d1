/*
 * Two small file queries: stat follows links to tell a regular file, and a binary read returns the
 * bytes unchanged, or nullopt on an open or read error.
 */
#include "cli/file_bytes.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace vellumark::cli {

bool is_regular_file(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::string> file_bytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace vellumark::cli
