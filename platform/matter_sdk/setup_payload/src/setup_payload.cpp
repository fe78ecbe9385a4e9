// Onboarding payloads (see matter/setup_payload/setup_payload.h).
#include "matter/setup_payload/setup_payload.h"

#include <string.h>

namespace chip {
namespace {

// Converts a SetupPayload to QR text or manual pairing digits and back. The QR path packs the
// fields bit by bit into 11 bytes and writes them in Base38 after the prefix; its parser undoes
// the steps in reverse order. The manual path spreads a short discriminator and the passcode over
// decimal groups, adds vendor and product for the custom flow, and ends with a Verhoeff digit.
// Generators validate the payload before writing, and parsers fill a local payload and assign the
// caller's only once every check has passed. Writer and reader must keep the same field order and
// widths.
constexpr char kBase38Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.";
constexpr char kQRCodePrefix[] = "MT:";
constexpr size_t kPayloadBytes = 11;  // 3 + 16 + 16 + 2 + 8 + 12 + 27 + 4 padding bits

// Field widths of the packed QR payload, in order.
constexpr unsigned kVersionBits = 3, kVendorBits = 16, kProductBits = 16, kFlowBits = 2, kRendezvousBits = 8,
                   kDiscriminatorBits = 12, kPasscodeBits = 27;

// Bits into a little-endian bit stream.
void PutBits(uint8_t *buf, unsigned &offset, uint32_t value, unsigned bits) {
  // The lowest bit goes first and fields may straddle bytes. With version 0 in bits 0 to 2, vendor
  // 1 sets bit 3, so byte 0 becomes 0x08. Only ones are written, so the buffer must start zeroed;
  // bits of the value above the width are dropped.
  for (unsigned i = 0; i < bits; ++i, ++offset) {
    if ((value >> i) & 1u) buf[offset / 8] |= static_cast<uint8_t>(1u << (offset % 8));
  }
}

// Mirror of PutBits: it advances the same running offset, so calls must follow the order of
// writing. The caller makes sure the buffer covers the bits read.
uint32_t GetBits(const uint8_t *buf, unsigned &offset, unsigned bits) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bits; ++i, ++offset) {
    if ((buf[offset / 8] >> (offset % 8)) & 1u) value |= 1u << i;
  }
  return value;
}

// The Verhoeff tables (dihedral group D5).
constexpr uint8_t kMultiply[10][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 0, 6, 7, 8, 9, 5}, {2, 3, 4, 0, 1, 7, 8, 9, 5, 6},
    {3, 4, 0, 1, 2, 8, 9, 5, 6, 7}, {4, 0, 1, 2, 3, 9, 5, 6, 7, 8}, {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
    {6, 5, 9, 8, 7, 1, 0, 4, 3, 2}, {7, 6, 5, 9, 8, 2, 1, 0, 4, 3}, {8, 7, 6, 5, 9, 3, 2, 1, 0, 4},
    {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
constexpr uint8_t kPermute[8][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 5, 7, 6, 2, 8, 3, 0, 9, 4}, {5, 8, 0, 3, 7, 9, 6, 1, 4, 2},
    {8, 9, 1, 6, 0, 4, 3, 5, 2, 7}, {9, 4, 5, 3, 1, 2, 6, 8, 7, 0}, {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
    {2, 7, 9, 3, 8, 0, 6, 4, 1, 5}, {7, 0, 4, 6, 9, 1, 3, 2, 5, 8}};
constexpr uint8_t kInverse[10] = {0, 4, 3, 2, 1, 5, 6, 7, 8, 9};

// `value` as exactly `digits` decimal digits.
void PutDecimal(char *out, uint32_t value, unsigned digits) {
  // Fills from the right, so short values get leading zeros: 42 in 5 digits is 00042. Higher
  // digits that don't fit are lost, and no terminator is written.
  for (unsigned i = digits; i > 0; --i) {
    out[i - 1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Reads a fixed number of digits; the groups used here have at most 5, so the value can't
// overflow.
bool GetDecimal(const char *in, unsigned digits, uint32_t &value) {
  value = 0;
  for (unsigned i = 0; i < digits; ++i) {
    if (in[i] < '0' || in[i] > '9') return false;
    value = value * 10 + static_cast<uint32_t>(in[i] - '0');
  }
  return true;
}

}  // namespace

bool SetupPayload::IsValidSetupPIN(uint32_t setupPIN) {
  switch (setupPIN) {
    case 0:
    case 11111111:
    case 22222222:
    case 33333333:
    case 44444444:
    case 55555555:
    case 66666666:
    case 77777777:
    case 88888888:
    case 99999999:
    case 12345678:
    case 87654321:
      return false;
    default:
      return setupPIN <= 99999998;
  }
}

bool SetupPayload::isValidQRCodePayload() const {
  // The QR form has 12 bits for the discriminator, so a payload that knows only the short 4-bit
  // value is refused. The flow check matters when parsing, since its 2-bit field can also hold 3.
  return version == 0 && IsValidSetupPIN(setUpPINCode) && !discriminator.IsShortDiscriminator() &&
         static_cast<uint8_t>(commissioningFlow) <= 2;
}

// Looser than the QR check, because this form carries no version and only a short discriminator.
bool SetupPayload::isValidManualCode() const { return IsValidSetupPIN(setUpPINCode); }

char VerhoeffCheckDigit(const char *digits, size_t length) {
  uint8_t c = 0;
  for (size_t i = 0; i < length; ++i) {
    const char ch = digits[length - 1 - i];
    if (ch < '0' || ch > '9') return 0;  // no check digit for a text that is not decimal
    const uint8_t digit = static_cast<uint8_t>(ch - '0');
    // Digits are taken from right to left, starting at permutation row 1 because row 0 belongs to
    // the check digit itself. For "236", c goes 3, 1, 2, and kInverse[2] gives the digit 3.
    c = kMultiply[c][kPermute[(i + 1) % 8][digit]];
  }
  return static_cast<char>('0' + kInverse[c]);
}

CHIP_ERROR base38Encode(ByteSpan in_buf, MutableCharSpan &out_buf) {
  size_t needed = 0;
  for (size_t i = 0; i < in_buf.size(); i += 3) {
    const size_t chunk = in_buf.size() - i < 3 ? in_buf.size() - i : 3;
    // Each chunk needs enough characters for its largest value: 38^2 is 1444 and covers one byte,
    // 38^4 is 2085136 and covers two, but three bytes reach 16777215 and need five.
    needed += chunk == 3 ? 5 : (chunk == 2 ? 4 : 2);
  }
  // Strictly greater, to leave room for the terminator. Checking up front means nothing is written
  // when the buffer is too small.
  VerifyOrReturnError(out_buf.size() > needed, CHIP_ERROR_BUFFER_TOO_SMALL);
  size_t at = 0;
  for (size_t i = 0; i < in_buf.size(); i += 3) {
    const size_t chunk = in_buf.size() - i < 3 ? in_buf.size() - i : 3;
    uint32_t value = 0;
    for (size_t j = 0; j < chunk; ++j) value |= static_cast<uint32_t>(in_buf.data()[i + j]) << (8 * j);
    const size_t chars = chunk == 3 ? 5 : (chunk == 2 ? 4 : 2);
    for (size_t j = 0; j < chars; ++j) {
      // Least significant character first: the single byte 255 is 6 * 38 + 27 and becomes "R6".
      out_buf.data()[at++] = kBase38Alphabet[value % 38];
      value /= 38;
    }
  }
  out_buf.data()[at] = 0;
  out_buf.reduce_size(at);
  return CHIP_NO_ERROR;
}

CHIP_ERROR base38Decode(const char *text, size_t length, MutableByteSpan &out_buf) {
  size_t out = 0;
  for (size_t i = 0; i < length;) {
    const size_t left = length - i;
    const size_t chars = left >= 5 ? 5 : left;
    // Groups of 5 come first, so only the tail can be shorter. A tail of 1 or 3 characters matches
    // no chunk the encoder makes.
    VerifyOrReturnError(chars == 5 || chars == 4 || chars == 2, CHIP_ERROR_INVALID_QR_CODE);
    const size_t bytes = chars == 5 ? 3 : (chars == 4 ? 2 : 1);
    uint32_t value = 0;
    // Runs backwards because the last character weighs most.
    for (size_t j = chars; j > 0; --j) {
      const char *found = strchr(kBase38Alphabet, text[i + j - 1]);
      // strchr also finds the alphabet's terminator, so a zero character has to be refused
      // separately.
      VerifyOrReturnError(found != nullptr && text[i + j - 1] != 0, CHIP_ERROR_INVALID_QR_CODE);
      value = value * 38 + static_cast<uint32_t>(found - kBase38Alphabet);
    }
    // Characters can express more than the bytes hold: ".." is 1443, which doesn't fit in one
    // byte.
    VerifyOrReturnError(value < (1u << (8 * bytes)), CHIP_ERROR_INVALID_QR_CODE);
    VerifyOrReturnError(out_buf.size() - out >= bytes, CHIP_ERROR_BUFFER_TOO_SMALL);
    for (size_t j = 0; j < bytes; ++j) out_buf.data()[out++] = static_cast<uint8_t>(value >> (8 * j));
    i += chars;
  }
  out_buf.reduce_size(out);
  return CHIP_NO_ERROR;
}

CHIP_ERROR QRCodeSetupPayloadGenerator::payloadBase38Representation(MutableCharSpan &outBuffer) {
  VerifyOrReturnError(mPayload.isValidQRCodePayload(), CHIP_ERROR_INVALID_ARGUMENT);
  // Zeroed because PutBits only sets bits; this also makes the 4 padding bits zero, as the parser
  // demands.
  uint8_t packed[kPayloadBytes] = {0};
  unsigned offset = 0;
  PutBits(packed, offset, mPayload.version, kVersionBits);
  PutBits(packed, offset, mPayload.vendorID, kVendorBits);
  PutBits(packed, offset, mPayload.productID, kProductBits);
  PutBits(packed, offset, static_cast<uint8_t>(mPayload.commissioningFlow), kFlowBits);
  PutBits(packed, offset, mPayload.rendezvousInformation.Raw(), kRendezvousBits);
  PutBits(packed, offset, mPayload.discriminator.GetLongValue(), kDiscriminatorBits);
  PutBits(packed, offset, mPayload.setUpPINCode, kPasscodeBits);
  VerifyOrReturnError(outBuffer.size() > sizeof kQRCodePrefix - 1, CHIP_ERROR_BUFFER_TOO_SMALL);
  memcpy(outBuffer.data(), kQRCodePrefix, sizeof kQRCodePrefix - 1);
  MutableCharSpan rest = outBuffer.SubSpan(sizeof kQRCodePrefix - 1);
  // The 11 bytes become 19 characters, so with the prefix and terminator the caller needs at least
  // 23. Only the local span is cut by the encoder, so outBuffer is resized separately below.
  ReturnErrorOnFailure(base38Encode(ByteSpan(packed), rest));
  outBuffer.reduce_size(sizeof kQRCodePrefix - 1 + rest.size());
  return CHIP_NO_ERROR;
}

CHIP_ERROR QRCodeSetupPayloadParser::populatePayload(SetupPayload &outPayload) const {
  VerifyOrReturnError(mText != nullptr && strncmp(mText, kQRCodePrefix, sizeof kQRCodePrefix - 1) == 0,
                      CHIP_ERROR_INVALID_QR_CODE);
  const char *base38 = mText + sizeof kQRCodePrefix - 1;
  uint8_t packed[64];
  MutableByteSpan span(packed);
  ReturnErrorOnFailure(base38Decode(base38, strlen(base38), span));
  // Bytes beyond the first 11 are accepted but not read.
  VerifyOrReturnError(span.size() >= kPayloadBytes, CHIP_ERROR_INVALID_QR_CODE);
  unsigned offset = 0;
  SetupPayload payload;
  payload.version = static_cast<uint8_t>(GetBits(packed, offset, kVersionBits));
  payload.vendorID = static_cast<uint16_t>(GetBits(packed, offset, kVendorBits));
  payload.productID = static_cast<uint16_t>(GetBits(packed, offset, kProductBits));
  payload.commissioningFlow = static_cast<CommissioningFlow>(GetBits(packed, offset, kFlowBits));
  payload.rendezvousInformation = RendezvousInformationFlags(static_cast<uint8_t>(GetBits(packed, offset, kRendezvousBits)));
  payload.discriminator.SetLongValue(static_cast<uint16_t>(GetBits(packed, offset, kDiscriminatorBits)));
  payload.setUpPINCode = GetBits(packed, offset, kPasscodeBits);
  // After 84 bits of fields, the last 4 bits of byte 10 must be zero.
  VerifyOrReturnError(GetBits(packed, offset, 4) == 0, CHIP_ERROR_INVALID_QR_CODE);
  VerifyOrReturnError(payload.isValidQRCodePayload(), CHIP_ERROR_INVALID_QR_CODE);
  outPayload = payload;
  return CHIP_NO_ERROR;
}

CHIP_ERROR ManualSetupPayloadGenerator::payloadDecimalStringRepresentation(MutableCharSpan &outBuffer) {
  VerifyOrReturnError(mPayload.isValidManualCode(), CHIP_ERROR_INVALID_ARGUMENT);
  // Only the custom flow carries the ids, and the parser reads a 21-digit code back as that flow.
  const bool withIds = mPayload.commissioningFlow == CommissioningFlow::kCustom;
  const size_t length = withIds ? 21 : 11;
  VerifyOrReturnError(outBuffer.size() > length, CHIP_ERROR_BUFFER_TOO_SMALL);
  const uint8_t shortDiscriminator = mPayload.discriminator.GetShortValue();
  const uint32_t passcode = mPayload.setUpPINCode;
  char *out = outBuffer.data();
  // Example: long discriminator 0xF00 shortens to 15, and with passcode 20202021 the first digit
  // is 15 >> 2 = 3. The next five are (3 << 14) + 549 = 49701, then 20202021 >> 14 = 1233, and the
  // check digit 2 gives 34970112332.
  PutDecimal(out, (withIds ? 1u << 2 : 0u) | (shortDiscriminator >> 2), 1);
  PutDecimal(out + 1, (static_cast<uint32_t>(shortDiscriminator & 0x3) << 14) | (passcode & 0x3FFF), 5);
  PutDecimal(out + 6, passcode >> 14, 4);
  if (withIds) {
    PutDecimal(out + 10, mPayload.vendorID, 5);
    PutDecimal(out + 15, mPayload.productID, 5);
  }
  out[length - 1] = VerhoeffCheckDigit(out, length - 1);
  out[length] = 0;
  outBuffer.reduce_size(length);
  return CHIP_NO_ERROR;
}

CHIP_ERROR ManualSetupPayloadParser::populatePayload(SetupPayload &outPayload) const {
  VerifyOrReturnError(mText != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  const size_t length = strlen(mText);
  VerifyOrReturnError(length == 11 || length == 21, CHIP_ERROR_INVALID_ARGUMENT);
  for (size_t i = 0; i < length; ++i) VerifyOrReturnError(mText[i] >= '0' && mText[i] <= '9', CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(VerhoeffCheckDigit(mText, length - 1) == mText[length - 1], CHIP_ERROR_INVALID_ARGUMENT);
  uint32_t first = 0, second = 0, third = 0;
  VerifyOrReturnError(GetDecimal(mText, 1, first) && GetDecimal(mText + 1, 5, second) && GetDecimal(mText + 6, 4, third),
                      CHIP_ERROR_INVALID_ARGUMENT);
  const bool withIds = (first & 0x4) != 0;
  // The flag in the first digit must agree with the length; otherwise an 11-digit text could be
  // read past its end for the ids.
  VerifyOrReturnError(withIds == (length == 21), CHIP_ERROR_INVALID_ARGUMENT);
  SetupPayload payload;
  payload.discriminator.SetShortValue(static_cast<uint8_t>(((first & 0x3) << 2) | (second >> 14)));
  payload.setUpPINCode = (second & 0x3FFF) | (third << 14);
  if (withIds) {
    uint32_t vendor = 0, product = 0;
    VerifyOrReturnError(GetDecimal(mText + 10, 5, vendor) && GetDecimal(mText + 15, 5, product), CHIP_ERROR_INVALID_ARGUMENT);
    // Five digits reach 99999, more than the 16-bit ids can hold, so larger values are refused
    // before the casts.
    VerifyOrReturnError(vendor <= 0xFFFF && product <= 0xFFFF, CHIP_ERROR_INVALID_ARGUMENT);
    payload.vendorID = static_cast<uint16_t>(vendor);
    payload.productID = static_cast<uint16_t>(product);
    payload.commissioningFlow = CommissioningFlow::kCustom;
  }
  // The digit groups can express passcodes that are too large: 9999 << 14 is already 163823616,
  // which is rejected here.
  VerifyOrReturnError(payload.isValidManualCode(), CHIP_ERROR_INVALID_ARGUMENT);
  outPayload = payload;
  return CHIP_NO_ERROR;
}

}  // namespace chip
