#include "cli/library_export.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "cli/export_summary.h"
#include "cli/output_targets.h"
#include "cli/runtime_install.h"
#include "cli/runtime_layout.h"
#include "cli/textures.h"
#include "common/messages.h"
#include "common/path_split.h"
#include "plugin/export_driver.h"
#ifdef VELLUMARK_HAS_PREVIEW
#include "preview/preview.h"
#endif

namespace vellumark::cli {
namespace {

std::optional<std::string> bytes_of(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return stream.bad() ? std::nullopt : std::optional<std::string>(std::move(bytes));
}

// A new private folder in the system's temporary folder, removed with what
// it holds at the end of its scope (and by the guard when interrupted).
class staging_folder {
public:
    explicit staging_folder(interruption_guard& guard) : guard_(guard)
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "vellumark-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~staging_folder()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
            guard_.forget_scratch();
        }
    }
    staging_folder(const staging_folder&) = delete;
    staging_folder& operator=(const staging_folder&) = delete;
    const std::string& path() const { return path_; }

private:
    interruption_guard& guard_;
    std::string path_;
};

}  // namespace

int export_to_library(const command_line& line, const std::string& label, standin::host& host, host_object* object,
                      const std::string& base_path, const texture_plan& textures, progress_bar& progress,
                      interruption_guard& guard)
{
    auto say = [&progress](const std::string& text) { progress.print(stderr, text + "\n"); };
    const staging_folder staging(guard);
    if (staging.path().empty()) {
        say("vellumark: cannot make a temporary folder: " + std::string(std::strerror(errno)));
        return exit_export_failed;
    }
    exported_figure figure;
    figure.name = split_path(base_path).file_name;
    figure.category = line.category;
    const std::string staged = staging.path() + "/" + figure.name;
    std::vector<std::string> scratch{staged + ".mtl", staged + ".obj", staged + ".pz3", staged + ".png"};
    for (const planned_texture& texture : textures.textures) {
        scratch.push_back(staging.path() + "/" + texture.name);
    }
    guard.guard_scratch(staging.path(), scratch);

    const std::array<std::string, 3> staged_files = output_files(staged);
    guard.guard_targets(staged_files);
    poser_export(line.silent ? 1 : 0, staged.c_str(), reinterpret_cast<intptr_t>(object));
    guard.forget_targets();
    progress.end();

    bool walked = false;
    for (const std::string& text : host.displays) {
        walked = walked || text == done_message;
    }
    const std::optional<std::string> library = bytes_of(staged_files[0]);
    const std::optional<std::string> geometry = bytes_of(staged_files[1]);
    const std::optional<std::string> scene = bytes_of(staged_files[2]);
    if (!walked || !library || !geometry || !scene || !host.dialogs.empty()) {
        return exit_export_failed;
    }
    figure.library = *library;
    figure.geometry = *geometry;
    figure.scene = *scene;

    bool failed = false;
    for (const planned_texture& texture : textures.textures) {
        if (!texture.source) {
            say("vellumark: warning: texture \"" + texture.name + "\" not found (looked in " +
                [&texture] {
                    std::string list;
                    for (const std::string& path : texture.looked_in) {
                        list += (list.empty() ? "" : ", ") + path;
                    }
                    return list;
                }() +
                ")");
            continue;
        }
        const std::optional<std::string> bytes = texture_bytes(texture);
        if (!bytes) {
            say("vellumark: " + *texture.source + ": " + std::strerror(errno));
            failed = true;
            continue;
        }
        // Beside the staged files too, for the thumbnail.
        std::ofstream(staging.path() + "/" + texture.name, std::ios::binary) << *bytes;
        figure.textures.push_back({texture.name, *bytes});
    }

#ifdef VELLUMARK_HAS_PREVIEW
    // A texture that was not found has been warned of: the drawings' own
    // warnings of it (naming the private folder) would only repeat that.
    std::vector<std::string> missing;
    for (const planned_texture& texture : textures.textures) {
        if (!texture.source) {
            missing.push_back(staging.path() + "/" + texture.name + " ");
        }
    }
    auto repeats = [&missing](const std::string& warning) {
        for (const std::string& path : missing) {
            if (warning.find(path) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // The library's thumbnail: the figure alone, without its skeleton.
    preview::render_options thumbnail;
    thumbnail.width = thumbnail.height = thumbnail_size;
    thumbnail.skeleton = false;
    const preview::preview_result drawn = preview::make_preview(staged_files[2], staged + ".png", thumbnail);
    for (const std::string& warning : drawn.warnings) {
        if (!repeats(warning)) {
            say("vellumark: warning: thumbnail: " + warning);
        }
    }
    if (drawn.ok) {
        figure.thumbnail = bytes_of(staged + ".png").value_or(std::string());
    } else {
        say("vellumark: warning: no thumbnail: " + drawn.error);
    }
    if (line.preview) {
        const preview::preview_result picture =
            preview::make_preview(staged_files[2], preview_file(base_path), preview::render_options{});
        for (const std::string& warning : picture.warnings) {
            if (!repeats(warning)) {
                say("vellumark: warning: " + warning);
            }
        }
        if (!picture.ok) {
            say("vellumark: " + picture.error);
            failed = true;
        }
    }
#endif

    const std::vector<runtime_file> files = runtime_files(figure);
    std::vector<std::string> written;
    if (line.runtime) {
        const install_outcome installed = install_in_runtime(runtime_folder(*line.runtime), files, line.force);
        for (const std::string& message : installed.messages) {
            say(message);
        }
        written.insert(written.end(), installed.written.begin(), installed.written.end());
        failed = failed || installed.failed;
    }
    if (line.zip) {
        const install_outcome zipped = write_runtime_zip(*line.zip, files);
        for (const std::string& message : zipped.messages) {
            say(message);
        }
        written.insert(written.end(), zipped.written.begin(), zipped.written.end());
        failed = failed || zipped.failed;
    }
    if (const std::optional<export_counts> counts = count_export(object); counts && !line.quiet) {
        std::string summary = format_counts(label, *counts);
        for (std::size_t i = 0; i < written.size(); ++i) {
            summary += (i == 0 ? "; wrote " : ", ") + written[i];
        }
        progress.print(stdout, summary + "\n");
    }
    return failed ? exit_export_failed : exit_ok;
}

}  // namespace vellumark::cli
