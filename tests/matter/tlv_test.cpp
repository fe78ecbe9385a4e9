// The TLV codec: element encodings of Matter Core appendix A (every type,
// every tag form, the smallest integer width), reading them back, the
// reader's checks (truncation, bad element types and tags, types, ranges,
// unexpected elements) and the writer's (room, tag rules, open
// containers).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hex.h"
#include "matter/tlv/tlv.h"

namespace {

using namespace chip::TLV;
using matter_test::from_hex;
using matter_test::to_hex;

// Runs `write` on a fresh 64-byte buffer and returns the written bytes as hex. Finalize is checked
// as well, because it refuses a writer whose container is still open. The checks are non-fatal, so
// after a failure the hex is still returned and compared.
std::string encode(const std::function<CHIP_ERROR(TLVWriter &)> &write) {
  uint8_t buf[64];
  TLVWriter writer;
  writer.Init(buf, sizeof buf);
  EXPECT_EQ(write(writer), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Finalize(), CHIP_NO_ERROR);
  return to_hex(buf, writer.GetLengthWritten());
}

struct EncodeCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
  // only letters, digits or underscores.
  const char *name;
  // Returns the first error it meets, so that encode can report it; a case with several calls
  // passes errors on through ReturnErrorOnFailure.
  std::function<CHIP_ERROR(TLVWriter &)> write;
  const char *hex;
};

class TlvEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(TlvEncoding, MatchesTheElementFormat) { EXPECT_EQ(encode(GetParam().write), GetParam().hex); }

// The tag number 1 fits 16 bits, so vendor, profile and number take two bytes each, low byte
// first: f1ff edde 0100.
const Tag kFully6 = ProfileTag(0xFFF1, 0xDEED, 1);
// This tag number needs 32 bits, so the tag grows to eight bytes: f1ff edde edfe55aa.
const Tag kFully8 = ProfileTag(0xFFF1, 0xDEED, 0xAA55FEED);

// The first byte of each element holds the type in its low five bits and the tag form in its high
// three: 24 is 04 (unsigned, one byte) plus 20 (context tag). Numbers follow low byte first, so
// 40000 = 0x9c40 gives 05 40 9c. The value and not the C++ type sets the width: INT32_MAX passed
// as int64_t takes four bytes, while 1 << 40 takes eight, as there is no width between.
INSTANTIATE_TEST_SUITE_P(
    Elements, TlvEncoding,
    ::testing::Values(
        EncodeCase{"False", [](TLVWriter &w) { return w.PutBoolean(AnonymousTag(), false); }, "08"},
        EncodeCase{"True", [](TLVWriter &w) { return w.PutBoolean(AnonymousTag(), true); }, "09"},
        EncodeCase{"SignedOneByte", [](TLVWriter &w) { return w.Put(AnonymousTag(), int32_t{-17}); }, "00ef"},
        EncodeCase{"SignedTwoBytes", [](TLVWriter &w) { return w.Put(AnonymousTag(), int32_t{-300}); }, "01d4fe"},
        EncodeCase{"SignedFourBytes", [](TLVWriter &w) { return w.Put(AnonymousTag(), int64_t{INT32_MAX}); }, "02ffffff7f"},
        EncodeCase{"SignedEightBytes", [](TLVWriter &w) { return w.Put(AnonymousTag(), int64_t{-4294967296}); },
                   "0300000000ffffffff"},
        EncodeCase{"UnsignedOneByte", [](TLVWriter &w) { return w.Put(AnonymousTag(), uint32_t{42}); }, "042a"},
        EncodeCase{"UnsignedTwoBytes", [](TLVWriter &w) { return w.Put(AnonymousTag(), uint64_t{40000}); }, "05409c"},
        EncodeCase{"UnsignedEightBytes", [](TLVWriter &w) { return w.Put(AnonymousTag(), uint64_t{1} << 40); },
                   "070000000000010000"},
        EncodeCase{"Float", [](TLVWriter &w) { return w.Put(AnonymousTag(), 17.9f); }, "0a33338f41"},
        EncodeCase{"Double", [](TLVWriter &w) { return w.Put(AnonymousTag(), 17.9); }, "0b6666666666e63140"},
        EncodeCase{"Utf8String", [](TLVWriter &w) { return w.PutString(AnonymousTag(), "Hello!"); }, "0c0648656c6c6f21"},
        EncodeCase{"ByteString",
                   [](TLVWriter &w) {
                     // Expected as 10 (byte string, one-byte length), 05 (the length), then the
                     // five bytes.
                     const uint8_t b[] = {0, 1, 2, 3, 4};
                     return w.PutBytes(AnonymousTag(), b, 5);
                   },
                   "10050001020304"},
        EncodeCase{"Null", [](TLVWriter &w) { return w.PutNull(AnonymousTag()); }, "14"},
        EncodeCase{"ContextTag", [](TLVWriter &w) { return w.Put(ContextTag(1), uint8_t{42}); }, "24012a"},
        EncodeCase{"CommonTagTwoBytes", [](TLVWriter &w) { return w.Put(CommonTag(1), uint8_t{42}); }, "4401002a"},
        EncodeCase{"CommonTagFourBytes", [](TLVWriter &w) { return w.Put(CommonTag(100000), uint8_t{42}); },
                   "64a08601002a"},
        EncodeCase{"FullyQualifiedSixBytes", [](TLVWriter &w) { return w.Put(kFully6, uint8_t{42}); }, "c4f1ffedde01002a"},
        EncodeCase{"FullyQualifiedEightBytes", [](TLVWriter &w) { return w.Put(kFully8, uint8_t{42}); },
                   "e4f1ffeddeedfe55aa2a"},
        EncodeCase{"EmptyStructure",
                   [](TLVWriter &w) {
                     // StartContainer saves the enclosing container's type here and EndContainer
                     // restores it, so the same variable must go to both calls. The end is an
                     // element of its own, 18, even when nothing lies between.
                     TLVType outer;
                     ReturnErrorOnFailure(w.StartContainer(AnonymousTag(), kTLVType_Structure, outer));
                     return w.EndContainer(outer);
                   },
                   "1518"},
        EncodeCase{"UserLabel",
                   [](TLVWriter &w) {
                     // Each member is 2c (UTF-8 string with a context tag), the tag, the length
                     // and the text without a terminator: 2c 00 04 "room", then 2c 01 07
                     // "kitchen".
                     TLVType outer;
                     ReturnErrorOnFailure(w.StartContainer(AnonymousTag(), kTLVType_Structure, outer));
                     ReturnErrorOnFailure(w.PutString(ContextTag(0), "room"));
                     ReturnErrorOnFailure(w.PutString(ContextTag(1), "kitchen"));
                     return w.EndContainer(outer);
                   },
                   "152c0004726f6f6d2c01076b69746368656e18"},
        EncodeCase{"ArrayInList",
                   [](TLVWriter &w) {
                     // Nested containers need a variable each; sharing one would overwrite the
                     // type that the outer EndContainer has to restore.
                     TLVType list, array;
                     ReturnErrorOnFailure(w.StartContainer(AnonymousTag(), kTLVType_List, list));
                     // Both arms are uint8_t, so the result stays unsigned and encodes as 24 03
                     // 01.
                     ReturnErrorOnFailure(w.Put(ContextTag(3), true ? uint8_t{1} : uint8_t{0}));
                     ReturnErrorOnFailure(w.StartContainer(ContextTag(4), kTLVType_Array, array));
                     // A signed type selects the signed element even for a positive value: 00 01,
                     // not 04 01.
                     ReturnErrorOnFailure(w.Put(AnonymousTag(), int8_t{1}));
                     ReturnErrorOnFailure(w.PutNull(AnonymousTag()));
                     ReturnErrorOnFailure(w.EndContainer(array));
                     return w.EndContainer(list);
                   },
                   "172403013604000114" "1818"}),
    [](const auto &info) { return std::string(info.param.name); });

// Writes one structure with a member of each kind and reads it back in the same order. Failed Gets
// are mixed in to show that they leave the reader on the current element, so the following calls
// still work.
TEST(TlvReader, ReadsBackEveryKind) {
  uint8_t buf[128];
  TLVWriter w;
  w.Init(buf, sizeof buf);
  TLVType outer, inner;
  ASSERT_EQ(w.StartContainer(AnonymousTag(), kTLVType_Structure, outer), CHIP_NO_ERROR);
  ASSERT_EQ(w.Put(ContextTag(0), int16_t{-300}), CHIP_NO_ERROR);
  ASSERT_EQ(w.Put(ContextTag(1), uint32_t{70000}), CHIP_NO_ERROR);
  ASSERT_EQ(w.PutBoolean(CommonTag(2), true), CHIP_NO_ERROR);
  ASSERT_EQ(w.Put(kFully8, 2.5), CHIP_NO_ERROR);
  ASSERT_EQ(w.PutString(ContextTag(3), "text"), CHIP_NO_ERROR);
  ASSERT_EQ(w.StartContainer(ContextTag(4), kTLVType_Array, inner), CHIP_NO_ERROR);
  ASSERT_EQ(w.Put(AnonymousTag(), uint8_t{7}), CHIP_NO_ERROR);
  ASSERT_EQ(w.EndContainer(inner), CHIP_NO_ERROR);
  ASSERT_EQ(w.PutNull(ContextTag(5)), CHIP_NO_ERROR);
  ASSERT_EQ(w.EndContainer(outer), CHIP_NO_ERROR);
  ASSERT_EQ(w.Finalize(), CHIP_NO_ERROR);

  TLVReader r;
  r.Init(buf, w.GetLengthWritten());
  ASSERT_EQ(r.Next(kTLVType_Structure, AnonymousTag()), CHIP_NO_ERROR);
  ASSERT_EQ(r.EnterContainer(outer), CHIP_NO_ERROR);
  int16_t i16 = 0;
  ASSERT_EQ(r.Next(kTLVType_SignedInteger, ContextTag(0)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(i16), CHIP_NO_ERROR);
  EXPECT_EQ(i16, -300);
  int8_t i8 = 0;
  // The element holds -300, below int8_t's minimum of -128, so the value is refused rather than
  // cut to its low byte.
  EXPECT_EQ(r.Get(i8), CHIP_ERROR_INVALID_INTEGER_VALUE);
  uint32_t u32 = 0;
  ASSERT_EQ(r.Next(kTLVType_UnsignedInteger, ContextTag(1)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(u32), CHIP_NO_ERROR);
  EXPECT_EQ(u32, 70000u);
  uint16_t u16 = 0;
  // 70000 is above uint16_t's 65535.
  EXPECT_EQ(r.Get(u16), CHIP_ERROR_INVALID_INTEGER_VALUE);
  // The element is unsigned and the target signed. 70000 would not fit int16_t either, but the
  // type mismatch is what gets reported.
  EXPECT_EQ(r.Get(i16), CHIP_ERROR_WRONG_TLV_TYPE);
  bool flag = false;
  ASSERT_EQ(r.Next(kTLVType_Boolean, CommonTag(2)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(flag), CHIP_NO_ERROR);
  EXPECT_TRUE(flag);
  double d = 0;
  ASSERT_EQ(r.Next(kTLVType_FloatingPointNumber, kFully8), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(d), CHIP_NO_ERROR);
  // 2.5 has an exact binary form, so comparing with == is sound here.
  EXPECT_EQ(d, 2.5);
  ASSERT_EQ(r.Next(kTLVType_UTF8String, ContextTag(3)), CHIP_NO_ERROR);
  EXPECT_EQ(r.GetLength(), 4u);
  char text[5];
  // GetLength counts the four characters only; GetString also needs room for the terminating null,
  // so 4 is one too few.
  EXPECT_EQ(r.GetString(text, 4), CHIP_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(r.GetString(text, 5), CHIP_NO_ERROR);
  EXPECT_STREQ(text, "text");
  // The array is skipped by the next Next.
  ASSERT_EQ(r.Next(kTLVType_Array, ContextTag(4)), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(kTLVType_Null, ContextTag(5)), CHIP_NO_ERROR);
  // Inside the structure this means its end marker was reached. The same code after ExitContainer
  // means that the data itself has run out.
  EXPECT_EQ(r.Next(), CHIP_ERROR_END_OF_TLV);
  ASSERT_EQ(r.ExitContainer(outer), CHIP_NO_ERROR);
  EXPECT_EQ(r.Next(), CHIP_ERROR_END_OF_TLV);
}

TEST(TlvReader, ExitContainerSkipsWhatIsLeft) {
  // The "room"/"kitchen" structure followed by 04 ff, an unsigned 255 at the top level that shows
  // where the reader lands after leaving the structure.
  const auto data = from_hex("152c0004726f6f6d2c01076b69746368656e1804ff");
  TLVReader r;
  r.Init(data.data(), data.size());
  TLVType outer;
  ASSERT_EQ(r.Next(), CHIP_NO_ERROR);
  ASSERT_EQ(r.EnterContainer(outer), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(), CHIP_NO_ERROR);
  // Only "room" has been read, so "kitchen" still stands before the end marker.
  EXPECT_EQ(r.VerifyEndOfContainer(), CHIP_ERROR_UNEXPECTED_TLV_ELEMENT);
  // Has to pass over both "kitchen" and the 18; stopping short would make the next Next return
  // something other than the 255.
  ASSERT_EQ(r.ExitContainer(outer), CHIP_NO_ERROR);
  uint8_t value = 0;
  ASSERT_EQ(r.Next(kTLVType_UnsignedInteger, AnonymousTag()), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(value), CHIP_NO_ERROR);
  EXPECT_EQ(value, 0xFF);
}

// What the reader refuses.
struct BadCase {
  const char *name;
  const char *hex;
  int reads;  // successful Next calls before the error
  CHIP_ERROR error;
};

class TlvReaderErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(TlvReaderErrors, AreReported) {
  const auto data = from_hex(GetParam().hex);
  TLVReader r;
  r.Init(data.data(), data.size());
  TLVType outer;
  // Structures are entered as they are met, so the next read is their first member. For 15240101
  // the first read enters the structure, the second gets 24 01 01, and the Next after the loop
  // finds no end marker.
  for (int i = 0; i < GetParam().reads; ++i) {
    ASSERT_EQ(r.Next(), CHIP_NO_ERROR) << i;
    if (r.GetType() == kTLVType_Structure) { ASSERT_EQ(r.EnterContainer(outer), CHIP_NO_ERROR); }
  }
  EXPECT_EQ(r.Next(), GetParam().error);
}

// The truncated cases each stop inside an element: 05 announces two value bytes and has one, 0c05
// announces five characters and has three, c4 needs six tag bytes and has two. 19 is hexadecimal
// and lies just past 18, the last element type. A clean stop between top-level elements, as after
// 09, is END_OF_TLV, whereas the same stop inside an open structure is an underrun.
INSTANTIATE_TEST_SUITE_P(
    Data, TlvReaderErrors,
    ::testing::Values(BadCase{"TruncatedInteger", "05ff", 0, CHIP_ERROR_TLV_UNDERRUN},
                      BadCase{"TruncatedStringLength", "0c", 0, CHIP_ERROR_TLV_UNDERRUN},
                      BadCase{"TruncatedString", "0c0548656c", 0, CHIP_ERROR_TLV_UNDERRUN},
                      BadCase{"TruncatedTag", "c4f1ff", 0, CHIP_ERROR_TLV_UNDERRUN},
                      BadCase{"UnterminatedStructure", "15240101", 2, CHIP_ERROR_TLV_UNDERRUN},
                      BadCase{"ElementTypeNineteen", "19", 0, CHIP_ERROR_INVALID_TLV_ELEMENT},
                      BadCase{"ImplicitProfileTag", "840100", 0, CHIP_ERROR_INVALID_TLV_TAG},
                      BadCase{"EndAtTheTopLevel", "18", 0, CHIP_ERROR_INVALID_TLV_ELEMENT},
                      BadCase{"EndOfData", "09", 1, CHIP_ERROR_END_OF_TLV}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TlvReader, NextWithExpectationsChecksTypeAndTag) {
  // An unsigned 42 under context tag 1. Init is repeated before each check so that each one meets
  // this element first, wherever the failed Next left the reader.
  const auto data = from_hex("24012a");
  TLVReader r;
  r.Init(data.data(), data.size());
  EXPECT_EQ(r.Next(kTLVType_Boolean, ContextTag(1)), CHIP_ERROR_WRONG_TLV_TYPE);
  r.Init(data.data(), data.size());
  EXPECT_EQ(r.Next(kTLVType_UnsignedInteger, ContextTag(2)), CHIP_ERROR_UNEXPECTED_TLV_ELEMENT);
  r.Init(data.data(), data.size());
  EXPECT_EQ(r.Next(kTLVType_UnsignedInteger, ContextTag(1)), CHIP_NO_ERROR);
}

TEST(TlvWriter, ChecksRoomTagsAndOpenContainers) {
  uint8_t buf[8];
  TLVWriter w;
  w.Init(buf, 5);
  // Needs six bytes (control, tag, length and three characters) against a limit of five.
  EXPECT_EQ(w.PutString(ContextTag(1), "abc"), CHIP_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(w.GetLengthWritten(), 0u);  // nothing of what did not fit
  // One control byte, six tag bytes and one value byte make eight, again over the limit.
  EXPECT_EQ(w.Put(kFully6, uint8_t{1}), CHIP_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(w.GetLengthWritten(), 0u);
  TLVType outer, inner;
  w.Init(buf, sizeof buf);
  ASSERT_EQ(w.StartContainer(AnonymousTag(), kTLVType_Structure, outer), CHIP_NO_ERROR);
  // Members of a structure must carry a tag.
  EXPECT_EQ(w.Put(AnonymousTag(), uint8_t{1}), CHIP_ERROR_INVALID_TLV_TAG);
  ASSERT_EQ(w.StartContainer(ContextTag(0), kTLVType_Array, inner), CHIP_NO_ERROR);
  // Elements of an array must be anonymous, the reverse of the structure's rule.
  EXPECT_EQ(w.Put(ContextTag(1), uint8_t{1}), CHIP_ERROR_INVALID_TLV_TAG);
  // Both containers are open here. The refusal is not final: once they are closed, the same writer
  // finalizes.
  EXPECT_EQ(w.Finalize(), CHIP_ERROR_TLV_CONTAINER_OPEN);
  ASSERT_EQ(w.EndContainer(inner), CHIP_NO_ERROR);
  ASSERT_EQ(w.EndContainer(outer), CHIP_NO_ERROR);
  EXPECT_EQ(w.Finalize(), CHIP_NO_ERROR);
  // 15, 36 00, 18, 18: the two refused Puts have left no bytes behind.
  EXPECT_EQ(to_hex(buf, w.GetLengthWritten()), "1536001818");
}

}  // namespace
