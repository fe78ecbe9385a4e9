// The asymmetric self-tests: ECDSA on the engines, a public key through
// PSA, and a certificate request.
#include <stdio.h>
#include <string.h>

#include "crypto_test_internal.h"
#include "crypto_test_material.h"
#include "mbedtls/base64.h"
#include "psa/crypto.h"
#include "vuno/heap.h"

namespace crypto_test_internal {

namespace {

namespace material = crypto_test_material;

// Tests P-256 and P-224 signatures, derives a public key through PSA and builds a certificate
// request, all from fixed key material. command_ecdsa() first checks a stored signature, then
// takes each curve through curve_test(), which loads the keys and calls sign_and_verify() once per
// hash. The other two commands stand alone. Key objects and engine handles are released in the
// function that obtained them, in most places before the status is looked at, so that error
// returns need no cleanup of their own. The length below leaves off the text's terminating NUL.
constexpr uint16_t kInputLength = sizeof material::kEcdsaInput - 1;

const uint8_t *input() { return reinterpret_cast<const uint8_t *>(material::kEcdsaInput); }
// verify() reads kInputLength bytes from this text as well, so it must be at least as long as
// kEcdsaInput and differ from it within that length.
const uint8_t *other_input() { return reinterpret_cast<const uint8_t *>(material::kEcdsaOtherInput); }

// One curve's key pair. The pointers refer to the constant arrays of the material header, and the
// two halves must belong together, or the first verify of sign_and_verify() is rejected.
struct Curve {
  const char *name;
  VunoHalCryptoKeyType private_type;
  const uint8_t *private_key;
  size_t private_length;
  VunoHalCryptoKeyType public_type;
  const uint8_t *public_key;
  size_t public_length;
};

const Curve kCurves[] = {
    {"SECP256R1", VunoHalCryptoKeyTypeEcdsaPriv256, material::kP256Private, sizeof material::kP256Private,
     VunoHalCryptoKeyTypeEcdsaPub256, material::kP256Public, sizeof material::kP256Public},
    {"SECP224R1", VunoHalCryptoKeyTypeEcdsaPriv224, material::kP224Private, sizeof material::kP224Private,
     VunoHalCryptoKeyTypeEcdsaPub224, material::kP224Public, sizeof material::kP224Public},
};

struct Mode {
  const char *heading;
  VunoHalCryptoEcdsaMode mode;
};

const Mode kModes[] = {
    {"ECDSA SHA256 mode", VunoHalCryptoEcdsaModeSha256},
    {"ECDSA SHA384 mode", VunoHalCryptoEcdsaModeSha384},
    {"ECDSA SHA512 mode", VunoHalCryptoEcdsaModeSha512},
};

// Verifies `signature` of `message` with the public key; the status.
VunoHalCryptoStatus verify(const VunoHalCryptoKey *public_key, VunoHalCryptoEcdsaMode mode, const uint8_t *message,
                           const uint8_t *signature, size_t signature_length, bool *init_failed) {
  VunoHalCryptoEcdsaVerify *handle = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_ecdsa_verify_init(&handle, mode, public_key);
  *init_failed = status != VunoHalCryptoStatusOk;
  // The flag keeps a failed init apart from a verdict. Without it, an init that returned Fail
  // would look like the rejection that sign_and_verify() expects for the other input.
  if (*init_failed) {
    print_step_failure("ECDSA verify init", status);
    return status;
  }
  status = vuno_hal_crypto_ecdsa_verify(handle, message, kInputLength, signature,
                                        static_cast<uint16_t>(signature_length));
  // Runs before the status is returned, so the handle is released for a rejected signature too.
  vuno_hal_crypto_ecdsa_verify_deinit(handle);
  return status;
}

// Sign, verify, and verify another input that must fail, in one mode.
bool sign_and_verify(const VunoHalCryptoKey *private_key, const VunoHalCryptoKey *public_key, const Mode &mode) {
  printf("%s\r\n", mode.heading);
  VunoHalCryptoEcdsaSign *signer = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_ecdsa_sign_init(&signer, mode.mode, private_key);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("ECDSA sign init", status);
    return false;
  }
  // Large enough for either common encoding: a P-256 signature takes 64 bytes raw and at most 72
  // in DER (2 + 2 * (2 + 33)), and P-224 needs less.
  uint8_t signature[80];
  // Holds the buffer's size going into the sign call; afterwards it is the length handed to
  // verify().
  size_t signature_length = sizeof signature;
  status = vuno_hal_crypto_ecdsa_sign(signer, input(), kInputLength, signature, &signature_length);
  vuno_hal_crypto_ecdsa_sign_deinit(signer);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("ECDSA sign", status);
    return false;
  }
  bool init_failed = false;
  status = verify(public_key, mode.mode, input(), signature, signature_length, &init_failed);
  if (init_failed) return false;
  if (status != VunoHalCryptoStatusOk) {
    print_unexpected("ECDSA verify", VunoHalCryptoStatusOk, status);
    return false;
  }
  // The same signature against a different text. A verify that accepted everything would pass the
  // check above and is caught here.
  status = verify(public_key, mode.mode, other_input(), signature, signature_length, &init_failed);
  if (init_failed) return false;
  // Only Fail counts as a rejection. Ok means the wrong text was accepted, and another status
  // means that no verdict was reached.
  if (status != VunoHalCryptoStatusFail) {
    print_unexpected("ECDSA verify", VunoHalCryptoStatusFail, status);
    return false;
  }
  printf("\033[32mECDSA mode success\r\n\033[0m");
  return true;
}

// Every mode with one curve's keys, the private key wrapped or not.
bool curve_test(const Curve &curve, bool wrap) {
  printf("ECDSA %s key wrap %s test\r\n", curve.name, wrap ? "on" : "off");
  VunoHalCryptoKey *private_key = nullptr;
  VunoHalCryptoKey *public_key = nullptr;
  VunoHalCryptoStatus status =
      vuno_hal_crypto_key_init_raw(&private_key, curve.private_type, curve.private_key, curve.private_length);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("key init", status);
    return false;
  }
  status = vuno_hal_crypto_key_init_raw(&public_key, curve.public_type, curve.public_key, curve.public_length);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("key init", status);
    vuno_hal_crypto_key_free(private_key);
    return false;
  }
  if (wrap) {
    VunoHalCryptoKey *wrapped = nullptr;
    status = vuno_hal_crypto_wrap_key(private_key, &wrapped);
    // The raw key is dropped whether or not wrapping worked. From here private_key stands for the
    // wrapped key, so the loop and the final free are the same for both variants, and the failure
    // branch has just the public key left to free.
    vuno_hal_crypto_key_free(private_key);
    private_key = wrapped;
    if (status != VunoHalCryptoStatusOk) {
      print_step_failure("key wrap", status);
      vuno_hal_crypto_key_free(public_key);
      return false;
    }
  }
  bool passed = true;
  for (const Mode &mode : kModes) {
    // A failed mode doesn't stop the loop, so one run reports on all three hashes.
    if (!sign_and_verify(private_key, public_key, mode)) passed = false;
  }
  vuno_hal_crypto_key_free(private_key);
  vuno_hal_crypto_key_free(public_key);
  return passed;
}

// The stored signature of the input under the P-256 test key.
bool stored_signature_test() {
  VunoHalCryptoKey *public_key = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_key_init_raw(&public_key, VunoHalCryptoKeyTypeEcdsaPub256,
                                                            material::kP256Public, sizeof material::kP256Public);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("key init", status);
    return false;
  }
  bool init_failed = false;
  // This signature wasn't made in this run, so the check exercises verify without relying on sign.
  // A fault shared by both could go unnoticed in sign_and_verify(), which checks the engine
  // against itself.
  status = verify(public_key, VunoHalCryptoEcdsaModeSha256, input(), material::kP256Signature,
                  sizeof material::kP256Signature, &init_failed);
  vuno_hal_crypto_key_free(public_key);
  if (init_failed) return false;
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("ECDSA verify", status);
    return false;
  }
  printf("\33[32m ECDSA signature_test success\33[0m\r\n");
  return true;
}

// A green or red line for one PSA step; true on success.
bool psa_step(const char *step, psa_status_t status) {
  if (status == PSA_SUCCESS) {
    printf("\033[32m%s success (status = 0x%08lX)\r\n\033[0m", step, static_cast<unsigned long>(status));
  } else {
    // PSA errors are negative, so the cast shows them in two's complement: with a 32-bit long,
    // PSA_ERROR_INVALID_ARGUMENT (-135) prints as 0xFFFFFF79.
    printf("\033[31m%s failed (status = 0x%08lX)\r\n\033[0m", step, static_cast<unsigned long>(status));
  }
  return status == PSA_SUCCESS;
}

// The public key of the P-256 test key through PSA into `out` (65 bytes);
// true when every step passed.
bool psa_public_key(uint8_t *out) {
  // Held over the whole PSA sequence. The steps below are nested instead of returning early, so
  // that each path reaches the unlock at the end.
  vuno_hal_crypto_mbedtls_lock();
  bool passed = psa_step("psa_crypto_init", psa_crypto_init());
  if (passed) {
    psa_key_attributes_t attributes = psa_key_attributes_init();
    psa_set_key_type(&attributes, PSA_KEY_TYPE_ECC_KEY_PAIR(PSA_ECC_FAMILY_SECP_R1));
    psa_set_key_bits(&attributes, 256);
    // A volatile key lives in RAM only and is not written to persistent storage; it exists until
    // psa_destroy_key().
    psa_set_key_lifetime(&attributes, PSA_KEY_LIFETIME_VOLATILE);
    // No export flag is needed, since PSA lets the public half of a key pair be exported whatever
    // its usage flags are.
    psa_set_key_usage_flags(&attributes, PSA_KEY_USAGE_SIGN_MESSAGE | PSA_KEY_USAGE_VERIFY_MESSAGE);
    psa_set_key_algorithm(&attributes, PSA_ALG_ECDSA(PSA_ALG_SHA_256));
    psa_key_id_t id = 0;
    passed = psa_step("psa_import_key",
                      psa_import_key(&attributes, material::kP256Private, sizeof material::kP256Private, &id));
    if (passed) {
      size_t written = 0;
      // 65 bytes is an uncompressed P-256 point: the prefix byte 0x04, then 32 bytes each for X
      // and Y. The caller's buffer must hold that many.
      const psa_status_t status = psa_export_public_key(id, out, 65, &written);
      // psa_step() stands first so that its line is printed in either case. An export that
      // succeeds with another length still counts as failed.
      passed = psa_step("psa_export_public_key", status) && written == 65;
      // Runs after a failed export too, so the imported key doesn't stay behind in its slot.
      if (!psa_step("psa_destroy_key", psa_destroy_key(id))) passed = false;
    }
  }
  vuno_hal_crypto_mbedtls_unlock();
  return passed;
}

// Prints `der` as PEM text ("-----BEGIN CERTIFICATE REQUEST-----", base64
// lines of 64 characters, the END line), each line ending in "\r\n".
bool print_csr_pem(const uint8_t *der, size_t length) {
  // With no output buffer the encoder only reports the size it needs, including a terminating NUL.
  // For 300 bytes of DER that is 401, while the second call sets `written` to 400.
  size_t needed = 0;
  (void)mbedtls_base64_encode(nullptr, 0, &needed, der, length);
  unsigned char *text = static_cast<unsigned char *>(memmgr_malloc(needed));
  size_t written = 0;
  const bool encoded = mbedtls_base64_encode(text, needed, &written, der, length) == 0;
  if (encoded) {
    printf("-----BEGIN CERTIFICATE REQUEST-----\r\n");
    for (size_t at = 0; at < written; at += 64) {
      // The last line takes what is left: 400 characters give six lines of 64 and one of 16.
      const size_t line = written - at < 64 ? written - at : 64;
      // The precision ends each line, as the text has no NUL at the 64-character marks.
      printf("%.*s\r\n", static_cast<int>(line), reinterpret_cast<const char *>(text + at));
    }
    printf("-----END CERTIFICATE REQUEST-----\r\n");
  }
  memmgr_free(text);
  return encoded;
}

}  // namespace

void command_ecdsa(PipeSide *, VunoString *, void *) {
  bool ends = false;
  const bool wrapping = wrapping_supported(&ends);
  if (ends) return;
  // The tests that follow rely on the same verify(), so a failure here ends the command with FAIL
  // before any key is tried for signing.
  if (!stored_signature_test()) {
    print_outcome(false);
    return;
  }
  bool passed = true;
  for (const Curve &curve : kCurves) {
    if (!curve_test(curve, false)) passed = false;
  }
  // Without wrapping support the second pass is left out and the outcome rests on the plain runs
  // alone.
  if (wrapping) {
    for (const Curve &curve : kCurves) {
      if (!curve_test(curve, true)) passed = false;
    }
  }
  printf("Crypto ECDSA done\r\n");
  print_outcome(passed);
}

void command_mbedtls_edsa(PipeSide *, VunoString *, void *) {
  uint8_t public_key[65] = {};
  bool passed = psa_public_key(public_key);
  // The key is printed and compared only if all PSA steps passed. The wrapping part further down
  // runs in either case, and `passed` collects both results.
  if (passed) {
    printf("Public Key: ");
    print_bytes_upper(public_key, sizeof public_key);
    printf("\r\n");
    if (memcmp(public_key, material::kP256Public, sizeof public_key) == 0) {
      printf("\033[32mPublic Key generated and Public Key Check match\r\n\033[0m");
    } else {
      printf("\33[31mPublic Key and Public Key Check do not match\r\n\33[0m");
      passed = false;
    }
  }
  VunoHalCryptoKey *key = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_key_init_raw(&key, VunoHalCryptoKeyTypeEcdsaPriv256,
                                                            material::kP256Private, sizeof material::kP256Private);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("init key", status);
    passed = false;
  } else {
    VunoHalCryptoKey *wrapped = nullptr;
    status = vuno_hal_crypto_wrap_key(key, &wrapped);
    // The raw key is finished with once the wrap call returns, so it is freed before the three
    // outcomes are told apart.
    vuno_hal_crypto_key_free(key);
    if (status == VunoHalCryptoStatusOk) {
      printf("Wrapped Key: ");
      print_bytes_upper(wrapped->data, wrapped->length);
      printf("\r\n");
      vuno_hal_crypto_key_free(wrapped);
    } else if (status == VunoHalCryptoStatusUnavailable) {
      // Missing support is reported but leaves `passed` as it is, so it can't turn the command
      // into a FAIL.
      printf("\033[33mKey wrapping is unsupported\r\n\033[0m");
    } else {
      print_step_failure("wrap key", status);
      passed = false;
    }
  }
  printf("Crypto MbedTLS ECDSA done\r\n");
  print_outcome(passed);
}

void command_csr(PipeSide *, VunoString *, void *context) {
  // The subject is built in the app's shared scratch string, which replaces whatever an earlier
  // command left there. It must stay unchanged until the CSR call has read it.
  VunoString *subject = static_cast<CryptoTestApp *>(context)->work;
  printf("Generating CSR...\r\n");
  // Both ids are padded to four upper-case hex digits, so 0xFF would appear as 00FF.
  vuno_string_printf(subject, "CN=%s Mvid:%04X Mpid:%04X", material::kCsrName,
                     static_cast<unsigned>(material::kCsrVendorId), static_cast<unsigned>(material::kCsrProductId));
  printf("Subject name: %s\r\n", vuno_string_get_cstr(subject));
  VunoHalCryptoKey *key = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_key_init_raw(&key, VunoHalCryptoKeyTypeEcdsaPriv256,
                                                            material::kCsrPrivate, sizeof material::kCsrPrivate);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("init key", status);
    print_outcome(false);
    return;
  }
  // The request comes back in a key object that serves as a plain byte container: `data` and
  // `length` hold the DER, and vuno_hal_crypto_key_free() releases it.
  VunoHalCryptoKey *csr = nullptr;
  status = vuno_hal_crypto_gen_csr_der_ecdsa256(key, &csr, vuno_string_get_cstr(subject));
  vuno_hal_crypto_key_free(key);
  if (status != VunoHalCryptoStatusOk) {
    print_step_failure("CSR", status);
    print_outcome(false);
    return;
  }
  printf("CSR in DER format, size: %d bytes\r\n", static_cast<int>(csr->length));
  for (size_t at = 0; at < csr->length; at += 32) {
    // Rows hold 32 bytes and the last one may be shorter: a length of 70 gives rows ending at 32,
    // 64 and 70.
    const size_t end = csr->length - at < 32 ? csr->length : at + 32;
    for (size_t i = at; i < end; i++) printf("%02X", csr->data[i]);
    printf("\r\n");
  }
  printf("CSR in PEM format:\r\n");
  const bool printed = print_csr_pem(csr->data, csr->length);
  vuno_hal_crypto_key_free(csr);
  // By now the request exists, so only a failed base64 encoding can still make the outcome FAIL.
  print_outcome(printed);
}

}  // namespace crypto_test_internal
