// StorageKeyName: a storage key formatted into a fixed buffer (keys are at
// most 32 characters), and the keys of the stack's data that the device's
// code formats itself.
//
// Plain values: thread-safe as far as their owner is.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "matter/core/ids.h"

namespace chip {

class StorageKeyName {
 public:
  static constexpr size_t kKeyLengthMax = 32;

  StorageKeyName(const StorageKeyName &other) = default;
  StorageKeyName &operator=(const StorageKeyName &other) = default;
  ~StorageKeyName() { Wipe(); }

  const char *KeyName() const { return mKeyNameBuffer; }
  // False when the text was cut to fit (such a key is not used).
  bool IsInitialized() const { return mKeyNameBuffer[0] != 0; }
  bool IsUninitialized() const { return !IsInitialized(); }
  // Clears the text (keys may say which record belongs to whom).
  void Wipe() {
    volatile char *p = mKeyNameBuffer;
    for (size_t i = 0; i < sizeof(mKeyNameBuffer); ++i) p[i] = 0;
  }

  static StorageKeyName FromConst(const char *value) {
    StorageKeyName result;
    Formatted(result, "%s", value);
    return result;
  }

  static StorageKeyName __attribute__((format(printf, 1, 2))) Formatted(const char *format, ...) {
    StorageKeyName result;
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(result.mKeyNameBuffer, sizeof(result.mKeyNameBuffer), format, args);
    va_end(args);
    if (length < 0 || static_cast<size_t>(length) > kKeyLengthMax) result.Wipe();
    return result;
  }

  static StorageKeyName Uninitialized() { return StorageKeyName(); }

 private:
  StorageKeyName() { mKeyNameBuffer[0] = 0; }
  static void __attribute__((format(printf, 2, 3))) Formatted(StorageKeyName &result, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(result.mKeyNameBuffer, sizeof(result.mKeyNameBuffer), format, args);
    va_end(args);
    if (length < 0 || static_cast<size_t>(length) > kKeyLengthMax) result.Wipe();
  }

  char mKeyNameBuffer[kKeyLengthMax + 1];
};

// The keys of the stack's data that the device's code names.
class DefaultStorageKeyAllocator {
 public:
  // An attribute value of the data model: "g/a/<endpoint>/<cluster>/<attribute>".
  static StorageKeyName AttributeValue(EndpointId endpoint, ClusterId cluster, AttributeId attribute) {
    return StorageKeyName::Formatted("g/a/%x/%lx/%lx", endpoint, static_cast<unsigned long>(cluster),
                                     static_cast<unsigned long>(attribute));
  }
  // The number of user labels of an endpoint: "g/userlbl/<endpoint>".
  static StorageKeyName UserLabelLengthKey(EndpointId endpoint) {
    return StorageKeyName::Formatted("g/userlbl/%x", endpoint);
  }
  // One user label: "g/userlbl/<endpoint>/<index>".
  static StorageKeyName UserLabelIndexKey(EndpointId endpoint, uint32_t index) {
    return StorageKeyName::Formatted("g/userlbl/%x/%lx", endpoint, static_cast<unsigned long>(index));
  }
};

}  // namespace chip
