#include "cli/convert.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <system_error>

#include "acfile/ac_reader.h"
#include "cli/export_summary.h"
#include "cli/library_export.h"
#include "cli/model_listing.h"
#include "cli/model_units.h"
#include "cli/object_search.h"
#include "cli/output_targets.h"
#include "cli/texture_plan.h"
#include "cli/textures.h"
#include "common/messages.h"
#include "common/path_split.h"
#include "plugin/export_driver.h"
#ifdef VELLUMARK_HAS_PREVIEW
#include "preview/preview.h"
#endif
#include "standin/hidden_objects.h"
#include "standin/standin_host.h"

namespace vellumark::cli {
namespace {

acfile::read_result read_input(const std::string& input, standin::host& host, progress_bar& progress)
{
    const acfile::read_progress report = [&progress](std::size_t done, std::size_t total) {
        progress.report_reading(done, total);
    };
    if (input != standard_input) {
        return acfile::read_ac_file(input, host, report);
    }
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        acfile::read_result refused;
        refused.error = std::string(standard_input_label) + ": cannot read standard input";
        refused.unreadable = true;
        return refused;
    }
    return acfile::read_ac_text(bytes, standard_input_label, host, report);
}

// The folder of a path by the path rule ("" for the current one).
std::string folder_of(const std::string& path)
{
    const path_parts parts = split_path(path);
    return parts.drive + parts.directory;
}

// "vellumark: FILE: the system's reason" for each file that could not be
// written since the last call.
void report_write_failures(interruption_guard& guard, progress_bar& progress)
{
    for (const interruption_guard::write_failure& failure : guard.take_write_failures()) {
        progress.print(stderr, "vellumark: " + failure.target + ": " + std::strerror(failure.error) + "\n");
    }
}

// A message when a file of this input would land on a texture that its
// scene or an earlier input's names, or a texture that it brings on a file
// of the run; nullopt when nothing collides.
std::optional<std::string> find_texture_clash(const command_line& line, const std::string& base_path,
                                              const texture_plan& textures, const run_files& run)
{
    const std::string folder = folder_of(base_path);
    std::set<std::string> named;
    for (const planned_texture& texture : textures.textures) {
        const std::string beside = folder + texture.name;
        const std::string key = comparable_path(beside);
        named.insert(key);
        if (line.copy_textures && run.targets.count(key) != 0) {
            return "the texture \"" + texture.name + "\" would be copied over " + beside +
                   ", a file that this run writes; choose other names with -o or -d";
        }
    }
    for (const std::string& file : written_files(line, base_path)) {
        const std::string key = comparable_path(file);
        if (named.count(key) != 0 || run.textures.count(key) != 0) {
            return file + " is a texture that the scene names; it is not written over (choose another name with "
                          "-o or -d)";
        }
    }
    return std::nullopt;
}

}  // namespace

std::string input_label(const std::string& input) { return input == standard_input ? standard_input_label : input; }

int convert_input(const command_line& line, const std::string& input, const std::string& base_path,
                  run_files& run, progress_bar& progress, interruption_guard& guard)
{
    const std::string label = input_label(input);
    standin::host host;
    progress.begin_reading(label);
    const acfile::read_result model = read_input(input, host, progress);
    progress.end();
    for (const std::string& warning : model.warnings) {
        progress.print(stderr, warning + "\n");
    }
    if (!model.ok) {
        // A line's fault names its line; a file that cannot be read is the
        // converter's own message.
        progress.print(stderr, (model.unreadable ? "vellumark: " : "") + model.error + "\n");
        progress.end();
        return exit_usage;
    }

    // Hidden objects left out before anything looks at the tree, so that
    // the export, the listing and the preview agree.
    if (line.skip_hidden && model.world != nullptr) {
        standin::prune_hidden_objects(*model.world);
    }

    // The model in Poser's size and up axis, once, before anything looks at
    // it.
    if (!host.transform_model(model_transform(line.units, line.scale, line.z_up))) {
        progress.print(stderr, "vellumark: " + label + ": scaled, the model lies beyond single precision\n");
        progress.end();
        return exit_usage;
    }

    host_object* object = model.world;
    if (line.object_name) {
        object = find_object_by_name(model.world, *line.object_name);
        if (object == nullptr) {
            progress.print(stderr, "vellumark: " + label + ": no object named \"" + *line.object_name + "\"\n");
            progress.end();
            return exit_usage;
        }
    }
    if (line.list) {
        progress.end();
        // Several trees: each under its file's name.
        const std::string heading = line.inputs.size() > 1 ? label + ":\n" : std::string();
        progress.print(stdout, heading + list_model(object, label));
        return exit_ok;
    }

    // What the modeller shows in its dialogs goes to standard error, what it
    // shows on its status line to standard output. A file that could not be
    // written is followed by the system's reason.
    host.on_dialog = [&progress, &guard](const std::string& text) {
        progress.print(stderr, "vellumark: " + text + "\n");
        report_write_failures(guard, progress);
    };
    host.on_display = [&progress, &line](const std::string& text) {
        if (!line.quiet) {
            progress.print(stdout, text + "\n");
        }
    };

    // The textures' names are decided before the export writes them.
    const bool library = line.runtime || line.zip;
    const bool bringing = line.copy_textures || library;
    const texture_plan textures =
        plan_textures(host, object, input == standard_input ? std::string() : folder_of(input), bringing);
    for (const std::string& warning : textures.warnings) {
        progress.print(stderr, warning + "\n");
    }
    if (library) {
        return export_to_library(line, label, host, object, base_path, textures, progress, guard);
    }

    // What the export will hold, from the export's own walk, and no file of
    // the converter's on a texture, checked before anything is written.
    const std::optional<export_counts> counts = count_export(object);
    if (const auto clash = find_texture_clash(line, base_path, textures, run)) {
        progress.print(stderr, "vellumark: " + *clash + "\n");
        return exit_usage;
    }
    for (const planned_texture& texture : textures.textures) {
        run.textures.insert(comparable_path(folder_of(base_path) + texture.name));
    }

    // The folder of the files, as a save dialog would have it: made when
    // missing. When it cannot be made, the export reports the files that it
    // cannot write.
    if (const std::string folder = folder_of(base_path); !folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }

    const target_snapshot targets(base_path);
    guard.take_write_failures();
    guard.guard_targets(targets.files());
    progress.begin_writing(targets, [&guard] { return guard.current_temporary(); });
    poser_export(line.silent ? 1 : 0, base_path.c_str(), reinterpret_cast<intptr_t>(object));
    guard.forget_targets();
    progress.end();
    // A silent export shows no message, and so no reason either.
    guard.take_write_failures();

    // "Done." comes only from an export that got past the walk.
    bool walked = false;
    for (const std::string& text : host.displays) {
        walked = walked || text == done_message;
    }
    std::vector<std::string> files(targets.files().begin(), targets.files().end());
    std::vector<bool> written;
    bool all_written = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        written.push_back(targets.replaced(i));
        all_written = all_written && written[i];
    }
    if (!walked) {
        return exit_export_failed;
    }
    bool previewed = true;
    // The textures belong beside the scene that names them: only when it
    // was written.
    if (written[2]) {
        texture_options options;
        options.base_path = base_path;
        options.copy = line.copy_textures;
        options.force = line.force;
        const brought_textures brought = bring_textures(textures, options);
        for (const std::string& message : brought.messages) {
            progress.print(stderr, message + "\n");
        }
        // The copies name their own failures.
        guard.take_write_failures();
        all_written = all_written && !brought.failed;
#ifdef VELLUMARK_HAS_PREVIEW
        // Drawn from the files just written, as vellumark-preview draws them.
        if (line.preview && all_written) {
            const std::string picture = preview_file(base_path);
            const preview::preview_result drawn =
                preview::make_preview(base_path + ".pz3", picture, preview::render_options{});
            for (const std::string& warning : drawn.warnings) {
                progress.print(stderr, "vellumark: warning: " + warning + "\n");
            }
            if (!drawn.ok) {
                // The preview's message names the file and the reason.
                progress.print(stderr, "vellumark: " + drawn.error + "\n");
                guard.take_write_failures();
                previewed = false;
            }
            files.push_back(picture);
            written.push_back(drawn.ok);
        }
#endif
    }
    if (counts && !line.quiet) {
        progress.print(stdout, format_summary(label, *counts, files, written) + "\n");
    }
    if (counts && counts->meshes == 0) {
        progress.print(stderr, "vellumark: warning: " + label +
                                   ": no object becomes a mesh; the scene has no geometry\n");
    } else if (const auto empty = counts ? empty_mesh_warning(label, *counts) : std::nullopt) {
        progress.print(stderr, "vellumark: warning: " + *empty + "\n");
    }
    return all_written && previewed && host.dialogs.empty() ? exit_ok : exit_export_failed;
}

}  // namespace vellumark::cli
