// A file that replaces its target in one step, or not at all.
//
// The bytes go to a temporary file beside the target (in the same folder, so
// that the final rename is one step), under a short name of its own, so that
// a target whose name is as long as the platform allows still leaves room
// for it. commit() closes it and renames it over the target; on any failure,
// and when the object is destroyed without a commit, the temporary file is
// removed and the target stays exactly as it was.
#ifndef VELLUMARK_COMMON_REPLACING_FILE_H
#define VELLUMARK_COMMON_REPLACING_FILE_H

#include <cstdio>
#include <string>
#include <string_view>

namespace vellumark {

// Told of every temporary file before it is made and after it went (renamed
// over its target, or removed), in the thread that writes the file. A program of its
// own may set one at its start (the converter, which removes what is left
// when it is interrupted); the plug-in sets none.
class temporary_file_observer {
public:
    virtual ~temporary_file_observer() = default;
    virtual void created(const std::string& temporary, const std::string& target) = 0;
    virtual void gone(const std::string& temporary) = 0;
    // Told when a file could not replace its target, with the system's error
    // number for what failed (creating, writing, closing or renaming the
    // temporary file), in the thread that commits the file.
    virtual void failed(const std::string& /*target*/, int /*error*/) {}
};
void set_temporary_file_observer(temporary_file_observer* observer);

class replacing_file {
public:
    explicit replacing_file(std::string target);
    ~replacing_file();
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;

    // False when the temporary file could not be created.
    bool is_open() const { return file_ != nullptr; }
    const std::string& target() const { return target_; }
    // The open temporary file, unbuffered; null when not open.
    std::FILE* stream() const { return file_; }

    // Closes the temporary file and renames it over the target. False when
    // the close or the rename failed, the target then being untouched.
    bool commit();
    // Closes and removes the temporary file; the target stays as it was.
    void discard();

    // Keeps the system's error number of a write to the file that failed
    // (the first one kept), for the observer to hear of when the file is
    // given up.
    void note_error(int error);
    // Removes the temporary file as discard() does, and tells the observer
    // that the target could not be replaced, and why.
    void give_up();
    // The first error number kept; 0 when none.
    int error() const { return error_; }

private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// Replaces `target` with `bytes` through a replacing_file; false when
// anything failed, the target then being as it was and errno telling why.
bool replace_file_contents(const std::string& target, std::string_view bytes);

}  // namespace vellumark

#endif
