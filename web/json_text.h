// JSON text for what the page's conversion hands to the page's script.
#ifndef VELLUMARK_WEB_JSON_TEXT_H
#define VELLUMARK_WEB_JSON_TEXT_H

#include <string>
#include <string_view>
#include <vector>

namespace vellumark::web {

// `text` as a JSON string, quotes included. Bytes that are not valid UTF-8
// (a model's names may be in any 8-bit code page) become U+FFFD, so that
// the script always gets valid text.
std::string json_string(std::string_view text);

// A JSON array of strings.
std::string json_strings(const std::vector<std::string>& texts);

}  // namespace vellumark::web

#endif
