// What the converter leaves when it is interrupted (Ctrl-C, SIGTERM, a
// closed terminal): nothing of its own, and every earlier file as it was.
//
// On SIGINT, SIGTERM or SIGHUP the handler removes the temporary files of the
// files being written, puts back the earlier files of the input being
// exported (kept as hard links beside them while the export runs, since the
// export replaces its three files one after the other), removes those of its
// files that did not exist before, and ends the process with 128 + the signal
// number. A second signal during the clean-up is ignored.
//
// The handler makes only async-signal-safe calls (unlink, rename, _exit) on
// what it reads from a snapshot that the converter's thread publishes with an
// atomic store: it never sees a list being changed. Helper threads take none
// of these signals (start_helper_thread), so the handler interrupts the
// converter's own thread, which hears of a temporary file before it makes it:
// nothing is made beside the handler that it would miss. The plug-in has
// none of this; the host owns its process.
#ifndef VELLUMARK_CLI_INTERRUPTION_H
#define VELLUMARK_CLI_INTERRUPTION_H

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/replacing_file.h"

namespace vellumark::cli {

class interruption_guard final : public temporary_file_observer {
public:
    // Installs the handlers and watches the temporary files; one at a time.
    interruption_guard();
    ~interruption_guard() override;
    interruption_guard(const interruption_guard&) = delete;
    interruption_guard& operator=(const interruption_guard&) = delete;

    // Around one input's export: keeps the earlier files of its targets so
    // that an interruption puts them back; forget_targets() when the export
    // has ended, whatever its outcome.
    void guard_targets(const std::array<std::string, 3>& targets);
    void forget_targets();

    // A private folder of the converter's own and the files that may come
    // to be in it: an interruption removes them and the folder.
    // forget_scratch() once they are gone.
    void guard_scratch(const std::string& folder, const std::vector<std::string>& files);
    void forget_scratch();

    // The temporary file being written last and its target, if any (for the
    // progress bar, from any thread).
    std::optional<std::pair<std::string, std::string>> current_temporary() const;

    void created(const std::string& temporary, const std::string& target) override;
    void gone(const std::string& temporary) override;
    void failed(const std::string& target, int error) override;

    // A file that could not replace its target, and the system's reason.
    struct write_failure {
        std::string target;
        int error = 0;
    };
    // The failures heard of since the last call, oldest first.
    std::vector<write_failure> take_write_failures();

    // What the handler acts on; immutable once published.
    struct snapshot {
        struct guarded_target {
            std::string target;
            // A hard link to the earlier file, or empty when there was none
            // (or none could be made).
            std::string backup;
            bool existed = false;
            // False once the export has ended: the backup is then only
            // removed.
            bool restore = true;
        };
        std::vector<std::pair<std::string, std::string>> temporaries;  // temporary, target
        std::vector<guarded_target> targets;
        std::vector<std::string> scratch_files;
        std::string scratch_folder;
    };

private:
    void publish(snapshot next);

    snapshot current_;
    // Every snapshot published stays alive until the guard goes: the handler
    // or the progress bar may still be reading an earlier one.
    std::deque<std::unique_ptr<const snapshot>> published_;
    unsigned backups_made_ = 0;
    std::vector<write_failure> write_failures_;
};

}  // namespace vellumark::cli

#endif
