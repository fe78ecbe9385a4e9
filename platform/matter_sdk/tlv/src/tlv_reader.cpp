// The TLV reader (see matter/tlv/tlv.h).
#include <string.h>

#include <limits>

#include "matter/tlv/tlv.h"

namespace chip {
namespace TLV {
namespace {

// Decodes TLV elements in place, one at a time, from a byte buffer that the caller keeps alive.
// Next decodes the element at the read point through ReadElement and makes it current, and the Get
// methods then read that element without moving. A container that Next has just reached can be
// entered with EnterContainer; otherwise the following Next steps over its members. The reader
// keeps no stack of nesting levels: EnterContainer hands out the outer container's type, and the
// caller must give it back to the matching ExitContainer.
constexpr uint8_t kEndOfContainer = 0x18;

// Assembles a little-endian value of at most 8 bytes: 34 12 gives 0x1234. The cast comes before
// the shift because a promoted int could not hold the upper bytes. Callers check the bounds first.
uint64_t ReadLE(const uint8_t *p, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

bool IsContainerType(TLVType type) {
  return type == kTLVType_Structure || type == kTLVType_Array || type == kTLVType_List;
}

}  // namespace

void TLVReader::Init(const uint8_t *data, size_t dataLen) {
  mData = data;
  mLen = dataLen;
  mReadPoint = 0;
  mCurrentStart = 0;
  mCurrent = Element();
  mElementType = kTLVType_NotSpecified;
  mElementTag = AnonymousTag();
  mContainerType = kTLVType_NotSpecified;
  mContainerOpen = false;
}

// Decodes the element starting at `at` without changing the reader, so Next and SkipElement can
// share it. `next` is set only on success, to the byte after the element, or for a container to
// its first member.
CHIP_ERROR TLVReader::ReadElement(size_t at, Element &out, size_t &next) const {
  out = Element();
  VerifyOrReturnError(at < mLen, CHIP_ERROR_TLV_UNDERRUN);
  const uint8_t control = mData[at];
  size_t p = at + 1;
  out.control = control;
  // The whole control byte is compared, so an end marker carrying tag bits, such as 0x38, does not
  // match and fails the type check below.
  if (control == kEndOfContainer) {
    out.endOfContainer = true;
    next = p;
    return CHIP_NO_ERROR;
  }
  // The low five bits give the type and the high three the tag form. 0x24, for instance, splits
  // into type 0x04, a one-byte unsigned integer, and tag control 1, a one-byte context tag.
  const uint8_t elementType = control & 0x1F;
  const uint8_t tagControl = control >> 5;
  VerifyOrReturnError(elementType <= 0x17, CHIP_ERROR_INVALID_TLV_ELEMENT);

  // p never passes mLen, so the subtraction cannot wrap. Adding to p instead could overflow for a
  // large count.
  auto need = [&](size_t bytes) { return bytes <= mLen - p; };
  switch (tagControl) {
    case 0:
      out.tag = AnonymousTag();
      break;
    case 1:
      VerifyOrReturnError(need(1), CHIP_ERROR_TLV_UNDERRUN);
      out.tag = ContextTag(mData[p]);
      p += 1;
      break;
    case 2:
    case 3: {
      const size_t bytes = tagControl == 2 ? 2 : 4;
      VerifyOrReturnError(need(bytes), CHIP_ERROR_TLV_UNDERRUN);
      out.tag = CommonTag(static_cast<uint32_t>(ReadLE(mData + p, bytes)));
      p += bytes;
      break;
    }
    // The tag is laid out as vendor, profile and then tag number, hence 4 bytes ahead of the 2 or
    // 4 of the number.
    case 6:
    case 7: {
      const size_t bytes = tagControl == 6 ? 2 : 4;
      VerifyOrReturnError(need(4 + bytes), CHIP_ERROR_TLV_UNDERRUN);
      const uint16_t vendor = static_cast<uint16_t>(ReadLE(mData + p, 2));
      const uint16_t profile = static_cast<uint16_t>(ReadLE(mData + p + 2, 2));
      out.tag = ProfileTag(vendor, profile, static_cast<uint32_t>(ReadLE(mData + p + 4, bytes)));
      p += 4 + bytes;
      break;
    }
    default:
      // Implicit-profile tags need a profile the reader was not given.
      return CHIP_ERROR_INVALID_TLV_TAG;
  }

  if (elementType <= 0x07) {
    // The low two bits are a width code: type 0x06 has code 2, so 1 << 2 = 4 bytes follow.
    const size_t bytes = size_t{1} << (elementType & 3);
    VerifyOrReturnError(need(bytes), CHIP_ERROR_TLV_UNDERRUN);
    out.type = elementType <= 0x03 ? kTLVType_SignedInteger : kTLVType_UnsignedInteger;
    out.value = ReadLE(mData + p, bytes);
    // The single byte 0xFE has its top bit set, so filling the bits above it gives
    // 0xFFFFFFFFFFFFFFFE, which is -2. Eight-byte values need no extension, and a shift by 64
    // would be undefined.
    if (out.type == kTLVType_SignedInteger && bytes < 8 && (out.value >> (8 * bytes - 1)) != 0) {
      out.value |= ~0ull << (8 * bytes);  // sign extension
    }
    p += bytes;
  } else if (elementType == 0x08 || elementType == 0x09) {
    out.type = kTLVType_Boolean;
    out.value = elementType == 0x09;
  } else if (elementType == 0x0A || elementType == 0x0B) {
    const size_t bytes = elementType == 0x0A ? 4 : 8;
    VerifyOrReturnError(need(bytes), CHIP_ERROR_TLV_UNDERRUN);
    out.type = kTLVType_FloatingPointNumber;
    out.value = ReadLE(mData + p, bytes);
    p += bytes;
  } else if (elementType <= 0x13) {
    const size_t bytes = size_t{1} << (elementType & 3);
    VerifyOrReturnError(need(bytes), CHIP_ERROR_TLV_UNDERRUN);
    out.type = elementType <= 0x0F ? kTLVType_UTF8String : kTLVType_ByteString;
    // For strings, value holds the length; the text or bytes themselves stay in the buffer at
    // dataStart.
    out.value = ReadLE(mData + p, bytes);
    p += bytes;
    // The length is compared as 64 bits before it is narrowed and added, so an oversized length
    // cannot wrap p.
    VerifyOrReturnError(out.value <= mLen - p, CHIP_ERROR_TLV_UNDERRUN);
    out.dataStart = p;
    p += static_cast<size_t>(out.value);
  } else if (elementType == 0x14) {
    out.type = kTLVType_Null;
  } else {
    // Types 0x15 to 0x17 remain here, and the cast relies on the container enumerators having
    // these same values. A container has no length field, so its end is found only by reading its
    // members.
    out.type = static_cast<TLVType>(elementType);
    out.dataStart = p;
  }
  next = p;
  return CHIP_NO_ERROR;
}

// Past a container's members and its end.
CHIP_ERROR TLVReader::SkipElement(size_t at, const Element &element, size_t &next) const {
  // `next` is left as it was here, since for a plain element the read point is already past it.
  if (!IsContainerType(element.type)) return CHIP_NO_ERROR;
  size_t p = element.dataStart;
  // Counts open containers, starting with the one being skipped. Nested ones raise it and each end
  // marker lowers it, so no recursion is needed. A missing end marker runs into the underrun check
  // in ReadElement.
  int depth = 1;
  while (depth > 0) {
    Element member;
    size_t after = 0;
    ReturnErrorOnFailure(ReadElement(p, member, after));
    if (member.endOfContainer) {
      --depth;
    } else if (IsContainerType(member.type)) {
      ++depth;
    }
    p = after;
  }
  next = p;
  (void)at;
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::Next() {
  VerifyOrReturnError(mData != nullptr, CHIP_ERROR_INCORRECT_STATE);
  // The current container was not entered, so its members are passed over first. A failed skip
  // leaves mReadPoint unchanged, because SkipElement assigns it only at the end.
  if (mContainerOpen) {
    ReturnErrorOnFailure(SkipElement(mCurrentStart, mCurrent, mReadPoint));
    mContainerOpen = false;
  }
  // Cleared before anything below can fail, so that after an error or the end the Get methods
  // refuse to return the previous element's value.
  mElementType = kTLVType_NotSpecified;
  if (mReadPoint >= mLen) {
    // Running out of data is a normal end only at the top level; inside a container the end marker
    // is still owed.
    return mContainerType == kTLVType_NotSpecified ? CHIP_ERROR_END_OF_TLV : CHIP_ERROR_TLV_UNDERRUN;
  }
  Element element;
  size_t next = 0;
  ReturnErrorOnFailure(ReadElement(mReadPoint, element, next));
  // The read point stays on the marker, so calling Next again reports the end again, and
  // ExitContainer can step over it.
  if (element.endOfContainer) {
    return mContainerType == kTLVType_NotSpecified ? CHIP_ERROR_INVALID_TLV_ELEMENT : CHIP_ERROR_END_OF_TLV;
  }
  mCurrentStart = mReadPoint;
  mCurrent = element;
  mReadPoint = next;
  mElementType = element.type;
  mElementTag = element.tag;
  mContainerOpen = IsContainerType(element.type);
  return CHIP_NO_ERROR;
}

// Checks the current element without moving, so a caller can test it after a plain Next.
CHIP_ERROR TLVReader::Expect(TLVType expectedType, Tag expectedTag) {
  VerifyOrReturnError(mElementType == expectedType, CHIP_ERROR_WRONG_TLV_TYPE);
  VerifyOrReturnError(mElementTag == expectedTag, CHIP_ERROR_UNEXPECTED_TLV_ELEMENT);
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::Next(TLVType expectedType, Tag expectedTag) {
  ReturnErrorOnFailure(Next());
  return Expect(expectedType, expectedTag);
}

uint32_t TLVReader::GetLength() const {
  if (mElementType == kTLVType_UTF8String || mElementType == kTLVType_ByteString) {
    return static_cast<uint32_t>(mCurrent.value);
  }
  return 0;
}

CHIP_ERROR TLVReader::Get(bool &v) const {
  VerifyOrReturnError(mElementType == kTLVType_Boolean, CHIP_ERROR_WRONG_TLV_TYPE);
  v = mCurrent.value != 0;
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::GetSigned(int64_t &v) const {
  VerifyOrReturnError(mElementType == kTLVType_SignedInteger, CHIP_ERROR_WRONG_TLV_TYPE);
  v = static_cast<int64_t>(mCurrent.value);
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::GetUnsigned(uint64_t &v) const {
  VerifyOrReturnError(mElementType == kTLVType_UnsignedInteger, CHIP_ERROR_WRONG_TLV_TYPE);
  v = mCurrent.value;
  return CHIP_NO_ERROR;
}

// Narrows with a range check: 200 read into an int8_t gives CHIP_ERROR_INVALID_INTEGER_VALUE and
// leaves `v` untouched.
template <class T>
CHIP_ERROR TLVReader::GetSignedAs(T &v) const {
  int64_t value = 0;
  ReturnErrorOnFailure(GetSigned(value));
  VerifyOrReturnError(value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max(),
                      CHIP_ERROR_INVALID_INTEGER_VALUE);
  v = static_cast<T>(value);
  return CHIP_NO_ERROR;
}

template <class T>
CHIP_ERROR TLVReader::GetUnsignedAs(T &v) const {
  uint64_t value = 0;
  ReturnErrorOnFailure(GetUnsigned(value));
  VerifyOrReturnError(value <= std::numeric_limits<T>::max(), CHIP_ERROR_INVALID_INTEGER_VALUE);
  v = static_cast<T>(value);
  return CHIP_NO_ERROR;
}

// The template bodies are in this source file, so other files can link only against the types
// instantiated here. A new integer type needs its own line.
template CHIP_ERROR TLVReader::GetSignedAs(int8_t &) const;
template CHIP_ERROR TLVReader::GetSignedAs(int16_t &) const;
template CHIP_ERROR TLVReader::GetSignedAs(int32_t &) const;
template CHIP_ERROR TLVReader::GetSignedAs(int64_t &) const;
template CHIP_ERROR TLVReader::GetUnsignedAs(uint8_t &) const;
template CHIP_ERROR TLVReader::GetUnsignedAs(uint16_t &) const;
template CHIP_ERROR TLVReader::GetUnsignedAs(uint32_t &) const;
template CHIP_ERROR TLVReader::GetUnsignedAs(uint64_t &) const;

CHIP_ERROR TLVReader::Get(float &v) const {
  // A double is refused rather than narrowed, which could lose precision; the type bits tell the
  // two widths apart.
  VerifyOrReturnError(mElementType == kTLVType_FloatingPointNumber && (mCurrent.control & 0x1F) == 0x0A,
                      CHIP_ERROR_WRONG_TLV_TYPE);
  const uint32_t bits = static_cast<uint32_t>(mCurrent.value);
  memcpy(&v, &bits, sizeof v);
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::Get(double &v) const {
  VerifyOrReturnError(mElementType == kTLVType_FloatingPointNumber, CHIP_ERROR_WRONG_TLV_TYPE);
  // A stored float is decoded as a float and then widened, because its 32 bits are not a valid
  // double pattern.
  if ((mCurrent.control & 0x1F) == 0x0A) {
    float f;
    ReturnErrorOnFailure(Get(f));
    v = f;
    return CHIP_NO_ERROR;
  }
  memcpy(&v, &mCurrent.value, sizeof v);
  return CHIP_NO_ERROR;
}

// The span points into the reader's buffer and has no terminator, so it is usable only as long as
// that buffer is.
CHIP_ERROR TLVReader::Get(CharSpan &v) const {
  VerifyOrReturnError(mElementType == kTLVType_UTF8String, CHIP_ERROR_WRONG_TLV_TYPE);
  v = CharSpan(reinterpret_cast<const char *>(mData + mCurrent.dataStart), static_cast<size_t>(mCurrent.value));
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::Get(ByteSpan &v) const {
  VerifyOrReturnError(mElementType == kTLVType_ByteString, CHIP_ERROR_WRONG_TLV_TYPE);
  v = ByteSpan(mData + mCurrent.dataStart, static_cast<size_t>(mCurrent.value));
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::GetString(char *buf, size_t bufSize) const {
  CharSpan text;
  ReturnErrorOnFailure(Get(text));
  // The strict comparison leaves room for the terminator: 5 characters need a buffer of 6.
  VerifyOrReturnError(buf != nullptr && text.size() < bufSize, CHIP_ERROR_BUFFER_TOO_SMALL);
  if (!text.empty()) memcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  return CHIP_NO_ERROR;
}

// The number of bytes copied is not reported; GetLength gives it for the same element.
CHIP_ERROR TLVReader::GetBytes(uint8_t *buf, size_t bufSize) const {
  ByteSpan bytes;
  ReturnErrorOnFailure(Get(bytes));
  VerifyOrReturnError(buf != nullptr && bytes.size() <= bufSize, CHIP_ERROR_BUFFER_TOO_SMALL);
  if (!bytes.empty()) memcpy(buf, bytes.data(), bytes.size());
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::EnterContainer(TLVType &outerContainerType) {
  // Holds only between the Next that reached a container and the following move, so a container
  // cannot be entered twice.
  VerifyOrReturnError(mContainerOpen, CHIP_ERROR_INCORRECT_STATE);
  outerContainerType = mContainerType;
  mContainerType = mElementType;
  mContainerOpen = false;
  mElementType = kTLVType_NotSpecified;
  // Moves back from the read point to the container's first member; the end is not known yet and
  // is found by reading.
  mReadPoint = mCurrent.dataStart;
  return CHIP_NO_ERROR;
}

CHIP_ERROR TLVReader::ExitContainer(TLVType outerContainerType) {
  VerifyOrReturnError(mContainerType != kTLVType_NotSpecified, CHIP_ERROR_INCORRECT_STATE);
  CHIP_ERROR err;
  // Runs through the members not yet read, so a caller may leave early. A container still open
  // inside this one is skipped by Next.
  while ((err = Next()) == CHIP_NO_ERROR) {
  }
  VerifyOrReturnError(err == CHIP_ERROR_END_OF_TLV, err);
  // Next stopped at the container's end marker.
  ++mReadPoint;
  mContainerType = outerContainerType;
  mElementType = kTLVType_NotSpecified;
  return CHIP_NO_ERROR;
}

// Succeeds when no further member follows, but does not leave the container; ExitContainer is
// still needed. An unexpected member becomes the current element.
CHIP_ERROR TLVReader::VerifyEndOfContainer() {
  const CHIP_ERROR err = Next();
  if (err == CHIP_ERROR_END_OF_TLV) return CHIP_NO_ERROR;
  return err == CHIP_NO_ERROR ? CHIP_ERROR_UNEXPECTED_TLV_ELEMENT : err;
}

}  // namespace TLV
}  // namespace chip
