#include "preview/preview.h"

#include "common/path_split.h"
#include "preview/figure_mesh.h"
#include "preview/png_file.h"
#include "preview/scene_outline.h"

namespace vellumark::preview {

preview_result make_preview(const std::string& scene_path, const std::string& image_path,
                            const render_options& options)
{
    preview_result result;
    try {
        const scene_outline outline = read_scene_outline(scene_path);
        const path_parts parts = split_path(scene_path);
        const figure_mesh mesh = load_figure_mesh(parts.drive + parts.directory + outline.geometry_file);
        result.warnings = mesh.warnings;
        if (mesh.triangles.empty()) {
            result.warnings.push_back(scene_path + ": the figure has no geometry; only its skeleton is drawn");
        }
        const image picture = render_figure(mesh, outline, options);
        if (!write_png(image_path, picture)) {
            result.error = image_path + ": cannot be written";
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
