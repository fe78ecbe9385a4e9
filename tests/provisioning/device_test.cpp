// A provisioned image read back by the firmware on the virtual chip: the
// verification passes, the records are where the firmware looks for them,
// and real peers (the openssl command) accept the stored chains and a
// signature made through the crypto layer with the provisioned device key.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "chip_flash.h"
#include "crypto_fixture.h"
#include "nwp_sim.h"
#include "provisioning/factory_records.h"
#include "vuno_hal/crypto_verify.h"
#include "vuno_hal/info.h"

namespace {

using crypto_test::Bytes;

// Provisions a new flash image in a temporary folder for each test, then hands setup() to
// crypto_test::run, which runs a lambda as firmware code with the image's user-data area in its
// flash. The lambdas capture nothing and pass results out through static variables, which the test
// examines after the run, partly by saving them as files for the openssl command. The folder holds
// the PKI files, the image and those saved files, and is removed at the end.
class ProvisionedDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this run's own: other builds of the suite may run the
    // same case at the same time on this machine.
    std::string pattern = ::testing::TempDir() + "provisioned-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-XXXXXX";
    // mkdtemp replaces the X characters inside the string itself, so pattern holds the real folder
    // name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/pki");
    image_ = dir_ + "/chip-flash.bin";
    std::string error;
    ASSERT_TRUE(provisioning::provision_device(options_, dir_ + "/pki", image_, &error)) << error;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Copies the image's NWP user-data area into the test's erased flash.
  crypto_test::Setup setup() const {
    crypto_test::Setup setup;
    // The lambda captures this copy of the path and not the fixture, so the returned Setup does
    // not depend on the fixture object.
    const std::string image = image_;
    setup.prepare_flash = [image](NorFlash &flash) {
      std::ifstream file(image, std::ios::binary);
      Bytes area(kNwpUserDataSize);
      // The image file starts at the chip's flash base, so an address minus that base is the
      // offset in the file.
      file.seekg(kNwpUserDataBase - kChipFlashBase);
      file.read(reinterpret_cast<char *>(area.data()), area.size());
      // A file too short for the whole area sets the stream's fail state, so a truncated image
      // stops here and is not programmed in part.
      ASSERT_TRUE(file);
      ASSERT_EQ(flash.program(kNwpUserDataBase, area.data(), area.size()), FlashStatus::Ok);
    };
    return setup;
  }

  std::string file(const std::string &name) const { return dir_ + "/" + name; }

  void save(const std::string &name, const Bytes &data) const {
    // The temporary stream is closed at the end of this statement, so the data is on file before
    // openssl is started. Saving under an existing name replaces the old content.
    std::ofstream(file(name), std::ios::binary).write(reinterpret_cast<const char *>(data.data()), data.size());
  }

  // Runs an openssl command in the test's folder; true when it exits 0.
  bool openssl(const std::string &arguments, std::string *output) const {
    // Error output is merged in, so failure messages reach the caller's string as well. The &&
    // keeps openssl from running in another folder if the cd fails.
    const std::string command = "cd '" + dir_ + "' && openssl " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output->append(buffer);
    // The loop above reads to the end of the output first, so openssl is not cut off by a closed
    // pipe. Text is appended to output, never cleared, so a caller looking for new text must empty
    // it beforehand.
    return pclose(pipe) == 0;
  }

  provisioning::FactoryOptions options_;
  std::string dir_;
  std::string image_;
};

Bytes read_record(uint32_t type, uint32_t id) {
  VunoHalCryptoKey *key = nullptr;
  EXPECT_EQ(vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, type, id), VunoHalCryptoStatusOk)
      << "type " << type << " id " << id;
  // A failed read has already been recorded by the EXPECT; returning empty bytes avoids following
  // a null key and lets the caller go on.
  if (key == nullptr) return {};
  // The bytes are copied out before the key is freed, so callers own plain data. Without the free,
  // the tests that check heap_leak for 0 would fail.
  Bytes data(key->data, key->data + key->length);
  vuno_hal_crypto_key_free(key);
  return data;
}

TEST_F(ProvisionedDevice, PassesTheVerificationAlsoWhenProvisionedAgain) {
  std::string error;
  // SetUp has provisioned once already; this second pass uses the same PKI folder and image path,
  // so it must cope with the files it finds there.
  ASSERT_TRUE(provisioning::provision_device(options_, dir_ + "/pki", image_, &error)) << error;
  // Static because the firmware lambda captures nothing and can only reach variables with static
  // storage.
  static std::string enclave_valid;
  auto out = crypto_test::run(
      [] {
        EXPECT_TRUE(crypto_backup_verify_enclave());
        // Numbers are stored low byte first: 1000 is 0x03E8, giving E8 03 00 00.
        EXPECT_EQ(read_record(VunoHalCryptoKeyTypeMatterSetup, 2), (Bytes{0xE8, 0x03, 0, 0}));  // 1000
        // 20202021 is 0x01344225, giving 25 42 34 01.
        EXPECT_EQ(read_record(VunoHalCryptoKeyTypeMatterSetup, 4), (Bytes{0x25, 0x42, 0x34, 0x01}));  // 20202021
        EXPECT_EQ(read_record(VunoHalCryptoKeyTypeMatterSetup, 1).size(), 97u);
        EXPECT_EQ(read_record(VunoHalCryptoKeyTypeMatterDeviceInfo, 0), (Bytes{0xF1, 0xFF}));
        const Bytes serial = read_record(VunoHalCryptoKeyTypeMatterDeviceInfo, 7);
        // The explicit length of 10 takes in the terminator after the nine characters, so the
        // stored serial must end with a zero byte.
        EXPECT_EQ(std::string(serial.begin(), serial.end()), std::string("VUNO-0001", 10));
        // The same certificate is held under two record types, and both copies must agree.
        EXPECT_EQ(read_record(VunoHalCryptoKeyTypeMatterAttestation, 1),
                  read_record(VunoHalCryptoKeyTypeCrtDerEcdsa256, 22));
        // The stored public key is the device key's own.
        VunoHalCryptoKey *priv = nullptr;
        ASSERT_EQ(vuno_hal_crypto_storage_read(&priv, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeEcdsaPriv256, 17),
                  VunoHalCryptoStatusOk);
        VunoHalCryptoKey *pub = nullptr;
        // The public key is computed again from the private one, so a pair that does not belong
        // together fails even if both records can be read.
        ASSERT_EQ(vuno_hal_crypto_gen_asymmetric_pub_key(priv, &pub), VunoHalCryptoStatusOk);
        EXPECT_EQ(Bytes(pub->data, pub->data + pub->length), read_record(VunoHalCryptoKeyTypeEcdsaPub256, 17));
        vuno_hal_crypto_key_free(pub);
        vuno_hal_crypto_key_free(priv);
        // The device information reports the store as valid.
        vuno_hal_info_get(
            [](const char *key, const char *value, bool, void *context) {
              if (std::string(key) == "sl_enclave_valid") *static_cast<std::string *>(context) = value;
            },
            '_', &enclave_valid);
      },
      setup());
  // Checked first, since a halted run may have stopped before the lambda finished and left the
  // results below unset.
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_EQ(out.log.find("[E]"), std::string::npos) << out.log;
  EXPECT_EQ(enclave_valid, "true");
}

TEST_F(ProvisionedDevice, ASignatureWithTheDeviceKeyVerifiesWithOpenssl) {
  static Bytes signature, certificate;
  static const std::string kMessage = "ClientHello and ServerHello transcript hash input";
  auto out = crypto_test::run(
      [] {
        VunoHalCryptoKey *priv = nullptr;
        ASSERT_EQ(vuno_hal_crypto_storage_read(&priv, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeEcdsaPriv256, 17),
                  VunoHalCryptoStatusOk);
        VunoHalCryptoEcdsaSign *sign = nullptr;
        ASSERT_EQ(vuno_hal_crypto_ecdsa_sign_init(&sign, VunoHalCryptoEcdsaModeSha256, priv), VunoHalCryptoStatusOk);
        // A DER signature for a 256-bit curve takes at most 72 bytes: two integers of up to 33
        // bytes with 2 bytes of header each, plus 2 for the sequence.
        uint8_t der[80];
        // Passes the buffer's capacity in and comes back as the signature's real length, which the
        // assign below relies on.
        size_t length = sizeof der;
        ASSERT_EQ(vuno_hal_crypto_ecdsa_sign(sign, reinterpret_cast<const uint8_t *>(kMessage.data()),
                                             kMessage.size(), der, &length),
                  VunoHalCryptoStatusOk);
        vuno_hal_crypto_ecdsa_sign_deinit(sign);
        vuno_hal_crypto_key_free(priv);
        signature.assign(der, der + length);
        // Certificate and private key share id 17, and the openssl check holds only if they belong
        // together.
        certificate = read_record(VunoHalCryptoKeyTypeCrtDerEcdsa256, 17);
      },
      setup());
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  save("message.bin", Bytes(kMessage.begin(), kMessage.end()));
  save("signature.der", signature);
  save("device.der", certificate);
  std::string output;
  // The public key is taken from the certificate and not from the stored public key record, so
  // this verifies the way a peer would that has only been sent the certificate.
  ASSERT_TRUE(openssl("x509 -inform DER -in device.der -pubkey -noout -out device.pub.pem", &output)) << output;
  EXPECT_TRUE(openssl("dgst -sha256 -verify device.pub.pem -signature signature.der message.bin", &output)) << output;
  EXPECT_NE(output.find("Verified OK"), std::string::npos) << output;
  // And a signature over other bytes does not.
  save("message.bin", Bytes(kMessage.begin(), kMessage.end() - 1));
  // Emptied so that the earlier success text does not mix with this command's output.
  output.clear();
  EXPECT_FALSE(openssl("dgst -sha256 -verify device.pub.pem -signature signature.der message.bin", &output));
}

TEST_F(ProvisionedDevice, TheStoredChainsVerifyWithOpenssl) {
  static Bytes root, intermediate, device, paa, pai, dac;
  auto out = crypto_test::run(
      [] {
        root = read_record(VunoHalCryptoKeyTypeCrtDerEcdsa256, 4);
        intermediate = read_record(VunoHalCryptoKeyTypeCrtDerEcdsa256, 16);
        device = read_record(VunoHalCryptoKeyTypeCrtDerEcdsa256, 17);
        paa = read_record(VunoHalCryptoKeyTypeCrtDerEcdsa256, 20);
        pai = read_record(VunoHalCryptoKeyTypeMatterAttestation, 2);
        dac = read_record(VunoHalCryptoKeyTypeMatterAttestation, 1);
      },
      setup());
  ASSERT_FALSE(out.halted) << out.halt_reason;
  const std::pair<const char *, const Bytes *> kFiles[] = {{"root", &root}, {"intermediate", &intermediate},
                                                           {"device", &device}, {"paa", &paa},
                                                           {"pai", &pai},   {"dac", &dac}};
  std::string output;
  // The records are DER, while the verify commands below are given PEM files, so each one is
  // converted first. This also proves that every record parses as a certificate.
  for (const auto &[name, der] : kFiles) {
    save(std::string(name) + ".der", *der);
    ASSERT_TRUE(openssl(std::string("x509 -inform DER -in ") + name + ".der -out " + name + ".pem", &output)) << output;
  }
  // Only the root is given as the anchor; the intermediate is merely offered for building the
  // path. The check therefore needs both signatures, root over intermediate and intermediate over
  // device.
  EXPECT_TRUE(openssl("verify -CAfile root.pem -untrusted intermediate.pem device.pem", &output)) << output;
  // The second chain has the same shape but its own root, paa, with pai in the middle and dac at
  // the end.
  EXPECT_TRUE(openssl("verify -CAfile paa.pem -untrusted pai.pem dac.pem", &output)) << output;
  // The device certificate names the device and is not a CA.
  output.clear();
  ASSERT_TRUE(openssl("x509 -in device.pem -noout -subject -ext basicConstraints", &output));
  EXPECT_NE(output.find("CN = VUNO-0001"), std::string::npos) << output;
  EXPECT_NE(output.find("CA:FALSE"), std::string::npos) << output;
}

}  // namespace
