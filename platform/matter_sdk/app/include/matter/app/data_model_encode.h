// Encoding and decoding of data-model values in TLV: scalars, strings,
// nullables, and structures that carry their own Encode/Decode.
//
// Plain functions: thread-safe as far as the writer or reader is.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "matter/core/optional.h"
#include "matter/core/span.h"
#include "matter/tlv/tlv.h"

// A required field of a command or structure was missing.
#define CHIP_ERROR_IM_MALFORMED_COMMAND_DATA CHIP_CORE_ERROR(0x3E)

namespace chip {
namespace app {
namespace DataModel {

inline CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag, bool value) { return writer.PutBoolean(tag, value); }
template <class T, typename std::enable_if<std::is_integral<T>::value && std::is_unsigned<T>::value &&
                                               !std::is_same<T, bool>::value,
                                           int>::type = 0>
CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag, T value) {
  return writer.Put(tag, static_cast<uint64_t>(value));
}
template <class T, typename std::enable_if<std::is_enum<T>::value, int>::type = 0>
CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag, T value) {
  return writer.Put(tag, static_cast<uint64_t>(value));
}
inline CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag, int64_t value) { return writer.Put(tag, value); }
inline CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag, CharSpan value) { return writer.Put(tag, value); }
inline CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag, ByteSpan value) { return writer.Put(tag, value); }
template <class T>
CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag, const Nullable<T> &value) {
  if (value.IsNull()) return writer.PutNull(tag);
  return Encode(writer, tag, value.Value());
}
// A structure: its own Encode(writer, tag).
template <class T, typename std::enable_if<std::is_class<T>::value, int>::type = 0>
auto Encode(TLV::TLVWriter &writer, TLV::Tag tag, const T &value) -> decltype(value.Encode(writer, tag)) {
  return value.Encode(writer, tag);
}

inline CHIP_ERROR Decode(TLV::TLVReader &reader, bool &value) { return reader.Get(value); }
template <class T, typename std::enable_if<std::is_integral<T>::value && std::is_unsigned<T>::value &&
                                               !std::is_same<T, bool>::value,
                                           int>::type = 0>
CHIP_ERROR Decode(TLV::TLVReader &reader, T &value) {
  return reader.Get(value);
}
template <class T, typename std::enable_if<std::is_enum<T>::value, int>::type = 0>
CHIP_ERROR Decode(TLV::TLVReader &reader, T &value) {
  typename std::underlying_type<T>::type raw = 0;
  ReturnErrorOnFailure(reader.Get(raw));
  value = static_cast<T>(raw);
  return CHIP_NO_ERROR;
}
inline CHIP_ERROR Decode(TLV::TLVReader &reader, CharSpan &value) { return reader.Get(value); }
inline CHIP_ERROR Decode(TLV::TLVReader &reader, ByteSpan &value) { return reader.Get(value); }
template <class T>
CHIP_ERROR Decode(TLV::TLVReader &reader, Nullable<T> &value) {
  if ((reader.GetType() == TLV::kTLVType_Null)) {
    value.SetNull();
    return CHIP_NO_ERROR;
  }
  T inner{};
  ReturnErrorOnFailure(Decode(reader, inner));
  value.SetNonNull(inner);
  return CHIP_NO_ERROR;
}
template <class T>
CHIP_ERROR Decode(TLV::TLVReader &reader, Optional<T> &value) {
  T inner{};
  ReturnErrorOnFailure(Decode(reader, inner));
  value.SetValue(inner);
  return CHIP_NO_ERROR;
}
template <class T, typename std::enable_if<std::is_class<T>::value, int>::type = 0>
auto Decode(TLV::TLVReader &reader, T &value) -> decltype(value.Decode(reader)) {
  return value.Decode(reader);
}

// Walks the structure the reader is on: `field(tag number)` decodes each
// context-tagged member (unknown tags are skipped, as later revisions may
// add fields); CHIP_ERROR_IM_MALFORMED_COMMAND_DATA unless every tag in
// `required` (a bit per tag number 0..31) was seen.
template <class F>
CHIP_ERROR DecodeStruct(TLV::TLVReader &reader, uint32_t required, F &&field) {
  VerifyOrReturnError(reader.GetType() == TLV::TLVType::kTLVType_Structure, CHIP_ERROR_WRONG_TLV_TYPE);
  TLV::TLVType outer;
  ReturnErrorOnFailure(reader.EnterContainer(outer));
  uint32_t seen = 0;
  CHIP_ERROR err;
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    const TLV::Tag tag = reader.GetTag();
    if (!TLV::IsContextTag(tag)) continue;
    ReturnErrorOnFailure(field(static_cast<uint8_t>(TLV::TagNumFromTag(tag))));
    if (static_cast<uint8_t>(TLV::TagNumFromTag(tag)) < 32) seen |= uint32_t{1} << static_cast<uint8_t>(TLV::TagNumFromTag(tag));
  }
  VerifyOrReturnError(err == CHIP_ERROR_END_OF_TLV, err);
  ReturnErrorOnFailure(reader.ExitContainer(outer));
  return (seen & required) == required ? CHIP_NO_ERROR : CHIP_ERROR_IM_MALFORMED_COMMAND_DATA;
}

}  // namespace DataModel
}  // namespace app
}  // namespace chip
