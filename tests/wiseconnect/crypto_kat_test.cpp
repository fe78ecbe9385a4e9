// Known-answer vectors from the published standards through the SDK's
// engine calls: FIPS 180-4 digests, RFC 4231 and RFC 2202 HMACs, FIPS 197
// and SP 800-38A AES.
#include <cstring>

#include "nwp_test_support.h"
#include "sl_si91x_aes.h"
#include "sl_si91x_hmac.h"
#include "sl_si91x_sha.h"

namespace {

using NwpCryptoKatTest = NwpTest;

const std::string kAbc = "abc";
// 56 characters: with the padding byte and the 8-byte length that makes 65, one more than a
// 64-byte block, so SHA-1, SHA-224 and SHA-256 must process a second block.
const std::string kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// The digest is kept as hex, and its length also tells the test how many bytes the mode should
// write: 40 digits for SHA-1 mean 20 bytes.
struct ShaCase {
  uint8_t mode;
  std::string message;
  std::string digest;
};

TEST_F(NwpCryptoKatTest, ShaDigestsOfFips180) {
  const ShaCase cases[] = {
      {SL_SI91X_SHA_1, kAbc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {SL_SI91X_SHA_1, kTwoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {SL_SI91X_SHA_224, kAbc, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {SL_SI91X_SHA_224, kTwoBlocks, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
      {SL_SI91X_SHA_256, kAbc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {SL_SI91X_SHA_256, kTwoBlocks,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {SL_SI91X_SHA_384, kAbc,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
       "8086072ba1e7cc2358baeca134c825a7"},
      {SL_SI91X_SHA_512, kAbc,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const ShaCase &c : cases) {
    // Names the failing case by its expected digest, which is different for each row.
    SCOPED_TRACE(c.digest);
    const Bytes message = from_text(c.message);
    const Bytes expected = from_hex(c.digest);
    // One byte more than the longest digest (64 bytes for SHA-512), so that a guard byte remains
    // behind every result.
    Bytes digest(65, 0xEE);
    ASSERT_EQ(sl_si91x_sha(c.mode, message.data(), static_cast<uint16_t>(message.size()),
                           digest.data()),
              SL_STATUS_OK);
    // Compares just the mode's own length: for SHA-1 bytes 0 to 19, with the guard at index 20.
    EXPECT_EQ(Bytes(digest.begin(), digest.begin() + expected.size()), expected);
    // Nothing is written past the digest.
    EXPECT_EQ(digest[expected.size()], 0xEE);
  }
}

TEST_F(NwpCryptoKatTest, ShaOfEmptyMessageAndUnknownMode) {
  uint8_t digest[32];
  // A null message is accepted when its length is 0; the result is the well-known SHA-256 of the
  // empty string.
  ASSERT_EQ(sl_si91x_sha(SL_SI91X_SHA_256, nullptr, 0, digest), SL_STATUS_OK);
  EXPECT_EQ(Bytes(digest, digest + 32),
            from_hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  // Modes on both sides of the valid ones: 6 and 0 are refused as parameters, not computed with
  // some default.
  EXPECT_EQ(sl_si91x_sha(6, digest, 1, digest), SL_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(sl_si91x_sha(0, digest, 1, digest), SL_STATUS_INVALID_PARAMETER);
  // Mode and message are valid here, so the null output is what is reported.
  EXPECT_EQ(sl_si91x_sha(SL_SI91X_SHA_256, digest, 1, nullptr), SL_STATUS_NULL_POINTER);
}

// Key and message are held as bytes because the request below points straight into them; the table
// therefore has to outlive the calls.
struct HmacCase {
  const char *name;
  uint8_t mode;
  Bytes key;
  Bytes message;
  std::string mac;
};

TEST_F(NwpCryptoKatTest, HmacOfRfc4231AndRfc2202) {
  const Bytes key20(20, 0x0b);
  // Longer than the block of SHA-256 (64 bytes) and of SHA-512 (128), so HMAC must hash the key
  // first. The 20-byte and 4-byte keys take the other path, padded with zeros to the block size.
  const Bytes key131(131, 0xaa);
  const Bytes hi = from_text("Hi There");
  const Bytes jefe = from_text("Jefe");
  const Bytes what = from_text("what do ya want for nothing?");
  const Bytes large =
      from_text("Test Using Larger Than Block-Size Key - Hash Key First");
  const HmacCase cases[] = {
      {"2202 case 1", SL_SI91X_HMAC_SHA_1, key20, hi, "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"4231 case 1", SL_SI91X_HMAC_SHA_256, key20, hi,
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"4231 case 1", SL_SI91X_HMAC_SHA_384, key20, hi,
       "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59c"
       "faea9ea9076ede7f4af152e8b2fa9cb6"},
      {"4231 case 1", SL_SI91X_HMAC_SHA_512, key20, hi,
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
       "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
      {"4231 case 2", SL_SI91X_HMAC_SHA_256, jefe, what,
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"4231 case 6", SL_SI91X_HMAC_SHA_256, key131, large,
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"4231 case 6", SL_SI91X_HMAC_SHA_512, key131, large,
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
       "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
  };
  for (const HmacCase &c : cases) {
    SCOPED_TRACE(c.name);
    sl_si91x_hmac_config_t config{};
    config.hmac_mode = c.mode;
    // The request stores pointers, not copies: message and key must stay alive until
    // sl_si91x_hmac() returns.
    config.msg = c.message.data();
    config.msg_length = static_cast<uint32_t>(c.message.size());
    config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
    config.key_config.key_size = static_cast<uint32_t>(c.key.size());
    config.key_config.key = c.key.data();
    const Bytes expected = from_hex(c.mac);
    // Sized from the expected value, 20 bytes for SHA-1 up to 64 for SHA-512, so the comparison
    // covers the whole MAC.
    Bytes mac(expected.size());
    ASSERT_EQ(sl_si91x_hmac(&config, mac.data()), SL_STATUS_OK);
    EXPECT_EQ(mac, expected);
  }
}

// One request is changed step by step. Each step repairs the field broken before it and then
// breaks another, so every status can be traced to a single field; keep that order when adding
// steps.
TEST_F(NwpCryptoKatTest, HmacRefusesUnknownModeAndKeyType) {
  const Bytes key(20, 0x0b);
  uint8_t mac[64];
  sl_si91x_hmac_config_t config{};
  config.key_config.key_size = 20;
  config.key_config.key = key.data();
  config.hmac_mode = 5;
  EXPECT_EQ(sl_si91x_hmac(&config, mac), SL_STATUS_INVALID_PARAMETER);
  config.hmac_mode = SL_SI91X_HMAC_SHA_256;
  config.key_config.key_type = 2;
  EXPECT_EQ(sl_si91x_hmac(&config, mac), SL_STATUS_INVALID_PARAMETER);
  config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  // Key size and type stay valid, so the null key gets the pointer status and not the parameter
  // one.
  config.key_config.key = nullptr;
  EXPECT_EQ(sl_si91x_hmac(&config, mac), SL_STATUS_NULL_POINTER);
}

// AES-128 key and plaintext of SP 800-38A's examples.
const std::string kSp800Key128 = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string kSp800Key256 =
    "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
// Four 16-byte blocks, 64 bytes in all, so chaining between blocks and counter steps are tested as
// well as the first block.
const std::string kSp800Plain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const std::string kSp800Iv = "000102030405060708090a0b0c0d0e0f";
// The first increment already carries: the last bytes go from fe ff to ff 00. A counter that
// stepped its last byte alone would fail from the second block on.
const std::string kSp800Counter = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

// The key's length selects the AES variant: 32 hex digits are AES-128, 48 are AES-192 and 64 are
// AES-256.
struct AesCase {
  const char *name;
  uint8_t mode;
  std::string key;
  std::string iv;  // empty: none
  std::string plain;
  std::string cipher;
};

// The rows copy the kSp800 strings while static objects are being initialised, which goes in order
// of definition within a source file. The table must therefore stay below those strings.
const AesCase kAesCases[] = {
    {"FIPS 197 C.1", SL_SI91X_AES_ECB, "000102030405060708090a0b0c0d0e0f", "",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS 197 C.2", SL_SI91X_AES_ECB, "000102030405060708090a0b0c0d0e0f1011121314151617", "",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"FIPS 197 C.3", SL_SI91X_AES_ECB,
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"SP 800-38A F.1.1", SL_SI91X_AES_ECB, kSp800Key128, "", kSp800Plain,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {"SP 800-38A F.2.1", SL_SI91X_AES_CBC, kSp800Key128, kSp800Iv, kSp800Plain,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"SP 800-38A F.2.5", SL_SI91X_AES_CBC, kSp800Key256, kSp800Iv, kSp800Plain,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    {"SP 800-38A F.5.1", SL_SI91X_AES_CTR, kSp800Key128, kSp800Counter, kSp800Plain,
     "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
     "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
    {"SP 800-38A F.5.5", SL_SI91X_AES_CTR, kSp800Key256, kSp800Counter, kSp800Plain,
     "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
     "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"},
};

// The returned request points into `input` and `iv`, so both must outlive its use. The key is
// copied into the request and may be a temporary, as in the 20-byte key case below.
sl_si91x_aes_config_t aes_request(uint8_t mode, uint8_t direction, const Bytes &key,
                                  const Bytes &iv, const Bytes &input) {
  sl_si91x_aes_config_t config{};
  config.aes_mode = mode;
  config.encrypt_decrypt = direction;
  config.msg = input.data();
  config.msg_length = static_cast<uint16_t>(input.size());
  // An empty vector becomes a null pointer; this is how the ECB vectors and the "without IV" cases
  // express a missing IV.
  config.iv = iv.empty() ? nullptr : iv.data();
  config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  config.key_config.key_size = static_cast<uint32_t>(key.size());
  // Copies as many bytes as the caller's key has, with no check here: keys must fit key_buffer.
  // The longest one used is 32 bytes.
  std::memcpy(config.key_config.key_buffer, key.data(), key.size());
  return config;
}

TEST_F(NwpCryptoKatTest, AesEncryptsAndDecryptsTheStandardVectors) {
  for (const AesCase &c : kAesCases) {
    SCOPED_TRACE(c.name);
    const Bytes key = from_hex(c.key);
    const Bytes iv = from_hex(c.iv);
    const Bytes plain = from_hex(c.plain);
    const Bytes cipher = from_hex(c.cipher);
    // Input and output have the same length, as the vectors are whole blocks and no padding is
    // added.
    Bytes out(plain.size());
    sl_si91x_aes_config_t encrypt = aes_request(c.mode, SL_SI91X_AES_ENCRYPT, key, iv, plain);
    ASSERT_EQ(sl_si91x_aes(&encrypt, out.data()), SL_STATUS_OK);
    EXPECT_EQ(out, cipher);
    // Decrypts the published ciphertext instead of the output above, so the two directions are
    // checked independently. `out` still holds the ciphertext at this point and must be
    // overwritten to match the plaintext.
    sl_si91x_aes_config_t decrypt = aes_request(c.mode, SL_SI91X_AES_DECRYPT, key, iv, cipher);
    ASSERT_EQ(sl_si91x_aes(&decrypt, out.data()), SL_STATUS_OK);
    EXPECT_EQ(out, plain);
  }
}

// Pairs each refusal with its limits: the rows expecting SL_STATUS_OK show what a mode does
// accept, so a check that became too strict fails as well.
TEST_F(NwpCryptoKatTest, AesRefusesWhatTheModeCannotTake) {
  const Bytes key(16, 1);
  // Serves as IV and, being exactly one block long, also as the valid message in the rows that
  // test something else.
  const Bytes iv(16, 2);
  // One byte over a block: CBC refuses it, while CTR works as a stream and takes any remainder.
  const Bytes block17(17, 3);
  // 1408 = 88 x 16, a whole number of blocks, so the refusal is due to the size and not to the
  // alignment.
  const Bytes too_long(1408, 3);
  // Stands for a missing IV and, in the last row, for an empty message.
  const Bytes none;
  // As large as the longest input, so that no row could write past it even if a refusal were lost.
  Bytes out(1408);
  struct Case {
    const char *name;
    sl_si91x_aes_config_t config;
    sl_status_t status;
  };
  // These requests point into the vectors declared above, which is why those are named variables
  // and not temporaries; the key alone may be one.
  Case cases[] = {
      {"CBC 17 bytes", aes_request(SL_SI91X_AES_CBC, SL_SI91X_AES_ENCRYPT, key, iv, block17),
       SL_STATUS_INVALID_PARAMETER},
      {"ECB 1408 bytes", aes_request(SL_SI91X_AES_ECB, SL_SI91X_AES_ENCRYPT, key, iv, too_long),
       SL_STATUS_INVALID_PARAMETER},
      {"CBC without IV", aes_request(SL_SI91X_AES_CBC, SL_SI91X_AES_ENCRYPT, key, none, iv),
       SL_STATUS_NULL_POINTER},
      {"CTR without IV", aes_request(SL_SI91X_AES_CTR, SL_SI91X_AES_ENCRYPT, key, none, iv),
       SL_STATUS_NULL_POINTER},
      {"mode 4", aes_request(4, SL_SI91X_AES_ENCRYPT, key, iv, iv), SL_STATUS_INVALID_PARAMETER},
      {"direction 3", aes_request(SL_SI91X_AES_ECB, 3, key, iv, iv), SL_STATUS_INVALID_PARAMETER},
      {"20-byte key", aes_request(SL_SI91X_AES_ECB, SL_SI91X_AES_ENCRYPT, Bytes(20, 1), iv, iv),
       SL_STATUS_INVALID_PARAMETER},
      {"CTR 17 bytes", aes_request(SL_SI91X_AES_CTR, SL_SI91X_AES_ENCRYPT, key, iv, block17),
       SL_STATUS_OK},
      {"ECB without IV", aes_request(SL_SI91X_AES_ECB, SL_SI91X_AES_ENCRYPT, key, none, iv),
       SL_STATUS_OK},
      {"ECB 0 bytes", aes_request(SL_SI91X_AES_ECB, SL_SI91X_AES_ENCRYPT, key, none, none),
       SL_STATUS_OK},
  };
  for (Case &c : cases) {
    // EXPECT instead of ASSERT lets the remaining rows run after a mismatch, and the name tells
    // which row it was.
    EXPECT_EQ(sl_si91x_aes(&c.config, out.data()), c.status) << c.name;
  }
}

}  // namespace
