// What every command uses to take its arguments: readers that take words,
// numbers and hex bytes from the front of the argument text, the usage
// printer, and the check that the user pressed Ctrl+C or went away.
//
// The readers work on the caller's own argument string: not thread-safe
// (one owner), NOT interrupt-safe. A null argument is fatal.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// Index of the first space, or the whole length when there is none.
size_t args_get_first_word_length(const VunoString *args);

// Reads a 32-bit signed integer from the front: "0x" hexadecimal, "0b"
// binary, a leading "0" octal, else decimal; the digits end at the first
// character that is no digit of the base, and the rest of that word is
// dropped with it. On success stores the value, cuts the word and trims
// spaces, line ends and tabs from both ends of the rest. False (the text
// unchanged) when the text is empty, begins with a space or holds no
// number.
bool args_read_int_and_trim(VunoString *args, int32_t *value);

// Copies the first word into `word`, cuts it and trims the rest; false
// when the text is empty or begins with a space. There is no quoting.
bool args_read_string_and_trim(VunoString *args, VunoString *word);

// Decodes the first word as exactly `count` bytes of hex text (2 × count
// characters). The text is not changed. A count of 0 is true at once.
bool args_read_hex_bytes(const VunoString *args, uint8_t *bytes, size_t count);

// Takes the whole rest of the text, trimmed of spaces, line ends and tabs,
// into `rest` and empties `args`: for a last argument that may hold
// spaces, such as a certificate subject. False (nothing changed) when the
// trimmed rest is empty.
bool args_read_rest_and_trim(VunoString *args, VunoString *rest);

// Prints "usage: <command> <usage>" to stdout, led by
// "<command>: illegal option -- <argument>\r\n" when `argument` is given.
// A null command or usage is fatal. Thread-safe (the calling thread's
// stdout).
void cli_print_usage(const char *command, const char *usage, const char *argument);

// For commands that run long: true at once when the pipe is broken;
// otherwise, when a byte waits, reads it from the calling thread's stdin
// and returns whether it was Ctrl+C (ETX). A byte read is consumed
// whatever it was. Thread-safe for the thread that owns the pipe side.
bool cli_is_pipe_broken_or_is_etx_next_char(PipeSide *pipe);

#ifdef __cplusplus
}
#endif
