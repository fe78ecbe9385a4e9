// "crypto_test" in a shell on a device with the simulated NWP: its nested
// shell, the exact output of its seven commands with key wrapping on and
// off, the check values of a provisioned key store, CSRs that openssl
// verifies, and the tool's fixed material against openssl's own results.
#include <gtest/gtest.h>

#include <string>

#include "crypto_test.h"
#include "crypto_test_material.h"
#include "factory_aes.h"
#include "nwp_sim.h"
#include "services_fixture.h"
#include "support/tool_session.h"
#include "vuno_hal/crypto_verify.h"

namespace {

using diag_test::Lines;
using diag_test::run_line;
using diag_test::run_line_raw;
namespace material = crypto_test_material;

const std::string kSuccess = "\033[32mSUCCESS\033[0m\r\n";
const std::string kFail = "\033[31mFAIL\033[0m\r\n";
const std::string kUnsupported = "\033[33mKey wrapping is unsupported\r\n\033[0m";

// Runs `body` with a terminal whose shell has entered "crypto_test"; the
// device's log goes to `log`.
void in_crypto_test(services_test::Setup setup, const std::function<void(cli_test::Terminal &)> &body,
                    std::string *log = nullptr) {
  setup.announce = {};
  const services_test::Outcome outcome = services_test::run(
      [&] {
        const size_t heap = services_test::heap_free();
        {
          CliRegistry *registry = cli_registry_alloc();
          cli_registry_add_command_ex(registry, "crypto_test", CliCommandFlagDefault, crypto_test, nullptr, 4096);
          {
            cli_test::Terminal terminal(registry);
            EXPECT_EQ(run_line_raw(terminal, "crypto_test", "crypto_test"),
                      "\r\n+-------------------------------+\r\n| Welcome to crypto test shell! |\r\n"
                      "+-------------------------------+\r\n\r\n");
            body(terminal);
            EXPECT_EQ(run_line(terminal, "exit", "917"), Lines{});
          }
          cli_registry_free(registry);
        }
        EXPECT_EQ(services_test::heap_free(), heap);
      },
      setup);
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  if (log != nullptr) *log = outcome.log;
}

services_test::Setup wrapping(bool on) {
  services_test::Setup setup;
  setup.key_wrapping = on;
  return setup;
}

// One printed text as printf wrote it, and with which NWP it appears.
enum class When { Always, Wrapping, NoWrapping };
struct Printed {
  std::string text;
  When when = When::Always;
};

std::string expected_output(const std::vector<Printed> &rows, bool wrapping) {
  std::string out;
  for (const Printed &row : rows) {
    if (row.when == When::Always || (row.when == When::Wrapping) == wrapping) out += row.text;
  }
  return out;
}

std::vector<Printed> aes_table() {
  std::vector<Printed> rows = {{kUnsupported, When::NoWrapping}};
  for (const char *size : {"128", "192", "256"}) {
    rows.push_back({std::string("Crypto AES ") + size + " bit key\r\n"});
    for (const char *mode : {"ECB", "CTR", "CBC"}) {
      rows.push_back({std::string("Crypto AES VunoHalCryptoAesMode") + mode + "\r\n"});
    }
    rows.push_back({"Crypto AES Wrap key\r\n", When::Wrapping});
    for (const char *mode : {"ECB", "CTR", "CBC"}) {
      rows.push_back({std::string("Crypto AES VunoHalCryptoAesMode") + mode + ", Wrap key\r\n", When::Wrapping});
    }
  }
  rows.push_back({"Crypto AES Encryption done\r\n"});
  rows.push_back({kSuccess});
  return rows;
}

std::vector<Printed> ecdsa_table() {
  std::vector<Printed> rows = {{kUnsupported, When::NoWrapping},
                               {"\33[32m ECDSA signature_test success\33[0m\r\n"}};
  for (const char *wrap : {"off", "on"}) {
    const When when = std::string(wrap) == "on" ? When::Wrapping : When::Always;
    for (const char *curve : {"SECP256R1", "SECP224R1"}) {
      rows.push_back({std::string("ECDSA ") + curve + " key wrap " + wrap + " test\r\n", when});
      for (const char *sha : {"256", "384", "512"}) {
        rows.push_back({std::string("ECDSA SHA") + sha + " mode\r\n", when});
        rows.push_back({"\033[32mECDSA mode success\r\n\033[0m", when});
      }
    }
  }
  rows.push_back({"Crypto ECDSA done\r\n"});
  rows.push_back({kSuccess});
  return rows;
}

std::vector<Printed> hmac_table() {
  return {
      {kUnsupported, When::NoWrapping},
      {"HMAC key wrap off test\r\n"},
      {"\033[32mHMAC SHA-1 mode success\033[0m\r\n"},
      {"\033[32mHMAC SHA-256 mode success\033[0m\r\n"},
      {"\033[32mHMAC SHA-384 mode success\033[0m\r\n"},
      {"\033[32mHMAC SHA-512 mode success\033[0m\r\n"},
      {"HMAC key wrap on test\r\n", When::Wrapping},
      {"\033[32mHMAC SHA-1 mode success\033[0m\r\n", When::Wrapping},
      {"\033[32mHMAC SHA-256 mode success\033[0m\r\n", When::Wrapping},
      {"\033[32mHMAC SHA-384 mode success\033[0m\r\n", When::Wrapping},
      {"Crypto HMAC done\r\n"},
      {kSuccess},
  };
}

std::vector<Printed> sha_table() {
  return {
      {"\033[32mSHA-1 mode success\033[0m\r\n"},   {"\033[32mSHA-256 mode success\033[0m\r\n"},
      {"\033[32mSHA-384 mode success\033[0m\r\n"}, {"\033[32mSHA-512 mode success\033[0m\r\n"},
      {"\033[32mSHA-224 mode success\033[0m\r\n"}, {"Crypto SHA done\r\n"},
      {kSuccess},
  };
}

// `length` bytes, each printed with `format` (one byte's printf format).
std::string hex_text(const uint8_t *data, size_t length, const char *format) {
  std::string text;
  char pair[4];
  for (size_t i = 0; i < length; i++) {
    snprintf(pair, sizeof pair, format, data[i]);
    text += pair;
  }
  return text;
}

class CryptoTestTool : public ::testing::TestWithParam<bool> {};

// aes, ecdsa, hmac and sha print the same lines on every run: their
// exact output, with the wrapped variants only where the NWP can wrap.
TEST_P(CryptoTestTool, TheFixedTestsPassAsTabled) {
  const bool wrap = GetParam();
  struct Case {
    const char *command;
    std::vector<Printed> table;
  };
  const Case cases[] = {
      {"aes", aes_table()}, {"ecdsa", ecdsa_table()}, {"hmac", hmac_table()}, {"sha", sha_table()}};
  std::string log;
  in_crypto_test(
      wrapping(wrap),
      [&](cli_test::Terminal &terminal) {
        for (const Case &c : cases) {
          EXPECT_EQ(run_line_raw(terminal, c.command, "crypto_test"), expected_output(c.table, wrap)) << c.command;
        }
      },
      &log);
  EXPECT_EQ(services_test::lines_tagged(log, "CryptoTestApp"), (std::vector<std::string>{"[I] Starting", "[I] Stopping"}));
}

// mbedtls_edsa: the PSA steps, the public key of the fixed key (RFC 6979's
// P-256 pair), and the wrapped key where the NWP can wrap.
TEST_P(CryptoTestTool, ThePsaPublicKeyMatchesTheFixedPair) {
  const bool wrap = GetParam();
  in_crypto_test(wrapping(wrap), [&](cli_test::Terminal &terminal) {
    const std::string output = run_line_raw(terminal, "mbedtls_edsa", "crypto_test");
    std::string expected =
        "\033[32mpsa_crypto_init success (status = 0x00000000)\r\n\033[0m"
        "\033[32mpsa_import_key success (status = 0x00000000)\r\n\033[0m"
        "\033[32mpsa_export_public_key success (status = 0x00000000)\r\n\033[0m"
        "\033[32mpsa_destroy_key success (status = 0x00000000)\r\n\033[0m"
        "Public Key: " +
        hex_text(material::kP256Public, sizeof material::kP256Public, "%02X ") +
        "\r\n"
        "\033[32mPublic Key generated and Public Key Check match\r\n\033[0m";
    // The wrapped form depends on the device's own wrapping key: 32 bytes.
    const std::string wrapped_head = "Wrapped Key: ";
    const size_t wrapped_at = expected.size();
    if (wrap) {
      ASSERT_GE(output.size(), wrapped_at + wrapped_head.size() + 32 * 3);
      expected += output.substr(wrapped_at, wrapped_head.size() + 32 * 3) + "\r\n";
      EXPECT_EQ(output.substr(wrapped_at, wrapped_head.size()), wrapped_head);
    } else {
      expected += kUnsupported;
    }
    expected += "Crypto MbedTLS ECDSA done\r\n" + kSuccess;
    EXPECT_EQ(output, expected);
  });
}

// aes_vectors on an empty store: five read failures, status 5 (NotFound).
TEST_P(CryptoTestTool, AesVectorsOnAnEmptyStoreFailToRead) {
  in_crypto_test(wrapping(GetParam()), [](cli_test::Terminal &terminal) {
    std::string expected = "AES-256-ECB vectors for enclave keys, plaintext: 16x0x00\r\n";
    for (int id = 0; id < 5; id++) {
      expected += "\033[31mkey 0x0" + std::to_string(id) + ": read failed (status 5)\r\n\033[0m";
    }
    EXPECT_EQ(run_line_raw(terminal, "aes_vectors", "crypto_test"), expected);
  });
}

INSTANTIATE_TEST_SUITE_P(KeyWrapping, CryptoTestTool, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "On" : "Off");
                         });

// On a provisioned device aes_vectors prints, per check key, exactly the
// ciphertext the key-store verification expects, and the verification
// passes on the same store.
TEST(CryptoTestToolProvisioned, AesVectorsAreTheVerificationsValues) {
  services_test::TestDir dir;
  services_test::Setup setup;
  std::string error;
  ASSERT_TRUE(services_test::provision(dir, &setup, &error)) << error;
  in_crypto_test(setup, [](cli_test::Terminal &terminal) {
    std::string expected = "AES-256-ECB vectors for enclave keys, plaintext: 16x0x00\r\n";
    for (const factory_aes::CheckKey &check : factory_aes::kCheckKeys) {
      char head[16];
      snprintf(head, sizeof head, "key 0x%02x:", static_cast<unsigned>(check.id));
      expected += head + hex_text(check.ciphertext, sizeof check.ciphertext, " %02x") + "\r\n";
    }
    EXPECT_EQ(run_line_raw(terminal, "aes_vectors", "crypto_test"), expected);
    EXPECT_TRUE(crypto_backup_verify_enclave());
  });
  // The verification's input block is the one the tool encrypts.
  for (uint8_t byte : factory_aes::kInput) EXPECT_EQ(byte, 0);
}

// An engine that fails once (the SDK's generic failure, DriverError 9 in
// the crypto layer) as each command meets it: the red step line, the
// command goes on where the Part says, and ends in FAIL.
struct FaultCase {
  const char *name;
  const char *command;
  NwpCommand engine;
  uint32_t after;  // engine calls that succeed first
  std::string printed;
};

void PrintTo(const FaultCase &c, std::ostream *out) { *out << c.name; }

std::string mode_ok(const char *name) { return std::string("\033[32m") + name + " mode success\033[0m\r\n"; }

class CryptoTestToolFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CryptoTestToolFaults, AFailingEngineStepIsShownAndTheTestFails) {
  const FaultCase &c = GetParam();
  in_crypto_test(services_test::Setup{}, [&](cli_test::Terminal &terminal) {
    if (c.engine == NwpCommand::Aes) {
      services_test::store_key(VunoHalCryptoKeyTypeAes256, 0, services_test::Bytes(32, 0x5a));
    }
    nwp_sim_inject_fault(c.engine, SL_STATUS_FAIL, 1, c.after);
    EXPECT_EQ(run_line_raw(terminal, c.command, "crypto_test"), c.printed);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Engines, CryptoTestToolFaults,
    ::testing::Values(
        // The wrapping check itself fails: nothing else runs.
        FaultCase{"AesWrapCheck", "aes", NwpCommand::Wrap, 0, "\033[31mKey wrapping check failed\r\n\033[0m" + kFail},
        // The third digest (SHA-384) fails; the others still run.
        FaultCase{"ShaDigest", "sha", NwpCommand::Sha, 2,
                  mode_ok("SHA-1") + mode_ok("SHA-256") + "\033[31mSHA operation failed (status = 9)\033[0m\r\n" +
                      mode_ok("SHA-512") + mode_ok("SHA-224") + "Crypto SHA done\r\n" + kFail},
        // The stored signature cannot be checked: the command ends there.
        FaultCase{"EcdsaStoredSignature", "ecdsa", NwpCommand::Ecdsa, 0,
                  "\033[31mECDSA verify operation failed (status = 9)\033[0m\r\n" + kFail},
        // The second HMAC (SHA-256 without wrapping) fails.
        FaultCase{"HmacDigest", "hmac", NwpCommand::Hmac, 1,
                  "HMAC key wrap off test\r\n" + mode_ok("HMAC SHA-1") +
                      "\033[31mhmac digest operation failed (status = 9)\033[0m\r\n" + mode_ok("HMAC SHA-384") +
                      mode_ok("HMAC SHA-512") + "HMAC key wrap on test\r\n" + mode_ok("HMAC SHA-1") +
                      mode_ok("HMAC SHA-256") + mode_ok("HMAC SHA-384") + "Crypto HMAC done\r\n" + kFail},
        // A stored check key whose encryption fails; the others are absent.
        FaultCase{"AesVectorsEncrypt", "aes_vectors", NwpCommand::Aes, 0,
                  "AES-256-ECB vectors for enclave keys, plaintext: 16x0x00\r\n"
                  "\033[31mkey 0x00: encrypt failed (status 9)\r\n\033[0m"
                  "\033[31mkey 0x01: read failed (status 5)\r\n\033[0m"
                  "\033[31mkey 0x02: read failed (status 5)\r\n\033[0m"
                  "\033[31mkey 0x03: read failed (status 5)\r\n\033[0m"
                  "\033[31mkey 0x04: read failed (status 5)\r\n\033[0m"}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

// The text lines of a PEM block in `lines`, from BEGIN to END, joined by
// "\n".
std::string pem_of(const Lines &lines) {
  std::string pem;
  bool inside = false;
  for (const std::string &line : lines) {
    if (line == "-----BEGIN CERTIFICATE REQUEST-----") inside = true;
    if (inside) pem += line + "\n";
    if (line == "-----END CERTIFICATE REQUEST-----") break;
  }
  return pem;
}

// csr: the subject, the DER as hex and the same request as PEM; openssl
// verifies both, reads the subject and finds the fixed key's public key.
TEST(CryptoTestToolCsr, TheRequestVerifiesWithOpenssl) {
  services_test::TestDir dir;
  in_crypto_test(services_test::Setup{}, [&](cli_test::Terminal &terminal) {
    const Lines lines = run_line(terminal, "csr", "crypto_test");
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Generating CSR...");
    EXPECT_EQ(lines[1], "Subject name: CN=Matter Light #1 Mvid:FFF1 Mpid:8000");
    unsigned size = 0;
    ASSERT_EQ(sscanf(lines[2].c_str(), "CSR in DER format, size: %u bytes", &size), 1) << lines[2];
    std::string hex;
    size_t at = 3;
    for (; at < lines.size() && lines[at] != "CSR in PEM format:"; at++) {
      EXPECT_LE(lines[at].size(), 64u);
      hex += lines[at];
    }
    ASSERT_EQ(hex.size(), size * 2u);
    services_test::Bytes der;
    for (size_t i = 0; i < hex.size(); i += 2) der.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    dir.write("csr.der", der);
    const std::string pem = pem_of(Lines(lines.begin() + static_cast<long>(at), lines.end()));
    dir.write("csr.pem", services_test::Bytes(pem.begin(), pem.end()));
    EXPECT_EQ(lines.back(), "\033[32mSUCCESS\033[0m");

    std::string output;
    const auto openssl = [&](const std::string &arguments) {
      output.clear();
      return dir.openssl(arguments, &output);
    };
    ASSERT_TRUE(openssl("req -inform DER -in csr.der -verify -noout -subject")) << output;
    EXPECT_NE(output.find("verify OK"), std::string::npos) << output;
    EXPECT_NE(output.find("subject=CN = Matter Light #1 Mvid:FFF1 Mpid:8000"), std::string::npos) << output;
    ASSERT_TRUE(openssl("req -in csr.pem -verify -outform DER -out from_pem.der")) << output;
    EXPECT_NE(output.find("verify OK"), std::string::npos) << output;
    EXPECT_EQ(dir.read("from_pem.der"), der);
    // The request carries the public key of RFC 5903's i.
    ASSERT_TRUE(openssl("req -inform DER -in csr.der -noout -pubkey -out pub.pem")) << output;
    ASSERT_TRUE(openssl("pkey -pubin -in pub.pem -outform DER -out pub.der")) << output;
    const services_test::Bytes spki = dir.read("pub.der");
    ASSERT_GE(spki.size(), 65u);
    const services_test::Bytes point(spki.end() - 65, spki.end());
    EXPECT_EQ(point[0], 0x04);
    const uint8_t gix[] = {0xda, 0xd0, 0xb6, 0x53, 0x94, 0x22, 0x1c, 0xf9};  // RFC 5903, 8.1, gix
    EXPECT_EQ(services_test::Bytes(point.begin() + 1, point.begin() + 9), services_test::Bytes(std::begin(gix), std::end(gix)));
  });
}

// openssl's digest of the file `name` in `dir` ("dgst -r" output's hex).
std::string openssl_digest(const services_test::TestDir &dir, const std::string &arguments, const std::string &name) {
  std::string output;
  EXPECT_TRUE(dir.openssl("dgst " + arguments + " -r " + name, &output)) << output;
  return output.substr(0, output.find(' '));
}

// The compiled-in SHA and HMAC vectors are the digests openssl computes of
// the same messages and keys, and the device's engines agree with them in
// the same run (sha and hmac end in SUCCESS).
TEST(CryptoTestToolVectors, ShaAndHmacVectorsAreOpensslsDigests) {
  services_test::TestDir dir;
  dir.write("sha.txt", services_test::Bytes(material::kShaMessage, material::kShaMessage + sizeof material::kShaMessage - 1));
  dir.write("hmac.txt", services_test::Bytes(material::kHmacData, material::kHmacData + sizeof material::kHmacData - 1));
  const char *const sha_names[] = {"-sha1", "-sha256", "-sha384", "-sha512", "-sha224"};
  size_t i = 0;
  for (const material::ShaVector &vector : material::kShaVectors) {
    EXPECT_EQ(hex_text(vector.digest, vector.digest_length, "%02x"), openssl_digest(dir, sha_names[i++], "sha.txt"))
        << vector.name;
  }
  const char *const hmac_names[] = {"-sha1", "-sha256", "-sha384", "-sha512"};
  i = 0;
  for (const material::HmacVector &vector : material::kHmacVectors) {
    const std::string key(vector.key_length * 2, 'a');  // 0xaa bytes
    EXPECT_EQ(hex_text(vector.digest, vector.digest_length, "%02x"),
              openssl_digest(dir, std::string(hmac_names[i++]) + " -mac HMAC -macopt hexkey:" + key, "hmac.txt"))
        << vector.name;
  }
  // The published keys: 80 bytes for SHA-1 (RFC 2202), 131 for the others
  // (RFC 4231).
  EXPECT_EQ(material::kHmacVectors[0].key_length, 80u);
  for (size_t v = 1; v < 4; v++) EXPECT_EQ(material::kHmacVectors[v].key_length, 131u);

  in_crypto_test(services_test::Setup{}, [](cli_test::Terminal &terminal) {
    EXPECT_EQ(run_line(terminal, "sha", "crypto_test").back(), "\033[32mSUCCESS\033[0m");
    EXPECT_EQ(run_line(terminal, "hmac", "crypto_test").back(), "\033[32mSUCCESS\033[0m");
  });
}

// The fixed ECDSA material: each public key is its private key's (openssl
// derives it), and the stored signature verifies with openssl.
TEST(CryptoTestToolVectors, EcdsaPairsAndTheStoredSignatureHoldForOpenssl) {
  services_test::TestDir dir;
  struct Pair {
    const char *curve;
    const uint8_t *private_key;
    size_t private_length;
    const uint8_t *public_key;
    size_t public_length;
  };
  const Pair pairs[] = {
      {"prime256v1", material::kP256Private, sizeof material::kP256Private, material::kP256Public,
       sizeof material::kP256Public},
      {"secp224r1", material::kP224Private, sizeof material::kP224Private, material::kP224Public,
       sizeof material::kP224Public},
  };
  std::string output;
  for (const Pair &pair : pairs) {
    // An ECPrivateKey (RFC 5915) of the scalar alone; openssl computes the
    // public point.
    const std::string config = std::string("asn1=SEQUENCE:key\n[key]\nversion=INTEGER:1\n") +
                               "private=FORMAT:HEX,OCTETSTRING:" + hex_text(pair.private_key, pair.private_length, "%02x") +
                               "\nparameters=EXPLICIT:0,OID:" + pair.curve + "\n";
    dir.write("key.cnf", services_test::Bytes(config.begin(), config.end()));
    ASSERT_TRUE(dir.openssl("asn1parse -genconf key.cnf -noout -out key.der", &output)) << output;
    ASSERT_TRUE(dir.openssl("ec -inform DER -in key.der -pubout -outform DER -out pub.der", &output)) << output;
    const services_test::Bytes spki = dir.read("pub.der");
    ASSERT_GE(spki.size(), pair.public_length);
    EXPECT_EQ(services_test::Bytes(spki.end() - static_cast<long>(pair.public_length), spki.end()),
              services_test::Bytes(pair.public_key, pair.public_key + pair.public_length))
        << pair.curve;
    if (pair.private_key == material::kP256Private) {
      dir.write("input.bin", services_test::Bytes(material::kEcdsaInput, material::kEcdsaInput + 32));
      dir.write("other.bin", services_test::Bytes(material::kEcdsaOtherInput, material::kEcdsaOtherInput + 32));
      dir.write("sig.der", services_test::Bytes(std::begin(material::kP256Signature), std::end(material::kP256Signature)));
      ASSERT_TRUE(dir.openssl("pkey -pubin -inform DER -in pub.der -out pub.pem", &output)) << output;
      EXPECT_TRUE(dir.openssl("dgst -sha256 -verify pub.pem -signature sig.der input.bin", &output)) << output;
      EXPECT_FALSE(dir.openssl("dgst -sha256 -verify pub.pem -signature sig.der other.bin", &output)) << output;
    }
  }
}

}  // namespace
