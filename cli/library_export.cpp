#include "cli/library_export.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/export_summary.h"
#include "cli/library_figure.h"
#include "cli/output_targets.h"
#include "cli/runtime_install.h"
#include "cli/runtime_layout.h"
#include "common/messages.h"
#include "common/path_split.h"
#include "plugin/export_driver.h"
#ifdef VELLUMARK_HAS_PREVIEW
#include "preview/preview.h"
#endif

namespace vellumark::cli {
namespace {

// A new private folder in the system's temporary folder, removed with what
// it holds at the end of its scope (and by the guard when interrupted).
class staging_folder {
public:
    explicit staging_folder(interruption_guard& guard) : guard_(guard)
    {
        std::error_code error;
        // mkdtemp replaces the trailing XXXXXX in place; if the temporary folder is unknown or
        // mkdtemp fails, path_ stays empty and the caller reports it.
        std::string pattern = (std::filesystem::temp_directory_path(error) / "vellumark-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~staging_folder()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            // Errors while removing are ignored, and the guard forgets the scratch list only after
            // the removal, so an interruption before then still removes the files.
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
    const std::string name = split_path(base_path).file_name;
    const std::string staged = staging.path() + "/" + name;
    // Every file that the export, the thumbnail and the texture copies can leave in the folder is
    // registered before the export starts.
    std::vector<std::string> scratch{staged + ".mtl", staged + ".obj", staged + ".pz3", staged + ".png"};
    for (const planned_texture& texture : textures.textures) {
        scratch.push_back(staging.path() + "/" + texture.name);
    }
    guard.guard_scratch(staging.path(), scratch);

    const std::array<std::string, 3> staged_files = output_files(staged);
    // The staged files do not exist yet in the new folder, so an interruption removes them rather
    // than restoring anything.
    guard.guard_targets(staged_files);
    poser_export(line.silent ? 1 : 0, staged.c_str(), reinterpret_cast<intptr_t>(object));
    guard.forget_targets();
    progress.end();

    // The export counts as done only when some display showed done_message and no dialog was
    // raised; a dialog after the walk still fails the input.
    bool walked = false;
    for (const std::string& text : host.displays) {
        walked = walked || text == done_message;
    }
    if (!walked || !host.dialogs.empty()) {
        return exit_export_failed;
    }
    const std::optional<library_figure> figure =
        gather_library_figure(staging.path(), name, line.category, textures);
    if (!figure) {
        return exit_export_failed;
    }
    for (const std::string& message : figure->messages) {
        say(message);
    }
    bool failed = figure->failed;

#ifdef VELLUMARK_HAS_PREVIEW
    // The preview is drawn from the staged figure file but written beside base_path, and warnings
    // about textures already reported missing are dropped.
    if (line.preview) {
        const preview::preview_result picture =
            preview::make_preview(staged_files[2], preview_file(base_path), preview::render_options{});
        for (const std::string& warning : picture.warnings) {
            if (!repeats_missing_texture(warning, staging.path(), textures)) {
                say("vellumark: warning: " + warning);
            }
        }
        if (!picture.ok) {
            say("vellumark: " + picture.error);
            failed = true;
        }
    }
#endif

    const std::vector<runtime_file>& files = figure->files;
    std::vector<std::string> written;
    // --runtime and --zip may both be given: their written lists are joined, and either one
    // failing fails the input.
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
    // When the walk fails, or with --quiet, nothing goes to standard output, but the returned
    // status still reflects every failure.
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
