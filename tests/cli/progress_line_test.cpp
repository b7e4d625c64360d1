// The progress line fitted to the terminal's width: what a user reads on a
// wide terminal, on a narrow one, and that no width breaks the line.
#include <gtest/gtest.h>

#include <string>

#include "cli/progress_line.h"

namespace vellumark::cli {
namespace {

// Builds a reading step with a percent share: `done` of `total`, one second gone, so its line ends
// in "N% 1s" as the width tests below check.
progress_state reading(std::string file, std::size_t done, std::size_t total)
{
    progress_state state;
    state.step = "reading";
    state.file = std::move(file);
    state.kind = progress_state::share::percent;
    state.done = done;
    state.total = total;
    state.seconds = 1;
    return state;
}

// Builds a writing step counted in files, `done` of 3, two seconds gone, with a detail (size and
// rate) that is the first thing dropped when the width runs short; its line ends in " done/3 2s".
progress_state writing(std::string file, std::string detail, std::size_t done)
{
    progress_state state;
    state.step = "writing";
    state.file = std::move(file);
    state.detail = std::move(detail);
    state.kind = progress_state::share::count;
    state.done = done;
    state.total = 3;
    state.seconds = 2;
    return state;
}

TEST(progress_line, fits_what_a_user_needs_to_the_width)
{
    struct line_case {
        const char* what;
        progress_state state;
        std::size_t columns;
        std::string expected;
    };
    // The bar's fill is rounded down. At 80 columns the bar is 20 wide, so 61% gives 12 '#'
    // (12.2). At 40 columns the "vellumark: " prefix is gone and the bar is 8 wide (4.88, so 4). A
    // shorter name leaves room for a 14-wide bar (50% gives 7). When even the name is too long, it
    // is cut from its left behind "..." and the bar is left out.
    const line_case cases[] = {
        {"everything at 80 columns", reading("models/robot.ac", 61, 100), 80,
         "vellumark: reading models/robot.ac [############        ] 61% 1s"},
        {"at 40 columns the name stays, the folders give way", reading("models/robot.ac", 61, 100), 40,
         "reading .../robot.ac [####    ] 61% 1s"},
        {"a short name keeps its folder and a longer bar", reading("a/x.ac", 50, 100), 40,
         "reading a/x.ac [#######       ] 50% 1s"},
        {"a long name is cut from the left, without a bar", reading("aircraft_with_a_long_name.ac", 61, 100), 40,
         "reading ..._with_a_long_name.ac 61% 1s"},
        {"writing shows the rate where there is room", writing("out/robot.obj", "12.4 MB, 85.0 MB/s", 1), 100,
         "vellumark: writing out/robot.obj 12.4 MB, 85.0 MB/s [######              ] 1/3 2s"},
        {"the rate gives way first", writing("out/robot.obj", "12.4 MB, 85.0 MB/s", 1), 66,
         "vellumark: writing out/robot.obj [######              ] 1/3 2s"},
        {"all done fills the bar", reading("x.ac", 7, 7), 60, "vellumark: reading x.ac [####################] 100% 1s"},
    };
    for (const line_case& c : cases) {
        EXPECT_EQ(progress_line(c.state, c.columns), c.expected) << c.what;
    }
}

TEST(progress_line, a_bar_with_a_share_has_no_moving_marker)
{
    // A tick moves only the marker of an unknown share. With a share, every tick gives the same
    // line: 30 of 100 on a 20-wide bar is 6 '#'.
    for (unsigned tick = 0; tick < 50; ++tick) {
        progress_state state = reading("robot.ac", 30, 100);
        state.tick = tick;
        EXPECT_EQ(progress_line(state, 80), "vellumark: reading robot.ac [######              ] 30% 1s");
    }
    // Of unknown size (standard input): no share, a marker that moves.
    progress_state unknown = reading("<stdin>", 0, 0);
    unknown.kind = progress_state::share::unknown;
    unknown.tick = 3;
    // The marker's place follows the tick: three blanks before it at tick 3, seventeen at tick 21.
    EXPECT_EQ(progress_line(unknown, 80), "vellumark: reading <stdin> [   =                ] 1s");
    unknown.tick = 21;
    EXPECT_EQ(progress_line(unknown, 80), "vellumark: reading <stdin> [                 =  ] 1s");
}

TEST(progress_line, never_wraps_and_keeps_the_step_share_and_time)
{
    const progress_state states[] = {
        reading("models/aircraft/bluebird/bluebird-with-a-very-long-file-name.ac", 612, 1000),
        writing("out/deep/folder/bluebird-with-a-very-long-file-name.pz3", "120.4 MB, 85.0 MB/s", 2),
        reading("", 1, 2),
    };
    for (const progress_state& state : states) {
        // Every width from 0 to 200 is tried, including widths too small for any text. The line
        // stays two columns short of the width, and is empty at 0 to 2 columns, so it never wraps.
        for (std::size_t columns = 0; columns <= 200; ++columns) {
            const std::string line = progress_line(state, columns);
            EXPECT_LE(line.size(), columns > 2 ? columns - 2 : 0) << columns;
            // From 24 columns on, the line still opens with the step, with or without the
            // program's name, and ends with the share and the time. The third state's empty file
            // name must not break this. Both writing states have done 2, hence " 2/3 2s".
            if (columns >= 24) {
                const bool named = line.rfind("vellumark: " + state.step, 0) == 0;
                EXPECT_TRUE(named || line.rfind(state.step, 0) == 0) << line;
                const std::string ending = state.kind == progress_state::share::count ? " 2/3 2s" : "% 1s";
                EXPECT_EQ(line.substr(line.size() - ending.size()), ending) << line;
            }
        }
    }
}

}  // namespace
}  // namespace vellumark::cli
