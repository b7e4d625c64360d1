// Where an output file's full buffers go.
//
// By default output_file writes each full buffer itself, in the thread that
// writes the file: the plug-in runs inside the modeller, on the thread that
// calls it, and starts no thread. A program of its own (the converter) may
// set a block sink maker once at its start, before any file is written, so
// that large files are handed to the system on a thread of their own
// (common/block_writer).
#ifndef VELLUMARK_COMMON_BLOCK_SINK_H
#define VELLUMARK_COMMON_BLOCK_SINK_H

#include <cstddef>
#include <cstdio>
#include <memory>

namespace vellumark {

class block_sink {
public:
    virtual ~block_sink() = default;
    // Hands over the first `size` bytes of `block` to be written to the
    // file, and gives back in `block` a buffer of the same size to fill
    // next. A block that does not reach the file whole is a failed write.
    virtual void submit(std::unique_ptr<char[]>& block, std::size_t size) = 0;
    // Waits until every block handed over is written. False when any write
    // failed.
    virtual bool finish() = 0;
    // Whether a write has failed so far (later blocks are then dropped).
    virtual bool failed() = 0;
    // The system's error number of the first write that failed; 0 when none
    // failed, or when the system gave none.
    virtual int error() = 0;
};

// Makes the sink of one file (which stays the caller's), for blocks of
// block_size bytes. May throw when it cannot; the file is then written
// without one.
using block_sink_maker = std::unique_ptr<block_sink> (*)(std::FILE* file, std::size_t block_size);

// Null (the default): every output file writes its own blocks.
void set_block_sink_maker(block_sink_maker maker);
block_sink_maker current_block_sink_maker();

}  // namespace vellumark

#endif
