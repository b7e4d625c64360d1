#include "common/replacing_file.h"

#include <atomic>
#include <cerrno>

#include "common/path_split.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vellumark {
namespace {

std::atomic<unsigned> temporary_counter{0};
// Set at most once, at a program's start.
temporary_file_observer* observer = nullptr;

long long process_id()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long long>(getpid());
#endif
}

// Created only when no file of that name exists (a stale temporary file of
// an earlier crash, or another program's file, is never written over).
std::FILE* create_exclusive(const std::string& path)
{
#ifdef _WIN32
    return std::fopen(path.c_str(), "wb");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

bool replace_file(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

void set_temporary_file_observer(temporary_file_observer* watching) { observer = watching; }

replacing_file::replacing_file(std::string target) : target_(std::move(target))
{
    // The target's drive and directory by the path rule. Where the system
    // takes a backslash or a colon as part of a name, the prefix is part of
    // the temporary file's name instead, which then still lies in the
    // target's folder.
    const path_parts parts = split_path(target_);
    const std::string folder = parts.drive + parts.directory;
    // A few attempts under different names, in case a stale temporary file
    // holds the first one.
    // The observer hears of each name before the file exists, so that at no
    // moment is there a temporary file that it does not know of.
    for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
        temporary_ = folder + ".vellumark-" + std::to_string(process_id()) + "-" +
                     std::to_string(temporary_counter.fetch_add(1)) + ".tmp";
        if (observer != nullptr) {
            observer->created(temporary_, target_);
        }
        file_ = create_exclusive(temporary_);
        if (file_ == nullptr) {
            note_error(errno);
            if (observer != nullptr) {
                observer->gone(temporary_);
            }
            // Only a name already taken is worth another name.
            if (error_ != EEXIST) {
                break;
            }
            error_ = 0;
        }
    }
    if (file_ == nullptr) {
        temporary_.clear();
        give_up();
        return;
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

replacing_file::~replacing_file() { discard(); }

void replacing_file::discard()
{
    // The cleaning up keeps the reason of the failure that led here, for a
    // caller that tells it.
    const int reason = errno;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        if (observer != nullptr) {
            observer->gone(temporary_);
        }
        temporary_.clear();
    }
    errno = reason;
}

void replacing_file::note_error(int error)
{
    if (error_ == 0) {
        error_ = error;
    }
}

void replacing_file::give_up()
{
    discard();
    if (observer != nullptr) {
        observer->failed(target_, error_ != 0 ? error_ : EIO);
    }
}

bool replacing_file::commit()
{
    if (file_ == nullptr) {
        return false;
    }
    const bool closed = std::fclose(file_) == 0;
    if (!closed) {
        note_error(errno);
    }
    file_ = nullptr;
    if (!closed || !replace_file(temporary_, target_)) {
        note_error(errno);
        give_up();
        return false;
    }
    // Told after the rename: until then an interruption removes it.
    if (observer != nullptr) {
        observer->gone(temporary_);
    }
    temporary_.clear();
    return true;
}

bool replace_file_contents(const std::string& target, std::string_view bytes)
{
    replacing_file file(target);
    if (!file.is_open()) {
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        file.note_error(errno);
        file.give_up();
        return false;
    }
    return file.commit();
}

}  // namespace vellumark
