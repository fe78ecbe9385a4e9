// VunoString: the growable byte string used for all text building.
//
// A 12-byte heap object made by an _alloc call and released by
// vuno_string_free. Texts of up to 7 bytes live inline; longer ones in a heap
// buffer that grows to (needed × 3 / 2) bytes. The text is always
// NUL-terminated at its size. Sizes and indices count bytes. A null string,
// a null text argument or an index out of range is a fatal assertion whose
// crash message is the failed expression.
//
// Not thread-safe: a string has one owner at a time. Not interrupt-safe
// (strings allocate from the heap).
#pragma once

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoString VunoString;

#define VUNO_STRING_NOT_FOUND ((size_t)-1)

VunoString *vuno_string_alloc(void);
VunoString *vuno_string_alloc_set(const VunoString *source);
VunoString *vuno_string_alloc_set_str(const char *text);
VunoString *vuno_string_alloc_vprintf(const char *format, va_list args);
void vuno_string_free(VunoString *string);

// Empties the string and releases its heap buffer.
void vuno_string_reset(VunoString *string);
// `destination` takes `source`'s text (its own is released); `source` is freed.
void vuno_string_move(VunoString *destination, VunoString *source);

// Valid until the next change of the string.
const char *vuno_string_get_cstr(const VunoString *string);
size_t vuno_string_size(const VunoString *string);
bool vuno_string_empty(const VunoString *string);
char vuno_string_get_char(const VunoString *string, size_t index);

void vuno_string_set(VunoString *string, const VunoString *source);
void vuno_string_set_str(VunoString *string, const char *text);
// At most `length` bytes of `source` from `offset` (≤ the source's size).
void vuno_string_set_n(VunoString *string, const VunoString *source, size_t offset, size_t length);

void vuno_string_cat_str(VunoString *string, const char *text);
void vuno_string_push_back(VunoString *string, char byte);

// Replace the text by formatted text; return the formatter's result (a
// negative result leaves the string empty).
int vuno_string_printf(VunoString *string, const char *format, ...) __attribute__((format(printf, 2, 3)));
int vuno_string_vprintf(VunoString *string, const char *format, va_list args);
// Append formatted text; return the formatter's result.
int vuno_string_cat_printf(VunoString *string, const char *format, ...) __attribute__((format(printf, 2, 3)));
int vuno_string_cat_vprintf(VunoString *string, const char *format, va_list args);

// Ordered as strcmp over the bytes.
int vuno_string_cmp(const VunoString *a, const VunoString *b);
int vuno_string_cmp_str(const VunoString *string, const char *text);
bool vuno_string_equal(const VunoString *a, const VunoString *b);
bool vuno_string_equal_str(const VunoString *string, const char *text);
// Whether `string` begins with `prefix`'s text.
bool vuno_string_start_with(const VunoString *string, const VunoString *prefix);

// Index of the first occurrence at or after `start` (≤ size), or
// VUNO_STRING_NOT_FOUND.
size_t vuno_string_search_char(const VunoString *string, char needle, size_t start);
size_t vuno_string_search_str(const VunoString *string, const char *needle, size_t start);

// Replaces `length` bytes at `position` by `text`; position + length must
// not pass the size.
void vuno_string_replace_at(VunoString *string, size_t position, size_t length, const char *text);
// Keeps the first `index` bytes (unchanged when index ≥ size).
void vuno_string_left(VunoString *string, size_t index);
// Drops the first `index` bytes (empty when index ≥ size).
void vuno_string_right(VunoString *string, size_t index);
// right(index), then left(size).
void vuno_string_mid(VunoString *string, size_t index, size_t size);
// Removes leading and trailing bytes that are in `chars`.
void vuno_string_trim(VunoString *string, const char *chars);

uint32_t vuno_string_hash(const VunoString *string);

#ifdef __cplusplus
}
#endif
