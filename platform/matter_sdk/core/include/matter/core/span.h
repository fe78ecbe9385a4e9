// Span / FixedSpan / MutableByteSpan: a pointer and a length over memory the
// span does not own. A span may be cut (reduce_size) but never grown.
//
// Plain values: thread-safe as far as the memory they view is.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "matter/core/error.h"
#include "matter/core/verify.h"

namespace chip {

template <class T>
class Span {
 public:
  using pointer = T *;

  constexpr Span() : mDataBuf(nullptr), mDataLen(0) {}
  constexpr Span(pointer data, size_t length) : mDataBuf(data), mDataLen(length) {}
  template <size_t N>
  constexpr explicit Span(T (&array)[N]) : mDataBuf(array), mDataLen(N) {}
  // A span of const elements from one of mutable elements.
  template <class U, typename = typename std::enable_if<std::is_same<const U, T>::value>::type>
  constexpr Span(const Span<U> &other) : mDataBuf(other.data()), mDataLen(other.size()) {}

  constexpr pointer data() const { return mDataBuf; }
  constexpr size_t size() const { return mDataLen; }
  constexpr bool empty() const { return mDataLen == 0; }
  constexpr pointer begin() const { return mDataBuf; }
  constexpr pointer end() const { return mDataBuf + mDataLen; }
  T &operator[](size_t index) const {
    VerifyOrDie(index < mDataLen);
    return mDataBuf[index];
  }

  // The first `count` elements (fatal when past the end).
  Span SubSpan(size_t offset, size_t count) const {
    VerifyOrDie(offset <= mDataLen && count <= mDataLen - offset);
    return Span(mDataBuf + offset, count);
  }
  Span SubSpan(size_t offset) const { return SubSpan(offset, mDataLen - offset); }

  // Cuts the span to `size` elements (fatal when larger than now).
  void reduce_size(size_t size) {
    VerifyOrDie(size <= mDataLen);
    mDataLen = size;
  }

  bool data_equal(const Span<const T> &other) const {
    return mDataLen == other.size() && (mDataLen == 0 || memcmp(mDataBuf, other.data(), mDataLen * sizeof(T)) == 0);
  }

 private:
  pointer mDataBuf;
  size_t mDataLen;
};

// A span whose length is part of its type.
template <class T, size_t N>
class FixedSpan {
 public:
  constexpr FixedSpan() : mDataBuf(nullptr) {}
  constexpr explicit FixedSpan(T *data) : mDataBuf(data) {}
  constexpr explicit FixedSpan(T (&array)[N]) : mDataBuf(array) {}
  constexpr T *data() const { return mDataBuf; }
  constexpr size_t size() const { return N; }
  constexpr bool empty() const { return data() == nullptr; }

 private:
  T *mDataBuf;
};

using ByteSpan = Span<const uint8_t>;
using MutableByteSpan = Span<uint8_t>;
using CharSpan = Span<const char>;
using MutableCharSpan = Span<char>;
template <size_t N>
using FixedByteSpan = FixedSpan<const uint8_t, N>;

// A span over a NUL-terminated text, without the terminator.
inline CharSpan CharSpanFromCString(const char *text) { return CharSpan(text, text != nullptr ? strlen(text) : 0); }

// Copies `from` into `to` and cuts `to` to the bytes copied; 0x19 when `to`
// is smaller (nothing copied).
inline CHIP_ERROR CopySpanToMutableSpan(ByteSpan from, MutableByteSpan &to) {
  VerifyOrReturnError(to.size() >= from.size(), CHIP_ERROR_BUFFER_TOO_SMALL);
  if (!from.empty()) memcpy(to.data(), from.data(), from.size());
  to.reduce_size(from.size());
  return CHIP_NO_ERROR;
}
inline CHIP_ERROR CopyCharSpanToMutableCharSpan(CharSpan from, MutableCharSpan &to) {
  VerifyOrReturnError(to.size() >= from.size(), CHIP_ERROR_BUFFER_TOO_SMALL);
  if (!from.empty()) memcpy(to.data(), from.data(), from.size());
  to.reduce_size(from.size());
  return CHIP_NO_ERROR;
}

}  // namespace chip
