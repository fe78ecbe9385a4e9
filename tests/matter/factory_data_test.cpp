// The factory-data providers read from a provisioned key store (slots
// written into the NWP's flash through the crypto layer): value records
// through spans of their width, texts, the manufacturing date, missing and
// damaged records, the host's certification declaration and hardware
// version, and signing with the stored attestation key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hex.h"
#include "matter/crypto/crypto_pal.h"
#include "matter_fixture.h"
#include "nwp_sim.h"
#include "sl_si91x_common_flash.h"
#include "qvn/factory_data_providers.h"
#include "tinycrypt/ecc.h"
#include "vuno_hal/crypto_storage.h"

namespace {

using chip::DeviceLayer::QVN::GetCommissionableDataProvider;
using chip::DeviceLayer::QVN::GetDeviceInstanceInfoProvider;
using chip::Credentials::QVN::GetDeviceAttestationCredentialsProvider;
using matter_test::Bytes;
using matter_test::from_hex;

// The key type selects a group of records and the id given to provision() selects the record
// within it, so the same id means something different in each group.
constexpr uint32_t kSetup = VunoHalCryptoKeyTypeMatterSetup;
constexpr uint32_t kAttestation = VunoHalCryptoKeyTypeMatterAttestation;
constexpr uint32_t kInfo = VunoHalCryptoKeyTypeMatterDeviceInfo;

// Writes one factory record to the main partition under its type and id. The key object is only a
// carrier and must be freed here, because some tests provision after the heap mark and expect no
// leak. A failed ASSERT returns from this function only, and the caller goes on without the
// record.
void provision(uint32_t type, uint32_t id, const Bytes &data) {
  VunoHalCryptoKey *key = nullptr;
  ASSERT_EQ(vuno_hal_crypto_key_init_raw(&key, type, data.data(), data.size()), VunoHalCryptoStatusOk);
  ASSERT_EQ(vuno_hal_crypto_storage_write_ex(key, VunoHalCryptoPartitionMain, id, nullptr), VunoHalCryptoStatusOk);
  vuno_hal_crypto_key_free(key);
}

// Number records are stored low byte first: 3840 is 0x0F00 and becomes 00 0F.
Bytes le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// 1000 is 0x3E8 and becomes E8 03 00 00.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// With `terminated` the closing zero is part of the record, so "PN-917" takes 7 bytes; without it
// the record holds the 6 characters alone.
Bytes text(const char *s, bool terminated = true) { return Bytes(s, s + strlen(s) + (terminated ? 1 : 0)); }

// 32 bytes in hex. The signing test derives the public key from this same string, so the stored
// key and the verifying key stay a pair.
const char *kAttestationKey = "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";

// A device provisioned with a full set of factory records.
void provision_device() {
  // Setup ids as the provider reads them: 0 the salt, 1 the verifier, 2 the iteration count, 3 the
  // discriminator, 4 the passcode. The byte fills differ from record to record, so a read from the
  // wrong id would be noticed.
  provision(kSetup, 0, Bytes(16, 0x5A));
  provision(kSetup, 1, Bytes(97, 0x11));
  provision(kSetup, 2, le32(1000));
  provision(kSetup, 3, le16(3840));
  provision(kSetup, 4, le32(20202021));
  // Attestation ids: 0 the private key, 1 the device certificate, 2 the intermediate certificate.
  // The two certificates differ in length as well as in content.
  provision(kAttestation, 0, from_hex(kAttestationKey));
  provision(kAttestation, 1, Bytes(300, 0xDA));
  provision(kAttestation, 2, Bytes(280, 0xBA));
  // Device information ids 0 and 1 are the vendor and product numbers, 2 to 7 are texts, and 8 is
  // the manufacturing date.
  provision(kInfo, 0, le16(0xFFF1));
  provision(kInfo, 1, le16(0x8000));
  provision(kInfo, 2, text("Vuno Labs"));
  provision(kInfo, 3, text("Status Light"));
  provision(kInfo, 4, text("PN-917"));
  provision(kInfo, 5, text("https://example.com/light"));
  provision(kInfo, 6, text("Light", false));  // no terminator stored
  provision(kInfo, 7, text("SN-000042"));
  // The year takes two bytes, low byte first (0x07E8 is 2024), followed by one byte each for month
  // and day.
  provision(kInfo, 8, Bytes{0xE8, 0x07, 3, 15});  // 2024-03-15
}

// Runs a body on a simulated device, by default with the full set of records. Neither the loop nor
// the key-value store is started, because the providers tested here read the key store directly.
void in_device(const std::function<void()> &body, bool provisioned = true) {
  auto out = matter_test::run([&] {
    if (provisioned) provision_device();
    // tinycrypt draws its random numbers through this callback and takes a return of 0 as a failed
    // draw, so an error of the generator must not be reported as a length.
    uECC_set_rng([](uint8_t *d, unsigned n) { return chip::Crypto::DRBG_get_bytes(d, n) == CHIP_NO_ERROR ? int(n) : 0; });
    // Comes after provisioning so that only the body's own allocations are checked.
    matter_test::mark_heap();
    body();
  });
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

TEST(FactoryData, CommissioningSecretsComeFromTheKeyStore) {
  in_device([] {
    auto &provider = GetCommissionableDataProvider();
    uint16_t discriminator = 0;
    EXPECT_EQ(provider.GetSetupDiscriminator(discriminator), CHIP_NO_ERROR);
    EXPECT_EQ(discriminator, 3840);
    uint32_t value = 0;
    EXPECT_EQ(provider.GetSpake2pIterationCount(value), CHIP_NO_ERROR);
    EXPECT_EQ(value, 1000u);
    EXPECT_EQ(provider.GetSetupPasscode(value), CHIP_NO_ERROR);
    EXPECT_EQ(value, 20202021u);
    uint8_t salt[32];
    chip::MutableByteSpan salt_span(salt);
    // The provider narrows the span to the length of the record, here from 32 to 16 bytes, and the
    // comparison below relies on that.
    EXPECT_EQ(provider.GetSpake2pSalt(salt_span), CHIP_NO_ERROR);
    EXPECT_EQ(Bytes(salt_span.begin(), salt_span.end()), Bytes(16, 0x5A));
    uint8_t verifier[97];
    chip::MutableByteSpan verifier_span(verifier);
    size_t length = 0;
    EXPECT_EQ(provider.GetSpake2pVerifier(verifier_span, length), CHIP_NO_ERROR);
    EXPECT_EQ(length, 97u);
    // One byte short of the 97-byte verifier, the closest size that must be refused.
    chip::MutableByteSpan short_span(verifier, 96);
    EXPECT_EQ(provider.GetSpake2pVerifier(short_span, length), CHIP_ERROR_BUFFER_TOO_SMALL);
    // The records are written only in provisioning; the provider offers no way to change them.
    EXPECT_EQ(provider.SetSetupDiscriminator(1), CHIP_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(provider.SetSetupPasscode(1), CHIP_ERROR_NOT_IMPLEMENTED);
  });
}

// A value record longer than its value's width is refused (0x19); a
// missing one is 0xA0.
TEST(FactoryData, ValueRecordsMustFitTheirWidth) {
  // Starts from an empty key store, so the discriminator written below is the only record there
  // is.
  in_device(
      [] {
        // Three bytes for a 16-bit value: the record is refused as a whole, not cut to its first
        // two bytes.
        provision(kSetup, 3, Bytes{1, 2, 3});
        uint16_t discriminator = 7;
        EXPECT_EQ(GetCommissionableDataProvider().GetSetupDiscriminator(discriminator), CHIP_ERROR_BUFFER_TOO_SMALL);
        // A refused read must leave the caller's value as it was.
        EXPECT_EQ(discriminator, 7);
        uint32_t passcode = 0;
        EXPECT_EQ(GetCommissionableDataProvider().GetSetupPasscode(passcode),
                  CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
        uint16_t vendor = 0;
        EXPECT_EQ(GetDeviceInstanceInfoProvider().GetVendorId(vendor), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
      },
      false);
}

TEST(FactoryData, ProductIdentityComesFromTheKeyStore) {
  in_device([] {
    auto &info = GetDeviceInstanceInfoProvider();
    uint16_t id = 0;
    EXPECT_EQ(info.GetVendorId(id), CHIP_NO_ERROR);
    EXPECT_EQ(id, 0xFFF1);
    EXPECT_EQ(info.GetProductId(id), CHIP_NO_ERROR);
    EXPECT_EQ(id, 0x8000);
    char buf[40];
    EXPECT_EQ(info.GetVendorName(buf, sizeof buf), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "Vuno Labs");
    EXPECT_EQ(info.GetProductName(buf, sizeof buf), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "Status Light");
    EXPECT_EQ(info.GetPartNumber(buf, sizeof buf), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "PN-917");
    EXPECT_EQ(info.GetProductURL(buf, sizeof buf), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "https://example.com/light");
    EXPECT_EQ(info.GetSerialNumber(buf, sizeof buf), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "SN-000042");
    // "SN-000042" has 9 characters and needs 10 bytes with its terminator.
    EXPECT_EQ(info.GetSerialNumber(buf, 9), CHIP_ERROR_BUFFER_TOO_SMALL);
    // A text stored without its terminator gets one where there is room.
    memset(buf, 'x', sizeof buf);
    // The buffer was filled with 'x' just before, so a terminator left out would show as trailing
    // characters in the next comparison.
    EXPECT_EQ(info.GetProductLabel(buf, sizeof buf), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "Light");
    // The 5 stored bytes would fit, but no room would be left for the terminator, so the call
    // fails instead of giving an unterminated text.
    EXPECT_EQ(info.GetProductLabel(buf, 5), CHIP_ERROR_BUFFER_TOO_SMALL);
    uint16_t year = 0;
    uint8_t month = 0, day = 0;
    EXPECT_EQ(info.GetManufacturingDate(year, month, day), CHIP_NO_ERROR);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 15);
    uint8_t unique[16];
    chip::MutableByteSpan unique_span(unique);
    EXPECT_EQ(info.GetRotatingDeviceIdUniqueId(unique_span), CHIP_NO_ERROR);
    // No unique id is provided, which the provider reports as success with an empty span, so a
    // caller has to look at the size as well as the error.
    EXPECT_TRUE(unique_span.empty());
    EXPECT_EQ(info.GetProductFinish(nullptr), CHIP_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(info.GetProductPrimaryColor(nullptr), CHIP_ERROR_NOT_IMPLEMENTED);
  });
}

// A damaged slot gives 0x13.
TEST(FactoryData, ADamagedRecordIsAnIntegrityFailure) {
  matter_test::Setup setup;
  auto out = matter_test::run([] {
    // Written without provision_device() because the test depends on this record being the first
    // in flash; with the full set, the salt would be there.
    provision(kInfo, 0, Bytes{0xF1, 0xFF});  // the first slot: its data starts 28 bytes in
    // Clear one bit of the stored vendor id (NOR programming only clears).
    const uint8_t damaged = 0xF0;
    // Offset 28 holds the low byte of the vendor id, so 0xF1 becomes 0xF0. Without the integrity
    // check the read would succeed and give 0xFFF0.
    ASSERT_EQ(sl_si91x_command_to_write_common_flash(28, &damaged, 1, 0), SL_STATUS_OK);
    uint16_t vendor = 0;
    EXPECT_EQ(GetDeviceInstanceInfoProvider().GetVendorId(vendor), CHIP_ERROR_INTEGRITY_CHECK_FAILED);
  });
  EXPECT_FALSE(out.halted) << out.reason << out.log;
}

TEST(FactoryData, HardwareVersionComesFromTheHost) {
  in_device([] {
    auto &info = GetDeviceInstanceInfoProvider();
    uint16_t version = 0;
    char buf[32];
    // There is no stored record or default for the hardware version: until the host sets it, both
    // getters fail.
    EXPECT_EQ(info.GetHardwareVersion(version), CHIP_ERROR_INCORRECT_STATE);
    EXPECT_EQ(info.GetHardwareVersionString(buf, sizeof buf), CHIP_ERROR_INCORRECT_STATE);
    info.SetHardwareVersion(7, "ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
    EXPECT_EQ(info.GetHardwareVersion(version), CHIP_NO_ERROR);
    EXPECT_EQ(version, 7);
    EXPECT_EQ(info.GetHardwareVersionString(buf, sizeof buf), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "ABCDEFGHIJKLMNOPQRS");  // its first 19
    // Unlike the texts from the key store, this one is cut to fit a short buffer and still
    // succeeds: 5 bytes hold 4 characters and the terminator.
    EXPECT_EQ(info.GetHardwareVersionString(buf, 5), CHIP_NO_ERROR);
    EXPECT_STREQ(buf, "ABCD");
  });
}

TEST(FactoryData, AttestationCertificatesAndTheDeclaration) {
  in_device([] {
    auto &dac = GetDeviceAttestationCredentialsProvider();
    uint8_t buf[600];
    chip::MutableByteSpan span(buf);
    EXPECT_EQ(dac.GetCertificationDeclaration(span), CHIP_ERROR_CERT_NOT_FOUND);
    const Bytes cd(300, 0xCD);
    // A length of 0 must not count as the one declaration that may be set, or the real one below
    // would be a second and stop the system.
    dac.SetCertificationDeclaration(cd.data(), 0);  // nothing kept
    EXPECT_EQ(dac.GetCertificationDeclaration(span), CHIP_ERROR_CERT_NOT_FOUND);
    dac.SetCertificationDeclaration(cd.data(), cd.size());
    // One byte less than the 300-byte declaration.
    chip::MutableByteSpan small(buf, 299);
    EXPECT_EQ(dac.GetCertificationDeclaration(small), CHIP_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(dac.GetCertificationDeclaration(span), CHIP_NO_ERROR);
    EXPECT_EQ(Bytes(span.begin(), span.end()), cd);
    // Each successful read narrows the span to what it returned, so it is widened to the whole
    // buffer again before the next one. Left at 280 bytes, for example, it could not take a
    // 300-byte certificate.
    span = chip::MutableByteSpan(buf);
    EXPECT_EQ(dac.GetDeviceAttestationCert(span), CHIP_NO_ERROR);
    EXPECT_EQ(Bytes(span.begin(), span.end()), Bytes(300, 0xDA));
    span = chip::MutableByteSpan(buf);
    EXPECT_EQ(dac.GetProductAttestationIntermediateCert(span), CHIP_NO_ERROR);
    EXPECT_EQ(Bytes(span.begin(), span.end()), Bytes(280, 0xBA));
    span = chip::MutableByteSpan(buf);
    EXPECT_EQ(dac.GetFirmwareInformation(span), CHIP_NO_ERROR);
    EXPECT_TRUE(span.empty());
    // The declaration lives for the system's life (never freed).
    matter_test::mark_heap();
  });
}

struct DeclarationMisuse {
  const char *name;
  // Chooses the misuse: a null pointer with a length of 4, or otherwise two declarations in a row.
  bool null_data;
};

class FactoryDataFatal : public ::testing::TestWithParam<DeclarationMisuse> {};

TEST_P(FactoryDataFatal, ASecondOrNullDeclarationStopsTheSystem) {
  static DeclarationMisuse c;
  // Set on every run, since a static's initialiser would keep the first case; the lambda below has
  // no captures and can only reach a static.
  c = GetParam();
  auto out = matter_test::run([] {
    const uint8_t cd[4] = {1, 2, 3, 4};
    auto &dac = GetDeviceAttestationCredentialsProvider();
    if (c.null_data) {
      dac.SetCertificationDeclaration(nullptr, 4);
    } else {
      dac.SetCertificationDeclaration(cd, 4);
      // The second call stops the system even though it passes the same bytes as the first.
      dac.SetCertificationDeclaration(cd, 4);
    }
  });
  // The halt is the expected result here, so there is no heap check: the run never reaches an
  // orderly end.
  EXPECT_TRUE(out.halted);
  EXPECT_EQ(out.reason, "vuno_check failed");
}

INSTANTIATE_TEST_SUITE_P(Misuse, FactoryDataFatal,
                         ::testing::Values(DeclarationMisuse{"Second", false}, DeclarationMisuse{"NullData", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Signing with the stored attestation key: the raw signature verifies
// with the key's public key; a key of 31 bytes is refused with 0x0F.
TEST(FactoryData, SignsWithTheStoredAttestationKey) {
  in_device([] {
    uint8_t public_raw[64];
    ASSERT_EQ(uECC_compute_public_key(from_hex(kAttestationKey).data(), public_raw, uECC_secp256r1()), TC_CRYPTO_SUCCESS);
    // tinycrypt gives the two bare 32-byte coordinates, while P256PublicKey takes the uncompressed
    // form of 65 bytes, which starts with 0x04.
    uint8_t public_key[65] = {0x04};
    memcpy(public_key + 1, public_raw, 64);
    const uint8_t message[] = "attestation elements";
    uint8_t signature[64];
    chip::MutableByteSpan span(signature);
    // `sizeof message` includes the closing zero. That does no harm as long as signing and
    // verifying use the same length.
    ASSERT_EQ(GetDeviceAttestationCredentialsProvider().SignWithDeviceAttestationKey(chip::ByteSpan(message, sizeof message),
                                                                                      span),
              CHIP_NO_ERROR);
    // The raw form is r and s of 32 bytes each, not the DER encoding, whose length varies.
    ASSERT_EQ(span.size(), 64u);
    chip::Crypto::P256ECDSASignature raw;
    memcpy(raw.Bytes(), signature, 64);
    raw.SetLength(64);
    EXPECT_EQ(chip::Crypto::P256PublicKey(public_key).ECDSA_validate_msg_signature(message, sizeof message, raw),
              CHIP_NO_ERROR);
  });
}

TEST(FactoryData, AnAttestationKeyOfTheWrongLengthIsRefused) {
  // Does without in_device(), which would store a good key under the same id.
  auto out = matter_test::run([] {
    // One byte short of the 32 a P-256 private key has.
    provision(kAttestation, 0, Bytes(31, 0x42));
    matter_test::mark_heap();
    uint8_t signature[64];
    chip::MutableByteSpan span(signature);
    EXPECT_EQ(GetDeviceAttestationCredentialsProvider().SignWithDeviceAttestationKey(chip::ByteSpan(signature, 8), span),
              CHIP_ERROR_WRONG_KEY_TYPE);
  });
  EXPECT_FALSE(out.halted) << out.reason;
  EXPECT_EQ(out.heap_leak, 0);  // the key was freed
  // The log line shows that the length check refused the key, not some later step of the signing.
  EXPECT_NE(out.log.find("Wrong ECDSA-256 private key length"), std::string::npos);
}

struct StatusCase {
  VunoHalCryptoStatus status;
  CHIP_ERROR error;
};

class FactoryDataStatus : public ::testing::TestWithParam<StatusCase> {};

// The translation is a plain function of the status, so no device is started.
TEST_P(FactoryDataStatus, TranslatesTheKeyStoresStatus) {
  EXPECT_EQ(chip::DeviceLayer::QVN::TranslateVunoHalCryptoStatus(GetParam().status), GetParam().error);
}

// The mapping cannot be reversed: Fail and Unavailable share one error, as do DriverError and
// ErrorAccess. The NotFound and ErrorCrc rows are the errors the tests above expect for missing
// and damaged records.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FactoryDataStatus,
    ::testing::Values(StatusCase{VunoHalCryptoStatusOk, CHIP_NO_ERROR},
                      StatusCase{VunoHalCryptoStatusFail, CHIP_ERROR_PERSISTED_STORAGE_FAILED},
                      StatusCase{VunoHalCryptoStatusUnavailable, CHIP_ERROR_PERSISTED_STORAGE_FAILED},
                      StatusCase{VunoHalCryptoStatusFailWrite, CHIP_ERROR_WRITE_FAILED},
                      StatusCase{VunoHalCryptoStatusStorageFull, CHIP_ERROR_NO_MEMORY},
                      StatusCase{VunoHalCryptoStatusDuplicate, CHIP_ERROR_DUPLICATE_KEY_ID},
                      StatusCase{VunoHalCryptoStatusNotFound, CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND},
                      StatusCase{VunoHalCryptoStatusErrorCrc, CHIP_ERROR_INTEGRITY_CHECK_FAILED},
                      StatusCase{VunoHalCryptoStatusInvalidParameter, CHIP_ERROR_INVALID_ARGUMENT},
                      StatusCase{VunoHalCryptoStatusDriverError, CHIP_ERROR_INTERNAL},
                      StatusCase{VunoHalCryptoStatusErrorAccess, CHIP_ERROR_INTERNAL}));

}  // namespace
