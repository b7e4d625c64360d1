// vellumark-preview: draws an exported figure to a PNG, to look at before
// opening it in Poser.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "common/path_split.h"
#include "preview/preview.h"

// Parses the command line into a scene path, an output path and render_options, then passes them
// to make_preview and turns its result into messages on stderr and an exit status. CLI11 parse
// errors and bad --view or --size values go through usage_error, which prints the message and a
// hint and returns 2. A failed preview also returns 2, while warnings alone still end with 0.
// Every option is checked before any file of the figure is read, so a usage error never touches
// the files.
int main(int argc, char** argv)
{
    using namespace vellumark::preview;
    std::string scene;
    std::string output;
    std::string size = "1024x1024";
    std::string view_name = "three-quarter";
    bool no_skeleton = false;
    // Worded and laid out as the converter's help: options in the first 24
    // columns, each described by what it does.
    CLI::App app{"Draws an exported figure (BASE.pz3 with its .obj and .mtl beside it) to a PNG\n"
                 "image, to look at before opening it in Poser.",
                 "vellumark-preview"};
    app.get_formatter()->column_width(24);
    app.set_version_flag("--version", std::string("vellumark-preview ") + VELLUMARK_VERSION +
                                          "\nCopyright (c) 2026 the Vellumark developers. MIT licence: free to use, "
                                          "change and pass on; no warranty.");
    app.set_help_flag("-h,--help", "Prints this help and ends");
    app.add_option("-o,--output", output, "The image to write (default BASE.preview.png\nbeside the scene)")
        ->type_name("IMAGE.png");
    app.add_option("--size", size, "The image's width and height in pixels (default\n1024x1024)")->type_name("WxH");
    app.add_option("--view", view_name, "Draws the figure seen from three-quarter\n(default), front, side, top or back")
        ->type_name("VIEW");
    app.add_flag("--no-skeleton", no_skeleton, "Draws no joints and bones over the figure");
    app.add_option("SCENE", scene, "The exported scene file (.pz3) to draw")->type_name("BASE.pz3")->required();
    app.footer("Exit status: 0 when the image was written, 2 for a usage error, a file of the\n"
               "figure that is missing or malformed, or an image that cannot be written.");
    auto usage_error = [](const std::string& message) {
        std::cerr << "vellumark-preview: " << message << "\n"
                  << "vellumark-preview: run with --help for more information\n";
        return 2;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 raises --help and --version as a ParseError whose exit code is Success; app.exit
        // then prints the help or version text to stdout and returns that code, which is 0.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            // --help or --version.
            return app.exit(error, std::cout, std::cerr);
        }
        return usage_error(error.what());
    }
    render_options options;
    options.skeleton = !no_skeleton;
    if (!parse_view(view_name, options.from)) {
        return usage_error("--view: \"" + view_name + "\" is none of three-quarter, front, side, top, back");
    }
    // When there is no 'x', cross is npos: substr(0, npos) is the whole string, and npos + 1 wraps
    // to 0, so both numbers parse from the whole string and the npos test below rejects the value.
    const auto cross = size.find('x');
    try {
        std::size_t used = 0;
        options.width = std::stoi(size.substr(0, cross), &used);
        // stoi stops at the first character that is not part of the number, so used == cross
        // proves nothing trails the width, e.g. "800x600" gives used 3 at cross 3.
        const bool whole_width = used == cross;
        options.height = std::stoi(size.substr(cross + 1), &used);
        // The height must also use every character after the 'x': "800x600px" parses 600 with used
        // 3, but 9 - 3 - 1 is 5, so it is rejected.
        if (cross == std::string::npos || !whole_width || used != size.size() - cross - 1 || options.width < 1 ||
            options.height < 1 || options.width > 16384 || options.height > 16384) {
            throw std::invalid_argument(size);
        }
    } catch (const std::exception&) {
        return usage_error("--size: \"" + size + "\" is not WIDTHxHEIGHT (1 to 16384 each)");
    }
    if (output.empty()) {
        // Named apart from the files and textures beside the scene.
        output = vellumark::strip_extension(scene) + ".preview.png";
    }
    const preview_result result = make_preview(scene, output, options);
    // Warnings are printed before the error check, so they are shown even when the preview failed.
    for (const std::string& warning : result.warnings) {
        std::cerr << "vellumark-preview: warning: " << warning << "\n";
    }
    if (!result.ok) {
        std::cerr << "vellumark-preview: " << result.error << "\n";
        return 2;
    }
    return 0;
}
