/*
 * Decides where each input's files go and checks that plan before anything is written.
 * base_path_for gives each input a base path, and written_files expands it into concrete files.
 * find_target_clash and find_unwritable_target then reject plans that would overwrite an input,
 * write one file twice, or aim at a non-folder or a system folder. comparable_path gives one
 * spelling per file so that these checks find equal files. target_snapshot records each target's
 * device and inode before the export, so replaced can tell afterwards which files were moved into
 * place.
 */
#include "cli/output_targets.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/path_split.h"
#include "scene/name_registry.h"

namespace vellumark::cli {
namespace {

bool ends_with_separator(const std::string& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}


// The system's folder of devices, processes or kernel objects that holds
// `folder` (where /dev/stdin's files would go), if any.
std::optional<std::string> system_folder(const std::string& folder)
{
    std::error_code error;
    // weakly_canonical resolves the existing leading part, symbolic links included, so a link into
    // /dev is caught; if it fails, no system folder is reported.
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return std::nullopt;
    }
    for (const char* system : {"/dev", "/proc", "/sys"}) {
        const std::filesystem::path root(system);
        // Paths are compared element by element, not character by character, so /dev matches
        // /dev/pts but not /devices.
        auto [mismatch, unused] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        if (mismatch == root.end()) {
            return std::string(system);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string comparable_path(const std::string& file)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, error);
    // A path that cannot be resolved still loses "." and ".." lexically, so a/../x.obj becomes
    // x.obj.
    return error ? std::filesystem::path(file).lexically_normal().string() : canonical.string();
}

std::string base_path_for(const command_line& line, const std::string& input)
{
    if (line.output) {
        return strip_extension(*line.output);
    }
    if (line.output_dir) {
        std::string base = *line.output_dir;
        // "out" becomes "out/" so the file name is not glued to the folder's name; with standard
        // input this gives "out/stdin".
        if (!base.empty() && !ends_with_separator(base)) {
            base += '/';
        }
        return base + (input == standard_input ? std::string("stdin") : replace_field_breaks(split_path(input).file_name));
    }
    const path_parts parts = split_path(input);
    return parts.drive + parts.directory + replace_field_breaks(parts.file_name);
}

std::optional<std::string> base_name_warning(const command_line& line)
{
    if (!line.output) {
        return std::nullopt;
    }
    const std::string name = split_path(*line.output).file_name;
    // Only -o's name is checked, because names that the converter makes itself already have their
    // blanks and tabs replaced.
    if (name.find_first_of(" \t") == std::string::npos) {
        return std::nullopt;
    }
    return "the file name \"" + name +
           "\" has a blank or a tab: readers that split lines at blanks (tinyobjloader among them) will not "
           "find " + name + ".mtl named in " + name + ".obj, nor " + name + ".obj named in " + name + ".pz3";
}

std::array<std::string, 3> output_files(const std::string& base_path)
{
    return {base_path + ".mtl", base_path + ".obj", base_path + ".pz3"};
}

std::string preview_file(const std::string& base_path) { return base_path + ".preview.png"; }

std::vector<std::string> written_files(const command_line& line, const std::string& base_path)
{
    const std::array<std::string, 3> three = output_files(base_path);
    std::vector<std::string> files(three.begin(), three.end());
    if (line.preview) {
        files.push_back(preview_file(base_path));
    }
    return files;
}

std::optional<std::string> find_target_clash(const command_line& line, const std::vector<std::string>& base_paths)
{
    const std::vector<std::string>& inputs = line.inputs;
    std::map<std::string, std::size_t> owners;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        owners.emplace(comparable_path(inputs[i]), i);
    }
    std::map<std::string, std::size_t> written_by;
    // base_paths[i] must belong to inputs[i], since the messages name inputs by that index.
    for (std::size_t i = 0; i < base_paths.size(); ++i) {
        for (const std::string& file : written_files(line, base_paths[i])) {
            const std::string key = comparable_path(file);
            // Inputs are checked before earlier writers, so overwriting an input is reported ahead
            // of two inputs writing the same file.
            if (auto input = owners.find(key); input != owners.end()) {
                return file + " would overwrite the input " + inputs[input->second];
            }
            // emplace fails when the file is already claimed, and earlier then holds the index of
            // the first input that claimed it.
            auto [earlier, fresh] = written_by.emplace(key, i);
            if (!fresh) {
                return inputs[earlier->second] + " and " + inputs[i] + " would both write " + file;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> find_unwritable_target(const command_line& line,
                                                  const std::vector<std::string>& base_paths)
{
    std::size_t from_standard_input = 0;
    for (std::size_t i = 0; i < line.inputs.size(); ++i) {
        const std::string& input = line.inputs[i];
        if (input == standard_input) {
            // Every "-" is counted, so a second standard-input entry fails even when -o or -d is
            // given.
            if (++from_standard_input > 1) {
                return std::string("standard input (-) can be read once only");
            }
            if (!line.output && !line.output_dir) {
                return std::string("a model read from standard input (-) needs -o or -d for its files");
            }
            continue;
        }
        struct stat status {};
        // An input that stat cannot read passes here; a device or a pipe is refused only when its
        // files would go beside it.
        if (!line.output && !line.output_dir && ::stat(input.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
            !S_ISDIR(status.st_mode)) {
            return input + " is not a regular file, so its files cannot go beside it; use -o or -d";
        }
        const path_parts parts = split_path(base_paths[i]);
        const std::string folder = parts.drive + parts.directory;
        // A folder that does not exist passes; only an existing thing that is not a folder is
        // refused.
        if (!folder.empty() && ::stat(folder.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
            return folder + " is not a folder, so " + base_paths[i] + ".pz3 cannot be written in it";
        }
        // An empty folder means the current directory, checked as "." so that running inside /dev
        // is caught too.
        if (const auto system = system_folder(folder.empty() ? "." : folder)) {
            return base_paths[i] + ".pz3 would be written in " + *system +
                   ", a folder of the system's devices or processes; use -o or -d";
        }
    }
    return std::nullopt;
}

target_snapshot::target_snapshot(const std::string& base_path) : files_(output_files(base_path))
{
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // Taken at construction, so the snapshot must be built before the export starts.
        before_[i] = identify(files_[i]);
    }
}

std::optional<target_snapshot::identity> target_snapshot::identify(const std::string& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return identity{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

bool target_snapshot::replaced(std::size_t index) const
{
    const std::optional<identity> now = identify(files_.at(index));
    if (!now) {
        return false;
    }
    const std::optional<identity>& before = before_.at(index);
    // A target that was absent and now exists was written; one that existed counts as written only
    // if its device or inode changed, as moving a new file over it does.
    return !before || before->device != now->device || before->inode != now->inode;
}

}  // namespace vellumark::cli
