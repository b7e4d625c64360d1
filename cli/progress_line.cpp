/*
 * Composes the progress line's text for a given terminal width. compose joins the program name,
 * step, file, detail, bar, share and elapsed seconds, and progress_line tries leaner and leaner
 * layouts until one fits. share_text and bar_text render the progress itself, and fitted_file
 * shortens the file when space runs short.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <string_view>

namespace vellumark::cli {
namespace {

constexpr std::string_view program = "vellumark: ";
constexpr std::size_t widest_bar = 20;
constexpr std::size_t narrowest_bar = 8;
// Columns left free so that the line never wraps.
constexpr std::size_t spare_columns = 2;
constexpr std::string_view cut_mark = "...";

std::string share_text(const progress_state& state)
{
    // done is clamped to total, so a count beyond it never shows more than 100% or more than
    // total.
    const std::size_t done = std::min(state.done, state.total);
    switch (state.kind) {
    case progress_state::share::percent:
        // The percentage is truncated: 1 of 3 bytes shows 33%.
        return state.total == 0
                   ? std::string()
                   : std::to_string(static_cast<std::size_t>(static_cast<double>(done) * 100.0 /
                                                             static_cast<double>(state.total))) +
                         "%";
    case progress_state::share::count:
        return std::to_string(done) + "/" + std::to_string(state.total);
    case progress_state::share::unknown:
        break;
    }
    return {};
}

// "[####    ]" of `width` cells: filled to the share where it is known, else a
// marker moving to and fro.
std::string bar_text(const progress_state& state, std::size_t width)
{
    std::string cells(width, ' ');
    if (state.kind == progress_state::share::unknown || state.total == 0) {
        if (width > 0) {
            // The marker bounces back and forth: width 5 gives a span of 8, and tick 6 puts it at
            // cell 8 - 6 = 2 on its way back.
            const std::size_t span = width > 1 ? 2 * (width - 1) : 1;
            const std::size_t step = state.tick % span;
            cells[step < width ? step : span - step] = '=';
        }
    } else {
        const std::size_t done = std::min(state.done, state.total);
        // Filled cells are truncated too: a width of 20 with 1 of 3 done fills 6 cells.
        std::fill_n(cells.begin(), static_cast<std::size_t>(static_cast<double>(width) * static_cast<double>(done) /
                                                            static_cast<double>(state.total)),
                    '#');
    }
    return "[" + cells + "]";
}

std::string_view file_name_of(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The file in at most `room` columns: whole, else its folders shortened to
// "...", else its name cut from the left.
std::string fitted_file(const std::string& file, std::size_t room)
{
    if (file.size() <= room) {
        return file;
    }
    const std::string_view name = file_name_of(file);
    // Only a path that has folders gets the "..." prefix, so a bare name is never prefixed.
    if (name.size() < file.size() && cut_mark.size() + 1 + name.size() <= room) {
        return std::string(cut_mark) + "/" + std::string(name);
    }
    if (name.size() <= room) {
        return std::string(name);
    }
    if (room > cut_mark.size()) {
        // Keeps the tail of the name, where the extension is: "model.obj" in 6 columns becomes
        // "...obj".
        return std::string(cut_mark) + std::string(name.substr(name.size() - (room - cut_mark.size())));
    }
    // With 3 columns or fewer, nothing of the file is shown.
    return {};
}

struct layout {
    bool with_program = true;
    bool with_detail = true;
    std::size_t bar_width = widest_bar;  // 0 for none
    std::string file;
};

std::string compose(const progress_state& state, const layout& parts, const std::string& share)
{
    std::string line;
    if (parts.with_program) {
        line += program;
    }
    line += state.step;
    if (!parts.file.empty()) {
        line += ' ';
        line += parts.file;
    }
    if (parts.with_detail && !state.detail.empty()) {
        line += ' ';
        line += state.detail;
    }
    if (parts.bar_width > 0) {
        line += ' ';
        line += bar_text(state, parts.bar_width);
    }
    if (!share.empty()) {
        line += ' ';
        line += share;
    }
    line += ' ';
    line += std::to_string(state.seconds);
    line += 's';
    return line;
}

}  // namespace

std::string progress_line(const progress_state& state, std::size_t columns)
{
    // 80 columns give a room of 78; 0, 1 or 2 columns give 0, which ends in an empty line.
    const std::size_t room = columns > spare_columns ? columns - spare_columns : 0;
    const std::string share = share_text(state);
    layout parts;
    parts.file = state.file;
    auto length = [&] { return compose(state, parts, share).size(); };

    // Richest first; each step gives up the next least telling part.
    if (length() <= room) {
        return compose(state, parts, share);
    }
    parts.with_detail = false;
    if (length() <= room) {
        return compose(state, parts, share);
    }
    parts.with_program = false;
    if (length() <= room) {
        return compose(state, parts, share);
    }
    // A shorter bar, then the file's folders shortened, then no bar.
    parts.bar_width = narrowest_bar;
    if (const std::size_t needed = length(); needed <= room) {
        // The narrow bar grows into spare room, up to the widest bar: a room of 60 and a line of
        // 55 give a bar of 13.
        parts.bar_width += std::min(room - needed, widest_bar - narrowest_bar);
        return compose(state, parts, share);
    }
    parts.file.clear();
    // The added 1 is the space that goes before a file; with no file, no space is counted.
    const std::size_t without_file = length() + (state.file.empty() ? 0 : 1);
    const std::size_t name_size = file_name_of(state.file).size();
    // The folders are shortened only when at least the whole file name fits; otherwise the bar is
    // dropped first.
    if (without_file < room && room - without_file >= name_size) {
        parts.file = fitted_file(state.file, room - without_file);
        return compose(state, parts, share);
    }
    parts.bar_width = 0;
    const std::size_t bare = length() + (state.file.empty() ? 0 : 1);
    if (bare < room) {
        parts.file = fitted_file(state.file, room - bare);
    }
    std::string line = compose(state, parts, share);
    if (line.size() > room) {
        // As a last resort the line is cut to the room, losing its end.
        line.resize(room);
    }
    return line;
}

}  // namespace vellumark::cli
