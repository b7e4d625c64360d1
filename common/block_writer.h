// Writes the blocks of one output file on a thread of its own, so that the
// system's copying of one block into the file cache overlaps the filling of
// the next. One block is written at a time, in the order handed over; the
// caller fills the other.
//
// Only a program of its own turns this on (set_block_sink_maker with
// make_block_writer): the plug-in never links it and starts no thread.
#ifndef VELLUMARK_COMMON_BLOCK_WRITER_H
#define VELLUMARK_COMMON_BLOCK_WRITER_H

#include <cstddef>
#include <cstdio>
#include <memory>

#include "common/block_sink.h"

namespace vellumark {

// The block sink maker for set_block_sink_maker. Where the C++ library has
// no threads (a MinGW build with Win32 threads) it makes none, and each file
// writes its own blocks.
std::unique_ptr<block_sink> make_block_writer(std::FILE* file, std::size_t block_size);

}  // namespace vellumark

#endif
