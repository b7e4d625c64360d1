/*
 * Runs the whole preview in order: the scene outline, then the geometry file resolved beside the
 * scene, then the mesh, then the drawing and the PNG write. Every outcome ends up in the returned
 * preview_result. preview_error and bad_alloc are caught and turned into an error message, and any
 * other exception passes to the caller. The output is refused when it is the same file as any
 * input.
 */
#include "preview/preview.h"

#include <filesystem>
#include <system_error>

#include "common/path_split.h"
#include "preview/figure_mesh.h"
#include "preview/png_file.h"
#include "preview/scene_outline.h"

namespace vellumark::preview {
namespace {

// Whether two paths name the same existing file.
bool same_file(const std::string& a, const std::string& b)
{
    // The error_code overload does not throw: a path that does not exist yields false with error
    // set, so an output that does not exist yet never counts as a source.
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

preview_result make_preview(const std::string& scene_path, const std::string& image_path,
                            const render_options& options)
{
    preview_result result;
    try {
        const scene_outline outline = read_scene_outline(scene_path);
        const path_parts parts = split_path(scene_path);
        // The geometry name from the scene is joined to the scene's drive and directory, so it is
        // looked up beside the scene and not in the working directory.
        const std::string geometry_path = parts.drive + parts.directory + outline.geometry_file;
        const figure_mesh mesh = load_figure_mesh(geometry_path);
        // The mesh warnings are copied at once, so they are returned even when the same-file check
        // or the write fails later.
        result.warnings = mesh.warnings;
        // The image never replaces a file that the figure is drawn from (a
        // texture of the same name, say).
        std::vector<std::string> sources = {scene_path, geometry_path};
        sources.insert(sources.end(), mesh.sources.begin(), mesh.sources.end());
        for (const std::string& source : sources) {
            if (same_file(image_path, source)) {
                result.error = image_path + ": the figure is drawn from this file; the preview does not replace it";
                return result;
            }
        }
        // An empty mesh is only a warning, because render_figure then draws the skeleton even when
        // options.skeleton is false.
        if (mesh.triangles.empty()) {
            result.warnings.push_back(scene_path + ": the figure has no geometry; only its skeleton is drawn");
        }
        const image picture = render_figure(mesh, outline, options);
        if (const std::string reason = write_png(image_path, picture); !reason.empty()) {
            result.error = image_path + ": " + reason;
            return result;
        }
        result.ok = true;
    } catch (const preview_error& error) {
        result.error = error.what();
    } catch (const std::bad_alloc&) {
        result.error = scene_path + ": not enough memory for the preview";
    }
    return result;
}

}  // namespace vellumark::preview
