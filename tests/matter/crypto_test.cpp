// The crypto backend against published vectors: SHA-256, HMAC (RFC 4231),
// HKDF (RFC 5869), AES-128-CCM (RFC 3610), ECDSA P-256 (RFC 6979 A.2.5),
// ECDH P-256 (RFC 5903 8.1), SPAKE2+ (RFC 9383 Appendix C: its points, and a
// whole exchange on the prover's and the verifier's side), the
// same through TinyCrypt's surface; PBKDF2 and the certificate-signing
// request against openssl; argument checks; a whole SPAKE2+ exchange.
// The vectors are those of /work/shared/vectors/crypto-published.md.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "fixed_scalar_spake2p.h"
#include "hex.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/crypto/spake2p.h"
#include "matter_fixture.h"
#include "tinycrypt/ecc.h"
#include "tinycrypt/ecc_dsa.h"

namespace {

using namespace chip::Crypto;
using matter_test::Bytes;
using matter_test::from_hex;
using matter_test::from_text;
using matter_test::to_hex;

// Adapts DRBG_get_bytes to the curve code's random hook, which reports success by a non-zero
// value: the number of bytes filled on success, 0 when the generator refuses.
int test_rng(uint8_t *dest, unsigned size) { return DRBG_get_bytes(dest, size) == CHIP_NO_ERROR ? int(size) : 0; }

// Runs `body` with the curve's random hook installed (and its one table
// made) before the heap is marked.
void in_crypto(const std::function<void()> &body) {
  // The body runs inside matter_test::run, and the verdict is read from the returned outcome
  // afterwards. An ASSERT_ that fails in a body leaves just that lambda, so code after in_crypto
  // still runs and must not count on the body having finished.
  auto out = matter_test::run([&] {
    uECC_set_rng(test_rng);
    matter_test::mark_heap();
    body();
  });
  // A halt is reported with its reason and the captured log, since the checks in the body that
  // come after the halt never get to speak.
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  // A body whose checks all pass still fails here if it keeps heap taken since the mark, so crypto
  // objects used in a body must give back what they allocate.
  EXPECT_EQ(out.heap_leak, 0);
}

// Host side: runs a shell command and returns its standard output.
std::string shell(const std::string &command) {
  // An empty string is returned when the pipe can't be opened, and the command's exit status is
  // dropped. Callers therefore have to judge success from the text itself, and must add 2>&1 if
  // they want the error output too.
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  // fgets hands over at most 255 characters at a time; longer lines arrive in pieces and are
  // joined again by the appending.
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

// Hashes "abc" in one call and then as "a" plus "bc" through the stream, and expects the same
// digest. In between it reads a digest midway and makes one failed Finish, neither of which may
// disturb the stream's state.
TEST(CryptoHash, Sha256OneShotAndStream) {
  in_crypto([] {
    // FIPS 180-2: SHA-256("abc").
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    uint8_t digest[32];
    ASSERT_EQ(Hash_SHA256(reinterpret_cast<const uint8_t *>("abc"), 3, digest), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(digest, 32), abc);

    Hash_SHA256_stream stream;
    ASSERT_EQ(stream.Begin(), CHIP_NO_ERROR);
    ASSERT_EQ(stream.AddData(chip::ByteSpan(reinterpret_cast<const uint8_t *>("a"), 1)), CHIP_NO_ERROR);
    // The digest taken midway must equal a one-shot hash of "a" alone. GetDigest therefore has to
    // finish a copy of the running state, or the "bc" added next would give a wrong final digest.
    uint8_t partial[32];
    chip::MutableByteSpan partial_span(partial);
    ASSERT_EQ(stream.GetDigest(partial_span), CHIP_NO_ERROR);  // the stream goes on
    uint8_t a[32];
    Hash_SHA256(reinterpret_cast<const uint8_t *>("a"), 1, a);
    EXPECT_EQ(to_hex(partial, 32), to_hex(a, 32));
    ASSERT_EQ(stream.AddData(chip::ByteSpan(reinterpret_cast<const uint8_t *>("bc"), 2)), CHIP_NO_ERROR);
    // One byte short of a digest. The refusal must leave the stream unfinished, because the next
    // Finish on the same stream is expected to give the right result.
    uint8_t small[31];
    chip::MutableByteSpan small_span(small);
    EXPECT_EQ(stream.Finish(small_span), CHIP_ERROR_BUFFER_TOO_SMALL);
    // A buffer larger than needed is accepted, and Finish shrinks the span from 40 to the 32 bytes
    // written.
    uint8_t large[40];
    chip::MutableByteSpan large_span(large);
    ASSERT_EQ(stream.Finish(large_span), CHIP_NO_ERROR);
    EXPECT_EQ(large_span.size(), 32u);
    EXPECT_EQ(to_hex(large, 32), abc);
    stream.Clear();
  });
}

// One vector. The name becomes part of the test's name, so it must be unique within its list and
// made of letters and digits; mac is lower-case hex, to compare directly with to_hex.
struct HmacCase {
  const char *name;
  Bytes key;
  Bytes data;
  const char *mac;
};

class CryptoHmac : public ::testing::TestWithParam<HmacCase> {};

// RFC 4231 test cases 1, 2, 6 and 7 (SHA-256).
TEST_P(CryptoHmac, MatchesRfc4231) {
  // The lambda captures nothing, so the case is copied into a static that it can reach. The
  // assignment is separate from the declaration because a static's initialiser runs once, while
  // this function runs for each parameter. The other parameterised tests with a static case work
  // the same way.
  static HmacCase c;
  c = GetParam();
  in_crypto([] {
    uint8_t out[32];
    HMAC_sha hmac;
    ASSERT_EQ(hmac.HMAC_SHA256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), out, sizeof out), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(out, 32), c.mac);
  });
}

// The cases cover both ways HMAC prepares its key. "Jefe" is shorter than SHA-256's 64-byte block
// and is padded; the 131-byte keys are longer and are hashed to 32 bytes first. Case7 also has
// data longer than one block.
INSTANTIATE_TEST_SUITE_P(
    Rfc4231, CryptoHmac,
    ::testing::Values(
        HmacCase{"Case1", Bytes(20, 0x0b), from_text("Hi There"),
                 "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        HmacCase{"Case2", from_text("Jefe"), from_text("what do ya want for nothing?"),
                 "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        HmacCase{"Case6", Bytes(131, 0xaa), from_text("Test Using Larger Than Block-Size Key - Hash Key First"),
                 "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        HmacCase{"Case7", Bytes(131, 0xaa),
                 from_text("This is a test using a larger than block-size key and a larger than block-size data. The "
                           "key needs to be hashed before being used by the HMAC algorithm."),
                 "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"}),
    [](const auto &info) { return std::string(info.param.name); });

// The parameterised tests are registered under the prefix Rfc4231/, so this plain TEST can share
// the suite name CryptoHmac without clashing with their fixture class.
TEST(CryptoHmac, RefusesEmptyInputsAndShortOutputsAndTakesAKeyHandle) {
  in_crypto([] {
    HMAC_sha hmac;
    const uint8_t key[16] = {1, 2, 3};
    const uint8_t message[4] = {4, 5, 6, 7};
    uint8_t out[32], out2[32];
    // Each of the three calls breaks one rule and keeps the others: no key, no message, and an
    // output one byte short of the 32-byte MAC.
    EXPECT_EQ(hmac.HMAC_SHA256(key, 0, message, 4, out, 32), CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(hmac.HMAC_SHA256(key, 16, message, 0, out, 32), CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(hmac.HMAC_SHA256(key, 16, message, 4, out, 31), CHIP_ERROR_INVALID_ARGUMENT);
    // The overload taking a handle must give the same MAC as the raw pointer with length 16, so
    // the handle's 16 bytes are used as they are.
    Hmac128KeyHandle handle;
    memcpy(handle.AsMutable(), key, 16);
    ASSERT_EQ(hmac.HMAC_SHA256(handle, message, 4, out, 32), CHIP_NO_ERROR);
    ASSERT_EQ(hmac.HMAC_SHA256(key, 16, message, 4, out2, 32), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(out, 32), to_hex(out2, 32));
  });
}

// RFC 5869 test case 1; the argument rules.
TEST(CryptoHkdf, MatchesRfc5869AndChecksItsArguments) {
  in_crypto([] {
    const Bytes ikm(22, 0x0b), salt = from_hex("000102030405060708090a0b0c"), info = from_hex("f0f1f2f3f4f5f6f7f8f9");
    // 42 bytes need two rounds of HKDF's expand step, 32 bytes from the first and 10 from the
    // second, so the chaining between rounds is tested as well as the cut at the end.
    uint8_t okm[42];
    HKDF_sha hkdf;
    ASSERT_EQ(hkdf.HKDF_SHA256(ikm.data(), ikm.size(), salt.data(), salt.size(), info.data(), info.size(), okm, 42),
              CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(okm, 42), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // A null salt is fine as long as its length is 0. Only the result code is checked here; the
    // call below with a null salt and length 4 shows that the pair has to agree.
    EXPECT_EQ(hkdf.HKDF_SHA256(ikm.data(), ikm.size(), nullptr, 0, info.data(), info.size(), okm, 42), CHIP_NO_ERROR);
    EXPECT_EQ(hkdf.HKDF_SHA256(ikm.data(), 0, salt.data(), salt.size(), info.data(), info.size(), okm, 42),
              CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(hkdf.HKDF_SHA256(ikm.data(), ikm.size(), nullptr, 4, info.data(), info.size(), okm, 42),
              CHIP_ERROR_INVALID_ARGUMENT);
    // Empty info is refused although HKDF itself allows it, so callers of this API must pass some.
    EXPECT_EQ(hkdf.HKDF_SHA256(ikm.data(), ikm.size(), salt.data(), salt.size(), info.data(), 0, okm, 42),
              CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(hkdf.HKDF_SHA256(ikm.data(), ikm.size(), salt.data(), salt.size(), info.data(), info.size(), okm, 0),
              CHIP_ERROR_INVALID_ARGUMENT);
  });
}

// PBKDF2-HMAC-SHA256 against openssl's (the published vectors use salts
// shorter than the 16 bytes the API requires).
struct PbkdfCase {
  const char *name;
  // Lengths from 16 to 32 are accepted, both ends included; the cases sit on each limit and one
  // step outside it.
  size_t salt_length;
  unsigned iterations;
  // What the call must return. Cases that expect an error stop before the comparison with openssl.
  CHIP_ERROR result;
};

class CryptoPbkdf2 : public ::testing::TestWithParam<PbkdfCase> {};

TEST_P(CryptoPbkdf2, MatchesOpensslForSaltsOf16To32Bytes) {
  static PbkdfCase c;
  c = GetParam();
  // Output and salt are static because the body fills or reads them without capturing, and the
  // comparison after in_crypto needs them again. 80 bytes take three PBKDF2 blocks, 32 + 32 + 16,
  // so the block counter and the cut last block are covered.
  static uint8_t out[80];
  static Bytes salt;
  salt.assign(c.salt_length, 0);
  // Gives salt bytes 0x53, 0x54 and so on; the longest case, 33 bytes, ends at 0x73, so nothing
  // wraps. All bytes differ, which would show a salt read in the wrong order or cut short.
  for (size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<uint8_t>(0x53 + i);
  in_crypto([] {
    PBKDF2_sha256 pbkdf2;
    // The openssl command below spells out these same four bytes as hexpass:15413401; change one
    // and the other must follow.
    const uint8_t password[] = {0x15, 0x41, 0x34, 0x01};
    EXPECT_EQ(pbkdf2.pbkdf2_sha256(password, 4, salt.data(), salt.size(), c.iterations, sizeof out, out), c.result);
    // The empty password is refused whatever the salt. This call gets the same output buffer as
    // the one before, so a refusal must leave the buffer untouched or the comparison with openssl
    // would fail.
    EXPECT_EQ(pbkdf2.pbkdf2_sha256(password, 0, salt.data(), salt.size(), c.iterations, sizeof out, out),
              CHIP_ERROR_INVALID_ARGUMENT);
  });
  if (c.result != CHIP_NO_ERROR) return;
  // The key length, password, salt and iteration count must mirror the call above, as openssl
  // recomputes the result on its own.
  const std::string expected = shell("openssl kdf -keylen 80 -kdfopt digest:SHA256 -kdfopt hexpass:15413401 -kdfopt hexsalt:" +
                                     to_hex(salt) + " -kdfopt iter:" + std::to_string(c.iterations) + " PBKDF2");
  std::string hex;
  // openssl prints the key as hex pairs with colons between them. Keeping just the hex digits, in
  // lower case, gives the form to_hex produces.
  for (char ch : expected) {
    if (isxdigit(static_cast<unsigned char>(ch))) hex.push_back(static_cast<char>(tolower(ch)));
  }
  // 80 bytes make 160 digits. A missing openssl or an error message ends here with the raw output
  // shown, instead of as a puzzling mismatch of keys.
  ASSERT_EQ(hex.size(), 160u) << expected;
  EXPECT_EQ(to_hex(out, sizeof out), hex);
}

// Salt32 runs with 2 iterations, which shows that this function sets no minimum of 1000 on the
// count.
INSTANTIATE_TEST_SUITE_P(Salts, CryptoPbkdf2,
                         ::testing::Values(PbkdfCase{"Salt15", 15, 1000, CHIP_ERROR_INVALID_ARGUMENT},
                                           PbkdfCase{"Salt16", 16, 1000, CHIP_NO_ERROR},
                                           PbkdfCase{"Salt32", 32, 2, CHIP_NO_ERROR},
                                           PbkdfCase{"Salt33", 33, 1000, CHIP_ERROR_INVALID_ARGUMENT}),
                         [](const auto &info) { return std::string(info.param.name); });

// RFC 3610 packet vectors 1 to 3: 8 header bytes of associated data, the
// rest encrypted, an 8-byte tag.
struct CcmCase {
  const char *name;
  // 13 bytes, which leaves CCM a 2-byte length field, since the two share 15 bytes.
  const char *nonce;
  // Header and plaintext together: 31, 32 and 33 give plaintexts of 23, 24 and 25 bytes, so each
  // case ends in a partial 16-byte block.
  size_t packet_length;
  // The whole protected packet as the RFC prints it: the 8 header bytes unchanged, then the
  // ciphertext, then the tag. Packet1 has 8 + 23 + 8 = 39 bytes.
  const char *output;
};

class CryptoAesCcm : public ::testing::TestWithParam<CcmCase> {};

// Encrypts a packet, rebuilds the published form from its parts, decrypts it back and finally
// decrypts with a damaged tag.
TEST_P(CryptoAesCcm, MatchesRfc3610BothWays) {
  static CcmCase c;
  c = GetParam();
  in_crypto([] {
    Aes128KeyHandle key;
    const Bytes raw_key = from_hex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
    memcpy(key.AsMutable(), raw_key.data(), 16);
    const Bytes nonce = from_hex(c.nonce);
    Bytes packet(c.packet_length);
    // The vectors' packets are simply the bytes 00, 01, 02 and so on, so the length is enough to
    // rebuild them.
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i);
    const Bytes expected = from_hex(c.output);
    const size_t body = packet.size() - 8;
    Bytes ciphertext(body), tag(8);
    // The first 8 bytes go in as associated data, authenticated but not encrypted; the plaintext
    // starts right after them.
    ASSERT_EQ(AES_CCM_encrypt(packet.data() + 8, body, packet.data(), 8, key, nonce.data(), nonce.size(),
                              ciphertext.data(), tag.data(), 8),
              CHIP_NO_ERROR);
    Bytes joined(packet.begin(), packet.begin() + 8);
    joined.insert(joined.end(), ciphertext.begin(), ciphertext.end());
    joined.insert(joined.end(), tag.begin(), tag.end());
    EXPECT_EQ(to_hex(joined), to_hex(expected));
    Bytes plain(body);
    ASSERT_EQ(AES_CCM_decrypt(ciphertext.data(), body, packet.data(), 8, tag.data(), 8, key, nonce.data(), nonce.size(),
                              plain.data()),
              CHIP_NO_ERROR);
    EXPECT_EQ(plain, Bytes(packet.begin() + 8, packet.end()));
    // One flipped bit in the tag has to fail the decryption with CHIP_ERROR_INTERNAL, which sets a
    // failed authentication apart from the CHIP_ERROR_INVALID_ARGUMENT of a malformed call.
    tag[0] ^= 1;
    EXPECT_EQ(AES_CCM_decrypt(ciphertext.data(), body, packet.data(), 8, tag.data(), 8, key, nonce.data(),
                              nonce.size(), plain.data()),
              CHIP_ERROR_INTERNAL);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Rfc3610, CryptoAesCcm,
    ::testing::Values(CcmCase{"Packet1", "00000003020100a0a1a2a3a4a5", 31,
                              "0001020304050607588c979a61c663d2f066d0c2c0f989806d5f6b61dac38417e8d12cfdf926e0"},
                      CcmCase{"Packet2", "00000004030201a0a1a2a3a4a5", 32,
                              "000102030405060772c91a36e135f8cf291ca894085c87e3cc15c439c9e43a3ba091d56e10400916"},
                      CcmCase{"Packet3", "00000005040302a0a1a2a3a4a5", 33,
                              "000102030405060751b1e5f44a197d1da46b0f8e2d282ae871e838bb64da8596574adaa76fbd9fb0c5"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CryptoAesCcm, RefusesOtherTagLengthsAndAMissingNonceOrTag) {
  in_crypto([] {
    Aes128KeyHandle key;
    uint8_t nonce[13] = {1}, data[16] = {2}, out[16], tag[16];
    // 4, 10 and 14 are tag lengths that CCM itself permits but this API refuses. For 17 the
    // refusal must come before the tag is touched, because the array holds just 16 bytes.
    for (size_t length : {4u, 10u, 14u, 17u}) {
      EXPECT_EQ(AES_CCM_encrypt(data, 16, nullptr, 0, key, nonce, 13, out, tag, length), CHIP_ERROR_INVALID_ARGUMENT);
      EXPECT_EQ(AES_CCM_decrypt(data, 16, nullptr, 0, tag, length, key, nonce, 13, out), CHIP_ERROR_INVALID_ARGUMENT);
    }
    // Each round decrypts back into data, so the next length starts from the same plaintext only
    // if this round recovered it. No associated data is given, as a null pointer with length 0.
    for (size_t length : {8u, 12u, 16u}) {
      EXPECT_EQ(AES_CCM_encrypt(data, 16, nullptr, 0, key, nonce, 13, out, tag, length), CHIP_NO_ERROR);
      EXPECT_EQ(AES_CCM_decrypt(out, 16, nullptr, 0, tag, length, key, nonce, 13, data), CHIP_NO_ERROR);
    }
    EXPECT_EQ(AES_CCM_encrypt(data, 16, nullptr, 0, key, nullptr, 13, out, tag, 16), CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(AES_CCM_encrypt(data, 16, nullptr, 0, key, nonce, 0, out, tag, 16), CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(AES_CCM_encrypt(data, 16, nullptr, 0, key, nonce, 13, out, nullptr, 16), CHIP_ERROR_INVALID_ARGUMENT);
  });
}

// RFC 6979 A.2.5 (P-256, SHA-256, "sample"): the published signature
// verifies with the published key; any changed bit fails.
const char *kRfc6979Public =
    "0460fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb67903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299";
const char *kRfc6979Private = "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";
// The raw form, r then s, 32 bytes each and without DER, which is what the signature type and
// TinyCrypt both take here.
const char *kRfc6979Signature =
    "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8";

// The span covers a temporary that lives until the end of this expression, so the key has to take
// its bytes during construction. The length is fixed at 65, so the hex must decode to at least
// that many bytes.
P256PublicKey public_key_of(const std::string &hex) { return P256PublicKey(chip::ByteSpan(from_hex(hex).data(), 65)); }

// Copies without a bounds check, so raw must fit the signature's buffer. The length is set from
// raw rather than fixed at 64, which lets a test build a signature that is one byte short.
P256ECDSASignature signature_of(const Bytes &raw) {
  P256ECDSASignature signature;
  memcpy(signature.Bytes(), raw.data(), raw.size());
  signature.SetLength(raw.size());
  return signature;
}

TEST(CryptoEcdsa, ThePublishedSignatureVerifiesAndNoChangedBitDoes) {
  in_crypto([] {
    const Bytes key = from_hex(kRfc6979Public);
    P256PublicKey publicKey(chip::ByteSpan(key.data(), key.size()));
    const Bytes raw = from_hex(kRfc6979Signature);
    const uint8_t *sample = reinterpret_cast<const uint8_t *>("sample");
    EXPECT_EQ(publicKey.ECDSA_validate_msg_signature(sample, 6, signature_of(raw)), CHIP_NO_ERROR);
    // Bit b is bit b % 8, counted from the lowest, of byte b / 8. So 0 and 7 hit the first byte of
    // r, 255 its last, 256 the first byte of s, 300 bit 4 of byte 37, and 511 the top bit of the
    // last byte.
    for (size_t bit : {0u, 7u, 255u, 256u, 300u, 511u}) {
      Bytes flipped = raw;
      flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      EXPECT_EQ(publicKey.ECDSA_validate_msg_signature(sample, 6, signature_of(flipped)), CHIP_ERROR_INVALID_SIGNATURE)
          << bit;
    }
    // Hashing first and validating the digest must agree with validating the message, as the
    // message form signs its SHA-256.
    uint8_t hash[32];
    Hash_SHA256(sample, 6, hash);
    EXPECT_EQ(to_hex(hash, 32), "af2bdbe1aa9b6ec1e2ade1d694f41fc71a831d0268e9891562113d8a62add1bf");
    EXPECT_EQ(publicKey.ECDSA_validate_hash_signature(hash, 32, signature_of(raw)), CHIP_NO_ERROR);
    // Wrong sizes, a 31-byte digest and then a 63-byte signature, are argument errors and not
    // reported as an invalid signature.
    EXPECT_EQ(publicKey.ECDSA_validate_hash_signature(hash, 31, signature_of(raw)), CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(publicKey.ECDSA_validate_hash_signature(hash, 32, signature_of(Bytes(raw.begin(), raw.end() - 1))),
              CHIP_ERROR_INVALID_ARGUMENT);
    // Through TinyCrypt's surface, with its raw public key.
    EXPECT_EQ(uECC_verify(key.data() + 1, hash, 32, raw.data(), uECC_secp256r1()), TC_CRYPTO_SUCCESS);
    // Byte 40 lies in s, so r stays right and the failure has to come from the curve equation.
    Bytes bad = raw;
    bad[40] ^= 0x10;
    EXPECT_EQ(uECC_verify(key.data() + 1, hash, 32, bad.data(), uECC_secp256r1()), TC_CRYPTO_FAIL);
  });
}

// Builds the serialised form: the 65-byte public key followed by the 32-byte private key, 97 bytes
// in all. The copy is unchecked, so both hex strings must have their exact lengths.
P256SerializedKeypair serialized_of(const std::string &public_hex, const std::string &private_hex) {
  P256SerializedKeypair serialized;
  const Bytes bytes = from_hex(public_hex + private_hex);
  memcpy(serialized.Bytes(), bytes.data(), bytes.size());
  serialized.SetLength(bytes.size());
  return serialized;
}

// Follows a key pair through its states: refused before Initialize, signing after it, copied
// through Serialize and Deserialize, and refused again after Clear.
TEST(CryptoEcdsa, AKeyPairSignsVerifiablyAndSurvivesSerialisation) {
  in_crypto([] {
    P256Keypair keypair;
    P256ECDSASignature signature;
    // sizeof counts the terminating zero, so 14 bytes are signed; the validating calls use the
    // same size and must keep doing so.
    const uint8_t message[] = "commissioning";
    EXPECT_EQ(keypair.ECDSA_sign_msg(message, sizeof message, signature), CHIP_ERROR_UNINITIALIZED);
    ASSERT_EQ(keypair.Initialize(ECPKeyTarget::ECDSA), CHIP_NO_ERROR);
    EXPECT_TRUE(keypair.Pubkey().IsUncompressed());
    // uECC_valid_public_key returns 0 for a good key, the reverse of TinyCrypt's TC_CRYPTO_SUCCESS
    // style. The + 1 skips the 04 prefix, which TinyCrypt's raw keys don't carry.
    EXPECT_EQ(uECC_valid_public_key(keypair.Pubkey().ConstBytes() + 1, uECC_secp256r1()), 0);
    EXPECT_EQ(keypair.ECDSA_sign_msg(message, 0, signature), CHIP_ERROR_INVALID_ARGUMENT);
    ASSERT_EQ(keypair.ECDSA_sign_msg(message, sizeof message, signature), CHIP_NO_ERROR);
    EXPECT_EQ(signature.Length(), 64u);
    EXPECT_EQ(keypair.Pubkey().ECDSA_validate_msg_signature(message, sizeof message, signature), CHIP_NO_ERROR);

    P256SerializedKeypair serialized;
    ASSERT_EQ(keypair.Serialize(serialized), CHIP_NO_ERROR);
    EXPECT_EQ(serialized.Length(), 97u);
    P256Keypair restored;
    // One byte less than the full 97. Deserialize must refuse it, and the same object must still
    // accept the whole input afterwards.
    P256SerializedKeypair short_input;
    memcpy(short_input.Bytes(), serialized.ConstBytes(), 96);
    short_input.SetLength(96);
    EXPECT_EQ(restored.Deserialize(short_input), CHIP_ERROR_INVALID_ARGUMENT);
    ASSERT_EQ(restored.Deserialize(serialized), CHIP_NO_ERROR);
    EXPECT_TRUE(restored.Pubkey().Matches(keypair.Pubkey()));
    P256ECDSASignature second;
    // Matching public keys would not show that the private half survived. A signature made by the
    // restored pair and verified under the original public key does; the two signatures are not
    // compared, since ECDSA may use a fresh nonce each time.
    ASSERT_EQ(restored.ECDSA_sign_msg(message, sizeof message, second), CHIP_NO_ERROR);
    EXPECT_EQ(keypair.Pubkey().ECDSA_validate_msg_signature(message, sizeof message, second), CHIP_NO_ERROR);
    // A known private key gives its published public key.
    P256Keypair known;
    P256SerializedKeypair rfc = serialized_of(kRfc6979Public, kRfc6979Private);
    ASSERT_EQ(known.Deserialize(rfc), CHIP_NO_ERROR);
    ASSERT_EQ(known.ECDSA_sign_msg(reinterpret_cast<const uint8_t *>("sample"), 6, second), CHIP_NO_ERROR);
    EXPECT_EQ(public_key_of(kRfc6979Public).ECDSA_validate_msg_signature(reinterpret_cast<const uint8_t *>("sample"), 6,
                                                                         second),
              CHIP_NO_ERROR);
    uint8_t computed[64];
    // Derives the public key from the private one alone, whereas Deserialize was given both
    // halves. The result is X and Y without a prefix, hence the "04" put in front for the
    // comparison.
    ASSERT_EQ(uECC_compute_public_key(from_hex(kRfc6979Private).data(), computed, uECC_secp256r1()), TC_CRYPTO_SUCCESS);
    EXPECT_EQ("04" + to_hex(computed, 64), kRfc6979Public);
    // Clear returns the pair to its state before Initialize, with the same error for signing.
    keypair.Clear();
    EXPECT_EQ(keypair.ECDSA_sign_msg(message, sizeof message, signature), CHIP_ERROR_UNINITIALIZED);
  });
}

// RFC 5903 8.1: both sides reach the published shared secret.
TEST(CryptoEcdh, BothSidesReachThePublishedSecret) {
  in_crypto([] {
    const std::string gi = "04dad0b65394221cf9b051e1feca5787d098dfe637fc90b9ef945d0c3772581180"
                           "5271a0461cdb8252d61f1c456fa3e59ab1f45b33accf5f58389e0577b8990bb3";
    const std::string gr = "04d12dfb5289c8d4f81208b70270398c342296970a0bccb74c736fc7554494bf63"
                           "56fbf3ca366cc23e8157854c13c58d6aac23f046ada30f8353e74f33039872ab";
    // The shared secret is the X coordinate of the common point alone, 32 bytes, with no key
    // derivation applied.
    const std::string shared = "d6840f6b42f6edafd13116e0e12565202fef8e9ece7dce03812464d04b9442de";
    P256Keypair initiator, responder;
    P256SerializedKeypair i = serialized_of(gi, "c88f01f510d9ac3f70a292daa2316de544e9aab8afe84049c62a9c57862d1433");
    P256SerializedKeypair r = serialized_of(gr, "c6ef9c5d78ae012a011164acb397ce2088685d8f06bf9be0b283ab46476bee53");
    P256ECDHDerivedSecret secret;
    // A pair without a private key refuses to derive, even though the peer's key is good.
    EXPECT_EQ(initiator.ECDH_derive_secret(public_key_of(gr), secret), CHIP_ERROR_UNINITIALIZED);
    ASSERT_EQ(initiator.Deserialize(i), CHIP_NO_ERROR);
    ASSERT_EQ(responder.Deserialize(r), CHIP_NO_ERROR);
    ASSERT_EQ(initiator.ECDH_derive_secret(public_key_of(gr), secret), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(secret.ConstBytes(), secret.Length()), shared);
    P256ECDHDerivedSecret other;
    ASSERT_EQ(responder.ECDH_derive_secret(public_key_of(gi), other), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(other.ConstBytes(), other.Length()), shared);
    // Through TinyCrypt's surface.
    uint8_t raw[32];
    ASSERT_EQ(uECC_shared_secret(from_hex(gr).data() + 1,
                                 from_hex("c88f01f510d9ac3f70a292daa2316de544e9aab8afe84049c62a9c57862d1433").data(), raw,
                                 uECC_secp256r1()),
              TC_CRYPTO_SUCCESS);
    EXPECT_EQ(to_hex(raw, 32), shared);
    // A point off the curve is refused.
    Bytes off = from_hex(gr);
    // Changes the lowest bit of Y while X stays, so the coordinates no longer satisfy the curve
    // equation.
    off[64] ^= 1;
    // Non-zero means invalid here, while the next call reports failure as TC_CRYPTO_FAIL; the two
    // conventions are easy to swap.
    EXPECT_NE(uECC_valid_public_key(off.data() + 1, uECC_secp256r1()), 0);
    // raw still holds the secret from above and serves as both private key and output. Any scalar
    // would do, because the call has to refuse the point.
    EXPECT_EQ(uECC_shared_secret(off.data() + 1, raw, raw, uECC_secp256r1()), TC_CRYPTO_FAIL);
  });
}

// RFC 9383 Appendix C through the SPAKE2+ primitives: L = w1*G,
// shareP = x*G + w0*M, shareV = y*G + w0*N, Z and V from both sides.
struct Rfc9383 {
  // Scalars are kept as 32 big-endian bytes, ready to be passed in. Points are kept as lower-case
  // hex of the 65-byte uncompressed form, ready to compare with point_hex or to_hex.
  Bytes w0 = from_hex("bb8e1bbcf3c48f62c08db243652ae55d3e5586053fca77102994f23ad95491b3");
  Bytes w1 = from_hex("7e945f34d78785b8a3ef44d0df5a1a97d6b3b460409a345ca7830387a74b1dba");
  Bytes x = from_hex("d1232c8e8693d02368976c174e2088851b8365d0d79a9eee709c6a05a2fad539");
  Bytes y = from_hex("717a72348a182085109c8d3917d6c43d59b224dc6a7fc4f0483232fa6516d8b3");
  std::string L = "04eb7c9db3d9a9eb1f8adab81b5794c1f13ae3e225efbe91ea487425854c7fc00f00bfedcbd09b2400142d40a14f2064ef31dfaa903b91d1faea7093d835966efd";
  std::string shareP = "04ef3bd051bf78a2234ec0df197f7828060fe9856503579bb1733009042c15c0c1de127727f418b5966afadfdd95a6e4591d171056b333dab97a79c7193e341727";
  std::string shareV = "04c0f65da0d11927bdf5d560c69e1d7d939a05b0e88291887d679fcadea75810fb5cc1ca7494db39e82ff2f50665255d76173e09986ab46742c798a9a68437b048";
  // Z = x*y*G and V = w1*y*G. Prover and verifier compute them by different routes, and each route
  // is checked against these values.
  std::string Z = "04bbfce7dd7f277819c8da21544afb7964705569bdf12fb92aa388059408d50091a0c5f1d3127f56813b5337f9e4e67e2ca633117a4fbd559946ab474356c41839";
  std::string V = "0458bf27c6bca011c9ce1930e8984a797a3419797b936629a5a937cf2f11c8b9514b82b993da8a46e664f23db7c01edc87faa530db01c2ee405230b18997f16b68";
};

// Uses EXPECT_ because a fatal ASSERT_ needs a function that returns void. If the write fails the
// test is already marked failed, and the returned hex means nothing.
std::string point_hex(Spake2p_P256_SHA256_HKDF_HMAC &s, const void *point) {
  uint8_t out[65];
  EXPECT_EQ(s.PointWrite(point, out, sizeof out), CHIP_NO_ERROR);
  return to_hex(out, 65);
}

// Runs the protocol's arithmetic by hand in the object's own slots. Slots are reused as the steps
// go on, so the order of the calls matters throughout.
TEST(CryptoSpake2p, PrimitivesReachTheRfc9383Points) {
  in_crypto([] {
    Rfc9383 v;
    Spake2p_P256_SHA256_HKDF_HMAC s;
    ASSERT_EQ(s.Init(reinterpret_cast<const uint8_t *>("ctx"), 3), CHIP_NO_ERROR);
    // M and N, as loaded from their compressed published forms' points.
    EXPECT_EQ(point_hex(s, s.SlotM()).substr(0, 66), "04886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f");
    // 66 digits are the 04 prefix and the X coordinate, which is all that a compressed form gives
    // directly besides the sign of Y.
    EXPECT_EQ(point_hex(s, s.SlotN()).substr(0, 66), "04d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49");
    uint8_t L[65];
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    size_t L_len = sizeof L;
    ASSERT_EQ(s.ComputeL(L, &L_len, v.w1.data(), v.w1.size()), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(L, L_len), v.L);

    // These are pointers to storage inside s, valid as long as s is; each FELoad replaces what the
    // slot held.
    void *w0 = s.SlotW0(), *w1 = s.SlotW1(), *xy = s.SlotXY();
    ASSERT_EQ(s.FELoad(v.w0.data(), 32, w0), CHIP_NO_ERROR);
    ASSERT_EQ(s.FELoad(v.w1.data(), 32, w1), CHIP_NO_ERROR);
    // Prover: shareP = x*G + w0*M.
    ASSERT_EQ(s.FELoad(v.x.data(), 32, xy), CHIP_NO_ERROR);
    // PointAddMul takes the target, then point, scalar, point, scalar, and stores the sum of the
    // two products.
    ASSERT_EQ(s.PointAddMul(s.SlotX(), s.SlotG(), xy, s.SlotM(), w0), CHIP_NO_ERROR);
    EXPECT_EQ(point_hex(s, s.SlotX()), v.shareP);
    // Verifier: shareV = y*G + w0*N.
    uint8_t y_bytes[32];
    memcpy(y_bytes, v.y.data(), 32);
    // y goes into the temp slot because the XY slot still holds x, which the prover's Z needs
    // below. Both scalars have to stay in place until V has been computed from each side.
    ASSERT_EQ(s.FELoad(y_bytes, 32, s.SlotTemp()), CHIP_NO_ERROR);
    ASSERT_EQ(s.PointAddMul(s.SlotY(), s.SlotG(), s.SlotTemp(), s.SlotN(), w0), CHIP_NO_ERROR);
    EXPECT_EQ(point_hex(s, s.SlotY()), v.shareV);
    EXPECT_EQ(s.PointIsValid(s.SlotY()), CHIP_NO_ERROR);
    // Prover: Z = x*(shareV - w0*N), V = w1*(shareV - w0*N).
    ASSERT_EQ(s.PointMul(s.SlotZ(), s.SlotN(), w0), CHIP_NO_ERROR);
    // Turns w0*N into -w0*N, so that adding it to shareV removes the blinding and leaves y*G.
    ASSERT_EQ(s.PointInvert(s.SlotZ()), CHIP_NO_ERROR);
    // V must come first: both lines read -w0*N from the Z slot, and the next one overwrites that
    // slot with Z itself. Multiplying both terms by the same scalar gives w1*(shareV - w0*N) in a
    // single call.
    ASSERT_EQ(s.PointAddMul(s.SlotV(), s.SlotY(), w1, s.SlotZ(), w1), CHIP_NO_ERROR);
    ASSERT_EQ(s.PointAddMul(s.SlotZ(), s.SlotY(), xy, s.SlotZ(), xy), CHIP_NO_ERROR);
    EXPECT_EQ(point_hex(s, s.SlotZ()), v.Z);
    EXPECT_EQ(point_hex(s, s.SlotV()), v.V);
    // Verifier: V = y*L.
    ASSERT_EQ(s.PointLoad(L, 65, s.SlotL()), CHIP_NO_ERROR);
    // The verifier knows L but not w1. As L = w1*G, y*L is the same point as the prover's
    // w1*(y*G).
    ASSERT_EQ(s.PointMul(s.SlotV(), s.SlotL(), s.SlotTemp()), CHIP_NO_ERROR);
    EXPECT_EQ(point_hex(s, s.SlotV()), v.V);
    // A scalar of 40 bytes is reduced modulo the group order: n + 5 is 5.
    Bytes wide = from_hex("0000000000000000ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632556");
    // The input is 8 zero bytes followed by n + 5, where n ends in ...2551 and this value in
    // ...2556. x is lost from the slot here, which is fine once Z and V are done.
    ASSERT_EQ(s.FELoad(wide.data(), wide.size(), xy), CHIP_NO_ERROR);
    uint8_t five[32];
    ASSERT_EQ(s.FEWrite(xy, five, 32), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(five, 32), std::string(62, '0') + "05");
    // A point off the curve.
    uint8_t bad[65];
    memcpy(bad, L, 65);
    bad[64] ^= 1;
    // Loading accepts coordinates that are not on the curve; PointIsValid is the step that refuses
    // them. Code that loads a peer's point therefore has to make that second call.
    ASSERT_EQ(s.PointLoad(bad, 65, s.SlotL()), CHIP_NO_ERROR);
    EXPECT_EQ(s.PointIsValid(s.SlotL()), CHIP_ERROR_INTERNAL);
    // Mac needs a span of 32 bytes; MacVerify a MAC of 32.
    uint8_t mac[32];
    chip::MutableByteSpan small(mac, 31);
    EXPECT_EQ(s.Mac(five, 16, L, 65, small), CHIP_ERROR_BUFFER_TOO_SMALL);
    chip::MutableByteSpan whole(mac);
    ASSERT_EQ(s.Mac(five, 16, L, 65, whole), CHIP_NO_ERROR);
    EXPECT_EQ(s.MacVerify(five, 16, mac, 32, L, 65), CHIP_NO_ERROR);
    // A MAC of the wrong length is an argument error, whereas one of the right length with a
    // changed last byte, below, gives CHIP_ERROR_INTERNAL. The latter also shows that the
    // comparison reaches the final byte.
    EXPECT_EQ(s.MacVerify(five, 16, mac, 31, L, 65), CHIP_ERROR_INVALID_ARGUMENT);
    mac[31] ^= 1;
    EXPECT_EQ(s.MacVerify(five, 16, mac, 32, L, 65), CHIP_ERROR_INTERNAL);
  });
}

// A whole exchange between our prover and our verifier: both confirm and
// share Ke; a verifier holding another passcode's w0/L refuses.
struct ExchangeCase {
  const char *name;
  // The prover's passcode is fixed at 20202021 in the test, so this value alone decides whether
  // the two sides agree.
  uint32_t verifier_passcode;
  bool confirms;
};

class CryptoSpake2pExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(CryptoSpake2pExchange, ConfirmsOnlyWithTheSamePasscode) {
  static ExchangeCase c;
  c = GetParam();
  in_crypto([] {
    const Bytes salt = from_text("SPAKE2P Key Salt");
    const uint8_t context[] = "CHIP PAKE V1 Commissioning";
    // Holds two 40-byte values, w0 then w1, each longer than the 32-byte group order. BeginProver
    // takes them at that width, while the verifier's stored w0 is already 32 bytes.
    uint8_t ws[80];
    ASSERT_EQ(Spake2pVerifier::ComputeWS(1000, chip::ByteSpan(salt.data(), salt.size()), 20202021, ws, 80), CHIP_NO_ERROR);
    Spake2pVerifier verifier;
    // Salt and iteration count must equal those given to ComputeWS, or even the same passcode
    // would lead to different values.
    ASSERT_EQ(verifier.Generate(1000, chip::ByteSpan(salt.data(), salt.size()), c.verifier_passcode), CHIP_NO_ERROR);

    Spake2p_P256_SHA256_HKDF_HMAC prover, device;
    // The - 1 leaves out the terminating zero. Both parties must be given the same context, as it
    // goes into the transcript from which the keys come.
    ASSERT_EQ(prover.Init(context, sizeof context - 1), CHIP_NO_ERROR);
    ASSERT_EQ(device.Init(context, sizeof context - 1), CHIP_NO_ERROR);
    ASSERT_EQ(prover.BeginProver(nullptr, 0, nullptr, 0, ws, 40, ws + 40, 40), CHIP_NO_ERROR);
    // The verifier's side starts from w0 and L and is never given w1 or the passcode.
    ASSERT_EQ(device.BeginVerifier(nullptr, 0, nullptr, 0, verifier.mW0, 32, verifier.mL, 65), CHIP_NO_ERROR);
    uint8_t X[65], Y[65], cA[32], cB[32];
    size_t x_len = 65, y_len = 65, ca_len = 32, cb_len = 32;
    // The order follows the messages: the prover makes X, the verifier answers with Y and its
    // confirmation cB, and the prover then answers with cA. The verifier can finish round two
    // before hearing back, as it already has X.
    ASSERT_EQ(prover.ComputeRoundOne(nullptr, 0, X, &x_len), CHIP_NO_ERROR);
    ASSERT_EQ(device.ComputeRoundOne(X, x_len, Y, &y_len), CHIP_NO_ERROR);
    ASSERT_EQ(device.ComputeRoundTwo(X, x_len, cB, &cb_len), CHIP_NO_ERROR);
    // Round two succeeds even with different passcodes, because neither share reveals the
    // mismatch; it comes out at KeyConfirm.
    ASSERT_EQ(prover.ComputeRoundTwo(Y, y_len, cA, &ca_len), CHIP_NO_ERROR);
    EXPECT_EQ(prover.KeyConfirm(cB, cb_len), c.confirms ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL);
    EXPECT_EQ(device.KeyConfirm(cA, ca_len), c.confirms ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL);
    uint8_t ke1[16], ke2[16];
    size_t l1 = 16, l2 = 16;
    // Keys are released only after a successful confirmation. After a failed one GetKeys returns
    // an error too, so an unconfirmed key can't be picked up by mistake.
    EXPECT_EQ(prover.GetKeys(ke1, &l1), c.confirms ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL);
    EXPECT_EQ(device.GetKeys(ke2, &l2), c.confirms ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL);
    // When confirmation fails the two buffers were never filled, so they are compared in the
    // agreeing case alone.
    if (c.confirms) { EXPECT_EQ(to_hex(ke1, 16), to_hex(ke2, 16)); }
  });
}

// The other passcode differs by 1, the smallest change there is.
INSTANTIATE_TEST_SUITE_P(Passcodes, CryptoSpake2pExchange,
                         ::testing::Values(ExchangeCase{"Same", 20202021, true},
                                           ExchangeCase{"Other", 20202022, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// RFC 9383 Appendix C through the whole exchange, on the prover's side
// (the commissioner's, as the simulated controller runs it) and on the
// verifier's (the device's PASE responder): each side draws the vector's
// x or y and meets the vector's share of its peer. The shares, Z and V are
// the published ones; the transcript is the RFC's TT, so its hash is
// K_main, whose second half is Matter's Ke. The confirmation keys follow
// Matter's earlier schedule (HKDF of the first half), so the published
// confirmations do not apply; the two sides' confirmations must match
// each other.
TEST(CryptoSpake2p, BothSidesOfAnExchangeReachTheRfc9383Vectors) {
  in_crypto([] {
    Rfc9383 v;
    const Bytes context = from_text("SPAKE2+-P256-SHA256-HKDF-SHA256-HMAC-SHA256 Test Vectors");
    const Bytes prover_id = from_text("client"), verifier_id = from_text("server");
    const std::string k_main = "4c59e1ccf2cfb961aa31bd9434478a1089b56cd11542f53d3576fb6c2a438a29";
    const Bytes share_p = from_hex(v.shareP), share_v = from_hex(v.shareV), L = from_hex(v.L);

    // The given bytes take the place of the random scalar, which makes the shares reproducible and
    // so comparable with published ones.
    auto prover = matter_test::fixed_scalar_spake2p(v.x.data(), v.x.size());
    auto verifier = matter_test::fixed_scalar_spake2p(v.y.data(), v.y.size());
    ASSERT_EQ(prover->Init(context.data(), context.size()), CHIP_NO_ERROR);
    ASSERT_EQ(verifier->Init(context.data(), context.size()), CHIP_NO_ERROR);
    ASSERT_EQ(prover->BeginProver(prover_id.data(), prover_id.size(), verifier_id.data(), verifier_id.size(),
                                  v.w0.data(), v.w0.size(), v.w1.data(), v.w1.size()),
              CHIP_NO_ERROR);
    // Each side names itself first and its peer second, so the identities are swapped compared
    // with BeginProver. Both must still end up in the same transcript order, or the confirmations
    // would not match.
    ASSERT_EQ(verifier->BeginVerifier(verifier_id.data(), verifier_id.size(), prover_id.data(), prover_id.size(),
                                      v.w0.data(), v.w0.size(), L.data(), L.size()),
              CHIP_NO_ERROR);

    uint8_t X[65], Y[65], cA[32], cB[32];
    size_t x_len = sizeof X, y_len = sizeof Y, ca_len = sizeof cA, cb_len = sizeof cB;
    // Each side's own share is compared with the published one, and the published share is what
    // its peer then receives. An error in one side thus shows up at that side instead of spreading
    // to the other.
    ASSERT_EQ(prover->ComputeRoundOne(nullptr, 0, X, &x_len), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(X, x_len), v.shareP);
    ASSERT_EQ(verifier->ComputeRoundOne(share_p.data(), share_p.size(), Y, &y_len), CHIP_NO_ERROR);
    EXPECT_EQ(to_hex(Y, y_len), v.shareV);

    // Each side takes the published share of the other.
    ASSERT_EQ(prover->ComputeRoundTwo(share_v.data(), share_v.size(), cA, &ca_len), CHIP_NO_ERROR);
    ASSERT_EQ(verifier->ComputeRoundTwo(share_p.data(), share_p.size(), cB, &cb_len), CHIP_NO_ERROR);
    // Z and V exist only after round two, so they are read here; both parties must hold the same
    // two points.
    for (chip::Crypto::Spake2p *party : {prover.get(), verifier.get()}) {
      uint8_t Z[65], V[65];
      ASSERT_EQ(matter_test::spake2p_shared_points(*party, Z, V), CHIP_NO_ERROR);
      EXPECT_EQ(to_hex(Z, sizeof Z), v.Z);
      EXPECT_EQ(to_hex(V, sizeof V), v.V);
    }

    ASSERT_EQ(prover->KeyConfirm(cB, cb_len), CHIP_NO_ERROR);
    ASSERT_EQ(verifier->KeyConfirm(cA, ca_len), CHIP_NO_ERROR);
    uint8_t ke_p[16], ke_v[16];
    size_t lp = sizeof ke_p, lv = sizeof ke_v;
    ASSERT_EQ(prover->GetKeys(ke_p, &lp), CHIP_NO_ERROR);
    ASSERT_EQ(verifier->GetKeys(ke_v, &lv), CHIP_NO_ERROR);
    // K_main is 64 digits; substr(32) skips the first 16 bytes and leaves 89b56cd1...2a438a29, the
    // 16 bytes expected as the key.
    EXPECT_EQ(to_hex(ke_p, lp), k_main.substr(32));
    EXPECT_EQ(to_hex(ke_v, lv), k_main.substr(32));
  });
}

// TinyCrypt's point arithmetic: 2G by addition and by multiplication; an
// off-curve point; no random source for key generation.
TEST(TinyCrypt, PointArithmeticAndChecks) {
  in_crypto([] {
    uECC_Curve curve = uECC_secp256r1();
    // Words are stored least significant first, so {2} with the rest zero is the number 2. A point
    // takes 16 words, 8 for X and then 8 for Y.
    uECC_word_t two[NUM_ECC_WORDS] = {2}, doubled[16], added[16];
    ASSERT_EQ(EccPoint_mult_safer(doubled, curve->G, two, curve), TC_CRYPTO_SUCCESS);
    // Adding a point to itself needs the doubling formula, since the ordinary slope would divide
    // by zero. The equal result shows that uECC_point_add handles this case.
    ASSERT_EQ(uECC_point_add(added, curve->G, curve->G, curve), TC_CRYPTO_SUCCESS);
    EXPECT_EQ(memcmp(doubled, added, sizeof added), 0);
    EXPECT_EQ(uECC_valid_point(doubled, curve), 0);
    // 2G's X (a published value of P-256).
    uint8_t x[32];
    // Turns the little-endian words into the big-endian bytes in which the value is published; 32
    // bytes take in X and leave Y out.
    uECC_vli_nativeToBytes(x, 32, doubled);
    EXPECT_EQ(to_hex(x, 32), "7cf27b188d034f7e8a52380304b51ac3c08969e277f21b35a60b48fc47669978");
    // Word 3 belongs to X, so the pair leaves the curve. The validity check must notice, and the
    // addition must refuse it as an operand.
    doubled[3] ^= 1;
    EXPECT_NE(uECC_valid_point(doubled, curve), 0);
    EXPECT_EQ(uECC_point_add(added, doubled, curve->G, curve), TC_CRYPTO_FAIL);
    // n * G is the point at infinity.
    EXPECT_EQ(uECC_vli_isZero(two, NUM_ECC_WORDS), 0u);
    // The reduction takes a number of twice the modulus's width, hence 16 words with n in the low
    // 8 and zeros above. n mod n has to come out as 0, while the 2 checked before it is not zero.
    uECC_word_t product[16] = {0};
    memcpy(product, curve->n, sizeof curve->n);
    uECC_word_t reduced[NUM_ECC_WORDS];
    uECC_vli_mmod(reduced, product, curve->n, NUM_ECC_WORDS);
    EXPECT_EQ(uECC_vli_isZero(reduced, NUM_ECC_WORDS), 1u);
    // The hook is shared by the whole curve library, so it is put back right after the failing
    // call; key generation without a random source must fail rather than go on with predictable
    // bytes.
    uECC_set_rng(nullptr);
    uint8_t pub[64], priv[32];
    EXPECT_EQ(uECC_make_key(pub, priv, curve), TC_CRYPTO_FAIL);
    uECC_set_rng(test_rng);
    EXPECT_EQ(uECC_make_key(pub, priv, curve), TC_CRYPTO_SUCCESS);
    EXPECT_EQ(uECC_valid_public_key(pub, curve), 0);
  });
}

TEST(CryptoRandom, RefusesANullBufferOrNoLength) {
  in_crypto([] {
    uint8_t buf[8] = {0};
    EXPECT_EQ(DRBG_get_bytes(nullptr, 8), CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(DRBG_get_bytes(buf, 0), CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(DRBG_get_bytes(buf, 8), CHIP_NO_ERROR);
    // Two equal 64-bit draws have a chance of 1 in 2^64, so a failure here means in practice that
    // the generator does not advance.
    EXPECT_NE(GetRandU64(), GetRandU64());
    EXPECT_TRUE(IsBufferContentEqualConstantTime("abcd", "abcd", 4));
    // The strings differ in the last byte alone, so a comparison that stops early would wrongly
    // call them equal.
    EXPECT_FALSE(IsBufferContentEqualConstantTime("abcd", "abce", 4));
  });
}

// DER and raw signatures: integers with the high bit set get a zero in
// front, leading zeros go; round trips.
struct DerCase {
  const char *name;
  // r then s as 64 bytes of hex, each padded to 32 bytes with leading zeros where needed.
  std::string raw;
  std::string der;
};

class CryptoSignatureForms : public ::testing::TestWithParam<DerCase> {};

// Runs without in_crypto, because this only converts between encodings and needs neither the
// random hook nor a key.
TEST_P(CryptoSignatureForms, ConvertBothWays) {
  const Bytes raw = from_hex(GetParam().raw);
  // 72 bytes is the longest possible form: 2 for the sequence header and twice 2 + 33, when both
  // integers need a zero in front.
  uint8_t der[72];
  chip::MutableByteSpan der_span(der);
  ASSERT_EQ(EcdsaRawSignatureToAsn1(32, chip::ByteSpan(raw.data(), raw.size()), der_span), CHIP_NO_ERROR);
  EXPECT_EQ(to_hex(der_span.data(), der_span.size()), GetParam().der);
  // The way back must restore the full width, so the zeros that DER dropped in LeadingZeros have
  // to return.
  uint8_t back[64];
  chip::MutableByteSpan back_span(back);
  ASSERT_EQ(EcdsaAsn1SignatureToRaw(32, chip::ByteSpan(der_span.data(), der_span.size()), back_span), CHIP_NO_ERROR);
  EXPECT_EQ(to_hex(back_span.data(), back_span.size()), GetParam().raw);
}

const std::string kOnes = std::string(62, '1');
// The length bytes follow from the rules. Plain has 2 * (2 + 32) = 68 = 0x44 and HighBits 2 * (2 +
// 33) = 70 = 0x46. In LeadingZeros r loses two zeros and keeps 30 bytes (0x1e), while s keeps its
// single zero because 80 follows, giving 2 + 30 + 2 + 32 = 66 = 0x42.
INSTANTIATE_TEST_SUITE_P(
    Forms, CryptoSignatureForms,
    ::testing::Values(DerCase{"Plain", "11" + kOnes + "22" + std::string(62, '2'),
                              "3044022011" + kOnes + "022022" + std::string(62, '2')},
                      DerCase{"HighBits", "81" + kOnes + "f2" + std::string(62, '2'),
                              "304602210081" + kOnes + "022100f2" + std::string(62, '2')},
                      DerCase{"LeadingZeros", "0000" + std::string(60, '3') + "0080" + std::string(60, '4'),
                              "3042021e" + std::string(60, '3') + "02200080" + std::string(60, '4')}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CryptoSignatureForms, RefusesMalformedDer) {
  uint8_t raw[64];
  // The first input has a byte left over after the sequence, the second starts with tag 31 instead
  // of 30, and in the third the second integer claims more bytes than the sequence has left.
  for (const std::string &bad : {std::string("3006020101020101ff"), std::string("3106020101020101"),
                                 std::string("300602010102020101"), std::string("3023022101") + std::string(64, '1') + "020101"}) {
    const Bytes der = from_hex(bad);
    chip::MutableByteSpan out(raw);
    EXPECT_EQ(EcdsaAsn1SignatureToRaw(32, chip::ByteSpan(der.data(), der.size()), out), CHIP_ERROR_INVALID_ARGUMENT) << bad;
  }
  // A well-formed signature with r = 1 and s = 2. The raw form still needs 64 bytes however small
  // the integers are, so a span of 63 is refused for its size.
  const Bytes der = from_hex("3006020101020102");
  chip::MutableByteSpan small(raw, 63);
  EXPECT_EQ(EcdsaAsn1SignatureToRaw(32, chip::ByteSpan(der.data(), der.size()), small), CHIP_ERROR_BUFFER_TOO_SMALL);
}

// The certificate-signing request: openssl reads it, checks its signature
// and finds the key pair's public key and the subject O=CSR.
TEST(CryptoCsr, OpensslVerifiesTheRequest) {
  // Filled inside the body and read after it, where openssl can be run; static so that the lambda
  // reaches them without a capture.
  static Bytes csr;
  static Bytes public_key;
  in_crypto([] {
    P256Keypair keypair;
    ASSERT_EQ(keypair.Initialize(ECPKeyTarget::ECDSA), CHIP_NO_ERROR);
    uint8_t buffer[255];
    // length is the capacity going in and the size coming out. On failure it is set to 0, so it
    // has to be set again before the second attempt.
    size_t length = 100;
    EXPECT_EQ(keypair.NewCertificateSigningRequest(buffer, length), CHIP_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 0u);
    length = sizeof buffer;
    ASSERT_EQ(keypair.NewCertificateSigningRequest(buffer, length), CHIP_NO_ERROR);
    csr.assign(buffer, buffer + length);
    public_key.assign(keypair.Pubkey().ConstBytes(), keypair.Pubkey().ConstBytes() + 65);
  });
  // If an ASSERT_ in the body failed, control still arrives here with nothing to write, so the
  // test stops before calling openssl.
  ASSERT_FALSE(csr.empty());
  // The process id keeps test processes that run at the same time from overwriting each other's
  // file.
  const std::string path = ::testing::TempDir() + "matter_csr_" + std::to_string(getpid()) + ".der";
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before openssl opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(csr.data()), csr.size());
  // 2>&1 brings openssl's error output into the text as well, so the verification message is found
  // on whichever stream it is printed.
  const std::string text = shell("openssl req -inform DER -in " + path + " -noout -verify -text 2>&1");
  // Removed before the checks, so a failing test leaves no file behind.
  std::remove(path.c_str());
  EXPECT_NE(text.find("verify OK"), std::string::npos) << text;
  EXPECT_NE(text.find("O = CSR"), std::string::npos) << text;
  EXPECT_NE(text.find("prime256v1"), std::string::npos) << text;
  // openssl prints the public key as colon-separated hex, 15 bytes a line.
  std::string printed;
  for (char ch : text.substr(text.find("pub:") + 4)) {
    if (isxdigit(static_cast<unsigned char>(ch))) printed.push_back(static_cast<char>(ch));
    // 130 digits are the 65 bytes of an uncompressed point. Without this stop, letters such as the
    // A in the text that follows the key would be collected as hex digits.
    if (printed.size() == 130) break;
  }
  EXPECT_EQ(printed, to_hex(public_key));
}

}  // namespace
