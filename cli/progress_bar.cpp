/*
 * Draws a one-line progress indicator on standard error from a helper thread. begin_reading and
 * begin_writing reset the shared state under mutex_, and report_reading feeds in byte counts. run
 * wakes every 100 ms and redraws once the step has lasted the delay. Every write to the terminal
 * happens with mutex_ held, and print and end clear the line first so that other output never
 * mixes with it. The destructor stops the thread and joins it.
 */
#include "cli/progress_bar.h"

#include "cli/progress_line.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iomanip>
#include <sstream>

namespace vellumark::cli {
namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);

std::size_t terminal_columns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    // Used when the width query fails, as when standard error is not a terminal, or when it
    // reports zero columns.
    return 80;
}

}  // namespace

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

progress_bar::progress_bar(bool enabled, std::chrono::milliseconds delay) : enabled_(enabled), delay_(delay)
{
    if (enabled_) {
        // Only an enabled bar starts a thread; when disabled, every public call but print returns
        // at once.
        thread_ = start_helper_thread([this] { run(); });
    }
}

progress_bar::~progress_bar()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ is set under the lock so that run cannot miss it between its check and its
        // wait.
        stopping_ = true;
        clear_locked();
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void progress_bar::begin_reading(const std::string& input) { begin("reading", input, nullptr, {}, true); }

void progress_bar::begin_writing(const target_snapshot& targets, current_file file)
{
    begin("writing", {}, &targets, std::move(file), false);
}

void progress_bar::begin(std::string step, std::string subject, const target_snapshot* targets, current_file file,
                         bool new_input)
{
    if (!enabled_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    step_ = std::move(step);
    subject_ = std::move(subject);
    targets_ = targets;
    file_ = std::move(file);
    last_temporary_.clear();
    bytes_done_ = 0;
    bytes_total_ = 0;
    step_started_ = std::chrono::steady_clock::now();
    if (new_input) {
        started_ = step_started_;
    }
    tick_ = 0;
    active_ = true;
    // With no delay the first frame is drawn at once, rather than after up to 100 ms on the
    // thread.
    if (delay_.count() <= 0) {
        draw_locked();
    }
}

void progress_bar::report_reading(std::size_t done, std::size_t total)
{
    if (!enabled_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_done_ = done;
    bytes_total_ = total;
}

void progress_bar::end()
{
    if (!enabled_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    active_ = false;
    // targets_ is dropped here, since the snapshot only has to stay alive until end.
    targets_ = nullptr;
    file_ = nullptr;
}

void progress_bar::print(std::FILE* stream, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

void progress_bar::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Wakes on the interval or on notify; a spurious wake only makes a redraw come early.
        wake_.wait_for(lock, redraw_interval);
        if (!stopping_ && active_ && std::chrono::steady_clock::now() - step_started_ >= delay_) {
            ++tick_;
            draw_locked();
        }
    }
}

void progress_bar::draw_locked()
{
    progress_state state;
    state.step = step_;
    state.file = subject_;
    if (targets_ != nullptr) {
        state.kind = progress_state::share::count;
        state.total = targets_->files().size();
        // Files count as done from the front for as long as each has been replaced, matching the
        // export's writing order; the first one not yet replaced is shown as the file being
        // written.
        while (state.done < state.total && targets_->replaced(state.done)) {
            ++state.done;
        }
        if (state.done < state.total) {
            state.file = targets_->files()[state.done];
            state.detail = writing_text_locked();
        }
    } else if (bytes_total_ > 0) {
        state.kind = progress_state::share::percent;
        state.done = bytes_done_;
        state.total = bytes_total_;
    }
    state.seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
    state.tick = tick_;
    // "\r" returns to the start of the line, and "\033[K" erases whatever a longer earlier frame
    // left to its right.
    const std::string line = "\r" + progress_line(state, terminal_columns()) + "\033[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

std::string progress_bar::writing_text_locked()
{
    if (!file_) {
        return {};
    }
    const auto current = file_();
    if (!current) {
        return {};
    }
    const auto now = std::chrono::steady_clock::now();
    if (current->first != last_temporary_) {
        last_temporary_ = current->first;
        // The rate is timed from when this temporary file was first seen, not from when the step
        // began.
        temporary_seen_ = now;
    }
    struct stat status {};
    if (::stat(current->first.c_str(), &status) != 0) {
        return {};
    }
    const double megabytes = static_cast<double>(status.st_size) / 1e6;
    const double seconds = std::chrono::duration<double>(now - temporary_seen_).count();
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << megabytes << " MB";
    // Under 0.2 s the rate would come from too short an interval, so none is shown; 12.4 MB after
    // 0.5 s shows 24.8 MB/s.
    if (seconds >= 0.2) {
        text << ", " << megabytes / seconds << " MB/s";
    }
    return text.str();
}

void progress_bar::clear_locked()
{
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

}  // namespace vellumark::cli
