// Growable byte string with a small-string buffer, over an allocator.
//
// Three machine words: short texts (up to 2 words minus 1 bytes, 7 on the
// 32-bit chip) live inline with their NUL and a one-byte size; longer texts
// live in an allocated buffer described by pointer, size and capacity. The
// top bit of the last word tells the two forms apart (inline sets it, and no
// allocated capacity reaches it). Most strings the firmware builds are short
// tags and numbers, so the inline form saves an allocation for each.
//
// Invariants, checked by the container assertion: the text is
// NUL-terminated at its size and the size is below the capacity. Growth
// reallocates to needed × 3 / 2 bytes, needed being text plus NUL. Strings
// hold bytes: embedded NULs are allowed, sizes count bytes.
//
// Not thread-safe: one owner at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "containers/assert.h"

namespace containers {

template <typename Alloc>
class SmallString {
 public:
  static constexpr size_t kInlineCapacity = sizeof(char *) + sizeof(size_t);

  SmallString() { make_inline(); }
  SmallString(const SmallString &) = delete;
  SmallString &operator=(const SmallString &) = delete;
  ~SmallString() { reset(); }

  bool is_inline() const { return (heap_.capacity & kInlineTag) != 0; }
  size_t size() const { return is_inline() ? small_.size : heap_.size; }
  size_t capacity() const { return is_inline() ? kInlineCapacity : heap_.capacity; }
  const char *c_str() const { return is_inline() ? small_.text : heap_.text; }
  char *data() { return is_inline() ? small_.text : heap_.text; }

  // Checks the invariants; a broken one is a container assertion.
  void check() const {
    CONTAINERS_ASSERT(size() < capacity());
    CONTAINERS_ASSERT(c_str()[size()] == '\0');
  }

  // Releases the buffer and returns to the empty inline form.
  void reset() {
    if (!is_inline()) Alloc::deallocate(heap_.text);
    make_inline();
  }

  // Makes room for a text of `length` bytes (plus the NUL).
  void reserve(size_t length) {
    const size_t needed = length + 1;
    CONTAINERS_ASSERT(needed > length && needed < (kInlineTag / 3) * 2);
    if (needed <= capacity()) return;
    const size_t new_capacity = needed * 3 / 2;
    char *text = static_cast<char *>(Alloc::allocate(new_capacity));
    const size_t old_size = size();
    memcpy(text, c_str(), old_size + 1);
    if (!is_inline()) Alloc::deallocate(heap_.text);
    heap_.text = text;
    heap_.size = old_size;
    heap_.capacity = new_capacity;
  }

  // Sets the size to `length` (≤ capacity − 1) and terminates the text.
  void set_size(size_t length) {
    CONTAINERS_ASSERT(length < capacity());
    if (is_inline()) {
      small_.size = static_cast<uint8_t>(length);
    } else {
      heap_.size = length;
    }
    data()[length] = '\0';
  }

  void assign(const char *bytes, size_t length) {
    reserve(length);
    memmove(data(), bytes, length);
    set_size(length);
  }

  void append(const char *bytes, size_t length) {
    const size_t old_size = size();
    CONTAINERS_ASSERT(old_size + length >= old_size);
    // `bytes` may point into this string: remember its offset across growth.
    const char *old_text = c_str();
    const bool inside = bytes >= old_text && bytes < old_text + old_size + 1;
    const size_t offset = inside ? static_cast<size_t>(bytes - old_text) : 0;
    reserve(old_size + length);
    memmove(data() + old_size, inside ? c_str() + offset : bytes, length);
    set_size(old_size + length);
  }

  void push_back(char byte) { append(&byte, 1); }

  // Replaces `length` bytes at `position` by `bytes`; the caller has checked
  // position + length ≤ size. `bytes` must not point into this string.
  void replace(size_t position, size_t length, const char *bytes, size_t count) {
    const size_t old_size = size();
    CONTAINERS_ASSERT(position <= old_size && length <= old_size - position);
    const size_t new_size = old_size - length + count;
    reserve(new_size);
    char *text = data();
    memmove(text + position + count, text + position + length, old_size - position - length);
    memcpy(text + position, bytes, count);
    set_size(new_size);
  }

  // Drops the first `count` bytes (count ≤ size).
  void erase_front(size_t count) {
    const size_t old_size = size();
    CONTAINERS_ASSERT(count <= old_size);
    memmove(data(), c_str() + count, old_size - count);
    set_size(old_size - count);
  }

  // Takes `other`'s text, leaving `other` empty; the old text is released.
  void take(SmallString &other) {
    if (&other == this) return;
    reset();
    memcpy(static_cast<void *>(this), static_cast<const void *>(&other), sizeof(*this));
    other.make_inline();
  }

 private:
  static constexpr size_t kInlineTag = static_cast<size_t>(1) << (sizeof(size_t) * 8 - 1);

  void make_inline() {
    heap_.text = nullptr;
    heap_.size = 0;
    heap_.capacity = kInlineTag;  // inline tag, inline size 0
    small_.text[0] = '\0';
  }

  struct Heap {
    char *text;
    size_t size;
    size_t capacity;
  };
  struct Small {
    char text[kInlineCapacity];
    uint8_t size;  // overlaps the low byte of Heap::capacity (little-endian)
  };
  union {
    Heap heap_;
    Small small_;
  };
};

}  // namespace containers
