#include "web/page_conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "acfile/ac_reader.h"
#include "cli/command_line.h"
#include "cli/export_summary.h"
#include "cli/library_figure.h"
#include "cli/model_listing.h"
#include "standin/hidden_objects.h"
#include "cli/model_units.h"
#include "cli/object_search.h"
#include "cli/runtime_layout.h"
#include "cli/output_targets.h"
#include "cli/texture_plan.h"
#include "cli/textures.h"
#include "common/messages.h"
#include "common/path_split.h"
#include "plugin/export_driver.h"
#include "preview/preview.h"
#include "standin/standin_host.h"
#include "web/json_text.h"

namespace vellumark::web {
namespace {

// True only for an existing regular file: a folder or a failed stat gives false, so such a texture
// counts as missing.
bool is_file(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The listing's lines as objects, depth first with children in file order,
// as list_model visits them.
std::string objects_json(host_object* root)
{
    std::string json = "[";
    struct pending_object {
        host_object* object;
        std::size_t depth;
    };
    // An explicit stack: children are pushed in reverse so that the first child is popped next;
    // e.g. a root with children A and B gives root, then A and A's whole subtree, then B.
    std::vector<pending_object> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [object, depth] = pending.back();
        pending.pop_back();
        json += json.size() > 1 ? "," : "";
        json += "{\"depth\":" + std::to_string(depth) +
                ",\"name\":" + (object->name ? json_string(*object->name) : std::string("null")) + "}";
        for (auto child = object->children.rbegin(); child != object->children.rend(); ++child) {
            pending.push_back({*child, depth + 1});
        }
    }
    return json + "]";
}

// Works in `folder` while it lives, then in the folder it found.
class current_folder {
public:
    // Errors are ignored: if the change fails, the work runs in whatever folder is current, and
    // the destructor still tries to return to previous_.
    explicit current_folder(const std::string& folder)
    {
        std::error_code error;
        previous_ = std::filesystem::current_path(error);
        std::filesystem::current_path(folder, error);
    }
    // Restores on every exit from the scope, an exception included.
    ~current_folder()
    {
        std::error_code error;
        std::filesystem::current_path(previous_, error);
    }
    // Not copyable, so only one object restores the folder.
    current_folder(const current_folder&) = delete;
    current_folder& operator=(const current_folder&) = delete;

private:
    std::filesystem::path previous_;
};

// The defaults describe a failure about which nothing is known yet: status "failed", objects and
// library as empty JSON arrays, and no preview.
struct page_result {
    std::string status = "failed";
    std::string error;
    std::vector<std::string> warnings;
    std::string listing;
    std::string objects = "[]";
    std::string summary;
    std::vector<std::string> files;
    std::vector<std::string> missing;
    std::string library = "[]";
    std::optional<std::string> preview;
    std::vector<std::string> preview_warnings;

    std::string json() const
    {
        // objects and library are already JSON text and go in unchanged; every other field is
        // escaped here, and a preview that is not set is written as null.
        return "{\"status\":" + json_string(status) + ",\"error\":" + json_string(error) +
               ",\"warnings\":" + json_strings(warnings) + ",\"listing\":" + json_string(listing) +
               ",\"objects\":" + objects + ",\"summary\":" + json_string(summary) +
               ",\"files\":" + json_strings(files) + ",\"missing\":" + json_strings(missing) +
               ",\"library\":" + library + ",\"preview\":" + (preview ? json_string(*preview) : std::string("null")) +
               ",\"preview_warnings\":" + json_strings(preview_warnings) + "}";
    }
};

bool parse_flag(const std::string& value, bool& flag)
{
    // Only "0" or "1"; on anything else flag keeps its value and false is returned.
    if (value != "0" && value != "1") {
        return false;
    }
    flag = value == "1";
    return true;
}

// WIDTHxHEIGHT, each from 1 to 4096; e.g. "640x480" sets both, while "0x10", "640x", "640X480" and
// " 640x480" fail. The text is split at the first 'x', so "1x2x3" fails on its second part.
bool parse_size(const std::string& value, int& width, int& height)
{
    const auto cross = value.find('x');
    if (cross == std::string::npos) {
        return false;
    }
    const auto dimension = [](const std::string& digits, int& result) {
        // The five-digit cap keeps std::stoi from overflowing before the range check.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        result = std::stoi(digits);
        return result >= 1 && result <= 4096;
    };
    return dimension(value.substr(0, cross), width) && dimension(value.substr(cross + 1), height);
}

// The figure's library files, as `vellumark --zip` gathers them, from the
// three exported `files` staged again in library_folder/staged: each
// written to library_folder/ENTRY and listed in the result. The warnings
// that the page has already given (a texture not found) are not repeated.
// Returns why there are none.
std::optional<std::string> library_for_page(const std::vector<std::string>& files, const std::string& library_folder,
                                            const std::string& category, const cli::texture_plan& textures,
                                            page_result& result)
{
    // The files are copied under their own names into one staging folder, overwriting older
    // copies, so that the gathering finds them side by side.
    const std::string staging = library_folder + "/staged";
    std::error_code error;
    std::filesystem::create_directories(staging, error);
    for (const std::string& file : files) {
        const path_parts parts = split_path(file);
        // error is reused: each copy_file overwrites it, so the check below sees only that copy's
        // outcome.
        std::filesystem::copy_file(file, staging + "/" + parts.file_name + parts.extension,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            return "vellumark: " + file + ": " + error.message();
        }
    }
    // The figure is named after the first file's name without its extension, so files must hold at
    // least one entry.
    const std::optional<cli::library_figure> figure =
        cli::gather_library_figure(staging, split_path(files.front()).file_name, category, textures);
    if (!figure) {
        return std::string("vellumark: the library's files could not be gathered");
    }
    for (const std::string& message : figure->messages) {
        // A message already among the warnings, compared by its exact text, is not added again.
        if (std::find(result.warnings.begin(), result.warnings.end(), message) == result.warnings.end()) {
            result.warnings.push_back(message);
        }
    }
    std::string listed = "[";
    for (const cli::runtime_file& file : figure->files) {
        const std::string entry = cli::zip_entry_path(file);
        const std::string path = library_folder + "/" + entry;
        // The entry's parent folders are made first, so that an entry path with folders lands
        // inside library_folder.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        std::ofstream stream(path, std::ios::binary);
        stream << file.bytes;
        stream.close();
        // Checked after close, so that a failure to flush the bytes counts too; the first file
        // that fails stops the gathering, leaving earlier files written and result.library
        // unchanged.
        if (!stream) {
            return "vellumark: " + path + ": cannot be written";
        }
        listed += (listed.size() > 1 ? "," : "") + std::string("{\"entry\":") + json_string(entry) +
                  ",\"path\":" + json_string(path) + "}";
    }
    // Set only once every file has been written.
    result.library = listed + "]";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_page_options(const std::string& text, page_options& options)
{
    std::istringstream lines(text);
    // Lines are split at newlines and empty ones are skipped; a carriage return at a line's end
    // stays in its value.
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            continue;
        }
        const auto equals = line.find('=');
        // The name is everything before the first '=', so a value may itself hold '='; e.g.
        // "object=a=b" names the object "a=b".
        const std::string name = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        // A line without '=' takes the empty branch as invalid, with the whole line as its name
        // and an empty value in the message.
        bool valid = equals != std::string::npos;
        if (!valid) {
        } else if (name == "object") {
            options.object = value;
        } else if (name == "units") {
            const auto& names = cli::model_unit_names();
            // An empty value clears the units; any other value must be one of model_unit_names.
            valid = value.empty() || std::find(names.begin(), names.end(), value) != names.end();
            options.units = value.empty() ? std::nullopt : std::optional<std::string>(value);
        } else if (name == "scale") {
            options.scale = value.empty() ? std::nullopt : cli::parse_scale(value);
            valid = value.empty() || options.scale.has_value();
        } else if (name == "up") {
            valid = value == "y" || value == "z";
            options.z_up = value == "z";
        } else if (name == "skip-hidden") {
            valid = parse_flag(value, options.skip_hidden);
        } else if (name == "library") {
            valid = parse_flag(value, options.library);
        } else if (name == "category") {
            valid = value.empty() || !cli::category_problem(value);
            options.category = value;
        } else if (name == "preview") {
            valid = parse_flag(value, options.preview);
        } else if (name == "view") {
            preview::view from{};
            // The view is only checked here; it is kept as text and parsed again when the preview
            // is drawn.
            valid = preview::parse_view(value, from);
            options.view = value;
        } else if (name == "skeleton") {
            valid = parse_flag(value, options.skeleton);
        } else if (name == "size") {
            valid = parse_size(value, options.preview_width, options.preview_height);
        } else {
            // An unknown name refuses at once, before its value is looked at.
            return "unknown option \"" + name + "\"";
        }
        if (!valid) {
            return "option \"" + name + "\": \"" + value + "\" is not a value of it";
        }
    }
    // Checked after all lines, so their order does not matter; a later line with an empty value
    // clears an earlier one, so it takes the last value of each name.
    if (options.units && options.scale) {
        return "options \"units\" and \"scale\" may not be given together";
    }
    // Options that no line names keep whatever the caller's page_options held.
    return std::nullopt;
}

std::string convert_for_page(const std::string& model_path, const std::string& output_folder,
                             const std::string& library_folder, const std::string& preview_file,
                             const page_options& options,
                             const page_progress& progress)
{
    page_result result;
    standin::host host;
    const acfile::read_result model =
        acfile::read_ac_file(model_path, host, [&progress](std::size_t done, std::size_t total) {
            progress("reading", done, total);
        });
    // The reader's warnings are kept even for a refused model, so the page shows them with the
    // error.
    result.warnings = model.warnings;
    if (!model.ok) {
        result.status = "refused";
        // Only an unreadable file gets the "vellumark: " prefix here; other errors pass as the
        // reader wrote them.
        result.error = (model.unreadable ? "vellumark: " : "") + model.error;
        return result.json();
    }
    // Hidden objects left out before anything looks at the tree, as the
    // converter leaves them out.
    if (options.skip_hidden && model.world != nullptr) {
        // Pruned before the transform and before the listing, so hidden objects appear nowhere in
        // the result.
        standin::prune_hidden_objects(*model.world);
    }
    // The model in Poser's size and up axis, once, before anything looks at
    // it, as the converter changes it.
    if (!host.transform_model(cli::model_transform(options.units, options.scale, options.z_up))) {
        result.status = "refused";
        result.error = "vellumark: " + model_path + ": scaled, the model lies beyond single precision";
        return result.json();
    }
    // The whole model's tree, whichever object is exported: the page lets
    // the user pick another.
    result.listing = cli::list_model(model.world, model_path);
    result.objects = objects_json(model.world);

    host_object* object = model.world;
    if (options.object) {
        // A name that no object has gives null, and the conversion is refused.
        object = cli::find_object_by_name(model.world, *options.object);
        if (object == nullptr) {
            result.status = "refused";
            result.error = "vellumark: " + model_path + ": no object named \"" + *options.object + "\"";
            return result.json();
        }
    }

    // Counted before the export; without counts, the summary and the mesh warnings are skipped
    // later.
    const std::optional<cli::export_counts> counts = cli::count_export(object);
    // The textures' names, decided before the export writes them, as the
    // converter decides them when it brings textures.
    const path_parts model_parts = split_path(model_path);
    // Planned from the model's own drive and directory, so texture paths relative to the model
    // resolve there.
    const cli::texture_plan textures =
        cli::plan_textures(host, object, model_parts.drive + model_parts.directory, true);
    for (const std::string& warning : textures.warnings) {
        result.warnings.push_back(warning);
    }

    // The files land where `vellumark -d OUTPUT_FOLDER` puts them, under the
    // name the converter makes from the model's.
    cli::command_line line;
    line.inputs = {model_path};
    line.output_dir = output_folder;
    line.copy_textures = true;
    const std::string base_path = cli::base_path_for(line, model_path);
    // A texture of the name of one of the three files would take its place
    // in the zip: refused, as the converter refuses it.
    for (const std::string& file : cli::output_files(base_path)) {
        const path_parts parts = split_path(file);
        // Compared by file name with extension only, since the textures and the export's files
        // share one folder in the zip.
        const std::string name = parts.file_name + parts.extension;
        for (const cli::planned_texture& texture : textures.textures) {
            if (texture.name == name) {
                result.status = "refused";
                result.error = "vellumark: " + model_path + ": the texture \"" + name +
                               "\" has the name of a file that the export writes; rename the texture or the model";
                return result.json();
            }
        }
    }
    std::error_code ignored;
    // Errors are ignored here; a folder that cannot be made shows up later as files that were not
    // replaced.
    std::filesystem::create_directories(output_folder, ignored);

    // Each dialog raised during the export is added to the warnings, with the prefix.
    host.on_dialog = [&result](const std::string& text) { result.warnings.push_back("vellumark: " + text); };
    progress("writing", 0, 0);
    // Taken before poser_export, so that its replaced(i) answers refer to this export.
    const cli::target_snapshot targets(base_path);
    // The export takes the object pointer as an integer.
    poser_export(0, base_path.c_str(), reinterpret_cast<intptr_t>(object));

    bool walked = false;
    // The export counts as complete only if the host displayed done_message; without it the result
    // fails even when every file was replaced.
    for (const std::string& text : host.displays) {
        walked = walked || text == done_message;
    }
    std::vector<std::string> files(targets.files().begin(), targets.files().end());
    std::vector<bool> written;
    bool all_written = walked;
    for (std::size_t i = 0; i < files.size(); ++i) {
        written.push_back(targets.replaced(i));
        all_written = all_written && written[i];
    }
    // E.g. two of three files replaced gives "failed", with the first dialog as the error, or a
    // generic error when there was none.
    if (!all_written) {
        // Nothing to download that is not whole: the messages say why.
        result.status = "failed";
        result.error = host.dialogs.empty() ? "the export wrote no files" : "vellumark: " + host.dialogs.front();
        return result.json();
    }
    // result.files gets the textures appended below, while files keeps only the export's own files
    // for the summary and the library.
    result.files = files;

    cli::texture_options texture_options;
    texture_options.base_path = base_path;
    texture_options.copy = true;
    for (const std::string& message : cli::bring_textures(textures, texture_options).messages) {
        result.warnings.push_back(message);
    }
    // A planned texture that did not land beside the files is listed as missing; the conversion
    // does not fail for it.
    for (const cli::planned_texture& texture : textures.textures) {
        const std::string beside = output_folder + "/" + texture.name;
        if (is_file(beside)) {
            result.files.push_back(beside);
        } else {
            result.missing.push_back(texture.name);
        }
    }
    if (counts) {
        // The files by the names that the zip gives them.
        std::vector<std::string> names;
        for (const std::string& file : files) {
            const path_parts parts = split_path(file);
            names.push_back(parts.file_name + parts.extension);
        }
        // written tells the summary, file by file, which targets this export replaced.
        result.summary = cli::format_summary(model_path, *counts, names, written);
        // A scene without meshes gets one warning; otherwise empty_mesh_warning may add its own.
        if (counts->meshes == 0) {
            result.warnings.push_back("vellumark: warning: " + model_path +
                                      ": no object becomes a mesh; the scene has no geometry");
        } else if (const auto empty = cli::empty_mesh_warning(model_path, *counts)) {
            result.warnings.push_back("vellumark: warning: " + *empty);
        }
    }

    if (options.library) {
        progress("library", 0, 0);
        // Without a category the default one is used; a library failure makes the whole result
        // "failed", though the files stay listed.
        const std::optional<std::string> failure = library_for_page(
            files, library_folder, options.category.empty() ? cli::default_category : options.category, textures,
            result);
        if (failure) {
            result.status = "failed";
            result.error = *failure;
            return result.json();
        }
    }

    if (options.preview) {
        progress("preview", 0, 0);
        preview::render_options render;
        // The result is not looked at here; a view that was given was already checked by
        // parse_page_options.
        preview::parse_view(options.view, render.from);
        render.skeleton = options.skeleton;
        render.width = options.preview_width;
        render.height = options.preview_height;
        // Drawn from the files' own folder, so that its messages name the
        // files as the zip does.
        const preview::preview_result drawn = [&] {
            const current_folder here(output_folder);
            const path_parts base_parts = split_path(base_path);
            // The scene file is the base path's name and extension plus ".pz3"; e.g. a base path
            // "out/chair" gives "chair.pz3".
            return preview::make_preview(base_parts.file_name + base_parts.extension + ".pz3", preview_file, render);
        }();
        result.preview_warnings = drawn.warnings;
        if (drawn.ok) {
            result.preview = preview_file;
        } else {
            // A failed preview does not fail the conversion: its error joins the preview warnings,
            // and preview stays null.
            result.preview_warnings.push_back(drawn.error);
        }
    }
    // Reached only when the export, and the library when it was asked for, succeeded.
    result.status = "converted";
    return result.json();
}

}  // namespace vellumark::web
