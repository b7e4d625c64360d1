/*
 * Installs a figure's library files either into a Runtime folder or as one zip archive.
 * install_in_runtime runs in two passes. The first writes every file that is to be replaced into
 * its own replacing_file and keeps them all open; any failure returns before a single commit. The
 * second commits them one after another while interrupting signals are held back.
 * write_runtime_zip builds the whole archive in memory with zip_bytes and then writes it in one go
 * with replace_file_contents.
 */
#include "cli/runtime_install.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/file_bytes.h"
#include "cli/zip_archive.h"
#include "common/replacing_file.h"

namespace vellumark::cli {
namespace {

// Holds back SIGINT, SIGTERM and SIGHUP for its lifetime; one held back is
// delivered when it ends.
class held_signals {
public:
    // Blocks the three signals for the calling thread and saves the earlier mask in before_, so
    // the destructor can restore exactly that mask.
    held_signals()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~held_signals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    held_signals(const held_signals&) = delete;
    held_signals& operator=(const held_signals&) = delete;

private:
    sigset_t before_{};
};

}  // namespace

// Files of the export's own kind are always written again. A texture (own_kind false) that is
// already there with equal bytes is reported as written without being touched. One with other
// bytes is skipped with a warning unless force is set.
install_outcome install_in_runtime(const std::string& runtime_dir, const std::vector<runtime_file>& files, bool force)
{
    install_outcome outcome;
    std::vector<std::unique_ptr<replacing_file>> pending;
    for (const runtime_file& file : files) {
        const std::string target = runtime_dir + "/" + file.path;
        // is_regular_file is false for a missing target, so a missing texture takes the same write
        // path as an own-kind file.
        if (!file.own_kind && is_regular_file(target)) {
            const std::optional<std::string> there = file_bytes(target);
            if (there && *there == file.bytes) {
                outcome.written.push_back(target);
                continue;
            }
            if (!force) {
                outcome.messages.push_back("vellumark: warning: " + target +
                                           " is another file than the model's texture; not replaced (--force "
                                           "replaces it)");
                continue;
            }
        }
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
        if (error) {
            outcome.messages.push_back("vellumark: " + std::filesystem::path(target).parent_path().string() + ": " +
                                       error.message());
            outcome.failed = true;
            return outcome;  // nothing renamed: the Runtime is as it was
        }
        // The replacing_file is kept in pending and not committed yet, so the target stays as it
        // was until every file has been written.
        auto written = std::make_unique<replacing_file>(target);
        // A short fwrite count counts as a failure just like an open that failed, and errno
        // supplies the reason.
        if (!written->is_open() ||
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), written->stream()) != file.bytes.size()) {
            outcome.messages.push_back("vellumark: " + target + ": " + std::strerror(errno));
            outcome.failed = true;
            return outcome;
        }
        pending.push_back(std::move(written));
    }
    // All complete: the renames, not to be cut short.
    const held_signals held;
    // A failed commit does not stop the loop. The later files are still committed, and the outcome
    // only records failed.
    for (const std::unique_ptr<replacing_file>& file : pending) {
        if (file->commit()) {
            outcome.written.push_back(file->target());
        } else {
            outcome.messages.push_back("vellumark: " + file->target() + ": " + std::strerror(errno));
            outcome.failed = true;
        }
    }
    return outcome;
}

// Every path gets Runtime/ in front through zip_entry_path. If the archive cannot be built,
// nothing is written to zip_path.
install_outcome write_runtime_zip(const std::string& zip_path, const std::vector<runtime_file>& files)
{
    install_outcome outcome;
    std::vector<zip_entry> entries;
    entries.reserve(files.size());
    for (const runtime_file& file : files) {
        entries.push_back({zip_entry_path(file), file.bytes});
    }
    std::string error;
    const std::optional<std::string> archive = zip_bytes(entries, error);
    if (!archive) {
        outcome.messages.push_back("vellumark: " + zip_path + ": " + error);
        outcome.failed = true;
        return outcome;
    }
    // Errors from creating the folder are ignored. If the folder is really missing,
    // replace_file_contents fails below and its errno is reported.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(zip_path).parent_path();
    // A zip_path with no folder part (for example "robot.zip") has an empty parent and means the
    // current folder, so nothing is created.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ignored);
    }
    if (!replace_file_contents(zip_path, *archive)) {
        outcome.messages.push_back("vellumark: " + zip_path + ": " + std::strerror(errno));
        outcome.failed = true;
        return outcome;
    }
    outcome.written.push_back(zip_path);
    return outcome;
}

}  // namespace vellumark::cli
