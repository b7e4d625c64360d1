// Preconditions stated and checked beside the code that relies on them: a
// fast path says what it assumes, in code. Checked in builds without NDEBUG
// (the tests' sanitizer build among them), where a broken one stops the
// program with its text; free in a Release build.
#ifndef VELLUMARK_COMMON_CHECKS_H
#define VELLUMARK_COMMON_CHECKS_H

#include <cassert>

#define VELLUMARK_ASSERT(condition, message) assert((condition) && (message))

#endif
