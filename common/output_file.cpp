#include "common/output_file.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "common/fault_injection.h"

namespace vellumark {

output_file::output_file(std::string target) : file_(std::move(target)), open_(file_.is_open())
{
    if (open_) {
        buffer_.reset(new char[buffer_size]);
    }
}

output_file::~output_file()
{
    if (!committed_) {
        discard();
    }
}

void output_file::discard()
{
    if (sink_ != nullptr) {
        sink_->finish();
        sink_.reset();
    }
    open_ = false;
    file_.discard();
}

void output_file::write_buffer()
{
    // A test's fault budget may let only part of the block through, as a
    // full disk would.
    const std::size_t allowed = fault_injection::bytes_allowed(used_);
    if (sink_ != nullptr) {
        sink_->submit(buffer_, allowed);
        failed_ = sink_->failed() || allowed < used_;
    } else if (std::fwrite(buffer_.get(), 1, allowed, file_.stream()) != allowed) {
        failed_ = true;
        file_.note_error(errno);
    } else {
        failed_ = allowed < used_;
    }
    if (allowed < used_) {
        file_.note_error(ENOSPC);
    }
}

void output_file::flush_buffer()
{
    if (open_ && used_ != 0 && !failed_) {
        // A file larger than the buffer goes to the program's block sink from
        // its first full buffer on; without one, or where it cannot be made,
        // this thread writes.
        if (!sink_asked_) {
            sink_asked_ = true;
            if (const block_sink_maker maker = current_block_sink_maker()) {
                try {
                    sink_ = maker(file_.stream(), buffer_size);
                } catch (const std::exception&) {
                    sink_.reset();
                }
            }
        }
        write_buffer();
    }
    used_ = 0;
}

bool output_file::write_rest()
{
    if (used_ != 0 && !failed_) {
        write_buffer();
    }
    used_ = 0;
    if (sink_ != nullptr) {
        failed_ = !sink_->finish() || failed_;
        if (failed_) {
            file_.note_error(sink_->error());
        }
        sink_.reset();
    }
    return !failed_;
}

void output_file::long_text(std::string_view text)
{
    if (!open_) {
        return;
    }
    // Line by line straight into the buffer: each piece up to a line end,
    // then the carriage return and line feed. A piece that does not fit the
    // room left goes in parts.
    const char* cursor = text.data();
    const char* const end = cursor + text.size();
    while (cursor < end) {
        if (buffer_size - used_ < 3) {
            flush_buffer();
        }
        const std::size_t room = buffer_size - used_ - 2;
        const auto left = static_cast<std::size_t>(end - cursor);
        const std::size_t span = left < room ? left : room;
        const auto* newline = static_cast<const char*>(std::memchr(cursor, '\n', span));
        const std::size_t piece = newline != nullptr ? static_cast<std::size_t>(newline - cursor) : span;
        char* out = buffer_.get() + used_;
        std::memcpy(out, cursor, piece);
        used_ += piece;
        cursor += piece;
        if (newline != nullptr) {
            out[piece] = '\r';
            out[piece + 1] = '\n';
            used_ += 2;
            ++cursor;
        }
    }
}

void output_file::file_form_text_in_parts(std::string_view converted)
{
    if (!open_) {
        return;
    }
    const char* cursor = converted.data();
    std::size_t left = converted.size();
    while (left > 0) {
        if (used_ == buffer_size) {
            flush_buffer();
        }
        const std::size_t room = buffer_size - used_;
        const std::size_t chunk = left < room ? left : room;
        std::memcpy(buffer_.get() + used_, cursor, chunk);
        used_ += chunk;
        cursor += chunk;
        left -= chunk;
    }
}

std::string output_file::file_form(std::string_view text)
{
    std::string converted;
    converted.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') {
            converted.push_back('\r');
        }
        converted.push_back(c);
    }
    return converted;
}

bool output_file::commit()
{
    if (!open_ || committed_) {
        return false;
    }
    write_rest();
    open_ = false;
    if (failed_) {
        file_.give_up();
        return false;
    }
    if (!file_.commit()) {
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace vellumark
