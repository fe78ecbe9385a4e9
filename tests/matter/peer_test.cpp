// The Matter codecs and SPAKE2+ against matter.js (the pinned test-only
// packages @matter/types and @matter/general that scripts/setup installs,
// driven through peer/matter_peer.cjs): TLV both ways, the QR and manual
// onboarding codes both ways, the SPAKE2+ verifier from passcode, salt and
// iterations, a whole SPAKE2+ exchange of the device's verifier with
// matter.js's prover, the certificate-signing request, and matter.js's
// ECDSA signatures checked by the device.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "hex.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/crypto/spake2p.h"
#include "matter/setup_payload/setup_payload.h"
#include "matter/tlv/tlv.h"
#include "matter_fixture.h"
#include "tinycrypt/ecc.h"

namespace {

using namespace chip;
using matter_test::Bytes;
using matter_test::from_hex;
using matter_test::to_hex;

// Runs one peer command; returns its "name=value" lines.
std::map<std::string, std::string> peer(const std::string &arguments) {
  // A command that cannot start gives an empty map. Callers read with operator[], which yields an
  // empty string for a missing name, so they test for an empty value and print "error" with it.
  std::map<std::string, std::string> result;
  // Standard error is merged into the pipe, so a message from node reaches the map as well as the
  // results.
  const std::string command =
      "NODE_PATH='" MATTER_PEER_NODE_PATH "' node '" MATTER_PEER_SCRIPT "' " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char line[4096];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Splits at the first equals sign, so a value may hold more of them. A line with none is
    // gathered under "error", which lets a multi-line message survive whole.
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
      result["error"] += text + "\n";
    } else {
      result[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  if (pclose(pipe) != 0) result["exit"] = "failed";
  return result;
}

class MatterPeer : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps the test body from running. The parameterised fixtures below derive
  // from this class, so they are skipped in the same way.
  void SetUp() override {
    struct stat info;
    if (stat(MATTER_PEER_NODE_PATH "/@matter/types", &info) != 0) {
      GTEST_SKIP() << "matter.js is not installed (scripts/setup installs it)";
    }
  }
};

// The sample structure, as matter_peer.cjs has it.
Bytes encode_sample() {
  // Tags 0 to 12 correspond to the fields a to m in the peer's decoded output, so a change here
  // needs the same change in the peer script and in the expected JSON.
  uint8_t buf[128];
  TLV::TLVWriter w;
  w.Init(buf, sizeof buf);
  TLV::TLVType outer, inner;
  EXPECT_EQ(w.StartContainer(TLV::AnonymousTag(), TLV::kTLVType_Structure, outer), CHIP_NO_ERROR);
  // The unsigned values step through the integer widths: 200 fits in one byte, 40000 needs two,
  // 70000 four, and 1099511627776 (2 to the 40th) eight.
  w.Put(TLV::ContextTag(0), uint8_t{200});
  w.Put(TLV::ContextTag(1), uint16_t{40000});
  w.Put(TLV::ContextTag(2), uint32_t{70000});
  w.Put(TLV::ContextTag(3), uint64_t{1099511627776ull});
  w.Put(TLV::ContextTag(4), int8_t{-17});
  w.Put(TLV::ContextTag(5), int32_t{-300000});
  w.PutBoolean(TLV::ContextTag(6), true);
  w.PutString(TLV::ContextTag(7), "kitchen");
  const uint8_t bytes[] = {0, 1, 2, 3, 0xFF};
  w.PutBytes(TLV::ContextTag(8), bytes, sizeof bytes);
  w.PutNull(TLV::ContextTag(9));
  w.StartContainer(TLV::ContextTag(10), TLV::kTLVType_Array, inner);
  // Array elements carry no tag of their own. The three values mix one-byte and two-byte encodings
  // within one array.
  for (uint16_t v : {1, 300, 65535}) w.Put(TLV::AnonymousTag(), v);
  w.EndContainer(inner);
  w.StartContainer(TLV::ContextTag(11), TLV::kTLVType_Structure, inner);
  w.PutString(TLV::ContextTag(0), "room");
  w.EndContainer(inner);
  w.Put(TLV::ContextTag(12), 2.5);
  EXPECT_EQ(w.EndContainer(outer), CHIP_NO_ERROR);
  EXPECT_EQ(w.Finalize(), CHIP_NO_ERROR);
  return Bytes(buf, buf + w.GetLengthWritten());
}

TEST_F(MatterPeer, TlvEncodesAsMatterJsDoesAndEachReadsTheOther) {
  // Equal bytes are required, not just equal meaning, so a wider integer encoding than matter.js
  // picks would fail even though it decodes to the same number.
  const Bytes ours = encode_sample();
  auto theirs = peer("tlv-encode-sample");
  ASSERT_FALSE(theirs["tlv"].empty()) << theirs["error"];
  EXPECT_EQ(to_hex(ours), theirs["tlv"]);
  auto decoded = peer("tlv-decode-sample " + to_hex(ours));
  // The peer prints the 64-bit d as a quoted string and the byte string i as hex, so the expected
  // text does the same.
  EXPECT_EQ(decoded["decoded"],
            "{\"a\":200,\"b\":40000,\"c\":70000,\"d\":\"1099511627776\",\"e\":-17,\"f\":-300000,\"g\":true,"
            "\"h\":\"kitchen\",\"i\":\"00010203ff\",\"j\":null,\"k\":[1,300,65535],\"l\":{\"x\":\"room\"},\"m\":2.5}")
      << decoded["error"];

  // Our reader through matter.js's bytes.
  const Bytes data = from_hex(theirs["tlv"]);
  // The reader and the spans taken from it point into data, which therefore has to outlive them.
  TLV::TLVReader r;
  r.Init(data.data(), data.size());
  TLV::TLVType outer, inner;
  ASSERT_EQ(r.Next(TLV::kTLVType_Structure, TLV::AnonymousTag()), CHIP_NO_ERROR);
  ASSERT_EQ(r.EnterContainer(outer), CHIP_NO_ERROR);
  uint8_t a = 0;
  uint16_t b = 0;
  uint32_t c = 0;
  uint64_t d = 0;
  int8_t e = 0;
  int32_t f = 0;
  bool g = false;
  // Next with a type and a tag moves forward one element and checks both, so the fields must be
  // read in the order they were written, with Next before Get.
  ASSERT_EQ(r.Next(TLV::kTLVType_UnsignedInteger, TLV::ContextTag(0)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(a), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(TLV::kTLVType_UnsignedInteger, TLV::ContextTag(1)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(b), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(TLV::kTLVType_UnsignedInteger, TLV::ContextTag(2)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(c), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(TLV::kTLVType_UnsignedInteger, TLV::ContextTag(3)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(d), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(TLV::kTLVType_SignedInteger, TLV::ContextTag(4)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(e), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(TLV::kTLVType_SignedInteger, TLV::ContextTag(5)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(f), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(TLV::kTLVType_Boolean, TLV::ContextTag(6)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(g), CHIP_NO_ERROR);
  EXPECT_EQ(a, 200);
  EXPECT_EQ(b, 40000);
  EXPECT_EQ(c, 70000u);
  EXPECT_EQ(d, 1099511627776ull);
  EXPECT_EQ(e, -17);
  EXPECT_EQ(f, -300000);
  EXPECT_TRUE(g);
  CharSpan h;
  // The span points into the encoded bytes and is not null-terminated, so the string is built from
  // its length.
  ASSERT_EQ(r.Next(TLV::kTLVType_UTF8String, TLV::ContextTag(7)), CHIP_NO_ERROR);
  ASSERT_EQ(r.Get(h), CHIP_NO_ERROR);
  EXPECT_EQ(std::string(h.data(), h.size()), "kitchen");
  ByteSpan i;
  ASSERT_EQ(r.Next(TLV::kTLVType_ByteString, TLV::ContextTag(8)), CHIP_NO_ERROR);
  ASSERT_EQ(r.Get(i), CHIP_NO_ERROR);
  EXPECT_EQ(to_hex(i.data(), i.size()), "00010203ff");
  ASSERT_EQ(r.Next(TLV::kTLVType_Null, TLV::ContextTag(9)), CHIP_NO_ERROR);
  ASSERT_EQ(r.Next(TLV::kTLVType_Array, TLV::ContextTag(10)), CHIP_NO_ERROR);
  ASSERT_EQ(r.EnterContainer(inner), CHIP_NO_ERROR);
  std::string k;
  // The loop stops at the end of the array. Joining the values into one string checks their number
  // and order together: "1 300 65535 ".
  while (r.Next() == CHIP_NO_ERROR) {
    uint16_t v = 0;
    EXPECT_EQ(r.Get(v), CHIP_NO_ERROR);
    k += std::to_string(v) + " ";
  }
  EXPECT_EQ(k, "1 300 65535 ");
  ASSERT_EQ(r.ExitContainer(inner), CHIP_NO_ERROR);
  // The inner structure is not entered; the following Next has to step over its whole content to
  // reach tag 12.
  ASSERT_EQ(r.Next(TLV::kTLVType_Structure, TLV::ContextTag(11)), CHIP_NO_ERROR);
  double m = 0;
  ASSERT_EQ(r.Next(TLV::kTLVType_FloatingPointNumber, TLV::ContextTag(12)), CHIP_NO_ERROR);
  EXPECT_EQ(r.Get(m), CHIP_NO_ERROR);
  EXPECT_EQ(m, 2.5);
  // Nothing may follow tag 12 inside the outer structure.
  EXPECT_EQ(r.VerifyEndOfContainer(), CHIP_NO_ERROR);
}

TEST_F(MatterPeer, AUserLabelRecordDecodesInMatterJs) {
  // The record is fixed hex rather than output of our writer, so this result depends on
  // matter.js's decoder alone.
  auto decoded = peer("tlv-decode-label 152c0004726f6f6d2c01076b69746368656e18");
  EXPECT_EQ(decoded["decoded"], "{\"label\":\"room\",\"value\":\"kitchen\"}") << decoded["error"];
}

// Onboarding payloads both ways.
struct PayloadCase {
  const char *name;
  uint16_t vendor;
  uint16_t product;
  // Converted to CommissioningFlow by number. The value 2 is the one for which the manual code is
  // expected to carry vendor and product.
  uint8_t flow;
  uint8_t rendezvous;
  // Twelve bits wide. The QR code carries it whole, while the manual code keeps the top four bits.
  uint16_t discriminator;
  uint32_t passcode;
};

// Takes the installation check from MatterPeer and the parameter from the interface class, because
// MatterPeer itself has no parameter.
class MatterPeerPayload : public MatterPeer, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(MatterPeerPayload, QrCodesAgreeBothWays) {
  const PayloadCase &c = GetParam();
  SetupPayload payload;
  payload.vendorID = c.vendor;
  payload.productID = c.product;
  payload.commissioningFlow = static_cast<CommissioningFlow>(c.flow);
  payload.rendezvousInformation = RendezvousInformationFlags(c.rendezvous);
  payload.discriminator.SetLongValue(c.discriminator);
  payload.setUpPINCode = c.passcode;
  char buf[256];
  MutableCharSpan span(buf);
  // The generator shrinks the span to the text it wrote, so the length comes from the span and not
  // from the buffer.
  ASSERT_EQ(QRCodeSetupPayloadGenerator(payload).payloadBase38Representation(span), CHIP_NO_ERROR);
  const std::string ours(span.data(), span.size());
  std::ostringstream args;
  // The casts to unsigned matter: a uint8_t is streamed as a character, so flow 0 would put a null
  // byte in the command instead of the digit 0.
  args << "qr-encode " << c.vendor << ' ' << c.product << ' ' << unsigned(c.flow) << ' ' << unsigned(c.rendezvous) << ' '
       << c.discriminator << ' ' << c.passcode;
  auto theirs = peer(args.str());
  EXPECT_EQ(ours, theirs["qr"]) << theirs["error"];
  // Compared as text, so the order of the fields has to be the one in which the peer prints them.
  std::ostringstream expected;
  expected << "{\"vendorId\":" << c.vendor << ",\"productId\":" << c.product << ",\"flowType\":" << unsigned(c.flow)
           << ",\"discoveryCapabilities\":" << unsigned(c.rendezvous) << ",\"discriminator\":" << c.discriminator
           << ",\"passcode\":" << c.passcode << "}";
  EXPECT_EQ(peer("qr-decode " + ours)["decoded"], expected.str());
  SetupPayload parsed;
  // The second direction: our parser reads the code made by matter.js, not our own.
  ASSERT_EQ(QRCodeSetupPayloadParser(theirs["qr"].c_str()).populatePayload(parsed), CHIP_NO_ERROR);
  EXPECT_EQ(parsed.vendorID, c.vendor);
  EXPECT_EQ(parsed.productID, c.product);
  EXPECT_EQ(static_cast<uint8_t>(parsed.commissioningFlow), c.flow);
  EXPECT_EQ(parsed.rendezvousInformation.Raw(), c.rendezvous);
  EXPECT_EQ(parsed.discriminator.GetLongValue(), c.discriminator);
  EXPECT_EQ(parsed.setUpPINCode, c.passcode);
}

TEST_P(MatterPeerPayload, ManualCodesAgreeBothWays) {
  const PayloadCase &c = GetParam();
  SetupPayload payload;
  payload.vendorID = c.vendor;
  payload.productID = c.product;
  payload.commissioningFlow = static_cast<CommissioningFlow>(c.flow);
  payload.discriminator.SetLongValue(c.discriminator);
  payload.setUpPINCode = c.passcode;
  char buf[27];
  MutableCharSpan span(buf);
  ASSERT_EQ(ManualSetupPayloadGenerator(payload).payloadDecimalStringRepresentation(span), CHIP_NO_ERROR);
  const std::string ours(span.data(), span.size());
  std::ostringstream args;
  args << "manual-encode " << c.discriminator << ' ' << c.passcode;
  // For flows 0 and 1 the peer gets no ids. Our payload has them set all the same, so the codes
  // agree only if our generator leaves them out.
  if (c.flow == 2) args << ' ' << c.vendor << ' ' << c.product;
  auto theirs = peer(args.str());
  EXPECT_EQ(ours, theirs["manual"]) << theirs["error"];
  std::ostringstream expected;
  // The short discriminator is the top four of twelve bits: 0x0A5C >> 8 is 10, 3840 >> 8 is 15,
  // and 1 >> 8 is 0. Ids missing from the code are expected back as 0.
  expected << "{\"shortDiscriminator\":" << (c.discriminator >> 8) << ",\"passcode\":" << c.passcode
           << ",\"vendorId\":" << (c.flow == 2 ? c.vendor : 0) << ",\"productId\":" << (c.flow == 2 ? c.product : 0) << "}";
  EXPECT_EQ(peer("manual-decode " + ours)["decoded"], expected.str());
  SetupPayload parsed;
  ASSERT_EQ(ManualSetupPayloadParser(theirs["manual"].c_str()).populatePayload(parsed), CHIP_NO_ERROR);
  // The low eight bits are not in a manual code, so the short value is as much as can be compared.
  EXPECT_EQ(parsed.discriminator.GetShortValue(), c.discriminator >> 8);
  EXPECT_EQ(parsed.setUpPINCode, c.passcode);
}

// CustomFlow is the single case with flow 2; without it the manual code with vendor and product
// would go untested. The passcodes run from 1 to 99999998, so leading zeros are covered as well.
INSTANTIATE_TEST_SUITE_P(Payloads, MatterPeerPayload,
                         ::testing::Values(PayloadCase{"Published", 0xFFF1, 0x8000, 0, 4, 3840, 20202021},
                                           PayloadCase{"BleOtherIds", 0x1234, 0x5678, 0, 2, 0x0A5C, 12345679},
                                           PayloadCase{"UserAction", 0xFFF2, 0x0001, 1, 6, 1, 99999998},
                                           PayloadCase{"CustomFlow", 0xFFF1, 0x8001, 2, 4, 0x0FFF, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// SPAKE2+: the verifier the device stores, and a whole exchange.
struct VerifierCase {
  const char *name;
  uint32_t iterations;
  // Given as text; the test passes its bytes to the device code and the same bytes as hex to the
  // peer.
  const char *salt;
  uint32_t passcode;
};

class MatterPeerSpake2p : public MatterPeer, public ::testing::WithParamInterface<VerifierCase> {};

// Adapts the device's generator to the callback tinycrypt expects, where 0 means failure and a
// nonzero value means success.
int test_rng(uint8_t *dest, unsigned size) { return Crypto::DRBG_get_bytes(dest, size) == CHIP_NO_ERROR ? int(size) : 0; }

TEST_P(MatterPeerSpake2p, TheVerifierMatchesAndAnExchangeConfirms) {
  // The lambda given to run captures nothing, so its inputs and results pass through statics.
  static VerifierCase c;
  c = GetParam();
  static std::map<std::string, std::string> w0l, prover;
  static Bytes ours_w0, ours_L;
  const std::string salt_hex = to_hex(matter_test::from_text(c.salt));
  // Both sides hash the context into the transcript, so they must be given identical bytes;
  // otherwise the confirmations differ even with the right passcode.
  const std::string context = "434849502050414b452056312043" "6f6d6d697373696f6e696e67";  // "CHIP PAKE V1 Commissioning"
  // The prover's secret scalar is fixed because the prover runs as two separate processes, one for
  // X and one to finish. Both must use the same value, so this literal and the one inside the
  // lambda have to change together.
  const std::string x = "d1232c8e8693d02368976c174e2088851b8365d0d79a9eee709c6a05a2fad539";
  w0l = peer("spake-w0l " + std::to_string(c.iterations) + " " + salt_hex + " " + std::to_string(c.passcode));
  ASSERT_FALSE(w0l["w0"].empty()) << w0l["error"];
  const std::string common = std::to_string(c.iterations) + " " + salt_hex + " " + std::to_string(c.passcode) + " " + context;
  // The device needs the prover's share for its first round, so X is fetched before the device
  // code runs.
  auto X = peer("spake-prover-x " + common + " " + x);
  ASSERT_FALSE(X["X"].empty()) << X["error"];

  static std::string their_X, our_Y, our_cB, their_cA_seen;
  static Bytes context_bytes;
  context_bytes = from_hex(context);
  their_X = X["X"];
  auto out = matter_test::run([] {
    // Set before the exchange starts, since the device's first round draws a random scalar for its
    // own share.
    uECC_set_rng(test_rng);
    const Bytes salt = matter_test::from_text(c.salt);
    Crypto::Spake2pVerifier verifier;
    ASSERT_EQ(verifier.Generate(c.iterations, ByteSpan(salt.data(), salt.size()), c.passcode), CHIP_NO_ERROR);
    // w0 is a 32-byte scalar and L a 65-byte uncompressed point. They are copied out because the
    // verifier goes away with the lambda.
    ours_w0.assign(verifier.mW0, verifier.mW0 + 32);
    ours_L.assign(verifier.mL, verifier.mL + 65);
    Crypto::Spake2p_P256_SHA256_HKDF_HMAC device;
    // The calls depend on one another in this order: Init, BeginVerifier, round one, round two,
    // KeyConfirm, GetKeys. Both identities are passed as empty.
    ASSERT_EQ(device.Init(context_bytes.data(), context_bytes.size()), CHIP_NO_ERROR);
    ASSERT_EQ(device.BeginVerifier(nullptr, 0, nullptr, 0, verifier.mW0, 32, verifier.mL, 65), CHIP_NO_ERROR);
    const Bytes pA = from_hex(their_X);
    uint8_t Y[65], cB[32];
    // The lengths go in as buffer capacities and come back as the bytes written, so they are set
    // again for each run.
    size_t y_len = sizeof Y, cb_len = sizeof cB;
    ASSERT_EQ(device.ComputeRoundOne(pA.data(), pA.size(), Y, &y_len), CHIP_NO_ERROR);
    // The device's confirmation cB is computed before cA is seen; it depends on both shares and
    // the context, not on the prover's answer.
    ASSERT_EQ(device.ComputeRoundTwo(pA.data(), pA.size(), cB, &cb_len), CHIP_NO_ERROR);
    our_Y = to_hex(Y, y_len);
    our_cB = to_hex(cB, cb_len);
    // matter.js, as the prover, finishes with our share.
    prover = peer("spake-prover-finish " + std::to_string(c.iterations) + " " + to_hex(salt) + " " +
                  std::to_string(c.passcode) + " " + to_hex(context_bytes) +
                  " d1232c8e8693d02368976c174e2088851b8365d0d79a9eee709c6a05a2fad539 " + our_Y);
    ASSERT_FALSE(prover["cA"].empty()) << prover["error"];
    const Bytes cA = from_hex(prover["cA"]);
    // This is where the device learns that the prover knew the passcode: cA matches only if both
    // sides derived the same secrets.
    EXPECT_EQ(device.KeyConfirm(cA.data(), cA.size()), CHIP_NO_ERROR);
    uint8_t ke[16];
    size_t ke_len = sizeof ke;
    ASSERT_EQ(device.GetKeys(ke, &ke_len), CHIP_NO_ERROR);
    // The session key is never sent, so equal values show that both sides derived it
    // independently.
    EXPECT_EQ(to_hex(ke, ke_len), prover["Ke"]);
  });
  EXPECT_FALSE(out.halted) << out.reason;
  // The stored verifier is compared apart from the exchange, so a wrong derivation can be told
  // from a wrong protocol step.
  EXPECT_EQ(to_hex(ours_w0), w0l["w0"]);
  EXPECT_EQ(to_hex(ours_L), w0l["L"]);
  EXPECT_EQ(our_cB, prover["cB"]);
}

// The salts are 16, 32 and 16 bytes long, the two ends of the range Matter allows.
INSTANTIATE_TEST_SUITE_P(Verifiers, MatterPeerSpake2p,
                         ::testing::Values(VerifierCase{"Default", 1000, "SPAKE2P Key Salt", 20202021},
                                           VerifierCase{"LongSalt", 2000, "a salt of thirty-two bytes long.", 34567890},
                                           VerifierCase{"SmallPasscode", 1000, "0123456789abcdef", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// The certificate-signing request read and checked by matter.js; matter.js's
// signatures checked by the device.
TEST_F(MatterPeer, TheRequestAndSignaturesCheckBothWays) {
  static std::string csr_hex, public_hex;
  static std::map<std::string, std::string> checked, signature;
  // The hex argument spells the same six letters as the message array below; the two have to stay
  // equal for the signature to verify.
  signature = peer("ecdsa-sign 6d6174746572");  // "matter"
  ASSERT_FALSE(signature["signature"].empty()) << signature["error"];
  auto out = matter_test::run([] {
    // Must come before Initialize, because generating the key draws random bytes, and so does
    // signing the request.
    uECC_set_rng(test_rng);
    Crypto::P256Keypair keypair;
    ASSERT_EQ(keypair.Initialize(Crypto::ECPKeyTarget::ECDSA), CHIP_NO_ERROR);
    uint8_t csr[255];
    size_t length = sizeof csr;
    ASSERT_EQ(keypair.NewCertificateSigningRequest(csr, length), CHIP_NO_ERROR);
    csr_hex = to_hex(csr, length);
    public_hex = to_hex(keypair.Pubkey().ConstBytes(), 65);
    // The peer is called while the test's key pair still exists, but it receives just the request;
    // the public key is kept in public_hex for the comparison at the end.
    checked = peer("csr-check " + csr_hex);

    const Bytes key = from_hex(signature["publicKey"]);
    const Bytes raw = from_hex(signature["signature"]);
    // An uncompressed P-256 point is 65 bytes, and a raw signature is r and s at 32 bytes each.
    // The sizes are checked first because the copy below takes 64 bytes unconditionally.
    ASSERT_EQ(key.size(), 65u);
    ASSERT_EQ(raw.size(), 64u);
    Crypto::P256PublicKey theirs(ByteSpan(key.data(), key.size()));
    Crypto::P256ECDSASignature sig;
    memcpy(sig.Bytes(), raw.data(), 64);
    // The signature object cannot know how much was copied into its buffer, so the length is set
    // by hand.
    sig.SetLength(64);
    const uint8_t message[] = {'m', 'a', 't', 't', 'e', 'r'};
    EXPECT_EQ(theirs.ECDSA_validate_msg_signature(message, sizeof message, sig), CHIP_NO_ERROR);
    // Differs from the signed message in one letter's case. The exact error is required, so a
    // check that accepts everything, or fails for another reason, does not pass.
    const uint8_t other[] = {'M', 'a', 't', 't', 'e', 'r'};
    EXPECT_EQ(theirs.ECDSA_validate_msg_signature(other, sizeof other, sig), CHIP_ERROR_INVALID_SIGNATURE);
  });
  EXPECT_FALSE(out.halted) << out.reason;
  // The peer verifies the request's own signature, which shows that the sender holds the private
  // key belonging to the public key inside.
  EXPECT_EQ(checked["verify"], "OK") << checked["error"];
  EXPECT_EQ(checked["subject"], "CSR");
  EXPECT_EQ(checked["version"], "00");
  // This value and the three after it are object identifiers in their DER content bytes, written
  // as hex without tag or length.
  EXPECT_EQ(checked["subjectOid"], "55040a");
  EXPECT_EQ(checked["keyAlgorithm"], "2a8648ce3d0201");
  EXPECT_EQ(checked["curve"], "2a8648ce3d030107");
  EXPECT_EQ(checked["signatureAlgorithm"], "2a8648ce3d040302");
  // Ties the request to this key pair: a well-formed request signed with some other key would pass
  // the checks above but not this one.
  EXPECT_EQ(checked["publicKey"], public_hex);
}

}  // namespace
