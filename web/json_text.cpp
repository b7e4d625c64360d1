/*
 * Turns byte strings into JSON text: json_string walks the input one UTF-8 sequence at a time, as
 * measured by utf8_sequence, escaping quotes, backslashes and control bytes and replacing every
 * byte that starts no valid sequence with U+FFFD; json_strings joins such strings into an array.
 */
#include "web/json_text.h"

#include <cstdint>

namespace vellumark::web {
namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when it
// is not one (overlong forms, surrogates and code points past U+10FFFF are
// not).
std::size_t utf8_sequence(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // Each lead byte keeps its payload bits and sets the smallest code point its length may
        // carry; e.g. C0 80 decodes to 0, below 0x80, so this overlong form is refused by the
        // range check below.
        length = 2, lowest = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, lowest = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, lowest = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, which also keeps the continuation loop
    // inside the string.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string json_string(std::string_view text)
{
    std::string json = "\"";
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = utf8_sequence(text);
        if (length == 0) {
            json += "\xEF\xBF\xBD";
            // Only the first byte is replaced and skipped, so the valid text after it survives;
            // e.g. a lone 0xE9 followed by 'a' gives U+FFFD, then 'a'.
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr std::string_view hex = "0123456789abcdef";
            const auto code = static_cast<unsigned char>(c);
            json += "\\u00";
            json += hex[code >> 4];
            json += hex[code & 0xF];
        } else {
            // A multi-byte sequence is copied whole, since none of its bytes can be a quote, a
            // backslash or a control byte.
            json.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
    return json + "\"";
}

std::string json_strings(const std::vector<std::string>& texts)
{
    std::string json = "[";
    for (const std::string& text : texts) {
        json += (json.size() > 1 ? "," : "") + json_string(text);
    }
    return json + "]";
}

}  // namespace vellumark::web
