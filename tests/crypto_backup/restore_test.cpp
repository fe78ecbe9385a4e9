// A key-flash backup through the host client: saved from a provisioned
// device, written back onto a fresh device byte for byte, where the key
// store's own verification then passes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <fstream>
#include <string>

#include "crypto_backup.h"
#include "host_intercom/clients/key_backup.h"
#include "nwp_sim.h"
#include "services_fixture.h"
#include "vuno_hal/crypto_verify.h"

namespace {

namespace backup = host_intercom::key_backup;
using services_test::Bytes;

// In a run: the server up, the client attached.
void start_server() {
  services_test::act([](host_intercom::Engine &engine, host_intercom::Time) { backup::Client::attach(engine); });
  ASSERT_TRUE(services_test::start_link());
  services_test::start_hook(crypto_backup_server_init, 1024);
  ASSERT_TRUE(services_test::wait_until([] { return link_test::engine().device_announced(backup::kChannel); }));
}

// In a run: one operation to its end.
backup::Client::Outcome finish(backup::Client &client,
                               const std::function<bool(host_intercom::Engine &, host_intercom::Time)> &start) {
  bool started = false;
  services_test::act([&](host_intercom::Engine &engine, host_intercom::Time now) { started = start(engine, now); });
  if (!started) return backup::Client::Outcome::Failed;
  services_test::pump([&](host_intercom::Engine &engine, const host_intercom::Event &event, host_intercom::Time now) {
    return client.on_event(engine, event, now) != backup::Client::Outcome::Pending;
  });
  return client.outcome();
}

services_test::Setup host_announces_itself() {
  services_test::Setup setup;
  setup.announce = {};
  setup.start_storage = false;  // the test runs two devices in its process
  return setup;
}

// Each device runs in a process of its own, as two devices would: the
// test runs the two steps below in children of this test program, which
// share the backup through a file.
const char *backup_dir() { return getenv("KEY_BACKUP_TEST_DIR"); }

TEST(KeyBackupRestoreStep, DISABLED_SaveFromAProvisionedDevice) {
  ASSERT_NE(backup_dir(), nullptr);
  services_test::TestDir dir;
  services_test::Setup provisioned = host_announces_itself();
  std::string error;
  ASSERT_TRUE(services_test::provision(dir, &provisioned, &error)) << error;
  static Bytes saved, original;
  auto out = services_test::run(
      [] {
        start_server();
        original = services_test::key_area();
        backup::Client client;
        ASSERT_EQ(finish(client, [&](host_intercom::Engine &e, host_intercom::Time now) { return client.start_save(e, now); }),
                  backup::Client::Outcome::Done)
            << client.error();
        saved = client.image();
      },
      provisioned);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(saved.size(), backup::kAreaSize);
  EXPECT_EQ(saved, original);
  std::ofstream(std::string(backup_dir()) + "/backup.bin", std::ios::binary)
      .write(reinterpret_cast<const char *>(saved.data()), static_cast<std::streamsize>(saved.size()));
}

TEST(KeyBackupRestoreStep, DISABLED_RestoreOntoAFreshDevice) {
  ASSERT_NE(backup_dir(), nullptr);
  static Bytes file, restored;
  static bool valid_before, valid_after;
  static size_t writes;
  std::ifstream in(std::string(backup_dir()) + "/backup.bin", std::ios::binary);
  file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), backup::kAreaSize);
  auto out = services_test::run(
      [] {
        start_server();
        valid_before = crypto_backup_verify_enclave();
        backup::Client client;
        ASSERT_EQ(finish(client, [&](host_intercom::Engine &e, host_intercom::Time now) {
                    return client.start_restore(e, file, now);
                  }),
                  backup::Client::Outcome::Done)
            << client.error();
        writes = client.writes_done();
        restored = services_test::key_area();
        valid_after = crypto_backup_verify_enclave();
      },
      host_announces_itself());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_FALSE(valid_before);  // an erased key store
  EXPECT_EQ(writes, backup::kPackets);
  EXPECT_TRUE(restored == file) << "the restored area differs from the backup";
  EXPECT_TRUE(valid_after);
  EXPECT_EQ(services_test::count(out.log, "[D][CryptoBackupServer] \033[0mSet command received"), 40u);
}

// Runs one step in a child; true when it passed.
bool run_step(const std::string &dir, const std::string &step, std::string *output) {
  const std::string command = "KEY_BACKUP_TEST_DIR='" + dir + "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_also_run_disabled_tests --gtest_filter=KeyBackupRestoreStep.DISABLED_" +
                              step + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output->append(buffer);
  return pclose(pipe) == 0;
}

TEST(KeyBackupRestore, ABackupRestoresByteForByteOntoAFreshDeviceAndVerifies) {
  services_test::TestDir dir;
  std::string output;
  ASSERT_TRUE(run_step(dir.path(), "SaveFromAProvisionedDevice", &output)) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  output.clear();
  EXPECT_TRUE(run_step(dir.path(), "RestoreOntoAFreshDevice", &output)) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(KeyBackupRestore, AWriteTheDeviceRefusesEndsTheRestore) {
  static std::string error;
  static size_t writes;
  auto out = services_test::run(
      [] {
        start_server();
        nwp_sim_inject_fault(NwpCommand::FlashProgram, SL_STATUS_FAIL, 1, 3);
        backup::Client client;
        const Bytes image(backup::kAreaSize, 0xA5);
        EXPECT_EQ(finish(client, [&](host_intercom::Engine &e, host_intercom::Time now) {
                    return client.start_restore(e, image, now);
                  }),
                  backup::Client::Outcome::Failed);
        error = client.error();
        writes = client.writes_done();
        // A wrong-sized image is not started.
        services_test::act([&](host_intercom::Engine &e, host_intercom::Time now) {
          EXPECT_FALSE(client.start_restore(e, Bytes(100), now));
        });
      },
      host_announces_itself());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(writes, 3u);
  EXPECT_EQ(error, "the device refused the write at 0x0600");
}

// A read stream the device ends early (a flash failure) leaves the save
// waiting for packets that never come: the client gives up after its reply
// time-out, in the host's own time.
TEST(KeyBackupRestore, ASaveTheDeviceStopsFailsAfterTheReplyTimeout) {
  static backup::Client::Outcome outcome;
  static std::string error;
  static int64_t waited_ms;
  auto out = services_test::run(
      [] {
        start_server();
        nwp_sim_inject_fault(NwpCommand::FlashRead, SL_STATUS_FAIL, 1, 5);
        backup::Client client;
        host_intercom::Time started{}, now{};
        services_test::act([&](host_intercom::Engine &e, host_intercom::Time at) {
          started = at;
          EXPECT_TRUE(client.start_save(e, at));
        });
        for (int ms = 0; ms < 10000 && client.outcome() == backup::Client::Outcome::Pending; ++ms) {
          services_test::pump(
              [&](host_intercom::Engine &e, const host_intercom::Event &event, host_intercom::Time at) {
                client.on_event(e, event, at);
                return false;
              },
              0);
          services_test::act([&](host_intercom::Engine &, host_intercom::Time at) {
            now = at;
            client.tick(at);
          });
          vTaskDelay(1);
        }
        outcome = client.outcome();
        error = client.error();
        waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
      },
      host_announces_itself());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(outcome, backup::Client::Outcome::Failed);
  EXPECT_EQ(error, "the device did not answer");
  // Five packets, 10 ms apart, then the 3 s time-out from the last one.
  EXPECT_GE(waited_ms, 3000);
  EXPECT_LE(waited_ms, 3200);
}

}  // namespace
