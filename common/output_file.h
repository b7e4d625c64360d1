// The output stream of every writer: a buffer, the line ends, and the
// writers' primitives (texts, characters, numbers).
//
// Text handed to it is buffered in large blocks; every "\n" reaches the disk as
// a carriage return and a line feed, on every platform (the file itself is
// written in binary, so all builds write the same bytes). There is no
// byte-order mark.
//
// Nothing is ever left half-written: the file replaces its target only at
// commit(), after every byte was written (common/replacing_file). Full
// buffers are written in the writer's thread, or handed to the block sink
// that the program set (common/block_sink).
#ifndef VELLUMARK_COMMON_OUTPUT_FILE_H
#define VELLUMARK_COMMON_OUTPUT_FILE_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/block_sink.h"
#include "common/checks.h"
#include "common/number_format.h"
#include "common/replacing_file.h"

namespace vellumark {

class output_file {
public:
    explicit output_file(std::string target);
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // False when the temporary file could not be created.
    bool is_open() const { return open_; }
    const std::string& target() const { return file_.target(); }

    // Text, with "\n" written as "\r\n". The writers hand over millions of
    // short pieces, so those go straight into the buffer here; long texts
    // take the general way.
    void text(std::string_view text)
    {
        if (text.size() <= short_text && buffer_size - used_ >= 2 * short_text && open_) {
            char* out = buffer_.get() + used_;
            for (const char c : text) {
                if (c == '\n') {
                    *out++ = '\r';
                }
                *out++ = c;
            }
            used_ = static_cast<std::size_t>(out - buffer_.get());
            return;
        }
        long_text(text);
    }
    // Text already in the file's form, every line end a carriage return and a
    // line feed (see file_form), copied as it is: for a long constant text
    // written many times, or a line written before and kept.
    void file_form_text(std::string_view converted)
    {
        if (converted.size() <= buffer_size - used_ && open_) {
            std::memcpy(buffer_.get() + used_, converted.data(), converted.size());
            used_ += converted.size();
            return;
        }
        file_form_text_in_parts(converted);
    }
    // Text in the file's form, its first `size` bytes kept in a small block:
    // the whole block is copied, which is quicker than a copy of any length,
    // and only `size` bytes count.
    template <std::size_t block>
    void file_form_block(const char (&data)[block], std::size_t size)
    {
        if (open_) {
            std::memcpy(reserve(block), data, block);
            used_ += size;
        }
    }
    // A short line written in place: line_room(most) gives room for `most`
    // bytes (null when the file is not open), the writer fills it in the
    // file's form and hands the end of what it wrote to line_written.
    char* line_room(std::size_t most) { return open_ ? reserve(most) : nullptr; }
    void line_written(const char* end)
    {
        VELLUMARK_ASSERT(end >= buffer_.get() + used_ && end <= buffer_.get() + buffer_size,
                         "a line ends within the room made for it");
        used_ = static_cast<std::size_t>(end - buffer_.get());
    }
    // For a writer that keeps what it wrote: mark(room) makes room for `room`
    // bytes, so that writing no more than that does not flush the buffer, and
    // returns where the buffer stands; written_since(mark) then gives the
    // bytes written since, in the file's form (empty when nothing is written,
    // the file not being open). The whole room may be read, written or not.
    std::size_t mark(std::size_t room)
    {
        if (!open_) {
            return 0;
        }
        reserve(room);
        return used_;
    }
    std::string_view written_since(std::size_t mark) const
    {
        if (!open_) {
            return {};
        }
        return {buffer_.get() + mark, used_ - mark};
    }
    // The text as text() would write it: every "\n" as "\r\n".
    static std::string file_form(std::string_view text);
    void text(char character)
    {
        if (!open_) {
            return;
        }
        char* out = reserve(2);
        if (character == '\n') {
            *out++ = '\r';
        }
        *out++ = character;
        used_ = static_cast<std::size_t>(out - buffer_.get());
    }
    // "%f" of the number format.
    void number(float value)
    {
        if (open_) {
            used_ += format_fixed6(value, reserve(max_fixed6_length));
        }
    }
    void number(double value)
    {
        if (open_) {
            used_ += format_fixed6(value, reserve(max_fixed6_length));
        }
    }
    // Three numbers of the number format, one blank apart: a position, a
    // normal or a colour, as all three files write them.
    void three_numbers(float x, float y, float z)
    {
        number(x);
        text(' ');
        number(y);
        text(' ');
        number(z);
    }
    // "%d".
    void integer(long long value)
    {
        if (open_) {
            used_ += format_integer(value, reserve(max_integer_length));
        }
    }

    // Moves the finished file over the target. True when every byte reached
    // the target; false when anything failed, the target then being
    // untouched.
    bool commit();

private:
    static constexpr std::size_t buffer_size = std::size_t{1} << 20;
    // Texts up to this length take the fast way.
    static constexpr std::size_t short_text = 64;

    void long_text(std::string_view text);
    void file_form_text_in_parts(std::string_view converted);
    // Room for size bytes at buffer_.get() + used_, flushing first if need be.
    char* reserve(std::size_t size)
    {
        if (buffer_size - used_ < size) {
            flush_buffer();
        }
        return buffer_.get() + used_;
    }
    // Hands the full buffer over to be written (more is to come).
    void flush_buffer();
    // Writes or hands over the used part of the buffer.
    void write_buffer();
    // Writes what the buffer holds and waits until every byte handed over
    // is written; false when any write failed.
    bool write_rest();
    void discard();

    replacing_file file_;
    bool open_ = false;
    std::unique_ptr<char[]> buffer_;
    // Made at the first full buffer, when the program set a maker.
    std::unique_ptr<block_sink> sink_;
    bool sink_asked_ = false;
    std::size_t used_ = 0;
    bool failed_ = false;
    bool committed_ = false;
};

}  // namespace vellumark

#endif
