// The key-backup server end to end: the host's commands on channel 6, the
// replies, and what they do to the network processor's key area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto_backup.h"
#include "nwp_sim.h"
#include "services_fixture.h"

namespace {

using services_test::Bytes;

constexpr size_t kArea = CRYPTO_BACKUP_AREA_SIZE;

Bytes pattern(size_t size, uint8_t seed) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
  return out;
}

const Bytes kStored = pattern(kArea, 0x5A);

// A command of exactly `size` bytes (the head, then data) or the whole event.
Bytes command(uint32_t cmd, uint32_t address = 0, uint32_t data_size = 0, const Bytes &data = {},
              size_t size = sizeof(CryptoBackupEvent)) {
  CryptoBackupEvent e{};
  e.cmd = cmd;
  e.address = address;
  e.data_size = data_size;
  if (!data.empty()) memcpy(e.data, data.data(), std::min(data.size(), sizeof e.data));
  const auto *bytes = reinterpret_cast<const uint8_t *>(&e);
  Bytes out(bytes, bytes + sizeof e);
  out.resize(size, 0);
  return out;
}

CryptoBackupEvent event_of(const Bytes &payload) {
  CryptoBackupEvent e{};
  EXPECT_EQ(payload.size(), sizeof e);
  if (!payload.empty()) memcpy(&e, payload.data(), std::min(payload.size(), sizeof e));
  return e;
}

services_test::Setup stored_area() {
  services_test::Setup setup;
  setup.prepare_flash = [](NorFlash &flash) {
    ASSERT_EQ(flash.program(kNwpUserDataBase, kStored.data(), kStored.size()), FlashStatus::Ok);
  };
  return setup;
}

bool start_server() {
  if (!services_test::start_link()) return false;
  services_test::start_hook(crypto_backup_server_init, 1024);
  if (!services_test::wait_until([] { return link_test::engine().device_announced(IntercomChannelIdCryptoBackup); })) {
    return false;
  }
  vTaskDelay(5);  // the hook ends and is reclaimed
  return true;
}

// Sends one command and waits for `replies` replies to it.
std::vector<CryptoBackupEvent> exchange(const Bytes &cmd, size_t replies = 1) {
  const size_t before = services_test::received(IntercomChannelIdCryptoBackup).size();
  EXPECT_TRUE(services_test::send(IntercomChannelIdCryptoBackup, cmd));
  EXPECT_TRUE(services_test::wait_for_payloads(IntercomChannelIdCryptoBackup, before + replies));
  vTaskDelay(20);  // nothing more follows, and the worker is reclaimed
  std::vector<CryptoBackupEvent> out;
  const auto all = services_test::received(IntercomChannelIdCryptoBackup);
  for (size_t n = before; n < all.size(); ++n) out.push_back(event_of(all[n]));
  return out;
}

TEST(CryptoBackup, AReadStreamsTheWholeAreaIn40PacketsAfterOneAsk) {
  static std::vector<CryptoBackupEvent> replies;
  static long leak;
  auto out = services_test::run(
      [] {
        ASSERT_TRUE(start_server());
        const size_t before = services_test::heap_free();
        // The request's address and size do not matter.
        replies = exchange(command(CryptoBackupCmdRead, 0x1234, 77), 41);
        leak = static_cast<long>(before) - static_cast<long>(services_test::heap_free());
      },
      stored_area());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(leak, 0);
  ASSERT_EQ(replies.size(), 41u);
  EXPECT_EQ(replies[0].cmd, CryptoBackupCmdAsk);
  EXPECT_EQ(replies[0].data_size, 0u);
  Bytes streamed;
  for (size_t n = 1; n < replies.size(); ++n) {
    EXPECT_EQ(replies[n].cmd, CryptoBackupCmdRead);
    EXPECT_EQ(replies[n].address, 0u);
    EXPECT_EQ(replies[n].data_size, 512u);
    streamed.insert(streamed.end(), replies[n].data, replies[n].data + 512);
  }
  EXPECT_EQ(streamed, kStored);
  EXPECT_NE(out.log.find("Transmitted 40 packets, 20480  bytes"), std::string::npos);
}

TEST(CryptoBackup, AFailedFlashReadEndsTheStream) {
  static std::vector<CryptoBackupEvent> replies;
  auto out = services_test::run(
      [] {
        ASSERT_TRUE(start_server());
        nwp_sim_inject_fault(NwpCommand::FlashRead, SL_STATUS_FAIL, 1, 3);
        replies = exchange(command(CryptoBackupCmdRead), 4);
        vTaskDelay(200);
        replies = {};
        for (const auto &p : services_test::received(IntercomChannelIdCryptoBackup)) replies.push_back(event_of(p));
      },
      stored_area());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(replies.size(), 4u);  // Ask and three packets
  EXPECT_EQ(replies[3].cmd, CryptoBackupCmdRead);
  EXPECT_NE(out.log.find("Failed to read from NWP flash: 0x"), std::string::npos);
}

// Every command but Read gets one reply; what it does to the area is
// checked against the area before it.
struct Case {
  const char *name;
  Bytes cmd;
  CryptoBackupCmd reply;
  // The area afterwards: unchanged, erased, or with `data` at `at`.
  enum { Unchanged, Erased, Programmed } effect;
  uint32_t at;
  Bytes data;
  const char *log;  // a line the command leaves, or null
};

std::vector<Case> cases() {
  const Bytes chunk = pattern(512, 0x21);
  return {
      {"NwpInit changes nothing", command(CryptoBackupCmdNwpInit), CryptoBackupCmdAsk, Case::Unchanged, 0, {},
       "NWP Init command received"},
      {"NwpDeinit changes nothing", command(CryptoBackupCmdNwpDeinit), CryptoBackupCmdAsk, Case::Unchanged, 0, {},
       "NWP Deinit command received"},
      {"an unknown command", command(9), CryptoBackupCmdError, Case::Unchanged, 0, {}, "Unknown command: 9"},
      {"Ask from the host is unknown", command(CryptoBackupCmdAsk), CryptoBackupCmdError, Case::Unchanged, 0, {},
       "Unknown command: 5"},
      {"the wipe erases the whole area", command(CryptoBackupCmdUserDataWipe), CryptoBackupCmdAsk, Case::Erased, 0, {},
       "Wiped NWP flash"},
      {"an empty payload", {}, CryptoBackupCmdNack, Case::Unchanged, 0, {}, "Refused a command of 0 bytes"},
      {"a payload of 3 bytes", Bytes{1, 0, 0}, CryptoBackupCmdNack, Case::Unchanged, 0, {},
       "Refused a command of 3 bytes"},
      {"a Write of 4 bytes", command(CryptoBackupCmdWrite, 0, 0, {}, 4), CryptoBackupCmdNack, Case::Unchanged, 0, {},
       "Refused a Write of 4 bytes"},
      {"a Write of 11 bytes", command(CryptoBackupCmdWrite, 0, 0, {}, 11), CryptoBackupCmdNack, Case::Unchanged, 0, {},
       "Refused a Write of 11 bytes"},
      {"a Write of 600 data bytes", command(CryptoBackupCmdWrite, 0, 600, chunk), CryptoBackupCmdNack,
       Case::Unchanged, 0, {}, "Refused a Write of 600 data bytes in 524 bytes"},
      {"a Write longer than its payload", command(CryptoBackupCmdWrite, 0, 100, chunk, 12 + 99), CryptoBackupCmdNack,
       Case::Unchanged, 0, {}, "Refused a Write of 100 data bytes in 111 bytes"},
      {"a Write across the area's end", command(CryptoBackupCmdWrite, 0x4F00, 512, chunk), CryptoBackupCmdNack,
       Case::Unchanged, 0, {}, "Refused a Write outside the key area: 0x00004f00, 512 bytes"},
      {"a Write into NVM3's region", command(CryptoBackupCmdWrite, 0x083F5000, 16, chunk), CryptoBackupCmdNack,
       Case::Unchanged, 0, {}, "Refused a Write outside the key area: 0x083f5000, 16 bytes"},
      {"a Write whose end wraps", command(CryptoBackupCmdWrite, 0xFFFFFF00, 512, chunk), CryptoBackupCmdNack,
       Case::Unchanged, 0, {}, "Refused a Write outside the key area: 0xffffff00, 512 bytes"},
      {"the area's last chunk", command(CryptoBackupCmdWrite, 0x4E00, 512, chunk), CryptoBackupCmdAsk,
       Case::Programmed, 0x4E00, chunk, "Set command received"},
      {"a short Write in a short payload", command(CryptoBackupCmdWrite, 0x100, 5, chunk, 17), CryptoBackupCmdAsk,
       Case::Programmed, 0x100, Bytes(chunk.begin(), chunk.begin() + 5), nullptr},
  };
}

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

std::string case_name(const char *text) {
  std::string name;
  for (const char *p = text; *p; ++p) {
    if (isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

class CryptoBackupCommand : public ::testing::TestWithParam<Case> {};

TEST_P(CryptoBackupCommand, GetsOneReplyAndDoesWhatItSays) {
  static const Case *current;
  current = &GetParam();
  const Case &c = GetParam();
  static std::vector<CryptoBackupEvent> replies;
  static Bytes after;
  static long leak;
  services_test::Setup setup;
  // Writes go to erased flash (as after a wipe); the rest sees stored keys.
  setup.prepare_flash = [](NorFlash &flash) {
    if (current->effect != Case::Programmed) {
      ASSERT_EQ(flash.program(kNwpUserDataBase, kStored.data(), kStored.size()), FlashStatus::Ok);
    }
  };
  auto out = services_test::run(
      [] {
        ASSERT_TRUE(start_server());
        const size_t before = services_test::heap_free();
        replies = exchange(current->cmd);
        vTaskDelay(100);
        replies.clear();
        for (const auto &p : services_test::received(IntercomChannelIdCryptoBackup)) replies.push_back(event_of(p));
        after = services_test::key_area();
        leak = static_cast<long>(before) - static_cast<long>(services_test::heap_free());
      },
      setup);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(leak, 0);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].cmd, c.reply);
  EXPECT_EQ(replies[0].address, 0u);
  EXPECT_EQ(replies[0].data_size, 0u);
  Bytes expected;
  switch (c.effect) {
    case Case::Unchanged: expected = kStored; break;
    case Case::Erased: expected.assign(kArea, 0xFF); break;
    case Case::Programmed:
      expected.assign(kArea, 0xFF);
      std::copy(c.data.begin(), c.data.end(), expected.begin() + c.at);
      break;
  }
  EXPECT_EQ(after, expected);
  if (c.log != nullptr) { EXPECT_NE(out.log.find(c.log), std::string::npos) << out.log; }
  if (c.reply == CryptoBackupCmdNack && c.effect == Case::Unchanged && c.log != nullptr) {
    EXPECT_NE(out.log.find(std::string("[W][CryptoBackupServer] \033[0m") + c.log), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CryptoBackupCommand, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return case_name(info.param.name); });

struct Fault {
  const char *name;
  NwpCommand command;
  Bytes cmd;
  const char *log;
};

void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

class CryptoBackupFault : public ::testing::TestWithParam<Fault> {};

TEST_P(CryptoBackupFault, IsNackedAndLogged) {
  static const Fault *current;
  current = &GetParam();
  static std::vector<CryptoBackupEvent> replies;
  auto out = services_test::run([] {
    ASSERT_TRUE(start_server());
    nwp_sim_inject_fault(current->command, SL_STATUS_FAIL);
    replies = exchange(current->cmd);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].cmd, CryptoBackupCmdNack);
  EXPECT_NE(out.log.find(GetParam().log), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Flash, CryptoBackupFault,
    ::testing::Values(Fault{"wipe", NwpCommand::FlashErase, command(CryptoBackupCmdUserDataWipe),
                            "[E][CryptoBackupServer] \033[0mFailed to wipe NWP flash: 0x"},
                      Fault{"write", NwpCommand::FlashProgram, command(CryptoBackupCmdWrite, 0, 16, pattern(16, 1)),
                            "[E][CryptoBackupServer] \033[0mFailed to write to NWP flash: 0x"}),
    [](const auto &info) { return std::string(info.param.name); });

// Commands sent back to back wait for each other on the receive thread;
// each gets its own reply, in order.
TEST(CryptoBackup, BackToBackCommandsAreServedOneAfterTheOther) {
  static std::vector<CryptoBackupEvent> replies;
  auto out = services_test::run(
      [] {
        ASSERT_TRUE(start_server());
        ASSERT_TRUE(services_test::send(IntercomChannelIdCryptoBackup, command(CryptoBackupCmdUserDataWipe)));
        ASSERT_TRUE(services_test::send(IntercomChannelIdCryptoBackup,
                                        command(CryptoBackupCmdWrite, 0x200, 512, pattern(512, 9))));
        ASSERT_TRUE(services_test::send(IntercomChannelIdCryptoBackup, command(CryptoBackupCmdNwpInit)));
        ASSERT_TRUE(services_test::send(IntercomChannelIdCryptoBackup, command(42)));
        ASSERT_TRUE(services_test::wait_for_payloads(IntercomChannelIdCryptoBackup, 4));
        vTaskDelay(100);
        for (const auto &p : services_test::received(IntercomChannelIdCryptoBackup)) replies.push_back(event_of(p));
        const Bytes area = services_test::key_area();
        EXPECT_EQ(Bytes(area.begin() + 0x200, area.begin() + 0x400), pattern(512, 9));
        EXPECT_EQ(area[0], 0xFF);
      },
      stored_area());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0].cmd, CryptoBackupCmdAsk);
  EXPECT_EQ(replies[1].cmd, CryptoBackupCmdAsk);
  EXPECT_EQ(replies[2].cmd, CryptoBackupCmdAsk);
  EXPECT_EQ(replies[3].cmd, CryptoBackupCmdError);
  EXPECT_EQ(services_test::count(out.log, "[D][CryptoBackupServer] \033[0mStop\r\n"), 4u);
}

}  // namespace
