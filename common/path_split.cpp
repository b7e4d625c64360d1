/*
 * Splits a path into drive, directory, file name and extension by searching the string for a
 * colon, the last separator and the last dot, and builds strip_extension and
 * file_name_with_extension by joining some of those four parts again.
 */
#include "common/path_split.h"

namespace vellumark {

path_parts split_path(std::string_view path)
{
    std::size_t drive_end = 0;
    // Any two-character prefix ending in a colon counts as the drive, so "C:" but also "x:" at the
    // front of a relative name.
    if (path.size() >= 2 && path[1] == ':') {
        drive_end = 2;
    }
    std::size_t directory_end = drive_end;
    const std::size_t last_separator = path.find_last_of("\\/");
    // The directory keeps its trailing separator; a separator inside the drive prefix is ignored,
    // so "/:a" has drive "/:" and an empty directory.
    if (last_separator != std::string_view::npos && last_separator >= drive_end) {
        directory_end = last_separator + 1;
    }
    std::size_t extension_begin = path.size();
    const std::size_t last_stop = path.rfind('.');
    // A dot only starts the extension when it lies in the file name itself: "C:\a.d\b.txt" gives
    // "C:", "\a.d\", "b" and ".txt", while "dir.d/name" has no extension and ".profile" has an
    // empty file name.
    if (last_stop != std::string_view::npos && last_stop >= directory_end) {
        extension_begin = last_stop;
    }
    // Each part made whole from its piece (rather than assigned), which
    // GCC 12 does not mistake for an overlapping copy.
    return path_parts{std::string(path.substr(0, drive_end)),
                      std::string(path.substr(drive_end, directory_end - drive_end)),
                      std::string(path.substr(directory_end, extension_begin - directory_end)),
                      std::string(path.substr(extension_begin))};
}

std::string strip_extension(std::string_view path)
{
    const path_parts parts = split_path(path);
    return parts.drive + parts.directory + parts.file_name;
}

std::string file_name_with_extension(std::string_view path)
{
    const path_parts parts = split_path(path);
    return parts.file_name + parts.extension;
}

}  // namespace vellumark
