// CHIP_ERROR: the Matter stack's result type, one 32-bit value.
//
// The top byte is the range: 0 the SDK's own errors (their part in bits
// 8..15, the code in bits 0..7, so core errors are plain numbers such as
// 0x2F), 1 the operating system's (here the core runtime's status, its low
// 24 bits), 2 POSIX, 3 lwIP. Zero is success in every range.
//
// ErrorStr formats an error through the registered formatters (the first
// that knows the error wins) or as "Error 0x%08lX". Formatters are linked
// at stack start and never removed.
//
// ChipError values: thread-safe and interrupt-safe (plain values).
// RegisterErrorFormatter: NOT thread-safe (start-up, loop thread).
// ErrorStr: NOT thread-safe (one static buffer); call on the loop thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace chip {

class ChipError {
 public:
  using StorageType = uint32_t;

  enum class Range : uint8_t {
    kSDK = 0x0,
    kOS = 0x1,
    kPOSIX = 0x2,
    kLwIP = 0x3,
  };

  // The SDK's parts inside its range.
  enum class SdkPart : uint8_t {
    kCore = 0,
    kInet = 1,
    kDevice = 2,
  };

  constexpr ChipError() : mError(0) {}
  explicit constexpr ChipError(StorageType error) : mError(error) {}
  constexpr ChipError(Range range, StorageType value) : mError(MakeInteger(range, value)) {}
  constexpr ChipError(SdkPart part, uint8_t code) : mError(MakeInteger(part, code)) {}

  static constexpr StorageType MakeInteger(Range range, StorageType value) {
    return (static_cast<StorageType>(range) << 24) | (value & 0xFFFFFFu);
  }
  static constexpr StorageType MakeInteger(SdkPart part, uint8_t code) {
    return (static_cast<StorageType>(part) << 8) | code;
  }

  constexpr StorageType AsInteger() const { return mError; }
  constexpr Range GetRange() const { return static_cast<Range>(mError >> 24); }
  constexpr StorageType GetValue() const { return mError & 0xFFFFFFu; }
  constexpr bool IsSuccess() const { return mError == 0; }
  constexpr bool IsRange(Range range) const { return GetRange() == range; }

  constexpr bool operator==(const ChipError &other) const { return mError == other.mError; }
  constexpr bool operator!=(const ChipError &other) const { return mError != other.mError; }

  // The text ErrorStr gives for this error.
  const char *AsString() const;

 private:
  StorageType mError;
};

}  // namespace chip

using CHIP_ERROR = chip::ChipError;

#define CHIP_CORE_ERROR(code) chip::ChipError(chip::ChipError::SdkPart::kCore, (code))
#define CHIP_DEVICE_CONFIG_ERROR(code) chip::ChipError(chip::ChipError::SdkPart::kDevice, (code))
#define CHIP_INET_ERROR(code) chip::ChipError(chip::ChipError::SdkPart::kInet, (code))

#define CHIP_NO_ERROR chip::ChipError(0)
#define CHIP_ERROR_INCORRECT_STATE CHIP_CORE_ERROR(0x03)
#define CHIP_ERROR_NO_MEMORY CHIP_CORE_ERROR(0x0B)
#define CHIP_ERROR_WRONG_KEY_TYPE CHIP_CORE_ERROR(0x0F)
#define CHIP_ERROR_INTEGRITY_CHECK_FAILED CHIP_CORE_ERROR(0x13)
#define CHIP_ERROR_INVALID_SIGNATURE CHIP_CORE_ERROR(0x14)
#define CHIP_ERROR_BUFFER_TOO_SMALL CHIP_CORE_ERROR(0x19)
#define CHIP_ERROR_DUPLICATE_KEY_ID CHIP_CORE_ERROR(0x1A)
#define CHIP_ERROR_UNINITIALIZED CHIP_CORE_ERROR(0x1C)
#define CHIP_ERROR_INVALID_STRING_LENGTH CHIP_CORE_ERROR(0x1E)
// TLV codec errors.
#define CHIP_ERROR_END_OF_TLV CHIP_CORE_ERROR(0x21)
#define CHIP_ERROR_TLV_UNDERRUN CHIP_CORE_ERROR(0x22)
#define CHIP_ERROR_INVALID_TLV_ELEMENT CHIP_CORE_ERROR(0x23)
#define CHIP_ERROR_INVALID_TLV_TAG CHIP_CORE_ERROR(0x24)
#define CHIP_ERROR_WRONG_TLV_TYPE CHIP_CORE_ERROR(0x26)
#define CHIP_ERROR_TLV_CONTAINER_OPEN CHIP_CORE_ERROR(0x27)
#define CHIP_ERROR_NOT_IMPLEMENTED CHIP_CORE_ERROR(0x2D)
#define CHIP_ERROR_INVALID_ARGUMENT CHIP_CORE_ERROR(0x2F)
#define CHIP_ERROR_TIMEOUT CHIP_CORE_ERROR(0x32)
#define CHIP_ERROR_NOT_FOUND CHIP_CORE_ERROR(0x33)
// The certification declaration has not been received yet.
#define CHIP_ERROR_CERT_NOT_FOUND CHIP_CORE_ERROR(0x53)
#define CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE CHIP_CORE_ERROR(0x6C)
// A diagnostic value the device does not keep (the up time).
#define CHIP_ERROR_VALUE_UNAVAILABLE CHIP_CORE_ERROR(0x86)
#define CHIP_ERROR_INVALID_INTEGER_VALUE CHIP_CORE_ERROR(0x8F)
#define CHIP_ERROR_PERSISTED_STORAGE_FAILED CHIP_CORE_ERROR(0x9F)
#define CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND CHIP_CORE_ERROR(0xA0)
#define CHIP_ERROR_INTERNAL CHIP_CORE_ERROR(0xAC)
#define CHIP_ERROR_WRITE_FAILED CHIP_CORE_ERROR(0xAF)
#define CHIP_ERROR_REAL_TIME_NOT_SYNCED CHIP_CORE_ERROR(0xBF)
// The device has no MAC address to offer (DNS-SD then picks a random host name).
#define CHIP_ERROR_MAC_UNAVAILABLE CHIP_CORE_ERROR(0xD8)
#define CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND CHIP_DEVICE_CONFIG_ERROR(0x01)

// An error as the unsigned long that "%lx" formats expect.
#define CHIP_ERROR_INTEGER(error) static_cast<unsigned long>((error).AsInteger())

namespace chip {

// One formatter: writes a text for the errors it knows into `buf` and
// returns true; false for any other error.
struct ErrorFormatter {
  bool (*FormatError)(char *buf, size_t size, CHIP_ERROR error);
  ErrorFormatter *Next;
};

// Links `formatter` (once; a second registration is ignored).
void RegisterErrorFormatter(ErrorFormatter *formatter);
// Unlinks every formatter (tests start from none).
void DeregisterAllErrorFormatters();
// The text of `error` from the first formatter that knows it, else
// "Error 0x%08lX"; success is "No Error".
const char *ErrorStr(CHIP_ERROR error);
// "<prefix>Error 0x%08lX[: <description>]" into `buf`.
void FormatError(char *buf, size_t size, const char *subsys, CHIP_ERROR error, const char *desc);

// The formatters of the SDK's core part and of its device-layer part.
void RegisterCHIPLayerErrorFormatter();
void RegisterDeviceLayerErrorFormatter();

}  // namespace chip
