// The TLV writer (see matter/tlv/tlv.h).
#include <string.h>

#include "matter/tlv/tlv.h"

namespace chip {
namespace TLV {
namespace {

// Encodes TLV elements front to back into a fixed buffer supplied by the caller. The Put methods
// pick an encoding and go through WriteElementHead, which checks the tag against the current
// container and builds the head, while WriteData checks the space and copies the bytes. The writer
// keeps only the current container's type and a count of open ones, so the caller must hold the
// outer type from StartContainer and return it to the matching EndContainer. Finalize comes last
// and checks that the count is back to zero.
constexpr uint8_t kEndOfContainer = 0x18;

// The width code (0..3) of the smallest of 1, 2, 4, 8 bytes holding `v`.
uint8_t UnsignedWidthCode(uint64_t v) {
  if (v <= 0xFF) return 0;
  if (v <= 0xFFFF) return 1;
  if (v <= 0xFFFFFFFFull) return 2;
  return 3;
}

uint8_t SignedWidthCode(int64_t v) {
  if (v >= INT8_MIN && v <= INT8_MAX) return 0;
  if (v >= INT16_MIN && v <= INT16_MAX) return 1;
  if (v >= INT32_MIN && v <= INT32_MAX) return 2;
  return 3;
}

}  // namespace

void TLVWriter::Init(uint8_t *buf, size_t maxLen) {
  mBuf = buf;
  mMaxLen = maxLen;
  mLenWritten = 0;
  mContainerType = kTLVType_NotSpecified;
  mOpenContainers = 0;
}

// Array members must be anonymous and structure members must be tagged. Lists and the top level
// take either, with context tags limited to one byte.
bool TLVWriter::TagAllowed(Tag tag) const {
  const bool anonymous = tag.GetKind() == Tag::Kind::Anonymous;
  if (mContainerType == kTLVType_Array) return anonymous;
  if (mContainerType == kTLVType_Structure) return !anonymous;
  if (tag.GetKind() == Tag::Kind::Context) return tag.TagNumber() <= 0xFF;
  return true;
}

CHIP_ERROR TLVWriter::WriteData(const uint8_t *data, size_t len) {
  VerifyOrReturnError(mBuf != nullptr, CHIP_ERROR_INCORRECT_STATE);
  // mLenWritten never exceeds mMaxLen, so the subtraction cannot wrap.
  VerifyOrReturnError(len <= mMaxLen - mLenWritten, CHIP_ERROR_BUFFER_TOO_SMALL);
  if (len > 0) memcpy(mBuf + mLenWritten, data, len);
  mLenWritten += len;
  return CHIP_NO_ERROR;
}

// Control byte, tag and `valueBytes` little-endian bytes of `lenOrVal`,
// written whole or not at all.
CHIP_ERROR TLVWriter::WriteElementHead(uint8_t elementType, Tag tag, uint64_t lenOrVal, size_t valueBytes) {
  VerifyOrReturnError(TagAllowed(tag), CHIP_ERROR_INVALID_TLV_TAG);
  // Sized for the largest head: the control byte, 8 tag bytes (vendor 2, profile 2, number 4) and
  // an 8-byte value.
  uint8_t head[1 + 8 + 8];
  size_t n = 1;
  uint8_t tagControl = 0;
  auto put = [&](uint64_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) head[n++] = static_cast<uint8_t>(v >> (8 * i));
  };
  switch (tag.GetKind()) {
    case Tag::Kind::Anonymous:
      break;
    case Tag::Kind::Context:
      // TagAllowed accepts any tagged member in a structure, so the one-byte limit has to be
      // enforced here too.
      VerifyOrReturnError(tag.TagNumber() <= 0xFF, CHIP_ERROR_INVALID_TLV_TAG);
      tagControl = 1;
      put(tag.TagNumber(), 1);
      break;
    case Tag::Kind::CommonProfile:
      tagControl = tag.TagNumber() <= 0xFFFF ? 2 : 3;
      put(tag.TagNumber(), tagControl == 2 ? 2 : 4);
      break;
    case Tag::Kind::FullyQualified:
      tagControl = tag.TagNumber() <= 0xFFFF ? 6 : 7;
      put(tag.ProfileId() >> 16, 2);
      put(tag.ProfileId() & 0xFFFF, 2);
      put(tag.TagNumber(), tagControl == 6 ? 2 : 4);
      break;
  }
  // Filled last because the tag form is known only after the switch. The single WriteData call
  // below is what makes the head all or nothing.
  head[0] = static_cast<uint8_t>((tagControl << 5) | elementType);
  put(lenOrVal, valueBytes);
  return WriteData(head, n);
}

// -200 does not fit 8 bits, so code 1 is used and the low two bytes, 38 FF, are written; the
// reader restores the sign. Adding the code to the base type relies on the four widths having
// consecutive type values.
CHIP_ERROR TLVWriter::PutSigned(Tag tag, int64_t v) {
  const uint8_t code = SignedWidthCode(v);
  return WriteElementHead(static_cast<uint8_t>(kTLVType_SignedInteger + code), tag, static_cast<uint64_t>(v),
                          size_t{1} << code);
}

CHIP_ERROR TLVWriter::PutUnsigned(Tag tag, uint64_t v) {
  const uint8_t code = UnsignedWidthCode(v);
  return WriteElementHead(static_cast<uint8_t>(kTLVType_UnsignedInteger + code), tag, v, size_t{1} << code);
}

CHIP_ERROR TLVWriter::Put(Tag tag, float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  return WriteElementHead(0x0A, tag, bits, 4);
}

CHIP_ERROR TLVWriter::Put(Tag tag, double v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  return WriteElementHead(0x0B, tag, bits, 8);
}

// The value is carried by the element type itself, so no value bytes follow.
CHIP_ERROR TLVWriter::PutBoolean(Tag tag, bool v) { return WriteElementHead(v ? 0x09 : 0x08, tag, 0, 0); }

CHIP_ERROR TLVWriter::PutNull(Tag tag) { return WriteElementHead(kTLVType_Null, tag, 0, 0); }

CHIP_ERROR TLVWriter::PutStringOrBytes(uint8_t baseType, Tag tag, const uint8_t *data, size_t len) {
  VerifyOrReturnError(data != nullptr || len == 0, CHIP_ERROR_INVALID_ARGUMENT);
  const uint8_t code = UnsignedWidthCode(len);
  // Remembered so that a head already written can be taken back when the contents do not fit. A
  // failing head writes nothing and needs no undoing.
  const size_t start = mLenWritten;
  ReturnErrorOnFailure(WriteElementHead(static_cast<uint8_t>(baseType + code), tag, len, size_t{1} << code));
  const CHIP_ERROR err = WriteData(data, len);
  if (err != CHIP_NO_ERROR) mLenWritten = start;  // nothing of a string that does not fit
  return err;
}

// The length stops at the first zero byte; text with embedded zeros needs the overload taking a
// length.
CHIP_ERROR TLVWriter::PutString(Tag tag, const char *buf) {
  VerifyOrReturnError(buf != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  return PutString(tag, buf, strlen(buf));
}

CHIP_ERROR TLVWriter::PutString(Tag tag, const char *buf, size_t len) {
  return PutStringOrBytes(kTLVType_UTF8String, tag, reinterpret_cast<const uint8_t *>(buf), len);
}

CHIP_ERROR TLVWriter::PutBytes(Tag tag, const uint8_t *buf, size_t len) {
  return PutStringOrBytes(kTLVType_ByteString, tag, buf, len);
}

CHIP_ERROR TLVWriter::StartContainer(Tag tag, TLVType containerType, TLVType &outerContainerType) {
  VerifyOrReturnError(containerType == kTLVType_Structure || containerType == kTLVType_Array ||
                          containerType == kTLVType_List,
                      CHIP_ERROR_WRONG_TLV_TYPE);
  // Written while the outer container is still current, so the tag is checked against the outer
  // rules. On failure the state is unchanged.
  ReturnErrorOnFailure(WriteElementHead(static_cast<uint8_t>(containerType), tag, 0, 0));
  outerContainerType = mContainerType;
  mContainerType = containerType;
  ++mOpenContainers;
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVWriter::EndContainer(TLVType outerContainerType) {
  VerifyOrReturnError(mOpenContainers > 0, CHIP_ERROR_INCORRECT_STATE);
  // No space is reserved for this byte in advance. In a full buffer the call fails and the
  // container stays open.
  ReturnErrorOnFailure(WriteData(&kEndOfContainer, 1));
  mContainerType = outerContainerType;
  --mOpenContainers;
  return CHIP_NO_ERROR;
}

// Writes nothing; it only reports containers that were started and not ended.
CHIP_ERROR TLVWriter::Finalize() {
  VerifyOrReturnError(mOpenContainers == 0, CHIP_ERROR_TLV_CONTAINER_OPEN);
  return CHIP_NO_ERROR;
}

}  // namespace TLV
}  // namespace chip
