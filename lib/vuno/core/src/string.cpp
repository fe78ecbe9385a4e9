// VunoString over the generic small-buffer string (containers/small_string.h)
// instantiated on the firmware heap.
#include "vuno/string.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "containers/small_string.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/heap_allocator.h"

struct VunoString {
  containers::SmallString<vuno::HeapAllocator> text;
};

static_assert(sizeof(void *) != 4 || sizeof(VunoString) == 12, "VunoString is three words on the chip");

// A failed argument check crashes with the expression as the message.
#define VUNO_STRING_ASSERT(expr) ((expr) ? (void)0 : vuno_crash(#expr))

namespace {

const containers::SmallString<vuno::HeapAllocator> &text_of(const VunoString *string) {
  VUNO_STRING_ASSERT(string != nullptr);
  string->text.check();
  return string->text;
}

containers::SmallString<vuno::HeapAllocator> &text_of(VunoString *string) {
  VUNO_STRING_ASSERT(string != nullptr);
  string->text.check();
  return string->text;
}

int compare_bytes(const char *a, size_t a_size, const char *b, size_t b_size) {
  const size_t common = a_size < b_size ? a_size : b_size;
  const int result = memcmp(a, b, common);
  if (result != 0) return result;
  if (a_size == b_size) return 0;
  return a_size < b_size ? -1 : 1;
}

uint32_t load32(const uint8_t *bytes) {
  uint32_t value;
  memcpy(&value, bytes, sizeof(value));
  return value;
}

}  // namespace

extern "C" {

VunoString *vuno_string_alloc(void) {
  void *memory = memmgr_malloc(sizeof(VunoString));
  return new (memory) VunoString();
}

VunoString *vuno_string_alloc_set(const VunoString *source) {
  VunoString *string = vuno_string_alloc();
  vuno_string_set(string, source);
  return string;
}

VunoString *vuno_string_alloc_set_str(const char *text) {
  VunoString *string = vuno_string_alloc();
  vuno_string_set_str(string, text);
  return string;
}

VunoString *vuno_string_alloc_vprintf(const char *format, va_list args) {
  VunoString *string = vuno_string_alloc();
  vuno_string_vprintf(string, format, args);
  return string;
}

void vuno_string_free(VunoString *string) {
  VUNO_STRING_ASSERT(string != nullptr);
  string->~VunoString();
  memmgr_free(string);
}

void vuno_string_reset(VunoString *string) { text_of(string).reset(); }

void vuno_string_move(VunoString *destination, VunoString *source) {
  text_of(destination).take(text_of(source));
  vuno_string_free(source);
}

const char *vuno_string_get_cstr(const VunoString *string) { return text_of(string).c_str(); }
size_t vuno_string_size(const VunoString *string) { return text_of(string).size(); }
bool vuno_string_empty(const VunoString *string) { return text_of(string).size() == 0; }

char vuno_string_get_char(const VunoString *string, size_t index) {
  const auto &text = text_of(string);
  VUNO_STRING_ASSERT(index < text.size());
  return text.c_str()[index];
}

void vuno_string_set(VunoString *string, const VunoString *source) {
  auto &text = text_of(string);
  const auto &from = text_of(source);
  if (string == source) return;
  text.assign(from.c_str(), from.size());
}

void vuno_string_set_str(VunoString *string, const char *text) {
  VUNO_STRING_ASSERT(text != nullptr);
  text_of(string).assign(text, strlen(text));
}

void vuno_string_set_n(VunoString *string, const VunoString *source, size_t offset, size_t length) {
  auto &text = text_of(string);
  const auto &from = text_of(source);
  VUNO_STRING_ASSERT(offset <= from.size());
  const size_t available = from.size() - offset;
  // A substring of the string itself never needs to grow it, so the source
  // bytes stay in place while they are moved.
  text.assign(from.c_str() + offset, length < available ? length : available);
}

void vuno_string_cat_str(VunoString *string, const char *text) {
  VUNO_STRING_ASSERT(text != nullptr);
  text_of(string).append(text, strlen(text));
}

void vuno_string_push_back(VunoString *string, char byte) { text_of(string).push_back(byte); }

int vuno_string_vprintf(VunoString *string, const char *format, va_list args) {
  auto &text = text_of(string);
  VUNO_STRING_ASSERT(format != nullptr);
  va_list copy;
  va_copy(copy, args);
  int result = vsnprintf(text.data(), text.capacity(), format, copy);
  va_end(copy);
  if (result < 0) {
    text.set_size(0);
    return result;
  }
  if (static_cast<size_t>(result) >= text.capacity()) {
    text.reserve(static_cast<size_t>(result));
    va_copy(copy, args);
    result = vsnprintf(text.data(), text.capacity(), format, copy);
    va_end(copy);
    if (result < 0) {
      text.set_size(0);
      return result;
    }
  }
  text.set_size(static_cast<size_t>(result));
  return result;
}

int vuno_string_printf(VunoString *string, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vuno_string_vprintf(string, format, args);
  va_end(args);
  return result;
}

int vuno_string_cat_vprintf(VunoString *string, const char *format, va_list args) {
  auto &text = text_of(string);
  VunoString *formatted = vuno_string_alloc();
  const int result = vuno_string_vprintf(formatted, format, args);
  if (result > 0) text.append(formatted->text.c_str(), formatted->text.size());
  vuno_string_free(formatted);
  return result;
}

int vuno_string_cat_printf(VunoString *string, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vuno_string_cat_vprintf(string, format, args);
  va_end(args);
  return result;
}

int vuno_string_cmp(const VunoString *a, const VunoString *b) {
  const auto &x = text_of(a);
  const auto &y = text_of(b);
  return compare_bytes(x.c_str(), x.size(), y.c_str(), y.size());
}

int vuno_string_cmp_str(const VunoString *string, const char *text) {
  const auto &x = text_of(string);
  VUNO_STRING_ASSERT(text != nullptr);
  return compare_bytes(x.c_str(), x.size(), text, strlen(text));
}

bool vuno_string_equal(const VunoString *a, const VunoString *b) { return vuno_string_cmp(a, b) == 0; }
bool vuno_string_equal_str(const VunoString *string, const char *text) {
  return vuno_string_cmp_str(string, text) == 0;
}

bool vuno_string_start_with(const VunoString *string, const VunoString *prefix) {
  const auto &x = text_of(string);
  const auto &p = text_of(prefix);
  return p.size() <= x.size() && memcmp(x.c_str(), p.c_str(), p.size()) == 0;
}

size_t vuno_string_search_char(const VunoString *string, char needle, size_t start) {
  const auto &text = text_of(string);
  VUNO_STRING_ASSERT(start <= text.size());
  const void *found = memchr(text.c_str() + start, needle, text.size() - start);
  return found == nullptr ? VUNO_STRING_NOT_FOUND : static_cast<size_t>(static_cast<const char *>(found) - text.c_str());
}

size_t vuno_string_search_str(const VunoString *string, const char *needle, size_t start) {
  const auto &text = text_of(string);
  VUNO_STRING_ASSERT(needle != nullptr);
  VUNO_STRING_ASSERT(start <= text.size());
  const size_t needle_size = strlen(needle);
  const char *bytes = text.c_str();
  for (size_t index = start; index + needle_size <= text.size(); index++) {
    if (memcmp(bytes + index, needle, needle_size) == 0) return index;
  }
  return VUNO_STRING_NOT_FOUND;
}

void vuno_string_replace_at(VunoString *string, size_t position, size_t length, const char *text) {
  auto &self = text_of(string);
  VUNO_STRING_ASSERT(text != nullptr);
  // Checked whatever the two lengths: an equal-length replacement past the
  // end would write beyond the text.
  VUNO_STRING_ASSERT(position <= self.size() && length <= self.size() - position);
  const size_t count = strlen(text);
  const char *old_text = self.c_str();
  if (text >= old_text && text <= old_text + self.size()) {
    // The replacement is part of this string: replace from a copy.
    VunoString *copy = vuno_string_alloc_set_str(text);
    self.replace(position, length, copy->text.c_str(), count);
    vuno_string_free(copy);
    return;
  }
  self.replace(position, length, text, count);
}

void vuno_string_left(VunoString *string, size_t index) {
  auto &text = text_of(string);
  if (index < text.size()) text.set_size(index);
}

void vuno_string_right(VunoString *string, size_t index) {
  auto &text = text_of(string);
  text.erase_front(index < text.size() ? index : text.size());
}

void vuno_string_mid(VunoString *string, size_t index, size_t size) {
  vuno_string_right(string, index);
  vuno_string_left(string, size);
}

void vuno_string_trim(VunoString *string, const char *chars) {
  auto &text = text_of(string);
  VUNO_STRING_ASSERT(chars != nullptr);
  const size_t set_size = strlen(chars);
  const char *bytes = text.c_str();
  size_t end = text.size();
  while (end > 0 && memchr(chars, bytes[end - 1], set_size) != nullptr) end--;
  size_t begin = 0;
  while (begin < end && memchr(chars, bytes[begin], set_size) != nullptr) begin++;
  text.set_size(end);
  text.erase_front(begin);
}

uint32_t vuno_string_hash(const VunoString *string) {
  const auto &text = text_of(string);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.c_str());
  size_t remaining = text.size();
  constexpr uint32_t kMultiplier = 0xAD3E7u;
  uint32_t h = 0x811C9DC5u;
  for (; remaining >= 8; remaining -= 8, bytes += 8) {
    const uint32_t w0 = load32(bytes);
    const uint32_t w1 = load32(bytes + 4);
    h = (h ^ w1 ^ ((w0 << 5) | (w0 >> 27))) * kMultiplier;
  }
  if (remaining >= 4) {
    h = (h ^ load32(bytes)) * kMultiplier;
    bytes += 4;
    remaining -= 4;
  }
  if (remaining >= 2) {
    uint16_t half;
    memcpy(&half, bytes, sizeof(half));
    h = (h ^ half) * kMultiplier;
    bytes += 2;
    remaining -= 2;
  }
  if (remaining >= 1) h = (h ^ *bytes) * kMultiplier;
  return h ^ (h >> 16);
}

}  // extern "C"
