// One conversion in the page: the steps that the converter strings together
// for one input (read, list, find the object, export, bring the textures,
// draw the preview), run on the files that the page put in its in-memory
// file system, with the result handed back as JSON for the page's script.
#ifndef VELLUMARK_WEB_PAGE_CONVERSION_H
#define VELLUMARK_WEB_PAGE_CONVERSION_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vellumark::web {

// What the page's form chose. A converter option that the page offers is
// one field here and one line in parse_page_options.
struct page_options {
    // --object: the object to export; the whole model when absent.
    std::optional<std::string> object;
    // --units, --scale (not both) and --up z: the model's size and up axis,
    // changed as it is read.
    std::optional<std::string> units;
    std::optional<double> scale;
    bool z_up = false;
    // --skip-hidden: hidden objects, and what lies below them, left out.
    bool skip_hidden = false;
    // --zip: the figure also as Poser's library keeps it, in `category`
    // (empty: the converter's default).
    bool library = false;
    std::string category;
    // The preview, with vellumark-preview's choices; none when false.
    bool preview = true;
    std::string view = "three-quarter";
    bool skeleton = true;
    int preview_width = 640;
    int preview_height = 640;
};

// Reads the form's options from lines "name=value" (object, units, scale,
// up, skip-hidden, library, category, preview, view, skeleton, size as WxH; an empty units or scale is the
// option not given). Returns a message for the first line that is not an
// option, or not a value of its option, or for units and scale together.
std::optional<std::string> parse_page_options(const std::string& text, page_options& options);

// Called now and then while the model is read and written: the step
// ("reading", "writing", "preview"), and the bytes done of the total while
// reading.
using page_progress = std::function<void(const char* step, std::size_t done, std::size_t total)>;

// Converts the model at `model_path` (relative to the current folder, which
// is the model's, so that messages name the file as the user knows it and
// textures are found as the converter finds them) into `output_folder`:
// the three files under the model's name, and the textures beside them, as
// `vellumark -d OUTPUT_FOLDER --copy-textures MODEL` writes them; the
// preview goes to `preview_file`. With the library option, the export is
// staged again in `library_folder` and the figure's library files are
// written there. Returns JSON:
//   {"status": "converted" | "refused" | "failed",
//    "error": the refusal's message (a malformed file's "FILE:LINE: ..."),
//    "warnings": [every line that the converter prints to standard error],
//    "listing": what `vellumark --list MODEL` prints,
//    "objects": [{"depth": N, "name": "..." or null}, ...] the listing's lines,
//    "summary": the converter's summary line,
//    "files": [the paths written in output_folder, the three then the textures],
//    "missing": [the texture names that the files name but that were not found],
//    "library": [{"entry": "Runtime/...", "path": ...}, ...] with the
//               library option: the entries that `vellumark --zip` writes,
//               each in a file under library_folder,
//    "preview": the preview's path, or null,
//    "preview_warnings": [what the preview drew otherwise than the files say,
//                         or why it drew nothing]}
std::string convert_for_page(const std::string& model_path, const std::string& output_folder,
                             const std::string& library_folder, const std::string& preview_file,
                             const page_options& options,
                             const page_progress& progress);

}  // namespace vellumark::web

#endif
