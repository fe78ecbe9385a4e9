// The supervisor in virtual time: its poll once a second, the cooldown that
// clears the count 10 s after the last failing poll, and the stop after
// more than 10 failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "nwp_sim.h"
#include "services_fixture.h"
#include "supervisor.h"
#include "task.h"
#include "vuno_hal/crypto.h"

namespace {

using services_test::Bytes;

// RFC 6979 A.2.5 (P-256) private key (/work/shared/vectors).
const Bytes kDeviceKey = {0xc9, 0xaf, 0xa9, 0xd8, 0x45, 0xba, 0x75, 0x16, 0x6b, 0x5c, 0x21, 0x57, 0x67, 0xb1, 0xd6, 0x93,
                          0x4e, 0x50, 0xc3, 0xdb, 0x36, 0xe8, 0x9b, 0x12, 0x7b, 0x8a, 0x62, 0x2b, 0x12, 0x0f, 0x67, 0x21};

// From `at_ms` after the supervisor's start, the next `count` calls of
// `command` fail.
struct Fault {
  uint32_t at_ms;
  NwpCommand command;
  uint32_t count;
};

struct Case {
  const char *name;
  bool device_key;
  std::vector<Fault> faults;
  uint32_t run_ms;
  size_t warnings;  // "Health check failed: TlsCrypto"
  size_t resets;    // "Resetting error count"
  bool stops;       // "Error threshold exceeded"
  uint32_t stop_ms;  // when it stops, from the supervisor's start
};

const Case kCases[] = {
    {"no device key: every poll passes", false, {{0, NwpCommand::Ecdsa, kNwpFaultForever}}, 30000, 0, 0, false, 0},
    {"a healthy key", true, {}, 30000, 0, 0, false, 0},
    {"a key that never signs stops at the eleventh failing poll", true, {{0, NwpCommand::Ecdsa, kNwpFaultForever}},
     30000, 11, 0, true, 11000},
    {"a store that cannot be read counts as failing", true, {{0, NwpCommand::FlashRead, kNwpFaultForever}}, 30000, 11,
     0, true, 11000},
    {"ten failures in a row do not stop it", true, {{0, NwpCommand::Ecdsa, 10}}, 30000, 10, 1, false, 0},
    {"five, a quiet 10 s, then ten more: the count starts from 0", true,
     {{0, NwpCommand::Ecdsa, 5}, {17500, NwpCommand::Ecdsa, 10}}, 45000, 15, 2, false, 0},
    {"five, a quiet 10 s, then eleven more: it stops", true,
     {{0, NwpCommand::Ecdsa, 5}, {17500, NwpCommand::Ecdsa, kNwpFaultForever}}, 45000, 16, 1, true, 28000},
    {"a failure within the cooldown keeps the count", true,
     {{0, NwpCommand::Ecdsa, 6}, {12500, NwpCommand::Ecdsa, kNwpFaultForever}}, 45000, 11, 0, true, 17000},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Supervisor : public ::testing::TestWithParam<Case> {};

TEST_P(Supervisor, PollsCoolsDownAndStopsAsItsCountSays) {
  static const Case *c;
  c = &GetParam();
  static uint32_t started_ms, stopped_ms;
  static long leak;
  stopped_ms = UINT32_MAX;
  auto out = services_test::run([] {
    if (c->device_key) services_test::store_key(VunoHalCryptoKeyTypeEcdsaPriv256, 17, kDeviceKey);
    started_ms = xTaskGetTickCount();
    services_test::start_service("Supervisor", "supervisor", 2048, supervisor_srv);
    // The heap once the service has set itself up and polled once.
    constexpr uint32_t kMeasureMs = 1500;
    size_t before = 0;
    uint32_t now = 0;
    for (const Fault &f : c->faults) {
      if (now < kMeasureMs && f.at_ms >= kMeasureMs) {
        vTaskDelay(kMeasureMs - now);
        now = kMeasureMs;
        before = services_test::heap_free();
      }
      vTaskDelay(f.at_ms - now);
      now = f.at_ms;
      nwp_sim_inject_fault(f.command, SL_STATUS_FAIL, f.count);
    }
    if (now < kMeasureMs) {
      vTaskDelay(kMeasureMs - now);
      now = kMeasureMs;
      before = services_test::heap_free();
    }
    vTaskDelay(c->run_ms - now);
    leak = static_cast<long>(before) - static_cast<long>(services_test::heap_free());
  });
  stopped_ms = static_cast<uint32_t>(out.result.end_ns / 1000000) - started_ms;
  EXPECT_EQ(out.result.halted, c->stops) << out.result.halt_reason;
  EXPECT_EQ(services_test::count(out.log, "[W][Supervisor] \033[0mHealth check failed: TlsCrypto\r\n"), c->warnings);
  EXPECT_EQ(services_test::count(out.log, "[D][Supervisor] \033[0mResetting error count\r\n"), c->resets);
  EXPECT_EQ(services_test::count(out.log, "Error threshold exceeded"), c->stops ? 1u : 0u);
  if (c->stops) {
    // At the eleventh failing poll (each poll may take the timer a tick or
    // two later).
    EXPECT_GE(stopped_ms, c->stop_ms);
    EXPECT_LE(stopped_ms, c->stop_ms + 50);
  } else {
    // Failed signatures give their key back: nothing accumulates.
    EXPECT_EQ(leak, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Supervisor, ::testing::ValuesIn(kCases), [](const auto &info) {
  std::string name;
  for (const char *p = info.param.name; *p; ++p) {
    if (isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
});

}  // namespace
