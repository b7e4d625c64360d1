/*
 * Cleans up after SIGINT, SIGTERM and SIGHUP. On each change the guard copies its state into a new
 * immutable snapshot and swaps one atomic pointer to it, and the handler reads only through that
 * pointer. The replacing-file code reports temporary files to the guard as its observer. Export
 * code brackets each export with guard_targets and forget_targets, and staging code brackets its
 * folder with guard_scratch and forget_scratch. Write failures are only collected here for the
 * caller to take.
 */
#include "cli/interruption.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <utility>

#include "cli/file_bytes.h"
#include "common/path_split.h"

namespace vellumark::cli {
namespace {

// What the handler reads. Lock-free atomics are async-signal-safe.
std::atomic<const interruption_guard::snapshot*> handler_view{nullptr};
std::atomic<bool> cleaning_up{false};
static_assert(std::atomic<const interruption_guard::snapshot*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int guarded_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Ends with 128 plus the signal number, e.g. 130 for SIGINT (2), through _exit, so no destructors
// or atexit handlers run.
extern "C" void on_interruption(int signal_number)
{
    // A second signal, on this thread or another, while the first cleans up.
    if (cleaning_up.exchange(true)) {
        // exchange hands back the earlier value, so only the first signal goes on to clean up; a
        // later one leaves here, and the first one's _exit ends the process.
        return;
    }
    if (const interruption_guard::snapshot* view = handler_view.load()) {
        for (const auto& [temporary, target] : view->temporaries) {
            ::unlink(temporary.c_str());
        }
        // Temporaries go first. Then each target whose export has not ended gets its earlier file
        // back by renaming the backup link over it, or is removed when nothing stood there before;
        // an earlier file with no backup is left as the export left it.
        for (const auto& guarded : view->targets) {
            if (guarded.restore) {
                if (!guarded.backup.empty()) {
                    ::rename(guarded.backup.c_str(), guarded.target.c_str());
                } else if (!guarded.existed) {
                    ::unlink(guarded.target.c_str());
                }
            }
            if (!guarded.backup.empty()) {
                // Still there when the target was never replaced (a rename
                // onto another link of the same file does nothing).
                ::unlink(guarded.backup.c_str());
            }
        }
        // The folder comes last because rmdir removes only an empty folder.
        for (const std::string& file : view->scratch_files) {
            ::unlink(file.c_str());
        }
        if (!view->scratch_folder.empty()) {
            ::rmdir(view->scratch_folder.c_str());
        }
    }
    ::_exit(128 + signal_number);
}

}  // namespace

interruption_guard::interruption_guard()
{
    // An empty snapshot is published first, so the handler has a view to read as soon as it is
    // installed.
    publish(snapshot{});
    set_temporary_file_observer(this);
    struct sigaction action {};
    action.sa_handler = on_interruption;
    // All three signals are masked while the handler runs, so a second one on this thread waits
    // instead of nesting.
    sigemptyset(&action.sa_mask);
    for (const int blocked : guarded_signals) {
        sigaddset(&action.sa_mask, blocked);
    }
    for (const int handled : guarded_signals) {
        struct sigaction previous {};
        // A signal that the caller ignored (nohup) stays ignored.
        if (::sigaction(handled, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(handled, &action, nullptr);
    }
}

interruption_guard::~interruption_guard()
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (const int handled : guarded_signals) {
        struct sigaction previous {};
        // Only a handler that is still this one is reset to the default; a handler installed since
        // by other code is left alone.
        if (::sigaction(handled, nullptr, &previous) == 0 && previous.sa_handler == on_interruption) {
            ::sigaction(handled, &plain, nullptr);
        }
    }
    set_temporary_file_observer(nullptr);
    // After this the handler, if it still ran, would find no view and only exit.
    handler_view.store(nullptr);
}

void interruption_guard::publish(snapshot next)
{
    current_ = std::move(next);
    // The new snapshot is fully built on the heap before the atomic store makes it visible. The
    // deque keeps every earlier snapshot alive, so memory grows with each publish until the guard
    // is destroyed.
    published_.push_back(std::make_unique<const snapshot>(current_));
    handler_view.store(published_.back().get());
}

void interruption_guard::guard_targets(const std::array<std::string, 3>& targets)
{
    snapshot next = current_;
    // Only the targets list is replaced; temporaries and scratch state carry over from the current
    // snapshot.
    next.targets.clear();
    for (const std::string& target : targets) {
        snapshot::guarded_target guarded;
        guarded.target = target;
        guarded.existed = is_regular_file(target);
        if (guarded.existed) {
            // A second name for the earlier file, in its own folder, under a
            // name like the temporary files'.
            const path_parts parts = split_path(target);
            // The pid and the running count keep backup names apart within a run, e.g.
            // .vellumark-4242-keep-0, then -keep-1. When link fails the backup stays empty.
            const std::string backup = parts.drive + parts.directory + ".vellumark-" + std::to_string(::getpid()) +
                                       "-keep-" + std::to_string(backups_made_++);
            if (::link(target.c_str(), backup.c_str()) == 0) {
                guarded.backup = backup;
            }
        }
        next.targets.push_back(std::move(guarded));
    }
    publish(std::move(next));
}

void interruption_guard::forget_targets()
{
    // First say that nothing is to be restored any more, then remove the
    // backups, then forget them: at every step an interruption leaves the
    // files as the export left them, and no backup behind.
    snapshot ended = current_;
    for (auto& guarded : ended.targets) {
        guarded.restore = false;
    }
    publish(ended);
    for (const auto& guarded : ended.targets) {
        if (!guarded.backup.empty()) {
            ::unlink(guarded.backup.c_str());
        }
    }
    ended.targets.clear();
    publish(std::move(ended));
}

void interruption_guard::guard_scratch(const std::string& folder, const std::vector<std::string>& files)
{
    snapshot next = current_;
    next.scratch_files = files;
    next.scratch_folder = folder;
    publish(std::move(next));
}

void interruption_guard::forget_scratch()
{
    snapshot next = current_;
    next.scratch_files.clear();
    next.scratch_folder.clear();
    publish(std::move(next));
}

std::optional<std::pair<std::string, std::string>> interruption_guard::current_temporary() const
{
    // Reads the published pointer rather than current_, which only the converter's thread changes,
    // so another thread always sees a whole snapshot.
    const snapshot* view = handler_view.load();
    if (view == nullptr || view->temporaries.empty()) {
        return std::nullopt;
    }
    return view->temporaries.back();
}

void interruption_guard::created(const std::string& temporary, const std::string& target)
{
    snapshot next = current_;
    next.temporaries.emplace_back(temporary, target);
    publish(std::move(next));
}

void interruption_guard::gone(const std::string& temporary)
{
    snapshot next = current_;
    // Drops every entry with that temporary name, so a name registered twice is removed in one
    // call.
    std::erase_if(next.temporaries, [&](const auto& entry) { return entry.first == temporary; });
    publish(std::move(next));
}

void interruption_guard::failed(const std::string& target, int error)
{
    write_failures_.push_back({target, error});
}

std::vector<interruption_guard::write_failure> interruption_guard::take_write_failures()
{
    // exchange leaves the list empty, so each failure is handed out once.
    return std::exchange(write_failures_, {});
}

}  // namespace vellumark::cli
