/*
 * Cleans host names for whitespace-separated output fields and hands out names that are unique up
 * to ASCII case. The free functions turn a host name into a base, and name_registry::make_unique
 * turns that base into a name that no earlier call on the same registry returned.
 */
#include "scene/name_registry.h"

namespace vellumark {

namespace {

template <typename Predicate>
std::string replace_with_underscore(std::string_view text, Predicate replaced)
{
    std::string result(text);
    for (char& c : result) {
        if (replaced(c)) {
            c = '_';
        }
    }
    return result;
}

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string replace_line_breaks(std::string_view text) { return replace_with_underscore(text, is_line_break); }

std::string replace_field_breaks(std::string_view text)
{
    return replace_with_underscore(text, [](char c) { return is_line_break(c) || c == ' ' || c == '\t'; });
}

std::string base_name(const char* host_name, std::string_view fallback)
{
    if (host_name == nullptr || *host_name == '\0') {
        return std::string(fallback);
    }
    // Each replaced byte becomes one "_", so cutting first keeps the same
    // bytes.
    return replace_field_breaks(std::string_view(host_name).substr(0, base_name_limit));
}

std::string fold_ascii_case(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

std::string name_registry::make_unique(std::string_view base)
{
    std::string folded_base = fold_ascii_case(base);
    if (taken_.insert(folded_base).second) {
        return std::string(base);
    }
    // A new map entry starts at 0 and is raised to 1, so suffixes count from 1.
    std::uint64_t& suffix = next_suffix_[folded_base];
    if (suffix == 0) {
        suffix = 1;
    }
    std::string candidate;
    // Skips suffixed names that are already taken: after "Wing" and "Wing_1" are registered,
    // "wing" tries wing_1, finds it taken, and settles on wing_2.
    for (;; ++suffix) {
        candidate = folded_base + "_" + std::to_string(suffix);
        if (taken_.insert(candidate).second) {
            break;
        }
    }
    // taken_ holds the folded form, but the returned name keeps the caller's case, so "Wing" after
    // "wing" gives "Wing_1".
    std::string name = std::string(base) + "_" + std::to_string(suffix);
    ++suffix;
    return name;
}

}  // namespace vellumark
