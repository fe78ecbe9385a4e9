// The symmetric self-tests: AES round trips, the key store's AES check
// values, HMAC and SHA against published digests.
#include <stdio.h>
#include <string.h>

#include "crypto_test_internal.h"
#include "crypto_test_material.h"
#include "vuno_hal/crypto_storage.h"

namespace crypto_test_internal {

namespace {

namespace material = crypto_test_material;

// Runs AES, HMAC and SHA through the crypto layer and compares the results with the original
// message or with stored digests. command_aes() goes from key size to mode to a single round trip,
// command_hmac() builds a key per vector and checks its digest, and command_sha() hashes one
// message in several modes. These three carry on after a failed case and collect the result in
// `passed` for the last line. command_aes_vectors() differs: it prints cipher text for keys read
// from the key store and gives no verdict. The length below leaves off the message's terminating
// NUL.
constexpr size_t kAesLength = sizeof material::kAesMessage - 1;

// One key size. key_length is in bytes (128 / 8 = 16) and must agree with the key type.
struct AesSize {
  const char *heading;
  VunoHalCryptoKeyType type;
  size_t key_length;
};

constexpr AesSize kAesSizes[] = {
    {"Crypto AES 128 bit key", VunoHalCryptoKeyTypeAes128, 16},
    {"Crypto AES 192 bit key", VunoHalCryptoKeyTypeAes192, 24},
    {"Crypto AES 256 bit key", VunoHalCryptoKeyTypeAes256, 32},
};

struct AesMode {
  const char *name;
  VunoHalCryptoAesMode mode;
  // Null for ECB, which takes no initialisation vector.
  const uint8_t *iv;
};

const uint8_t *aes_iv() { return reinterpret_cast<const uint8_t *>(material::kAesIv); }

// Encrypts the test message with `key` in `mode` and decrypts it again;
// true when the round trip gives the message back. Failures are printed.
bool aes_round_trip(const VunoHalCryptoKey *key, const AesMode &mode) {
  VunoHalCryptoAes *aes = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_aes_init(&aes, mode.mode, key);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("AES init", status);
    return false;
  }
  const uint8_t *message = reinterpret_cast<const uint8_t *>(material::kAesMessage);
  // Both buffers are exactly as long as the message, with no room for padding. ECB and CBC work on
  // whole 16-byte blocks, so the message's length has to remain a multiple of 16.
  uint8_t cipher[kAesLength];
  uint8_t plain[kAesLength];
  bool passed = false;
  // Encrypt and decrypt get the same IV. CTR and CBC give the message back only if decryption
  // starts from the value that encryption started from.
  status = vuno_hal_crypto_aes_encrypt(aes, mode.iv, message, kAesLength, cipher);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("AES encrypt", status);
  } else if ((status = vuno_hal_crypto_aes_decrypt(aes, mode.iv, cipher, kAesLength, plain)) !=
             VunoHalCryptoStatusOk) {
    print_step_failure("AES decrypt", status);
  } else {
    // A cipher text equal to the message would pass the round trip while
    // proving nothing.
    passed = memcmp(plain, message, kAesLength) == 0 && memcmp(cipher, message, kAesLength) != 0;
    // Only a mismatch is printed here; a mode that passes adds nothing beneath its heading.
    if (!passed) print_mode_result(mode.name, false);
  }
  // Once init has succeeded, each path comes through here, so the handle is released after a
  // failed encrypt or decrypt too.
  vuno_hal_crypto_aes_deinit(aes);
  return passed;
}

// The three modes with `key`; `suffix` follows each heading.
bool aes_modes(const VunoHalCryptoKey *key, const char *suffix) {
  const AesMode modes[] = {
      {"VunoHalCryptoAesModeECB", VunoHalCryptoAesModeEcb, nullptr},
      {"VunoHalCryptoAesModeCTR", VunoHalCryptoAesModeCtr, aes_iv()},
      {"VunoHalCryptoAesModeCBC", VunoHalCryptoAesModeCbc, aes_iv()},
  };
  bool passed = true;
  for (const AesMode &mode : modes) {
    printf("Crypto AES %s%s\r\n", mode.name, suffix);
    if (!aes_round_trip(key, mode)) passed = false;
  }
  return passed;
}

bool aes_size(const AesSize &size, bool wrapping) {
  printf("%s\r\n", size.heading);
  VunoHalCryptoKey *key = nullptr;
  // The three sizes use the first 16, 24 or 32 bytes of the same array, so kAesKey must hold at
  // least 32.
  VunoHalCryptoStatus status = vuno_hal_crypto_key_init_raw(&key, size.type, material::kAesKey, size.key_length);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("key init", status);
    return false;
  }
  bool passed = aes_modes(key, "");
  if (wrapping) {
    printf("Crypto AES Wrap key\r\n");
    VunoHalCryptoKey *wrapped = nullptr;
    status = vuno_hal_crypto_wrap_key(key, &wrapped);
    // A failed wrap marks the size as failed but doesn't return, because the raw key still has to
    // be freed below.
    if (status != VunoHalCryptoStatusOk) {
      print_step_failure("key wrap", status);
      passed = false;
    } else {
      if (!aes_modes(wrapped, ", Wrap key")) passed = false;
      vuno_hal_crypto_key_free(wrapped);
    }
  }
  vuno_hal_crypto_key_free(key);
  return passed;
}

// One HMAC of the published data under `key`, compared with the digest.
bool hmac_check(const material::HmacVector &vector, const VunoHalCryptoKey *key) {
  VunoHalCryptoHmac *hmac = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_hmac_init(&hmac, key);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("hmac init", status);
    return false;
  }
  // 64 bytes fits the longest digest in use here, that of SHA-512. A vector's digest_length must
  // not exceed it.
  uint8_t digest[64];
  status = vuno_hal_crypto_hmac_digest(hmac, reinterpret_cast<const uint8_t *>(material::kHmacData),
                                       sizeof material::kHmacData - 1, digest, vector.digest_length);
  vuno_hal_crypto_hmac_deinit(hmac);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("hmac digest", status);
    return false;
  }
  const bool passed = memcmp(digest, vector.digest, vector.digest_length) == 0;
  print_mode_result(vector.name, passed);
  return passed;
}

// The published key of `vector` as an HMAC key; for the wrapped variant a
// key longer than the hash's block is hashed first, as HMAC itself does,
// since the engine pads a wrapped HMAC key with zeros (which would change
// the result of a longer key). Null after a printed failure.
VunoHalCryptoKey *hmac_key(const material::HmacVector &vector, bool for_wrapping) {
  uint8_t bytes[material::kHmacKeyMax];
  // The key is one byte value repeated, so a vector stores just its length, which must not be
  // larger than kHmacKeyMax.
  memset(bytes, material::kHmacKeyByte, vector.key_length);
  size_t length = vector.key_length;
  uint8_t hashed[64];
  const uint8_t *data = bytes;
  // With a 64-byte block and a 32-byte digest, a 131-byte key is replaced by its 32-byte hash,
  // while a key of exactly 64 bytes is used as it is.
  if (for_wrapping && length > vector.block_size) {
    const VunoHalCryptoStatus status =
        vuno_hal_crypto_sha(vector.key_hash, bytes, static_cast<uint16_t>(length), hashed, vector.digest_length);
    if (status != VunoHalCryptoStatusOk) {
      print_step_failure("SHA", status);
      return nullptr;
    }
    data = hashed;
    length = vector.digest_length;
  }
  VunoHalCryptoKey *key = nullptr;
  const VunoHalCryptoStatus status = vuno_hal_crypto_key_init_hmac(&key, vector.mode, data, length);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("hmac key init", status);
    return nullptr;
  }
  return key;
}

}  // namespace

void command_aes(PipeSide *, VunoString *, void *) {
  bool ends = false;
  const bool wrapping = wrapping_supported(&ends);
  if (ends) return;
  bool passed = true;
  for (const AesSize &size : kAesSizes) {
    if (!aes_size(size, wrapping)) passed = false;
  }
  printf("Crypto AES Encryption done\r\n");
  print_outcome(passed);
}

void command_aes_vectors(PipeSide *, VunoString *, void *) {
  static const uint8_t kZeros[16] = {};
  printf("AES-256-ECB vectors for enclave keys, plaintext: 16x0x00\r\n");
  // A key that can't be read or used prints its own red line and the loop moves on, so one missing
  // key doesn't hide the others.
  for (uint32_t id = 0; id <= 4; id++) {
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoStatus status =
        vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeAes256, id);
    if (status != VunoHalCryptoStatusOk) {
      printf("\033[31mkey 0x%02x: read failed (status %u)\r\n\033[0m", static_cast<unsigned>(id),
             static_cast<unsigned>(status));
      continue;
    }
    VunoHalCryptoAes *aes = nullptr;
    status = vuno_hal_crypto_aes_init(&aes, VunoHalCryptoAesModeEcb, key);
    // Freed straight after init and before the status check, so the failure branch has nothing to
    // release. The encryption below uses only the handle.
    vuno_hal_crypto_key_free(key);
    if (status != VunoHalCryptoStatusOk) {
      printf("\033[31mkey 0x%02x: init failed (status %u)\r\n\033[0m", static_cast<unsigned>(id),
             static_cast<unsigned>(status));
      continue;
    }
    uint8_t output[16];
    // One 16-byte block without an IV, so the output is the bare AES encryption of zeros under
    // that key.
    status = vuno_hal_crypto_aes_encrypt(aes, nullptr, kZeros, sizeof kZeros, output);
    vuno_hal_crypto_aes_deinit(aes);
    if (status != VunoHalCryptoStatusOk) {
      printf("\033[31mkey 0x%02x: encrypt failed (status %u)\r\n\033[0m", static_cast<unsigned>(id),
             static_cast<unsigned>(status));
      continue;
    }
    printf("key 0x%02x:", static_cast<unsigned>(id));
    for (uint8_t byte : output) printf(" %02x", byte);
    printf("\r\n");
  }
}

void command_hmac(PipeSide *, VunoString *, void *) {
  bool ends = false;
  const bool wrapping = wrapping_supported(&ends);
  if (ends) return;
  bool passed = true;
  printf("HMAC key wrap off test\r\n");
  for (const material::HmacVector &vector : material::kHmacVectors) {
    VunoHalCryptoKey *key = hmac_key(vector, false);
    // hmac_key() has already printed the reason, so the failure is only recorded here.
    if (key == nullptr) {
      passed = false;
      continue;
    }
    if (!hmac_check(vector, key)) passed = false;
    vuno_hal_crypto_key_free(key);
  }
  if (wrapping) {
    printf("HMAC key wrap on test\r\n");
    // Only the first kHmacWrappedCount vectors run wrapped, so the order of the table matters: a
    // vector that can't be wrapped belongs after them, and the count must not exceed the table's
    // size.
    for (size_t i = 0; i < material::kHmacWrappedCount; i++) {
      const material::HmacVector &vector = material::kHmacVectors[i];
      VunoHalCryptoKey *key = hmac_key(vector, true);
      if (key == nullptr) {
        passed = false;
        continue;
      }
      VunoHalCryptoKey *wrapped = nullptr;
      const VunoHalCryptoStatus status = vuno_hal_crypto_wrap_key(key, &wrapped);
      // The unwrapped key is no longer needed, whatever the status. On success only `wrapped` is
      // left to free after the check.
      vuno_hal_crypto_key_free(key);
      if (status != VunoHalCryptoStatusOk) {
        print_step_failure("wrap key", status);
        passed = false;
        continue;
      }
      if (!hmac_check(vector, wrapped)) passed = false;
      vuno_hal_crypto_key_free(wrapped);
    }
  }
  printf("Crypto HMAC done\r\n");
  print_outcome(passed);
}

void command_sha(PipeSide *, VunoString *, void *) {
  bool passed = true;
  for (const material::ShaVector &vector : material::kShaVectors) {
    // Sized for SHA-512. Shorter digests fill just the front, and the comparison below covers
    // digest_length bytes, so the unset rest is not read.
    uint8_t digest[64];
    const VunoHalCryptoStatus status =
        vuno_hal_crypto_sha(vector.mode, reinterpret_cast<const uint8_t *>(material::kShaMessage),
                            sizeof material::kShaMessage - 1, digest, vector.digest_length);
    if (status != VunoHalCryptoStatusOk) {
      print_step_failure("SHA", status);
      passed = false;
      // Skips the comparison, since `digest` may hold nothing meaningful after a failed call.
      continue;
    }
    const bool matches = memcmp(digest, vector.digest, vector.digest_length) == 0;
    print_mode_result(vector.name, matches);
    if (!matches) passed = false;
  }
  printf("Crypto SHA done\r\n");
  print_outcome(passed);
}

}  // namespace crypto_test_internal
