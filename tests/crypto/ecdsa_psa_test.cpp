// ECDSA through the NWP's engine, public keys and certificate requests
// through PSA, and a request checked by OpenSSL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "crypto_fixture.h"
#include "nwp_sim.h"

namespace {

using crypto_test::Bytes;
using crypto_test::from_hex;
using crypto_test::from_text;
using crypto_test::to_hex;

// RFC 6979 appendix A.2.4 (P-224) and A.2.5 (P-256): private key and public point.
const char kP224Private[] = "f220266e1105bfe3083e03ec7a3a654651f45e37167e88600bf257c1";
// An uncompressed point: 04, then X and Y of 28 bytes each, 57 bytes in all. X starts with a zero
// byte, so an export that dropped leading zeros would fail the comparison.
const char kP224Public[] =
    "0400cf08da5ad719e42707fa431292dea11244d64fc51610d94b130d6ceeab6f3debe455e3dbf85416f7030cbd94f34f2d6f232c69f3c1385a";
const char kP256Private[] = "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";
// The same layout with 32-byte coordinates, 65 bytes in all.
const char kP256Public[] =
    "0460fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb67903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f"
    "5177a3c294d4462299";

// Ties both halves of a key pair to their type values, so that one loop body can serve each curve.
struct CurveCase {
  const char *name;
  uint32_t private_type;
  const char *private_key;
  uint32_t public_type;
  const char *public_key;
};

const CurveCase kCurves[] = {
    {"P-224", VunoHalCryptoKeyTypeEcdsaPriv224, kP224Private, VunoHalCryptoKeyTypeEcdsaPub224, kP224Public},
    {"P-256", VunoHalCryptoKeyTypeEcdsaPriv256, kP256Private, VunoHalCryptoKeyTypeEcdsaPub256, kP256Public},
};

// Derives each public point from its private scalar and compares it byte for byte with the
// published one. The derived key belongs to the caller, who must free it, or the heap check after
// the run fails.
TEST(CryptoPublicKey, DerivedPointsMatchThePublishedOnes) {
  auto out = crypto_test::run([] {
    for (const CurveCase &c : kCurves) {
      VunoHalCryptoKey *priv = crypto_test::make_key(c.private_type, from_hex(c.private_key));
      VunoHalCryptoKey *pub = nullptr;
      // A failed ASSERT returns from the lambda only: the checks after run() still execute, and
      // the keys not yet freed then show as a leak too.
      ASSERT_EQ(vuno_hal_crypto_gen_asymmetric_pub_key(priv, &pub), VunoHalCryptoStatusOk) << c.name;
      EXPECT_EQ(pub->type, c.public_type);
      EXPECT_EQ(pub->flags, 0u);
      EXPECT_EQ(to_hex(pub->data, pub->length), c.public_key) << c.name;
      vuno_hal_crypto_key_free(pub);
      vuno_hal_crypto_key_free(priv);
    }
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("[D][Crypto] \033[0mExport Public Key from Private Key Success\r\n"), std::string::npos);
  EXPECT_NE(out.log.find("Destroy Key Success\r\n"), std::string::npos);
}

// Feeds four unsuitable keys to the two PSA functions and expects a parameter error before any
// result is made. The wrapped key comes from the very private key that is accepted in plain form,
// so it is the wrapping that gets it refused.
TEST(CryptoPublicKey, WrappedAndNonPrivateKeysAreRefused) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *priv = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv256, from_hex(kP256Private));
    VunoHalCryptoKey *wrapped = nullptr;
    ASSERT_EQ(vuno_hal_crypto_wrap_key(priv, &wrapped), VunoHalCryptoStatusOk);
    VunoHalCryptoKey *aes = crypto_test::make_key(VunoHalCryptoKeyTypeAes256, Bytes(32, 1));
    VunoHalCryptoKey *result = nullptr;
    EXPECT_EQ(vuno_hal_crypto_gen_asymmetric_pub_key(wrapped, &result), VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(vuno_hal_crypto_gen_asymmetric_pub_key(aes, &result), VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(vuno_hal_crypto_gen_csr_der_ecdsa256(wrapped, &result, "CN=x"), VunoHalCryptoStatusInvalidParameter);
    // A P-224 private key is good enough for deriving a public key, but a certificate request
    // takes P-256 only.
    VunoHalCryptoKey *p224 = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv224, from_hex(kP224Private));
    EXPECT_EQ(vuno_hal_crypto_gen_csr_der_ecdsa256(p224, &result, "CN=x"), VunoHalCryptoStatusInvalidParameter);
    // One pointer served all four calls, so null here means that none of them left a key to free.
    EXPECT_EQ(result, nullptr);
    for (VunoHalCryptoKey *key : {priv, wrapped, aes, p224}) vuno_hal_crypto_key_free(key);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

TEST(CryptoPublicKey, WithoutEntropyPsaCannotStartAndNothingIsLeft) {
  // PSA draws its seed from the NWP's TRNG, which is off here.
  crypto_test::Setup setup;
  setup.nwp_running = false;
  auto out = crypto_test::run(
      [] {
        VunoHalCryptoKey *priv = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv256, from_hex(kP256Private));
        VunoHalCryptoKey *result = nullptr;
        EXPECT_EQ(vuno_hal_crypto_gen_asymmetric_pub_key(priv, &result), VunoHalCryptoStatusDriverError);
        // The second call meets the same error, so the first failed start was not taken for a
        // finished one.
        EXPECT_EQ(vuno_hal_crypto_gen_csr_der_ecdsa256(priv, &result, "CN=x"), VunoHalCryptoStatusDriverError);
        EXPECT_EQ(result, nullptr);
        vuno_hal_crypto_key_free(priv);
      },
      setup);
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // A driver error can have other causes, such as a bad subject name; the log line ties this one
  // to the start of PSA.
  EXPECT_NE(out.log.find("[E][Crypto] \033[0mPSA crypto library initialization failed with error: "),
            std::string::npos)
      << out.log;
}

// Signs one message with the private key and verifies it with the matching public key, for two
// curves times three modes. Signatures are checked by verifying them and by their form, not
// against fixed bytes.
TEST(CryptoEcdsa, SignaturesVerifyOnBothCurvesWithEveryHash) {
  auto out = crypto_test::run([] {
    const Bytes msg = from_text("sample");
    for (const CurveCase &c : kCurves) {
      VunoHalCryptoKey *priv = crypto_test::make_key(c.private_type, from_hex(c.private_key));
      VunoHalCryptoKey *pub = crypto_test::make_key(c.public_type, from_hex(c.public_key));
      // The loop relies on the mode enumerators having the values 0, 1 and 2. Signer and verifier
      // get the same mode, since a digest from another hash would not verify.
      for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
        VunoHalCryptoEcdsaSign *sign = nullptr;
        VunoHalCryptoEcdsaVerify *verify = nullptr;
        ASSERT_EQ(vuno_hal_crypto_ecdsa_sign_init(&sign, static_cast<VunoHalCryptoEcdsaMode>(mode), priv),
                  VunoHalCryptoStatusOk);
        ASSERT_EQ(vuno_hal_crypto_ecdsa_verify_init(&verify, static_cast<VunoHalCryptoEcdsaMode>(mode), pub),
                  VunoHalCryptoStatusOk);
        uint8_t signature[72];
        // Goes in as the buffer's capacity and comes back as the signature's length, so it has to
        // be set again for each signature.
        size_t length = sizeof signature;
        ASSERT_EQ(vuno_hal_crypto_ecdsa_sign(sign, msg.data(), msg.size(), signature, &length), VunoHalCryptoStatusOk);
        EXPECT_EQ(signature[0], 0x30);  // DER SEQUENCE
        // The longest DER forms: each integer has 2 header bytes and perhaps a leading zero, and
        // the sequence adds 2 more. P-224 gives 2 + 2 * (2 + 1 + 28) = 64, P-256 gives 2 + 2 * (2
        // + 1 + 32) = 72.
        EXPECT_LE(length, c.private_type == VunoHalCryptoKeyTypeEcdsaPriv224 ? 64u : 72u);
        EXPECT_EQ(vuno_hal_crypto_ecdsa_verify(verify, msg.data(), msg.size(), signature, length),
                  VunoHalCryptoStatusOk);
        // An engine answer of "not valid" is a failed check, not a driver error.
        const Bytes other = from_text("sampld");
        // Only the last letter differs and the length is the same, so the refusal has to come from
        // the message's content.
        EXPECT_EQ(vuno_hal_crypto_ecdsa_verify(verify, other.data(), other.size(), signature, length),
                  VunoHalCryptoStatusFail);
        vuno_hal_crypto_ecdsa_sign_deinit(sign);
        vuno_hal_crypto_ecdsa_verify_deinit(verify);
      }
      vuno_hal_crypto_key_free(pub);
      vuno_hal_crypto_key_free(priv);
    }
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// Wraps a private key, signs with the wrapped form and verifies with the published public key,
// which works only if the engine recovers the same scalar from the wrapping.
TEST(CryptoEcdsa, AWrappedKeySignsForItsPlainPublicKey) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *priv = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv224, from_hex(kP224Private));
    VunoHalCryptoKey *wrapped = nullptr;
    ASSERT_EQ(vuno_hal_crypto_wrap_key(priv, &wrapped), VunoHalCryptoStatusOk);
    // The plain key is gone before the signer is set up, so signing cannot fall back on it.
    vuno_hal_crypto_key_free(priv);
    VunoHalCryptoKey *pub = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPub224, from_hex(kP224Public));
    VunoHalCryptoEcdsaSign *sign = nullptr;
    ASSERT_EQ(vuno_hal_crypto_ecdsa_sign_init(&sign, VunoHalCryptoEcdsaModeSha256, wrapped), VunoHalCryptoStatusOk);
    // A P-224 scalar has 28 bytes but its wrapped form is expected to take 32, so the length must
    // come from the key and not from the curve.
    EXPECT_EQ(sign->config.private_key_length, 32);
    VunoHalCryptoEcdsaVerify *verify = nullptr;
    ASSERT_EQ(vuno_hal_crypto_ecdsa_verify_init(&verify, VunoHalCryptoEcdsaModeSha256, pub), VunoHalCryptoStatusOk);
    const Bytes msg = from_text("wrapped");
    // A capacity above one byte's range is offered as 255 bytes.
    uint8_t signature[300];
    // Cut down to one byte, 300 would become 44, too little for a usual P-224 signature; that is
    // what offering 255 avoids.
    size_t length = sizeof signature;
    ASSERT_EQ(vuno_hal_crypto_ecdsa_sign(sign, msg.data(), msg.size(), signature, &length), VunoHalCryptoStatusOk);
    EXPECT_EQ(vuno_hal_crypto_ecdsa_verify(verify, msg.data(), msg.size(), signature, length), VunoHalCryptoStatusOk);
    vuno_hal_crypto_ecdsa_sign_deinit(sign);
    vuno_hal_crypto_ecdsa_verify_deinit(verify);
    vuno_hal_crypto_key_free(pub);
    vuno_hal_crypto_key_free(wrapped);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// Covers two kinds of failure: keys given to the wrong role, which init refuses, and an engine
// error during the operation, which must reach the caller as a driver error and leave both handles
// fit to be released.
TEST(CryptoEcdsa, WrongKeyTypesAndEngineFailures) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *priv = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv256, from_hex(kP256Private));
    VunoHalCryptoKey *pub = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPub256, from_hex(kP256Public));
    VunoHalCryptoEcdsaSign *sign = nullptr;
    VunoHalCryptoEcdsaVerify *verify = nullptr;
    // The key types are swapped on purpose: a public key for signing, then a private key for
    // verifying.
    EXPECT_EQ(vuno_hal_crypto_ecdsa_sign_init(&sign, VunoHalCryptoEcdsaModeSha256, pub),
              VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(vuno_hal_crypto_ecdsa_verify_init(&verify, VunoHalCryptoEcdsaModeSha256, priv),
              VunoHalCryptoStatusInvalidParameter);
    ASSERT_EQ(vuno_hal_crypto_ecdsa_sign_init(&sign, VunoHalCryptoEcdsaModeSha256, priv), VunoHalCryptoStatusOk);
    ASSERT_EQ(vuno_hal_crypto_ecdsa_verify_init(&verify, VunoHalCryptoEcdsaModeSha256, pub), VunoHalCryptoStatusOk);
    const uint8_t msg[4] = {1, 2, 3, 4};
    uint8_t signature[72];
    size_t length = sizeof signature;
    // The count of 2 covers one sign and one verify, the two engine calls that follow.
    nwp_sim_inject_fault(NwpCommand::Ecdsa, SL_STATUS_FAIL, 2);
    EXPECT_EQ(vuno_hal_crypto_ecdsa_sign(sign, msg, 4, signature, &length), VunoHalCryptoStatusDriverError);
    // After a failure the length still holds the capacity, 72, and not a signature length.
    EXPECT_EQ(length, sizeof signature);
    EXPECT_EQ(vuno_hal_crypto_ecdsa_verify(verify, msg, 4, signature, 8), VunoHalCryptoStatusDriverError);
    vuno_hal_crypto_ecdsa_sign_deinit(sign);
    vuno_hal_crypto_ecdsa_verify_deinit(verify);
    vuno_hal_crypto_key_free(pub);
    vuno_hal_crypto_key_free(priv);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // The code in both messages is the injected status, passed on from the engine unchanged.
  EXPECT_NE(out.log.find("Failed to sign data, Error Code : 0x00000001\r\n"), std::string::npos);
  EXPECT_NE(out.log.find("Failed to verify data, Error Code : 0x00000001\r\n"), std::string::npos);
}

// The cast gets past the compiler's type check, so the mix-up can only be noticed at run time. It
// is expected to halt the device instead of returning a status, which is why nothing is released
// after the call and no heap check follows.
TEST(CryptoEcdsa, SigningThroughAVerifyHandleIsFatal) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *pub = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPub256, from_hex(kP256Public));
    VunoHalCryptoEcdsaVerify *verify = nullptr;
    ASSERT_EQ(vuno_hal_crypto_ecdsa_verify_init(&verify, VunoHalCryptoEcdsaModeSha256, pub), VunoHalCryptoStatusOk);
    const uint8_t msg[1] = {0};
    uint8_t signature[72];
    size_t length = sizeof signature;
    vuno_hal_crypto_ecdsa_sign(reinterpret_cast<VunoHalCryptoEcdsaSign *>(verify), msg, 1, signature, &length);
  });
  EXPECT_TRUE(out.halted);
  EXPECT_NE(out.log.find("vuno_check failed"), std::string::npos);
}

// Runs a shell command; its exit status and what it printed.
int run_command(const std::string &command, std::string *output) {
  // The redirection is added to the end of the text, so in a pipeline it applies to the last
  // command only; an earlier command's errors are not collected.
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output->append(buffer);
  // This is the wait status as pclose gives it: 0 for success, but 256 for an exit code of 1. The
  // callers compare it with 0 only.
  return pclose(pipe);
}

// Makes a request on the simulated device, carries its bytes out of the run and has the openssl
// program, which must be on the path, check the signature, the subject and the public key.
TEST(CryptoCsr, ARequestVerifiesWithOpenssl) {
  // Being static, it can be used in the lambda without a capture.
  static Bytes der;
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *priv = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv256, from_hex(kP256Private));
    VunoHalCryptoKey *csr = nullptr;
    ASSERT_EQ(vuno_hal_crypto_gen_csr_der_ecdsa256(priv, &csr, "CN=vuno-test-device,O=Vuno,C=DE"),
              VunoHalCryptoStatusOk);
    EXPECT_EQ(csr->type, VunoHalCryptoKeyTypeCsrDerEcdsa256);
    EXPECT_EQ(csr->flags, 0u);
    // The bytes are copied out because the key that holds them is freed two lines further on.
    der.assign(csr->data, csr->data + csr->length);
    vuno_hal_crypto_key_free(csr);
    vuno_hal_crypto_key_free(priv);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Subject name set for CSR: CN=vuno-test-device,O=Vuno,C=DE\r\n"), std::string::npos);
  EXPECT_NE(out.log.find("CSR DER generated successfully\r\n"), std::string::npos);
  ASSERT_FALSE(der.empty());

  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string path = ::testing::TempDir() + "crypto_csr_test_" + std::to_string(::getpid()) + ".der";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before openssl reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), der.size());
  std::string output;
  EXPECT_EQ(run_command("openssl req -inform DER -in " + path + " -verify -noout -subject", &output), 0) << output;
  EXPECT_NE(output.find("verify OK"), std::string::npos) << output;
  EXPECT_NE(output.find("CN = vuno-test-device"), std::string::npos) << output;
  // The request carries the key's own public point.
  output.clear();
  EXPECT_EQ(run_command("openssl req -inform DER -in " + path + " -noout -pubkey | openssl ec -pubin -text -noout",
                        &output), 0);
  std::string hex;
  for (char ch : output) {
    // openssl prints the point as byte pairs with colons and line breaks between them; keeping hex
    // digits only joins them into one run. Letters from the labels get in too, but do not break up
    // that run.
    if (std::isxdigit(static_cast<unsigned char>(ch))) hex.push_back(ch);
  }
  // Skips the 04 prefix and looks for the next 40 digits, the first 20 bytes of X.
  EXPECT_NE(hex.find(std::string(kP256Public).substr(2, 40)), std::string::npos) << output;
  std::remove(path.c_str());
}

// Builds a subject so long that the finished request exceeds what a key object may hold. The
// caller gets a parameter error and no key, and the heap check shows that the work done up to then
// was released.
TEST(CryptoCsr, ARequestLongerThanAKeyIsRefusedAndLeavesNothing) {
  auto out = crypto_test::run([] {
    std::string subject;
    // Five attributes of 200 letters with their names and "=" come to 1013 characters, and four
    // commas make 1017.
    for (const char *attribute : {"CN", "O", "OU", "L", "ST"}) {
      if (!subject.empty()) subject += ",";
      subject += std::string(attribute) + "=" + std::string(200, 'a');
    }
    VunoHalCryptoKey *priv = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv256, from_hex(kP256Private));
    VunoHalCryptoKey *csr = nullptr;
    EXPECT_EQ(vuno_hal_crypto_gen_csr_der_ecdsa256(priv, &csr, subject.c_str()), VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(csr, nullptr);
    vuno_hal_crypto_key_free(priv);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// An unknown attribute name is turned down while the subject is being set, so it counts as a
// driver error, unlike the parameter error for an unsuitable key or an overlong request.
TEST(CryptoCsr, ABadSubjectIsADriverError) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *priv = crypto_test::make_key(VunoHalCryptoKeyTypeEcdsaPriv256, from_hex(kP256Private));
    VunoHalCryptoKey *csr = nullptr;
    EXPECT_EQ(vuno_hal_crypto_gen_csr_der_ecdsa256(priv, &csr, "NOTANATTRIBUTE=x"), VunoHalCryptoStatusDriverError);
    EXPECT_EQ(csr, nullptr);
    vuno_hal_crypto_key_free(priv);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // Shows that the subject step failed and not an earlier one, which could have returned the same
  // status.
  EXPECT_NE(out.log.find("Failed to set subject name for CSR: "), std::string::npos);
}

}  // namespace
