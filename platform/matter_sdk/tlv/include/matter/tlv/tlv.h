// Matter TLV (Matter Core, appendix A): a writer and a reader of elements
// with anonymous, context, common-profile and fully-qualified tags;
// signed and unsigned integers, booleans, floats, UTF-8 and byte strings,
// null, and structures, arrays and lists. Little-endian, the smallest
// integer width on write.
//
// A writer or reader belongs to one thread; they allocate nothing and are
// interrupt-safe as far as their buffers are.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/span.h"

#define CHIP_ERROR_UNEXPECTED_TLV_ELEMENT CHIP_CORE_ERROR(0x25)

namespace chip {
namespace TLV {

enum TLVType : int8_t {
  kTLVType_NotSpecified = -1,
  kTLVType_SignedInteger = 0x00,
  kTLVType_UnsignedInteger = 0x04,
  kTLVType_Boolean = 0x08,
  kTLVType_FloatingPointNumber = 0x0A,
  kTLVType_UTF8String = 0x0C,
  kTLVType_ByteString = 0x10,
  kTLVType_Null = 0x14,
  kTLVType_Structure = 0x15,
  kTLVType_Array = 0x16,
  kTLVType_List = 0x17,
};

// A tag: its kind, and for profile tags the profile (vendor << 16 | id).
class Tag {
 public:
  enum class Kind : uint8_t { Anonymous, Context, CommonProfile, FullyQualified };

  constexpr Tag() : mKind(Kind::Anonymous), mProfile(0), mNumber(0) {}
  constexpr Tag(Kind kind, uint32_t profile, uint32_t number) : mKind(kind), mProfile(profile), mNumber(number) {}

  constexpr Kind GetKind() const { return mKind; }
  constexpr uint32_t ProfileId() const { return mProfile; }
  constexpr uint32_t TagNumber() const { return mNumber; }
  constexpr bool operator==(const Tag &other) const {
    return mKind == other.mKind && mProfile == other.mProfile && mNumber == other.mNumber;
  }
  constexpr bool operator!=(const Tag &other) const { return !(*this == other); }

 private:
  Kind mKind;
  uint32_t mProfile;
  uint32_t mNumber;
};

constexpr Tag AnonymousTag() { return Tag(); }
constexpr Tag ContextTag(uint8_t number) { return Tag(Tag::Kind::Context, 0, number); }
constexpr Tag CommonTag(uint32_t number) { return Tag(Tag::Kind::CommonProfile, 0, number); }
constexpr Tag ProfileTag(uint16_t vendorId, uint16_t profileNum, uint32_t tagNum) {
  return Tag(Tag::Kind::FullyQualified, (static_cast<uint32_t>(vendorId) << 16) | profileNum, tagNum);
}
constexpr bool IsContextTag(Tag tag) { return tag.GetKind() == Tag::Kind::Context; }
constexpr uint32_t TagNumFromTag(Tag tag) { return tag.TagNumber(); }

class TLVWriter {
 public:
  void Init(uint8_t *buf, size_t maxLen);
  void Init(MutableByteSpan buf) { Init(buf.data(), buf.size()); }

  CHIP_ERROR Put(Tag tag, int8_t v) { return PutSigned(tag, v); }
  CHIP_ERROR Put(Tag tag, int16_t v) { return PutSigned(tag, v); }
  CHIP_ERROR Put(Tag tag, int32_t v) { return PutSigned(tag, v); }
  CHIP_ERROR Put(Tag tag, int64_t v) { return PutSigned(tag, v); }
  CHIP_ERROR Put(Tag tag, uint8_t v) { return PutUnsigned(tag, v); }
  CHIP_ERROR Put(Tag tag, uint16_t v) { return PutUnsigned(tag, v); }
  CHIP_ERROR Put(Tag tag, uint32_t v) { return PutUnsigned(tag, v); }
  CHIP_ERROR Put(Tag tag, uint64_t v) { return PutUnsigned(tag, v); }
  CHIP_ERROR Put(Tag tag, float v);
  CHIP_ERROR Put(Tag tag, double v);
  CHIP_ERROR Put(Tag tag, CharSpan v) { return PutString(tag, v.data(), v.size()); }
  CHIP_ERROR Put(Tag tag, ByteSpan v) { return PutBytes(tag, v.data(), v.size()); }
  CHIP_ERROR PutBoolean(Tag tag, bool v);
  CHIP_ERROR PutString(Tag tag, const char *buf);
  CHIP_ERROR PutString(Tag tag, const char *buf, size_t len);
  CHIP_ERROR PutBytes(Tag tag, const uint8_t *buf, size_t len);
  CHIP_ERROR PutNull(Tag tag);

  // Opens a structure, array or list; `outerContainerType` keeps the outer
  // one for EndContainer.
  CHIP_ERROR StartContainer(Tag tag, TLVType containerType, TLVType &outerContainerType);
  CHIP_ERROR EndContainer(TLVType outerContainerType);
  // 0x27 while a container is open.
  CHIP_ERROR Finalize();

  size_t GetLengthWritten() const { return mLenWritten; }

 private:
  CHIP_ERROR PutSigned(Tag tag, int64_t v);
  CHIP_ERROR PutUnsigned(Tag tag, uint64_t v);
  CHIP_ERROR WriteElementHead(uint8_t elementType, Tag tag, uint64_t lenOrVal, size_t valueBytes);
  CHIP_ERROR WriteData(const uint8_t *data, size_t len);
  CHIP_ERROR PutStringOrBytes(uint8_t baseType, Tag tag, const uint8_t *data, size_t len);
  // Tags allowed in the current container (none in an array).
  bool TagAllowed(Tag tag) const;

  uint8_t *mBuf = nullptr;
  size_t mMaxLen = 0;
  size_t mLenWritten = 0;
  TLVType mContainerType = kTLVType_NotSpecified;
  int mOpenContainers = 0;
};

class TLVReader {
 public:
  void Init(const uint8_t *data, size_t dataLen);
  void Init(ByteSpan data) { Init(data.data(), data.size()); }

  // The next element of the current container; CHIP_ERROR_END_OF_TLV at
  // its end (or at the end of the data at the top level).
  CHIP_ERROR Next();
  // As Next, then 0x26 for another type, 0x25 for another tag.
  CHIP_ERROR Next(TLVType expectedType, Tag expectedTag);
  CHIP_ERROR Expect(TLVType expectedType, Tag expectedTag);

  TLVType GetType() const { return mElementType; }
  Tag GetTag() const { return mElementTag; }
  // The string's length, or 0.
  uint32_t GetLength() const;

  CHIP_ERROR Get(bool &v) const;
  CHIP_ERROR Get(int8_t &v) const { return GetSignedAs(v); }
  CHIP_ERROR Get(int16_t &v) const { return GetSignedAs(v); }
  CHIP_ERROR Get(int32_t &v) const { return GetSignedAs(v); }
  CHIP_ERROR Get(int64_t &v) const { return GetSignedAs(v); }
  CHIP_ERROR Get(uint8_t &v) const { return GetUnsignedAs(v); }
  CHIP_ERROR Get(uint16_t &v) const { return GetUnsignedAs(v); }
  CHIP_ERROR Get(uint32_t &v) const { return GetUnsignedAs(v); }
  CHIP_ERROR Get(uint64_t &v) const { return GetUnsignedAs(v); }
  CHIP_ERROR Get(float &v) const;
  CHIP_ERROR Get(double &v) const;
  // Views into the data (valid while it is).
  CHIP_ERROR Get(CharSpan &v) const;
  CHIP_ERROR Get(ByteSpan &v) const;
  // Copies with a terminator; 0x19 when the buffer has no room for it.
  CHIP_ERROR GetString(char *buf, size_t bufSize) const;
  CHIP_ERROR GetBytes(uint8_t *buf, size_t bufSize) const;

  CHIP_ERROR EnterContainer(TLVType &outerContainerType);
  // Skips what is left of the container.
  CHIP_ERROR ExitContainer(TLVType outerContainerType);
  // 0x25 unless the container has nothing after the current element.
  CHIP_ERROR VerifyEndOfContainer();

  size_t GetLengthRead() const { return mReadPoint; }

 private:
  struct Element {
    uint8_t control = 0;
    TLVType type = kTLVType_NotSpecified;
    Tag tag;
    uint64_t value = 0;    // integer bits, or a string's length
    size_t dataStart = 0;  // where a string's bytes or a container's members begin
    bool endOfContainer = false;
  };
  CHIP_ERROR ReadElement(size_t at, Element &out, size_t &next) const;
  CHIP_ERROR SkipElement(size_t at, const Element &element, size_t &next) const;
  CHIP_ERROR GetSigned(int64_t &v) const;
  CHIP_ERROR GetUnsigned(uint64_t &v) const;
  template <class T>
  CHIP_ERROR GetSignedAs(T &v) const;
  template <class T>
  CHIP_ERROR GetUnsignedAs(T &v) const;

  const uint8_t *mData = nullptr;
  size_t mLen = 0;
  size_t mReadPoint = 0;  // after the current element's head (and its bytes)
  size_t mCurrentStart = 0;
  Element mCurrent;
  TLVType mElementType = kTLVType_NotSpecified;
  Tag mElementTag;
  TLVType mContainerType = kTLVType_NotSpecified;
  bool mContainerOpen = false;  // the current element is a container not yet entered or skipped
};

}  // namespace TLV
}  // namespace chip
