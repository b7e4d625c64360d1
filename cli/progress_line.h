// The text of one progress line, fitted to the terminal's width.
//
//   vellumark: reading models/robot.ac [############        ] 61% 1s
//   vellumark: writing out/robot.obj 12.4 MB, 85.0 MB/s [######      ] 1/3 2s
//
// The step ("reading"), its share ("61%", "1/3") and the time always show.
// On a narrower terminal the rest gives way in this order: the writing rate,
// the program's name, the bar's length (down to a short bar), the file's
// folders, the bar, and last the file's name, cut from the left. A bar whose
// share is known is filled to that share; only a step of unknown size shows
// a marker moving to and fro instead.
#ifndef VELLUMARK_CLI_PROGRESS_LINE_H
#define VELLUMARK_CLI_PROGRESS_LINE_H

#include <cstddef>
#include <string>

namespace vellumark::cli {

struct progress_state {
    // "reading", "writing".
    std::string step;
    // The file at work, as the user named it; may be empty.
    std::string file;
    // What else is known of the step ("12.4 MB, 85.0 MB/s"); may be empty.
    std::string detail;
    // How the share is shown: as a percentage of `total` (reading), as a
    // count of `total` (the files written), or unknown (no share, a moving
    // marker in the bar).
    enum class share { percent, count, unknown };
    share kind = share::unknown;
    std::size_t done = 0;
    std::size_t total = 0;
    long long seconds = 0;
    // Advances with each redraw: moves the marker of a step of unknown size.
    unsigned tick = 0;
};

// The line for a terminal of `columns` columns, without carriage return or
// clearing: never longer than columns - 2, so that it never wraps.
std::string progress_line(const progress_state& state, std::size_t columns);

}  // namespace vellumark::cli

#endif
