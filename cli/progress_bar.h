// The converter's progress bar: on a terminal, a step of work (reading an
// input, writing its files) that takes longer than a moment shows a bar on
// standard error, redrawn in place and cleared when the step ends. On a pipe
// or a file nothing is drawn.
//
// Reading shows the share of the file read, as the reader reports it. The
// export reports no progress, so writing shows what can be seen from outside
// it: the file being written, how many bytes of it are written and at what
// rate (from its temporary file), and how many of the three are done. The
// time shown is the input's: it runs on from reading to writing. The line
// itself is composed by progress_line, fitted to the terminal's width.
#ifndef VELLUMARK_CLI_PROGRESS_BAR_H
#define VELLUMARK_CLI_PROGRESS_BAR_H

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "cli/output_targets.h"
#include "common/threads.h"

namespace vellumark::cli {

class progress_bar {
public:
    // Draws only when `enabled`, and only once a step has lasted `delay`.
    progress_bar(bool enabled, std::chrono::milliseconds delay);
    ~progress_bar();
    progress_bar(const progress_bar&) = delete;
    progress_bar& operator=(const progress_bar&) = delete;

    // Starts a step: "reading FILE".
    void begin_reading(const std::string& input);
    // How far reading has come: `done` of `total` bytes.
    void report_reading(std::size_t done, std::size_t total);
    // The temporary file being written and its target, if any.
    using current_file = std::function<std::optional<std::pair<std::string, std::string>>()>;
    // Starts a step: writing the snapshot's three files, which must stay
    // alive until end(); `file` tells which one is being written.
    void begin_writing(const target_snapshot& targets, current_file file);
    // Ends the step and clears the bar.
    void end();

    // Writes text to a stream without tearing the bar: the bar is cleared
    // first and drawn again on its next tick.
    void print(std::FILE* stream, const std::string& text);

private:
    void begin(std::string step, std::string subject, const target_snapshot* targets, current_file file,
               bool new_input);
    // "12.4 MB, 85.0 MB/s" of the file being written, or "".
    std::string writing_text_locked();
    void run();
    void draw_locked();
    void clear_locked();

    const bool enabled_;
    const std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool active_ = false;
    bool drawn_ = false;
    // "reading" or "writing", and the input being read.
    std::string step_;
    std::string subject_;
    const target_snapshot* targets_ = nullptr;
    std::size_t bytes_done_ = 0;
    std::size_t bytes_total_ = 0;
    current_file file_;
    std::string last_temporary_;
    std::chrono::steady_clock::time_point temporary_seen_;
    // When the input's reading began, and when this step began.
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point step_started_;
    unsigned tick_ = 0;
    std::thread thread_;
};

// Whether standard error is a terminal.
bool standard_error_is_terminal();

}  // namespace vellumark::cli

#endif
