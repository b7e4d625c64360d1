// A figure as Poser's content library keeps it: under a Runtime folder, the
// figure file in Libraries/Character/CATEGORY/NAME.cr2 with its 91 x 91
// thumbnail NAME.png beside it, the geometry in Geometries/CATEGORY/ and the
// textures in Textures/CATEGORY/NAME/. The figure file is the export's scene
// text with the geometry and texture paths in Poser's colon form
// (":Runtime:Geometries:CATEGORY:NAME.obj"); the .obj and .mtl are the
// export's own.
#ifndef VELLUMARK_CLI_RUNTIME_LAYOUT_H
#define VELLUMARK_CLI_RUNTIME_LAYOUT_H

#include <optional>
#include <string>
#include <vector>

namespace vellumark::cli {

// The default --category.
inline constexpr const char* default_category = "Vellumark";

// The thumbnail's size in Poser's library.
inline constexpr int thumbnail_size = 91;

// Why a category cannot name a folder of the library (empty, ".", "..", or
// with a slash, a backslash or a colon); nullopt when it can.
std::optional<std::string> category_problem(const std::string& category);

// The Runtime folder for --runtime DIR: DIR itself when its last component
// is "Runtime", else DIR/Runtime.
std::string runtime_folder(const std::string& dir);

struct runtime_file {
    // Below the Runtime folder, with slashes: "Libraries/Character/...".
    std::string path;
    std::string bytes;
    // The export's own kind of file (figure, thumbnail, geometry, library),
    // which replaces an earlier one; a texture replaces a different file
    // only when forced.
    bool own_kind = true;
};

struct runtime_texture {
    std::string name;
    std::string bytes;
};

struct exported_figure {
    std::string name;
    std::string category;
    std::string scene;
    std::string geometry;
    std::string library;
    // Empty when there is none.
    std::string thumbnail;
    std::vector<runtime_texture> textures;
};

// The figure file's text: the scene's, with the geometry file and the
// textures named by their Runtime paths in colon form.
std::string figure_file_text(const std::string& scene, const std::string& name, const std::string& category);

// The files of a figure in the library, in the order they are listed.
std::vector<runtime_file> runtime_files(const exported_figure& figure);

// A library file's entry in a zip of the library, which has Runtime/ at its
// top.
std::string zip_entry_path(const runtime_file& file);

}  // namespace vellumark::cli

#endif
