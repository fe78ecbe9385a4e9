// The onboarding payload (Matter Core, section 5.1): what a commissioner
// needs to find and authenticate the device, as the QR code ("MT:" and
// Base38 of the 88-bit packed payload) and as the manual pairing code (11
// digits, or 21 with vendor and product id, the last a Verhoeff check
// digit); generators and parsers of both.
//
// Plain values and functions on caller buffers: thread-safe, no heap.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/bit_flags.h"
#include "matter/core/error.h"
#include "matter/core/span.h"

#define CHIP_ERROR_INVALID_QR_CODE CHIP_CORE_ERROR(0x2B)

namespace chip {

enum class RendezvousInformationFlag : uint8_t {
  kNone = 0,
  kSoftAP = 1 << 0,
  kBLE = 1 << 1,
  kOnNetwork = 1 << 2,
};
using RendezvousInformationFlags = BitFlags<RendezvousInformationFlag, uint8_t>;

enum class CommissioningFlow : uint8_t {
  kStandard = 0,
  kUserActionRequired = 1,
  kCustom = 2,
};

class SetupDiscriminator {
 public:
  void SetLongValue(uint16_t discriminator) {
    mValue = discriminator & 0xFFF;
    mIsShort = false;
  }
  void SetShortValue(uint8_t discriminator) {
    mValue = discriminator & 0xF;
    mIsShort = true;
  }
  uint16_t GetLongValue() const { return mValue; }
  uint8_t GetShortValue() const { return mIsShort ? static_cast<uint8_t>(mValue) : static_cast<uint8_t>(mValue >> 8); }
  bool IsShortDiscriminator() const { return mIsShort; }

 private:
  uint16_t mValue = 0;
  bool mIsShort = false;
};

struct SetupPayload {
  uint8_t version = 0;
  uint16_t vendorID = 0;
  uint16_t productID = 0;
  CommissioningFlow commissioningFlow = CommissioningFlow::kStandard;
  RendezvousInformationFlags rendezvousInformation;
  SetupDiscriminator discriminator;
  uint32_t setUpPINCode = 0;

  // A passcode of 1..99999998 other than the trivial ones.
  static bool IsValidSetupPIN(uint32_t setupPIN);
  bool isValidQRCodePayload() const;
  bool isValidManualCode() const;
};

// "MT:" and the Base38 payload, terminated; `outBuffer` is cut to the text.
class QRCodeSetupPayloadGenerator {
 public:
  explicit QRCodeSetupPayloadGenerator(const SetupPayload &payload) : mPayload(payload) {}
  CHIP_ERROR payloadBase38Representation(MutableCharSpan &outBuffer);

 private:
  SetupPayload mPayload;
};

// 11 or 21 digits, terminated; `outBuffer` is cut to the text.
class ManualSetupPayloadGenerator {
 public:
  explicit ManualSetupPayloadGenerator(const SetupPayload &payload) : mPayload(payload) {}
  CHIP_ERROR payloadDecimalStringRepresentation(MutableCharSpan &outBuffer);

 private:
  SetupPayload mPayload;
};

class QRCodeSetupPayloadParser {
 public:
  explicit QRCodeSetupPayloadParser(const char *base38Representation) : mText(base38Representation) {}
  // 0x2B for a text that is no QR payload.
  CHIP_ERROR populatePayload(SetupPayload &outPayload) const;

 private:
  const char *mText;
};

class ManualSetupPayloadParser {
 public:
  explicit ManualSetupPayloadParser(const char *decimalRepresentation) : mText(decimalRepresentation) {}
  // 0x2F for a text of the wrong length, other characters or a wrong check
  // digit.
  CHIP_ERROR populatePayload(SetupPayload &outPayload) const;

 private:
  const char *mText;
};

// Base38 of `data` (3 bytes to 5 characters, 2 to 4, 1 to 2), terminated.
CHIP_ERROR base38Encode(ByteSpan in_buf, MutableCharSpan &out_buf);
// The bytes of a Base38 text; `out_buf` is cut to them.
CHIP_ERROR base38Decode(const char *text, size_t length, MutableByteSpan &out_buf);

// The Verhoeff check digit of a decimal text; 0 for a text with other
// characters.
char VerhoeffCheckDigit(const char *digits, size_t length);

}  // namespace chip
