/*
 * Builds the converter's option parser with CLI11 and turns argv into a command_line, or into an
 * exit status when the run is not to go on. Each option is bound to a local or a command_line
 * field. Optional fields of the result are set only when their option's count is above zero, so
 * options that were not given stay nullopt. After parsing, combinations that the declarative
 * checks cannot express are refused with ValidationError, so they share the usage-error path. The
 * help text is wrapped by hand to an 80-column layout.
 */
#include "cli/command_line.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include "cli/model_units.h"
#include "cli/runtime_layout.h"
#include "common/path_split.h"

namespace vellumark::cli {
namespace {

// The help fits 80 columns: options in the first 24, their descriptions
// wrapped to the rest.
constexpr std::size_t help_columns = 80;
// Descriptions wrap to 80 - 24 - 1 = 55 characters, so option plus description stays within 79
// columns.
constexpr std::size_t option_column = 24;

// The words of `text` in lines of at most `width` characters.
std::string wrapped(const std::string& text, std::size_t width)
{
    // Splits on single spaces and greedily fills lines. With width 10, "alpha beta gamma" gives
    // "alpha beta" (5 + 1 + 4 = 10, not over) and then "gamma" on a new line.
    std::string result;
    std::size_t line_length = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        // The first word of a line never starts a new one, so a word longer than width is kept
        // whole on its own line rather than cut.
        if (line_length > 0 && line_length + 1 + word.size() > width) {
            result += '\n';
            line_length = 0;
        } else if (line_length > 0) {
            result += ' ';
            ++line_length;
        }
        result += word;
        line_length += word.size();
        // Stepping past the space ends the loop cleanly when text ends in a space, so no trailing
        // empty word is added.
        start = end + 1;
    }
    return result;
}

// One column is kept free, so wrapped descriptions end before column 80.
std::string described(const std::string& text) { return wrapped(text, help_columns - option_column - 1); }

bool is_folder(const std::string& path)
{
    struct stat status {};
    // stat follows links and fails for a path that does not exist, so a missing path is not a
    // folder and -o treats it as a file.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string version_text()
{
    return std::string("vellumark ") + VELLUMARK_VERSION +
           "\nCopyright (c) 2026 the Vellumark developers. MIT licence: free to use, change and pass on; no "
           "warranty.";
}

// Help and version text go to out; every diagnostic goes to err prefixed "vellumark: ".
parsed_command_line parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    command_line line;
    std::string output;
    std::string output_dir;
    std::string object_name;
    std::string units;
    // Defaults used only when the option is absent; both are copied into line only when their
    // option was counted.
    double scale = 1;
    std::string up = "y";
    std::string runtime;
    std::string zip;

    CLI::App app{wrapped("Converts AC3D model files (.ac) to Poser: for each input it writes a Poser scene (.pz3), "
                         "its Wavefront geometry (.obj) and material library (.mtl) side by side.",
                         help_columns - 1),
                 "vellumark"};
    // Keeps CLI11's option column equal to option_column, which the wrapped descriptions assume.
    app.get_formatter()->column_width(option_column);
    app.set_version_flag("--version", version_text());
    app.set_help_flag("-h,--help", "Prints this help and ends");
    auto* output_option =
        app.add_option("-o,--output", output,
                       described("The file to export to, as picked in the modeller's export dialog: its "
                                 "extension is dropped and FILE's .mtl, .obj and .pz3 are written (a single "
                                 "input only). A folder, or a path ending in a slash, is taken as -d."))
            ->type_name("FILE");
    auto* output_dir_option =
        app.add_option("-d,--output-dir", output_dir,
                       described("Writes each input's files to DIR, named after the input's file name"))
            ->type_name("DIR");
    // CLI11 refuses -o and -d together, so line.output_dir is never set from both.
    output_option->excludes(output_dir_option);
    auto* object_option =
        app.add_option("--object", object_name,
                       described("Exports the first object named NAME (depth first, in file order) instead of "
                                 "the whole model; --list shows the names"))
            ->type_name("NAME");
    auto* list_option = app.add_flag("-l,--list", line.list,
                 described("Prints each input's object tree and the actor, meshes and materials that the export "
                           "makes of it; writes no file"));
    auto* copy_option = app.add_flag("--copy-textures", line.copy_textures,
                 described("Copies the textures that the files name beside them (found as the model's texture "
                           "path says, else beside the model); an SGI image comes as a PNG, a second file of a "
                           "name already taken as NAME_1"));
    auto* force_option = app.add_flag("--force", line.force,
                 described("With --copy-textures or --runtime, replaces a different texture of the same name"));
    // Stays null when the preview is not built in, which is why the --list check skips null
    // entries.
    CLI::Option* preview_option = nullptr;
#ifdef VELLUMARK_HAS_PREVIEW
    preview_option = app.add_flag("--preview", line.preview,
                                  described("After each export, draws the figure from its files into "
                                            "BASE.preview.png beside them"));
#endif
    auto* units_option =
        app.add_option("--units", units,
                       described("The model's unit (m, cm, mm, in or ft): the figure is scaled to Poser's "
                                 "(8.6 ft, 2.62128 m)"))
            ->type_name("UNIT")
            ->check(CLI::IsMember(model_unit_names()).description(""));
    auto* scale_option =
        app.add_option("--scale", scale, described("Multiplies every coordinate by FACTOR (not with --units)"))
            ->type_name("FACTOR")
            ->check(CLI::Validator(
                [](const std::string& text) -> std::string {
                    // CLI11 treats an empty string as acceptance and any other string as the error
                    // message.
                    return parse_scale(text) ? std::string() : "FACTOR must be a positive number: " + text;
                },
                ""));
    // A scale factor and a unit both set the size, so only one of them may be given.
    scale_option->excludes(units_option);
    auto* up_option =
        app.add_option("--up", up,
                       described("The model's up axis: z turns a z-up model to Poser's y-up (x stays, z "
                                 "becomes y, y becomes -z); y (the default) leaves it"))
            ->type_name("AXIS")
            ->check(CLI::IsMember({"y", "z"}).description(""));
    auto* runtime_option =
        app.add_option("--runtime", runtime,
                       described("Writes the figure into the Poser content folder DIR/Runtime (DIR itself when "
                                 "named Runtime): Libraries/Character/CATEGORY/NAME.cr2 with its thumbnail, "
                                 "Geometries/CATEGORY/NAME.obj and .mtl, Textures/CATEGORY/NAME/"))
            ->type_name("DIR");
    auto* zip_option =
        app.add_option("--zip", zip,
                       described("Writes the same Runtime tree into one zip (a single input only)"))
            ->type_name("FILE.zip");
    app.add_option("--category", line.category,
                   described("The library category of --runtime and --zip (default: Vellumark)"))
        ->type_name("NAME")
        ->check(CLI::Validator(
            [](const std::string& text) { return category_problem(text).value_or(std::string()); }, ""));
    app.add_flag("--skip-hidden", line.skip_hidden,
                 described("Leaves the objects that the model marks hidden, and everything below them, out of the "
                           "export, the listing and the preview"));
    app.add_flag("--silent", line.silent,
                 described("The export's silent flag: it shows no error messages (the exit status still "
                           "tells)"));
    app.add_flag("-q,--quiet", line.quiet, described("Prints neither \"Done.\" nor the summary of each export"));
    app.add_option("INPUT", line.inputs, described("The AC3D model files (.ac) to convert; - reads one from "
                                                   "standard input"))
        ->type_name("FILE.ac")
        ->required();
    app.footer(wrapped("Without -o or -d each input's files are written beside it, under its own name without "
                       "its extension. Exit status: 0 when every file of every input was written, 1 when an "
                       "export reported an error, 2 for a usage error or an input that cannot be read or is "
                       "malformed, 128 + the signal number when interrupted.",
                       help_columns - 1));

    try {
        app.parse(argc, argv);
        // Options that would do nothing are refused rather than ignored: the
        // user expects something of each.
        if (list_option->count() > 0) {
            // Each of these only affects written files, which --list never makes.
            for (const CLI::Option* idle :
                 std::initializer_list<const CLI::Option*>{output_option, output_dir_option, copy_option,
                                                           force_option, preview_option}) {
                if (idle != nullptr && idle->count() > 0) {
                    throw CLI::ValidationError(idle->get_name(), "does nothing with --list, which writes no file");
                }
            }
        }
        // --force alone would replace nothing.
        if (force_option->count() > 0 && copy_option->count() == 0 && runtime_option->count() == 0 &&
            zip_option->count() == 0) {
            throw CLI::ValidationError("--force", "replaces only textures that --copy-textures, --runtime or --zip "
                                                  "brings; give one of them");
        }
        // The inputs vector is filled by parse, so its size can be checked here.
        if (zip_option->count() > 0 && line.inputs.size() > 1) {
            throw CLI::ValidationError("--zip", "takes a single input");
        }
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version as a ParseError whose exit code is Success; app.exit
        // prints the text to out.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            // --help or --version.
            app.exit(error, out, err);
            return {std::nullopt, exit_ok};
        }
        // Every other parse or validation error, including the throws above, ends with exit status
        // 2.
        err << "vellumark: " << error.what() << "\n"
            << "vellumark: run with --help for more information\n";
        return {std::nullopt, exit_usage};
    }
    // Same message format as the catch, for errors found after parsing.
    auto usage_error = [&err](const std::string& message) {
        err << "vellumark: " << message << "\n"
            << "vellumark: run with --help for more information\n";
        return parsed_command_line{std::nullopt, exit_usage};
    };
    if (output_option->count() > 0) {
        // A folder, as a save dialog would take it: the files go into it.
        const bool names_folder = !output.empty() && (output.back() == '/' || output.back() == '\\');
        // The folder test comes before the input count, so -o with a folder accepts several
        // inputs, as -d does.
        if (names_folder || is_folder(output)) {
            line.output_dir = output;
        } else if (line.inputs.size() > 1) {
            // One FILE cannot hold several inputs' files.
            return usage_error("--output: takes a single input; use --output-dir for several");
        } else if (split_path(output).file_name.empty()) {
            // "" or ".pz3" would make hidden files named only ".mtl", ".obj"
            // and ".pz3".
            return usage_error("--output: \"" + output + "\" names no file before its extension");
        } else {
            // Kept with its extension; the extension is dropped by split_path-based code
            // elsewhere.
            line.output = output;
        }
    }
    if (output_dir_option->count() > 0) {
        // Never conflicts with the assignment above, because -o and -d exclude each other.
        line.output_dir = output_dir;
    }
    if (object_option->count() > 0) {
        line.object_name = object_name;
    }
    if (units_option->count() > 0) {
        line.units = units;
    }
    if (scale_option->count() > 0) {
        line.scale = scale;
    }
    // z_up is true only for an explicit --up z; the "y" default and --up y both leave it false.
    line.z_up = up_option->count() > 0 && up == "z";
    if (runtime_option->count() > 0) {
        line.runtime = runtime;
    }
    if (zip_option->count() > 0) {
        line.zip = zip;
    }
    // exit_ok with a line means the converter should run.
    return {std::move(line), exit_ok};
}

}  // namespace vellumark::cli
