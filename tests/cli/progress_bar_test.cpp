// The converter's progress bar as a terminal of a given width shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;

// The lines the bar drew: what lies between carriage returns, each without
// its clearing to the end of the line; lines of other messages left out.
std::vector<std::string> bar_lines(const std::string& shown)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= shown.size()) {
        std::size_t end = shown.find('\r', start);
        end = end == std::string::npos ? shown.size() : end;
        std::string line = shown.substr(start, end - start);
        if (const auto clear = line.find("\033[K"); clear != std::string::npos) {
            line.erase(clear);
        }
        if (!line.empty() && line.find('\n') == std::string::npos) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

TEST(progress_bar, a_narrow_terminal_still_shows_what_is_at_work)
{
    scratch_dir scratch;
    fs::create_directories(scratch.path() / "models");
    fs::copy_file(samples_dir() / "figure.ac", scratch.path() / "models" / "figure.ac");
    const environment at_once = {{"VELLUMARK_PROGRESS_DELAY_MS", "0"}};
    for (const unsigned short columns : {40, 80}) {
        SCOPED_TRACE(columns);
        const converter_run run = run_converter_on_terminal(
            scratch.path(), {"-q", "models/figure.ac", "-o", "out/figure.pz3"}, at_once, columns);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = bar_lines(run.err);
        ASSERT_FALSE(lines.empty()) << run.err;
        bool reading_named = false;
        bool writing_named = false;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), columns - 2u) << line;
            reading_named |= line.find("reading ") != std::string::npos && line.find("figure.ac") != std::string::npos;
            writing_named |= line.find("writing ") != std::string::npos && line.find("figure.") != std::string::npos;
            // A bar that shows its share is filled to it, with no marker.
            if (line.find('%') != std::string::npos || line.find("/3 ") != std::string::npos) {
                EXPECT_EQ(line.find('='), std::string::npos) << line;
            }
        }
        EXPECT_TRUE(reading_named) << run.err;
        EXPECT_TRUE(writing_named) << run.err;
    }
}

}  // namespace
}  // namespace vellumark::testing
