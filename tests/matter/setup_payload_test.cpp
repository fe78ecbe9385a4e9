// Onboarding payloads: the published QR codes and manual pairing code of
// vendor 0xFFF1, product 0x8000, discriminator 3840, passcode 20202021
// (the vectors of /work/shared/vectors/crypto-published.md), the 21-digit
// form, the parsers' round trips and refusals, Base38 and the Verhoeff
// check digit.
#include <gtest/gtest.h>

#include <string>

#include "matter/setup_payload/setup_payload.h"

namespace {

using namespace chip;

// The payload all the published vectors share; only the rendezvous flag varies. Tests that need
// another flow or passcode change the returned copy, so a changed default here breaks the literal
// codes below.
SetupPayload sample(RendezvousInformationFlag flag) {
  SetupPayload payload;
  payload.vendorID = 0xFFF1;
  payload.productID = 0x8000;
  payload.commissioningFlow = CommissioningFlow::kStandard;
  payload.rendezvousInformation = RendezvousInformationFlags(flag);
  payload.discriminator.SetLongValue(3840);
  payload.setUpPINCode = 20202021;
  return payload;
}

// The generator narrows the span to what it wrote, so the string is built from the span, not from
// the whole buffer. A failure is only recorded with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::string qr(const SetupPayload &payload) {
  char buf[256];
  MutableCharSpan span(buf);
  EXPECT_EQ(QRCodeSetupPayloadGenerator(payload).payloadBase38Representation(span), CHIP_NO_ERROR);
  return std::string(span.data(), span.size());
}

std::string manual(const SetupPayload &payload) {
  // Has to hold the longest form, 21 digits and a terminator.
  char buf[27];
  MutableCharSpan span(buf);
  EXPECT_EQ(ManualSetupPayloadGenerator(payload).payloadDecimalStringRepresentation(span), CHIP_NO_ERROR);
  return std::string(span.data(), span.size());
}

struct QrCase {
  const char *name;
  RendezvousInformationFlag flag;
  const char *code;
};

// Both codes differ only in their second group of five characters (AFN00 against 42C00), which
// carries the rendezvous bits.
class SetupPayloadQr : public ::testing::TestWithParam<QrCase> {};

TEST_P(SetupPayloadQr, MatchesThePublishedCodeBothWays) {
  EXPECT_EQ(qr(sample(GetParam().flag)), GetParam().code);
  SetupPayload parsed;
  // ASSERT, so that the fields of a failed parse are not compared.
  ASSERT_EQ(QRCodeSetupPayloadParser(GetParam().code).populatePayload(parsed), CHIP_NO_ERROR);
  EXPECT_EQ(parsed.vendorID, 0xFFF1);
  EXPECT_EQ(parsed.productID, 0x8000);
  EXPECT_EQ(parsed.discriminator.GetLongValue(), 3840);
  EXPECT_EQ(parsed.setUpPINCode, 20202021u);
  EXPECT_EQ(parsed.rendezvousInformation.Raw(), static_cast<uint8_t>(GetParam().flag));
}

INSTANTIATE_TEST_SUITE_P(Published, SetupPayloadQr,
                         ::testing::Values(QrCase{"OnNetwork", RendezvousInformationFlag::kOnNetwork, "MT:Y.K90AFN00KA0648G00"},
                                           QrCase{"Ble", RendezvousInformationFlag::kBLE, "MT:Y.K9042C00KA0648G00"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Digit 3 is the upper two bits of the short discriminator 15. Then 49701 is its lower two bits
// above the passcode's low 14 bits (3 * 16384 + 549), 1233 is the rest of the passcode (20202021 /
// 16384), and 2 is the check digit.
TEST(SetupPayloadManual, MatchesThePublishedCodeAndParsesBack) {
  EXPECT_EQ(manual(sample(RendezvousInformationFlag::kOnNetwork)), "34970112332");
  SetupPayload parsed;
  ASSERT_EQ(ManualSetupPayloadParser("34970112332").populatePayload(parsed), CHIP_NO_ERROR);
  // The short form keeps only the top four of the discriminator's 12 bits: 3840 >> 8 = 15.
  EXPECT_EQ(parsed.discriminator.GetShortValue(), 15);
  EXPECT_EQ(parsed.setUpPINCode, 20202021u);
}

TEST(SetupPayloadManual, TheCustomFlowCarriesVendorAndProduct) {
  SetupPayload payload = sample(RendezvousInformationFlag::kOnNetwork);
  payload.commissioningFlow = CommissioningFlow::kCustom;
  const std::string code = manual(payload);
  ASSERT_EQ(code.size(), 21u);
  // The first digit is 3 + 4 = 7, the 4 marking that vendor and product follow; the next nine
  // digits are those of the short code.
  EXPECT_EQ(code.substr(0, 10), "7497011233");
  // Five decimal digits each: 65521 is 0xFFF1 and 32768 is 0x8000. The 21st character is the check
  // digit.
  EXPECT_EQ(code.substr(10, 10), "6552132768");
  SetupPayload parsed;
  ASSERT_EQ(ManualSetupPayloadParser(code.c_str()).populatePayload(parsed), CHIP_NO_ERROR);
  EXPECT_EQ(parsed.vendorID, 0xFFF1);
  EXPECT_EQ(parsed.productID, 0x8000);
  // The buffer needs room for the 21 digits and a terminator.
  char small[21];
  MutableCharSpan span(small);
  EXPECT_EQ(ManualSetupPayloadGenerator(payload).payloadDecimalStringRepresentation(span), CHIP_ERROR_BUFFER_TOO_SMALL);
}

struct BadText {
  const char *name;
  const char *text;
};

class SetupPayloadBadManual : public ::testing::TestWithParam<BadText> {};

TEST_P(SetupPayloadBadManual, IsRefused) {
  SetupPayload parsed;
  EXPECT_EQ(ManualSetupPayloadParser(GetParam().text).populatePayload(parsed), CHIP_ERROR_INVALID_ARGUMENT);
}

// Each text breaks one rule: the last digit should be 2, and a length of 10 or 12 is neither 11
// nor 21.
INSTANTIATE_TEST_SUITE_P(Texts, SetupPayloadBadManual,
                         ::testing::Values(BadText{"WrongCheckDigit", "34970112333"}, BadText{"TooShort", "3497011233"},
                                           BadText{"NotDigits", "3497A112332"}, BadText{"TwelveDigits", "349701123320"}),
                         [](const auto &info) { return std::string(info.param.name); });

class SetupPayloadBadQr : public ::testing::TestWithParam<BadText> {};

TEST_P(SetupPayloadBadQr, IsRefused) {
  SetupPayload parsed;
  EXPECT_EQ(QRCodeSetupPayloadParser(GetParam().text).populatePayload(parsed), CHIP_ERROR_INVALID_QR_CODE);
}

// Lower-case letters are outside the Base38 alphabet. The truncated text ends in a group of two
// characters, which can stand for one byte only, while the full 19 characters carry 11 bytes.
INSTANTIATE_TEST_SUITE_P(Texts, SetupPayloadBadQr,
                         ::testing::Values(BadText{"NoPrefix", "Y.K90AFN00KA0648G00"}, BadText{"BadCharacter", "MT:Y.K90aFN00KA0648G00"},
                                           BadText{"Truncated", "MT:Y.K90AFN00KA0648G"}, BadText{"Empty", "MT:"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SetupPayload, InvalidPasscodesAreNotEncoded) {
  // 100000000 still fits in 27 bits, so it is refused for its value, not its width.
  for (uint32_t passcode : {0u, 11111111u, 12345678u, 87654321u, 99999999u, 100000000u}) {
    SetupPayload payload = sample(RendezvousInformationFlag::kOnNetwork);
    payload.setUpPINCode = passcode;
    char buf[64];
    MutableCharSpan span(buf);
    EXPECT_EQ(QRCodeSetupPayloadGenerator(payload).payloadBase38Representation(span), CHIP_ERROR_INVALID_ARGUMENT) << passcode;
    span = MutableCharSpan(buf);
    EXPECT_EQ(ManualSetupPayloadGenerator(payload).payloadDecimalStringRepresentation(span), CHIP_ERROR_INVALID_ARGUMENT)
        << passcode;
  }
}

TEST(SetupPayload, Base38ChunksAndVerhoeff) {
  char buf[16];
  const uint8_t three[] = {0xFF, 0xFF, 0xFF}, two[] = {0x01, 0x00}, one[] = {37};
  MutableCharSpan span(buf);
  ASSERT_EQ(base38Encode(ByteSpan(three), span), CHIP_NO_ERROR);
  EXPECT_EQ(std::string(span.data(), span.size()), "PLS18");  // 16777215 in base 38, least significant first
  // The previous call left the span at its output's length, so it is set to the whole buffer
  // again.
  span = MutableCharSpan(buf);
  ASSERT_EQ(base38Encode(ByteSpan(two), span), CHIP_NO_ERROR);
  // Bytes are taken low first, so 01 00 is 1, padded to the four characters of a two-byte group.
  EXPECT_EQ(std::string(span.data(), span.size()), "1000");
  span = MutableCharSpan(buf);
  ASSERT_EQ(base38Encode(ByteSpan(one), span), CHIP_NO_ERROR);
  EXPECT_EQ(std::string(span.data(), span.size()), ".0");
  uint8_t back[4];
  MutableByteSpan out(back);
  ASSERT_EQ(base38Decode("PLS18", 5, out), CHIP_NO_ERROR);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(back[2], 0xFF);
  out = MutableByteSpan(back);
  // Each '.' is 37, so the group is 38^4 - 1 = 2085135, above 65535.
  EXPECT_EQ(base38Decode("....", 4, out), CHIP_ERROR_INVALID_QR_CODE);  // more than 2 bytes hold
  // Verhoeff: "236" has the check digit 3 (the scheme's own example).
  EXPECT_EQ(VerhoeffCheckDigit("236", 3), '3');
  // A non-digit yields the number 0, distinct from the character '0', which is a valid check
  // digit.
  EXPECT_EQ(VerhoeffCheckDigit("2A6", 3), 0);
}

}  // namespace
