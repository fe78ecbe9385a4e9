// The host tool's info, cert, sign and backup commands as a person types
// them, run against a provisioned virtual device; what they write is
// checked with the openssl command and against the device's flash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "crypto_backup.h"
#include "host_command.h"
#include "services_fixture.h"
#include "sl_info.h"
#include "tls_crypto.h"

namespace {

using services_test::Bytes;

// said holds the lines of all commands in the order printed; area_after is read once the commands
// are done and stays empty if the device's body ends early.
struct ToolRun {
  std::vector<std::string> said;
  Bytes area_after;
};

// Runs the device's identity services and the tool's command lines, in
// order, until the runner is idle.
ToolRun run_commands(const services_test::Setup &setup, const std::vector<std::string> &lines) {
  // The body given to services_test::run captures nothing, so it reaches the command list and the
  // result through these statics. Both are set anew on each call, since an earlier call's output
  // would otherwise still be there.
  static ToolRun result;
  static const std::vector<std::string> *commands;
  result = {};
  commands = &lines;
  auto out = services_test::run(
      [] {
        ASSERT_TRUE(services_test::start_link());
        services_test::start_service("TlsCryptoSrv", "tls_crypto", 1024, tls_crypto_srv);
        services_test::start_hook(crypto_backup_server_init, 1024);
        services_test::start_hook(sl_info_on_system_start, 1024);
        host_tools::HostCommandRunner runner([](const std::string &line) { result.said.push_back(line); });
        for (const std::string &line : *commands) runner.add(line);
        // The round limit turns a command that does not finish into a failed idle() check below
        // instead of a hang.
        for (int round = 0; round < 30000 && !runner.idle(); ++round) {
          services_test::pump(
              [&](host_intercom::Engine &, const host_intercom::Event &event, host_intercom::Time) {
                // device_info() takes the event in first, so the runner meets it with that shared
                // state already updated.
                host_tools::device_info().on_event(event);
                runner.on_event(event);
                return false;
              },
              0);
          services_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { runner.step(engine); });
          // Blocks this task for one tick, so that device tasks of lower priority can run too.
          vTaskDelay(1);
        }
        EXPECT_TRUE(runner.idle());
        result.area_after = services_test::key_area();
      },
      setup);
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  return result;
}

bool said(const ToolRun &run, const std::string &needle) {
  for (const std::string &line : run.said) {
    if (line.find(needle) != std::string::npos) return true;
  }
  return false;
}

std::string all(const ToolRun &run) {
  std::string text;
  for (const std::string &line : run.said) text += line + "\n";
  return text;
}

TEST(HostToolIdentityCommands, InfoCertSignAndBackupDoWhatAPersonAsks) {
  services_test::TestDir dir;
  services_test::Setup setup;
  std::string error;
  ASSERT_TRUE(services_test::provision(dir, &setup, &error)) << error;
  dir.write("message.bin", Bytes{'T', 'L', 'S', ' ', '1', '.', '3'});
  Bytes replacement(CRYPTO_BACKUP_AREA_SIZE);
  // Seven shares no factor with 256, so the pattern runs through all 256 byte values before it
  // repeats: byte 36 is 252, byte 37 is 259 - 256 = 3.
  for (size_t i = 0; i < replacement.size(); ++i) replacement[i] = static_cast<uint8_t>(i * 7);
  dir.write("replacement.bin", replacement);
  // The order matters: save has to come before restore overwrites the area, and restore comes last
  // so that area_after can be held against the replacement.
  const ToolRun run = run_commands(setup, {
                                          "info",
                                          "cert device " + dir.file("device.der"),
                                          "cert intermediate " + dir.file("intermediate.der"),
                                          "cert intermediate",
                                          "sign device " + dir.file("message.bin") + " " + dir.file("signature.der"),
                                          "backup save " + dir.file("backup.bin"),
                                          "backup restore " + dir.file("replacement.bin"),
                                      });
  const std::string text = all(run);
  EXPECT_TRUE(said(run, "info: sl_enclave_valid = true")) << text;
  EXPECT_TRUE(said(run, "info: sl_mbr_variant = ")) << text;
  EXPECT_TRUE(said(run, "-byte signature written to ")) << text;
  EXPECT_TRUE(said(run, "backup: 20480 bytes saved to ")) << text;
  // 20480 bytes in 40 writes comes to 512 bytes a write.
  EXPECT_TRUE(said(run, "replacement.bin restored (40 writes)")) << text;

  std::string output;
  ASSERT_TRUE(dir.openssl("x509 -inform DER -in device.der -out device.pem", &output)) << output;
  ASSERT_TRUE(dir.openssl("x509 -inform DER -in intermediate.der -out intermediate.pem", &output)) << output;
  // Passed as untrusted, the intermediate only helps to build the chain and must itself verify
  // against the root.
  EXPECT_TRUE(dir.openssl("verify -CAfile pki/root.pem -untrusted intermediate.pem device.pem", &output)) << output;
  // dgst -verify wants a bare public key, so it is taken out of the certificate; a signature that
  // passes then also shows that the signing key belongs to the device certificate.
  ASSERT_TRUE(dir.openssl("x509 -in device.pem -pubkey -noout -out device.pub.pem", &output)) << output;
  output.clear();
  EXPECT_TRUE(dir.openssl("dgst -sha256 -verify device.pub.pem -signature signature.der message.bin", &output))
      << output;
  // The PEM the tool printed is the intermediate's certificate.
  std::string pem;
  // Set at the first BEGIN line and kept set; the loop stops once the END line is appended, so pem
  // holds exactly one block and none of the tool's other lines.
  bool in = false;
  for (const std::string &line : run.said) {
    in = in || line == "-----BEGIN CERTIFICATE-----";
    if (in) pem += line + "\n";
    if (line == "-----END CERTIFICATE-----") break;
  }
  dir.write("printed.pem", Bytes(pem.begin(), pem.end()));
  output.clear();
  ASSERT_TRUE(dir.openssl("x509 -in printed.pem -outform DER -out printed.der", &output)) << output;
  EXPECT_EQ(dir.read("printed.der"), dir.read("intermediate.der"));
  // The backup holds the device's private keys: readable by its owner alone.
  struct stat st {};
  ASSERT_EQ(stat(dir.file("backup.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.read("backup.bin").size(), 20480u);
  EXPECT_EQ(run.area_after, replacement);
}

// No device is started and step() is not called, so each refusal has to come from add() itself.
TEST(HostToolIdentityCommands, WordsThatDoNotFitAreRefusedAtOnce) {
  services_test::TestDir dir;
  // One byte over the 800 the device signs.
  dir.write("big.bin", Bytes(801, 1));
  dir.write("short.bin", Bytes(100, 1));
  struct Case {
    std::string line;
    std::string said;
  };
  // The key name of sign is optional: with two words both are files, so those lines get as far as
  // the file checks, while with three words the first must be device or intermediate, and "nobody"
  // earns the usage line.
  const Case kCases[] = {
      {"cert nobody", "cert: usage: cert device|intermediate [FILE]"},
      {"cert", "cert: usage: cert device|intermediate [FILE]"},
      {"sign " + dir.file("big.bin") + " out.der", "has 801 bytes; the device signs at most 800"},
      {"sign nobody a b", "sign: usage: sign [device|intermediate] MESSAGE_FILE SIGNATURE_FILE"},
      {"sign " + dir.file("missing.bin") + " out.der", "sign: cannot read "},
      {"backup load x", "backup: usage: backup save FILE | backup restore FILE"},
      {"backup restore " + dir.file("short.bin"), "has 100 bytes; a backup has 20480"},
      {"backup restore " + dir.file("missing.bin"), "backup: cannot read "},
      {"info now", "info: takes no arguments"},
  };
  std::vector<std::string> said;
  host_tools::HostCommandRunner runner([&](const std::string &line) { said.push_back(line); });
  for (const Case &c : kCases) {
    // One runner serves all the cases, so each is judged by the growth of said: exactly one new
    // line.
    const size_t before = said.size();
    runner.add(c.line);
    ASSERT_EQ(said.size(), before + 1) << c.line;
    EXPECT_NE(said.back().find(c.said), std::string::npos) << c.line << " -> " << said.back();
  }
  EXPECT_TRUE(runner.idle());
}

}  // namespace
