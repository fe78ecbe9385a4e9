// The ECDSA engine: the deterministic signatures of RFC 6979, sign then
// verify on both curves and all hashes, and the verification result byte.
#include "ecdsa_support.h"

namespace {

using NwpEcdsaTest = NwpTest;

// The P-224 scalar has 28 bytes and the P-256 one 32, matching scalar_size.
const Bytes kP224Key = from_hex("F220266E1105BFE3083E03EC7A3A654651F45E37167E88600BF257C1");
const Bytes kP256Key =
    from_hex("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");

// Returns a reference to a constant that lives as long as the program, so a request may keep a
// pointer into it.
const Bytes &key_for(uint8_t curve_id) {
  return curve_id == SL_SI91X_ECC_SECP224R1 ? kP224Key : kP256Key;
}

// r and s are full-width hex, leading zeros included; der_signature brings them to their minimal
// form.
struct Rfc6979Case {
  uint8_t curve_id;
  uint8_t sha_mode;
  std::string r;
  std::string s;
};

// The nonce is derived from the key and the message hash, so a signature is reproducible and can
// be compared byte for byte. The cases also cover hashes longer than the curve order, such as
// SHA-512 on P-224, where only the leftmost bits of the digest count.
TEST_F(NwpEcdsaTest, SignaturesAreThoseOfRfc6979) {
  const Rfc6979Case cases[] = {
      {SL_SI91X_ECC_SECP224R1, SL_SI91X_ECDSA_SHA_256,
       "61AA3DA010E8E8406C656BC477A7A7189895E7E840CDFE8FF42307BA",
       "BC814050DAB5D23770879494F9E0A680DC1AF7161991BDE692B10101"},
      {SL_SI91X_ECC_SECP224R1, SL_SI91X_ECDSA_SHA_512,
       "074BD1D979D5F32BF958DDC61E4FB4872ADCAFEB2256497CDAC30397",
       "A4CECA196C3D5A1FF31027B33185DC8EE43F288B21AB342E5D8EB084"},
      {SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_256,
       "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
       "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"},
      {SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_384,
       "0EAFEA039B20E9B42309FB1D89E213057CBF973DC0CFC8F129EDDDC800EF7719",
       "4861F0491E6998B9455193E34E7B0D284DDD7149A74B95B9261F13ABDE940954"},
      {SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_512,
       "8496A60B5E9B47C825488827E0495B0E3FA109EC4568FD3F8D1097678EB97F00",
       "2362AB1ADBE2B8ADF9CB9EDAB740EA6049C028114F2460F96554F61FAE3302FE"},
  };
  const Bytes message = from_text("sample");
  for (const Rfc6979Case &c : cases) {
    SCOPED_TRACE(c.r);
    sl_si91x_ecdsa_config_t request = sign_request(c.curve_id, c.sha_mode, key_for(c.curve_id),
                                                   message);
    // The default capacity of 72 is the longest P-256 signature: 2 header bytes plus twice 2 + 33.
    Bytes signature(72);
    ASSERT_EQ(sl_si91x_ecdsa(&request, signature.data()), SL_STATUS_OK);
    // The engine has replaced the capacity with the real length, so the unused tail must go before
    // comparing. In the first case r starts 0x61 and s 0xBC, which gives 2 + 30 + 31 = 63 bytes.
    signature.resize(request.signature_length);
    EXPECT_EQ(signature, der_signature(from_hex(c.r), from_hex(c.s)));
  }
}

// The public key is computed outside the engine, so signing and verifying cannot agree merely by
// sharing a wrong key.
TEST_F(NwpEcdsaTest, SignThenVerifyOnBothCurvesAndAllHashes) {
  const Bytes message = from_text("a TLS handshake transcript");
  for (uint8_t curve : {SL_SI91X_ECC_SECP224R1, SL_SI91X_ECC_SECP256R1}) {
    const Bytes public_key = public_key_of(curve, key_for(curve));
    for (uint8_t sha : {SL_SI91X_ECDSA_SHA_256, SL_SI91X_ECDSA_SHA_384, SL_SI91X_ECDSA_SHA_512}) {
      SCOPED_TRACE(testing::Message() << "curve " << int(curve) << " sha " << int(sha));
      sl_si91x_ecdsa_config_t sign = sign_request(curve, sha, key_for(curve), message);
      Bytes signature(72);
      ASSERT_EQ(sl_si91x_ecdsa(&sign, signature.data()), SL_STATUS_OK);
      // The length varies with the top bits of r and s, hence an upper bound: 2 + 2 * (2 + 29) =
      // 64 for P-224 and 72 for P-256.
      EXPECT_LE(sign.signature_length, curve == SL_SI91X_ECC_SECP224R1 ? 64 : 72);
      // Must come before verify_request, which takes the signature length from the vector's size.
      signature.resize(sign.signature_length);

      sl_si91x_ecdsa_config_t verify = verify_request(curve, sha, public_key, message, signature);
      // 0xEE is neither verdict, so a result byte that was never written fails the check.
      uint8_t result = 0xEE;
      ASSERT_EQ(sl_si91x_ecdsa(&verify, &result), SL_STATUS_OK);
      EXPECT_EQ(result, 1);
    }
  }
}

// A signature that does not verify is an answer and not an error: the status is SL_STATUS_OK and
// the result byte is 0. Callers must look at both.
TEST_F(NwpEcdsaTest, BadSignaturesGiveResultZero) {
  const Bytes message = from_text("sample");
  const Bytes public_key = public_key_of(SL_SI91X_ECC_SECP256R1, kP256Key);
  const Bytes good = der_signature(
      from_hex("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"),
      from_hex("F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"));
  Bytes flipped_s = good;
  // Turns the last byte of s from 0xA8 into 0xA9. The DER stays well formed, so the rejection has
  // to come from the curve arithmetic.
  flipped_s.back() ^= 0x01;
  struct Case {
    const char *name;
    Bytes message;
    Bytes signature;
    uint8_t sha_mode;
  };
  // The "not DER" bytes begin with the right tag, but their length byte 0x30 announces 48 bytes
  // where 70 follow. The truncated one still announces 70 and has 69.
  const Case cases[] = {
      {"other message", from_text("samplf"), good, SL_SI91X_ECDSA_SHA_256},
      {"other hash", message, good, SL_SI91X_ECDSA_SHA_384},
      {"altered s", message, flipped_s, SL_SI91X_ECDSA_SHA_256},
      {"not DER", message, Bytes(good.size(), 0x30), SL_SI91X_ECDSA_SHA_256},
      {"truncated", message, Bytes(good.begin(), good.end() - 1), SL_SI91X_ECDSA_SHA_256},
  };
  for (const Case &c : cases) {
    sl_si91x_ecdsa_config_t verify =
        verify_request(SL_SI91X_ECC_SECP256R1, c.sha_mode, public_key, c.message, c.signature);
    uint8_t result = 0xEE;
    EXPECT_EQ(sl_si91x_ecdsa(&verify, &result), SL_STATUS_OK) << c.name;
    EXPECT_EQ(result, 0) << c.name;
  }
}

// For this key, message and hash both r and s have their top bit set, so the signature needs the
// full 72 bytes. A capacity of 70 must refuse it and leave the output as it was, with no partial
// signature.
TEST_F(NwpEcdsaTest, SignatureLongerThanTheCapacityIsRefused) {
  const Bytes message = from_text("sample");
  sl_si91x_ecdsa_config_t request =
      sign_request(SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_256, kP256Key, message, 70);
  Bytes signature(72, 0xEE);
  EXPECT_EQ(sl_si91x_ecdsa(&request, signature.data()), SL_STATUS_WOULD_OVERFLOW);
  EXPECT_EQ(signature, Bytes(72, 0xEE));
}

// Unlike a signature that fails to verify, a bad key, curve, hash or operation is refused with a
// status.
TEST_F(NwpEcdsaTest, MalformedRequestsAreRefused) {
  const Bytes message = from_text("sample");
  const Bytes public_key = public_key_of(SL_SI91X_ECC_SECP256R1, kP256Key);
  Bytes off_curve = public_key;
  // Changes the lowest bit of Y, so X and Y no longer satisfy the curve equation while the length
  // and format byte stay right.
  off_curve.back() ^= 0x01;
  // Not valid DER, which alone would give SL_STATUS_OK and result 0. The refusals below therefore
  // have to come from the public key.
  const Bytes signature(8, 0);
  const Bytes zero_scalar(32, 0);
  struct Case {
    const char *name;
    sl_si91x_ecdsa_config_t config;
  };
  // Key lengths must fit the curve: 28 bytes are refused where P-256 takes 32, and a 65-byte point
  // where P-224 takes 57.
  Case cases[] = {
      {"P-224 key on P-256",
       sign_request(SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_256, kP224Key, message)},
      {"zero scalar",
       sign_request(SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_256, zero_scalar, message)},
      {"unknown curve", sign_request(3, SL_SI91X_ECDSA_SHA_256, kP256Key, message)},
      {"unknown hash", sign_request(SL_SI91X_ECC_SECP256R1, 4, kP256Key, message)},
      {"point off the curve", verify_request(SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_256,
                                             off_curve, message, signature)},
      {"P-256 point on P-224", verify_request(SL_SI91X_ECC_SECP224R1, SL_SI91X_ECDSA_SHA_256,
                                              public_key, message, signature)},
  };
  for (Case &c : cases) {
    uint8_t output[72];
    EXPECT_EQ(sl_si91x_ecdsa(&c.config, output), SL_STATUS_INVALID_PARAMETER) << c.name;
  }
  // Everything but the operation is valid here, so the refusal can only be due to that field.
  sl_si91x_ecdsa_config_t other_operation =
      sign_request(SL_SI91X_ECC_SECP256R1, SL_SI91X_ECDSA_SHA_256, kP256Key, message);
  other_operation.ecdsa_operation = 1;
  uint8_t output[72];
  EXPECT_EQ(sl_si91x_ecdsa(&other_operation, output), SL_STATUS_INVALID_PARAMETER);
}

}  // namespace
