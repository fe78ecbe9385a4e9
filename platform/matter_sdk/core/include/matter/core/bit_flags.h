// BitFlags<E>: a set of the bits of an enumeration of flags.
#pragma once

#include <type_traits>

namespace chip {

template <class FlagsEnum, class StorageType = typename std::underlying_type<FlagsEnum>::type>
class BitFlags {
 public:
  using IntegerType = StorageType;

  constexpr BitFlags() : mValue(0) {}
  constexpr BitFlags(FlagsEnum flag) : mValue(static_cast<IntegerType>(flag)) {}
  template <class... Rest>
  constexpr BitFlags(FlagsEnum flag, Rest... rest) : mValue(static_cast<IntegerType>(flag) | BitFlags(rest...).mValue) {}
  explicit constexpr BitFlags(IntegerType value) : mValue(value) {}

  BitFlags &Set(FlagsEnum flag) {
    mValue = static_cast<IntegerType>(mValue | static_cast<IntegerType>(flag));
    return *this;
  }
  BitFlags &Set(FlagsEnum flag, bool on) { return on ? Set(flag) : Clear(flag); }
  BitFlags &Clear(FlagsEnum flag) {
    mValue = static_cast<IntegerType>(mValue & ~static_cast<IntegerType>(flag));
    return *this;
  }
  BitFlags &ClearAll() {
    mValue = 0;
    return *this;
  }
  constexpr bool Has(FlagsEnum flag) const {
    return (mValue & static_cast<IntegerType>(flag)) == static_cast<IntegerType>(flag);
  }
  constexpr bool HasAny() const { return mValue != 0; }
  constexpr IntegerType Raw() const { return mValue; }
  constexpr bool operator==(const BitFlags &other) const { return mValue == other.mValue; }

 private:
  IntegerType mValue;
};

}  // namespace chip
