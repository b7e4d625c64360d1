// vellumark-preview: draws an exported figure to a PNG, to look at before
// opening it in Poser.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "common/path_split.h"
#include "preview/preview.h"

int main(int argc, char** argv)
{
    using namespace vellumark::preview;
    std::string scene;
    std::string output;
    std::string size = "1024x1024";
    std::string view_name = "three-quarter";
    bool no_skeleton = false;
    CLI::App app{"Draws an exported figure (BASE.pz3 with its .obj and .mtl) to a PNG image.",
                 "vellumark-preview"};
    app.get_formatter()->column_width(24);
    app.add_option("SCENE", scene, "The exported scene file (.pz3)")->type_name("BASE.pz3")->required();
    app.add_option("-o,--output", output, "The image to write (default BASE.png beside the scene)")
        ->type_name("IMAGE.png");
    app.add_option("--size", size, "Width and height in pixels (default 1024x1024)")->type_name("WxH");
    app.add_option("--view", view_name, "three-quarter (default), front, side, top or back")->type_name("VIEW");
    app.add_flag("--no-skeleton", no_skeleton, "Draws no joints and bones over the figure");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(error, std::cout, std::cerr);
        }
        std::cerr << "vellumark-preview: " << error.what() << "\n";
        return 2;
    }
    render_options options;
    options.skeleton = !no_skeleton;
    if (!parse_view(view_name, options.from)) {
        std::cerr << "vellumark-preview: --view: \"" << view_name
                  << "\" is none of three-quarter, front, side, top, back\n";
        return 2;
    }
    const auto cross = size.find('x');
    try {
        std::size_t used = 0;
        options.width = std::stoi(size.substr(0, cross), &used);
        const bool whole_width = used == cross;
        options.height = std::stoi(size.substr(cross + 1), &used);
        if (cross == std::string::npos || !whole_width || used != size.size() - cross - 1 || options.width < 1 ||
            options.height < 1 || options.width > 16384 || options.height > 16384) {
            throw std::invalid_argument(size);
        }
    } catch (const std::exception&) {
        std::cerr << "vellumark-preview: --size: \"" << size << "\" is not WIDTHxHEIGHT (1 to 16384 each)\n";
        return 2;
    }
    if (output.empty()) {
        output = vellumark::strip_extension(scene) + ".png";
    }
    const preview_result result = make_preview(scene, output, options);
    for (const std::string& warning : result.warnings) {
        std::cerr << "vellumark-preview: warning: " << warning << "\n";
    }
    if (!result.ok) {
        std::cerr << "vellumark-preview: " << result.error << "\n";
        return 2;
    }
    return 0;
}
