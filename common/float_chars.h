// Reading a float or double from its decimal text, as std::from_chars does
// with std::chars_format::general. The WebAssembly build's C++ library has
// no from_chars for floating point; there the same correctly rounded reading
// comes from fast_float, whose result has the same two fields. A value out of
// the type's range reads there as an infinity or zero with no error, which
// the callers' own range checks then catch.
#ifndef VELLUMARK_COMMON_FLOAT_CHARS_H
#define VELLUMARK_COMMON_FLOAT_CHARS_H

#if defined(__EMSCRIPTEN__)
#include <fast_float/fast_float.h>
#else
#include <charconv>
#endif

namespace vellumark {

template <typename Floating>
auto float_from_chars(const char* first, const char* last, Floating& value)
{
#if defined(__EMSCRIPTEN__)
    return fast_float::from_chars(first, last, value, fast_float::chars_format::general);
#else
    return std::from_chars(first, last, value, std::chars_format::general);
#endif
}

}  // namespace vellumark

#endif
