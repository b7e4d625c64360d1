#include "common/block_sink.h"

namespace vellumark {
namespace {

// Set at most once, at a program's start, before any file is written.
block_sink_maker installed_maker = nullptr;

}  // namespace

void set_block_sink_maker(block_sink_maker maker) { installed_maker = maker; }

block_sink_maker current_block_sink_maker() { return installed_maker; }

}  // namespace vellumark
