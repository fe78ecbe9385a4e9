// The glue's own printf engine: formats into a character sink.
//
// Conversions: d i u o x X c s p f F %, with the flags - + space # 0, a
// field width and a precision (digits or *), and the length modifiers hh h
// l ll j z t. %f rounds on the exact binary value as the C library does,
// computes up to 20 fraction digits (further requested ones print as 0)
// and prints values from 2^64 up with their leading twenty digits; e E g G a A are taken as %f so that the argument list
// stays in step. %n writes nothing. An unknown conversion character is
// printed as it is.
#pragma once

#include <stdarg.h>

namespace print {

using Sink = void (*)(char character, void* context);

// Formats `format` with `args` into `sink` and returns the number of
// characters produced. Reentrant: thread-safe and interrupt-safe as far as
// `sink` is.
int vformat(Sink sink, void* context, const char* format, va_list args);

}  // namespace print
