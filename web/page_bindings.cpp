// The functions that the page's worker calls in the WebAssembly module.
#include <emscripten/emscripten.h>

#include <string>

#include "web/json_text.h"
#include "web/page_conversion.h"

namespace {

// The worker's onProgress, when it set one on the module: the page shows
// the step and how far reading has come.
EM_JS(void, report_progress, (const char* step, double done, double total), {
    if (Module.onProgress) {
        Module.onProgress(UTF8ToString(step), done, total);
    }
});

}  // namespace

extern "C" {

// Converts the model at `model_path` (relative to the current folder) with
// the options' lines "name=value"; the JSON result of convert_for_page, or
// {"status": "refused", "error": ...} for options that the page should not
// have sent. The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vellumark_page_convert(const char* model_path, const char* output_folder,
                                                        const char* library_folder, const char* preview_file,
                                                        const char* options_text)
{
    static std::string result;
    vellumark::web::page_options options;
    if (const auto wrong = vellumark::web::parse_page_options(options_text, options)) {
        result = "{\"status\":\"refused\",\"error\":" + vellumark::web::json_string(*wrong) + "}";
        return result.c_str();
    }
    try {
        result = vellumark::web::convert_for_page(model_path, output_folder, library_folder, preview_file, options,
                                                  [](const char* step, std::size_t done, std::size_t total) {
                                                      report_progress(step, static_cast<double>(done),
                                                                      static_cast<double>(total));
                                                  });
    } catch (const std::bad_alloc&) {
        result = "{\"status\":\"refused\",\"error\":\"the model is too large for the memory of this page\"}";
    }
    return result.c_str();
}

}  // extern "C"
