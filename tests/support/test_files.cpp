/*
 * Helpers for the tests: a scratch directory under the system temp folder, deleted with its
 * contents when the object is destroyed, and small utilities to read or write whole files as
 * bytes, build CRLF text, find an optional shared corpus folder, list files and split text into
 * lines.
 */
#include "tests/support/test_files.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace vellumark::testing {
namespace {
// Atomic, so scratch directories made from several threads in one process get distinct names; the
// process id keeps separate processes apart.
std::atomic<unsigned> scratch_counter{0};
}

scratch_dir::scratch_dir()
{
    const auto base = std::filesystem::temp_directory_path();
    // Retries with the next counter until create_directory makes a new folder, skipping names left
    // by an earlier run with the same process id.
    for (;;) {
        path_ = base / ("vellumark-test-" + std::to_string(getpid()) + "-" + std::to_string(scratch_counter++));
        if (std::filesystem::create_directory(path_)) {
            break;
        }
    }
}

scratch_dir::~scratch_dir()
{
    std::error_code ignored;
    // Owner permissions are added first so remove_all can enter folders a test made read-only. The
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string scratch_dir::file(std::string_view name) const { return (path_ / name).string(); }

std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives nullopt, so an empty file is told apart by an empty
    // string.
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string crlf_lines(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

std::string to_crlf(std::string_view text)
{
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Each LF gets a CR before it, even one that already follows a CR: "a\r\n" becomes
        // "a\r\r\n".
        if (c == '\n') {
            converted.push_back('\r');
        }
        converted.push_back(c);
    }
    return converted;
}

std::optional<std::filesystem::path> shared_dir()
{
    if (const char* configured = std::getenv("VELLUMARK_SHARED")) {
        std::filesystem::path path(configured);
        // The variable must name a folder holding a corpus subfolder; otherwise nullopt is
        // returned.
        if (std::filesystem::is_directory(path / "corpus")) {
            return path;
        }
    }
    return std::nullopt;
}

std::set<std::string> files_below(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    if (!std::filesystem::exists(folder)) {
        return names;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Relative paths with forward slashes give the same names on every platform.
            names.insert(entry.path().lexically_relative(folder).generic_string());
        }
    }
    return names;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each LF but keeps any CR, and a final newline adds no empty line.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vellumark::testing
