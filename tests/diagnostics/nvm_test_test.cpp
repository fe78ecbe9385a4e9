// "nvm_test" in a shell on a device with the NVM wrapper over NVM3 on the
// chip flash (behind the record "wifi"): its nested shell, every command's
// output, and a self-test that leaves the BLE bond and the key store's
// access mode as they were.
#include <gtest/gtest.h>

#include <string>

#include "nvm.h"
#include "nvm_test.h"
#include "services_fixture.h"
#include "support/tool_session.h"
#include "vuno/record.h"

namespace {

using diag_test::Lines;
using diag_test::run_line;

// Runs `body` with a terminal whose shell has entered "nvm_test".
void in_nvm_test(const std::function<void(cli_test::Terminal &, Nvm *)> &body) {
  services_test::Setup setup;
  setup.announce = {};
  const services_test::Outcome outcome = services_test::run(
      [&] {
        Nvm *nvm = static_cast<Nvm *>(vuno_record_open("nvm"));
        const size_t heap = services_test::heap_free();
        {
          CliRegistry *registry = cli_registry_alloc();
          cli_registry_add_command_ex(registry, "nvm_test", CliCommandFlagDefault, nvm_test, nullptr, 2048);
          {
            cli_test::Terminal terminal(registry);
            const Lines banner = run_line(terminal, "nvm_test", "nvm_test");
            ASSERT_EQ(banner.size(), 4u);
            EXPECT_EQ(banner[0], "+----------------------------+");
            EXPECT_EQ(banner[1], "| Welcome to nvm test shell! |");
            EXPECT_EQ(banner[2], "+----------------------------+");
            EXPECT_NE(banner[3].find("NVM3"), std::string::npos) << banner[3];
            body(terminal, nvm);
            // Leaving the nested shell returns to the outer one.
            EXPECT_EQ(run_line(terminal, "exit", "917"), Lines{});
          }
          cli_registry_free(registry);
        }
        vuno_record_close("nvm");
        EXPECT_EQ(services_test::heap_free(), heap);
      },
      setup);
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
}

std::string hex_of(size_t bytes) {
  std::string hex;
  for (size_t i = 0; i < bytes; i++) hex += "a5";
  return hex;
}

// Every command, its errors and its edge cases, in one session: each row
// runs after the ones before it.
TEST(NvmTestTool, CommandsPrintWhatTheWrapperAnswered) {
  struct Row {
    std::string line;
    Lines printed;
  };
  const Row rows[] = {
      {"read 0x10000", {"Failed to find key 0x10000"}},
      {"write 0x10000 0123", {"Wrote 2 bytes to key 0x10000"}},
      // Two digits per byte, separated.
      {"read 0x10000", {"Read 2 bytes: 01 23"}},
      {"write 65540 00ff0A", {"Wrote 3 bytes to key 0x10004"}},
      {"read 0x10004", {"Read 3 bytes: 00 FF 0A"}},
      {"write 0x10005 " + hex_of(100), {"Wrote 100 bytes to key 0x10005"}},
      {"write 0x10006 " + hex_of(101), {"Data too long: 101 > 100"}},
      {"read 0x10006", {"Failed to find key 0x10006"}},
      {"write 0x10006 0g", {"Invalid hex data: 0g"}},
      {"write 0x10006 012", {"Invalid hex data: 012"}},
      {"write", {"Usage: write <key> <hex data>"}},
      {"write 0x10006", {"Usage: write <key> <hex data>"}},
      {"write key 00", {"Usage: write <key> <hex data>"}},
      {"write -1 00", {"Key can't be negative"}},
      {"read", {"Usage: read <key>"}},
      {"read -2", {"Key can't be negative"}},
      {"del", {"Usage: del <key>"}},
      {"del -3", {"Key can't be negative"}},
      {"del 0x10004", {"Deleted key 0x10004"}},
      {"del 0x10004", {"Failed to find key 0x10004"}},
      {"read 0x10004", {"Failed to find key 0x10004"}},
      // A key NVM3 cannot hold is refused by the store.
      {"write 0x100000 01", {"Failed to write 1 bytes to key 0x100000"}},
      {"erase", {"Erasing nvm storage...", "Successfully erased nvm storage"}},
      {"read 0x10000", {"Failed to find key 0x10000"}},
      {"write 0x10000 42", {"Wrote 1 bytes to key 0x10000"}},
      {"purge", {"Purging nvm storage...", "Successfully purged nvm storage"}},
      {"read 0x10000", {"Failed to find key 0x10000"}},
      {"write 0x10000 43", {"Wrote 1 bytes to key 0x10000"}},
      {"read 0x10000", {"Read 1 bytes: 43"}},
  };
  in_nvm_test([&](cli_test::Terminal &terminal, Nvm *) {
    for (const Row &row : rows) EXPECT_EQ(run_line(terminal, row.line, "nvm_test"), row.printed) << row.line;
  });
}

// The self-test on a device that holds a BLE bond and a read-only key
// store: it passes, and the bond, the access mode and every key it used
// are as before.
TEST(NvmTestTool, TheSelfTestLeavesEveryOtherKeyAlone) {
  in_nvm_test([](cli_test::Terminal &terminal, Nvm *nvm) {
    uint8_t bond[116];
    for (size_t i = 0; i < sizeof bond; i++) bond[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(nvm_write(nvm, NvmKeyBlePairingData, bond, sizeof bond));
    ASSERT_TRUE(nvm_write_counter(nvm, NvmKeyCryptoAccessMode, 0));

    EXPECT_EQ(run_line(terminal, "test", "nvm_test"),
              (Lines{"Write/read key 0x10000 OK", "Delete key 0x10000 OK", "Counter 0x10003 OK"}));

    uint8_t after[sizeof bond] = {};
    size_t length = 0;
    ASSERT_TRUE(nvm_exists(nvm, NvmKeyBlePairingData, &length));
    EXPECT_EQ(length, sizeof bond);
    ASSERT_TRUE(nvm_read(nvm, NvmKeyBlePairingData, after, sizeof after));
    EXPECT_EQ(memcmp(after, bond, sizeof bond), 0);
    uint32_t mode = 99;
    ASSERT_TRUE(nvm_read_counter(nvm, NvmKeyCryptoAccessMode, &mode));
    EXPECT_EQ(mode, 0u);
    EXPECT_FALSE(nvm_exists(nvm, NvmTestKeyData, nullptr));
    EXPECT_FALSE(nvm_exists(nvm, NvmTestKeyCounter, nullptr));

    // The bond reads back through the tool as it was written.
    const Lines read = run_line(terminal, "read 0x10001", "nvm_test");
    ASSERT_EQ(read.size(), 1u);
    std::string expected = "Read 116 bytes:";
    for (uint8_t byte : bond) {
      char text[4];
      snprintf(text, sizeof text, " %02X", byte);
      expected += text;
    }
    EXPECT_EQ(read[0], expected);
  });
}

// The test's counter is its own: a counter left under its key by an
// earlier run is overwritten and removed, and the test still passes.
TEST(NvmTestTool, TheSelfTestStartsItsCounterAfresh) {
  in_nvm_test([](cli_test::Terminal &terminal, Nvm *nvm) {
    ASSERT_TRUE(nvm_write_counter(nvm, NvmTestKeyCounter, 1000));
    ASSERT_TRUE(nvm_write(nvm, NvmTestKeyData, "old", 4));
    EXPECT_EQ(run_line(terminal, "test", "nvm_test"),
              (Lines{"Write/read key 0x10000 OK", "Delete key 0x10000 OK", "Counter 0x10003 OK"}));
    EXPECT_FALSE(nvm_exists(nvm, NvmTestKeyCounter, nullptr));
    EXPECT_FALSE(nvm_exists(nvm, NvmTestKeyData, nullptr));
  });
}

}  // namespace
