// Optional<T> and Nullable<T>: a value that may be absent (Optional) or
// null (Nullable, the data model's null). Plain values, no heap.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "matter/core/verify.h"

namespace chip {

struct NullOptionalType {
  explicit constexpr NullOptionalType(int) {}
};
constexpr NullOptionalType NullOptional{0};

template <class T>
class Optional {
 public:
  constexpr Optional() : mHasValue(false) {}
  constexpr Optional(NullOptionalType) : mHasValue(false) {}
  explicit Optional(const T &value) : mHasValue(true) { new (&mValue) T(value); }
  Optional(const Optional &other) : mHasValue(other.mHasValue) {
    if (mHasValue) new (&mValue) T(other.mValue);
  }
  Optional &operator=(const Optional &other) {
    if (this != &other) {
      ClearValue();
      if (other.mHasValue) SetValue(other.mValue);
    }
    return *this;
  }
  ~Optional() { ClearValue(); }

  static Optional Missing() { return Optional(); }
  static Optional Value(const T &value) { return Optional(value); }

  template <class... Args>
  T &Emplace(Args &&...args) {
    ClearValue();
    new (&mValue) T(std::forward<Args>(args)...);
    mHasValue = true;
    return mValue;
  }
  void SetValue(const T &value) { Emplace(value); }
  void ClearValue() {
    if (mHasValue) mValue.~T();
    mHasValue = false;
  }
  bool HasValue() const { return mHasValue; }
  // Fatal when there is no value.
  const T &Value() const {
    VerifyOrDie(mHasValue);
    return mValue;
  }
  T &Value() {
    VerifyOrDie(mHasValue);
    return mValue;
  }
  const T &ValueOr(const T &fallback) const { return mHasValue ? mValue : fallback; }

  bool operator==(const Optional &other) const {
    return mHasValue == other.mHasValue && (!mHasValue || mValue == other.mValue);
  }
  bool operator!=(const Optional &other) const { return !(*this == other); }

 private:
  bool mHasValue;
  union {
    T mValue;
  };
};

template <class T>
Optional<typename std::decay<T>::type> MakeOptional(T &&value) {
  return Optional<typename std::decay<T>::type>(std::forward<T>(value));
}

namespace app {
namespace DataModel {

struct NullNullable {
  explicit constexpr NullNullable(int) {}
};
constexpr NullNullable Null{0};

// A value that may be the data model's null.
template <class T>
class Nullable : protected Optional<T> {
 public:
  constexpr Nullable() = default;
  constexpr Nullable(NullNullable) {}
  explicit Nullable(const T &value) : Optional<T>(value) {}

  void SetNull() { Optional<T>::ClearValue(); }
  void SetNonNull(const T &value) { Optional<T>::SetValue(value); }
  bool IsNull() const { return !Optional<T>::HasValue(); }
  using Optional<T>::Value;
  using Optional<T>::ValueOr;

  bool operator==(const Nullable &other) const { return Optional<T>::operator==(other); }
  bool operator!=(const Nullable &other) const { return !(*this == other); }
};

}  // namespace DataModel
}  // namespace app

}  // namespace chip
