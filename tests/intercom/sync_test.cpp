// Start-up synchronisation: presence on CTS, then the git-hash handshake.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

#include "FreeRTOS.h"
#include "link_fixture.h"
#include "task.h"

namespace {

using host_intercom::HandshakeVariant;
using link_test::find;

struct SyncCase {
  const char *name;
  HandshakeVariant variant;
  bool noise;
  size_t noise_before_sync = 0;
};

class IntercomSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(IntercomSync, ReachesOkWithTheHostAndAnnouncesChannels) {
  static IntercomStatus settled;
  static bool announced;
  static size_t heap_up, heap_end;
  link_test::HostOptions host;
  host.variant = GetParam().variant;
  if (GetParam().noise) host.noise_before_each_char = 'U';
  host.noise_before_sync = GetParam().noise_before_sync;
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        settled = link_test::wait_until_settled(intercom);
        vTaskDelay(5);
        heap_up = link_test::heap_free();
        intercom_channel_open(intercom, IntercomChannelIdInput, nullptr, nullptr);
        vTaskDelay(5);
        announced = link_test::engine().device_announced(IntercomChannelIdInput);
        heap_end = link_test::heap_free();
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, IntercomStatusOk);
  EXPECT_TRUE(announced);
  EXPECT_NE(find(out.log, "THIS side ready: Input"), std::string::npos);
  EXPECT_EQ(find(out.log, "[E]"), std::string::npos) << out.log;
  // The hash, one noise byte ahead of each of its characters when asked,
  // the noise before the handshake, and no frame from the host (it
  // announced nothing).
  const uint64_t hash_length = link_test::firmware_git_hash().size();
  EXPECT_EQ(out.bytes_to_device, (GetParam().noise ? 2 * hash_length : hash_length) + GetParam().noise_before_sync);
  EXPECT_EQ(heap_end, heap_up);
}

INSTANTIATE_TEST_SUITE_P(Hosts, IntercomSync,
                         ::testing::Values(SyncCase{"Symmetric", HandshakeVariant::Symmetric, false},
                                           SyncCase{"Responder", HandshakeVariant::Responder, false},
                                           SyncCase{"SymmetricWithNoise", HandshakeVariant::Symmetric, true},
                                           SyncCase{"ResponderWithNoise", HandshakeVariant::Responder, true},
                                           // Far more noise than one byte a tick could drain in the 2000 ms.
                                           SyncCase{"SymmetricAfter3000NoiseBytes", HandshakeVariant::Symmetric, false, 3000},
                                           SyncCase{"ResponderAfter3000NoiseBytes", HandshakeVariant::Responder, false, 3000}),
                         [](const ::testing::TestParamInfo<SyncCase> &info) { return info.param.name; });

// The three lines in the given order, each after the one before.
void expect_in_order(const std::string &log, std::initializer_list<const char *> lines) {
  size_t at = 0;
  for (const char *line : lines) {
    const size_t found = find(log, line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found;
  }
}

TEST(IntercomSyncFailure, NoHostGivesErrorSyncAfter2000ms) {
  static IntercomStatus settled;
  static uint32_t settled_at;
  link_test::HostOptions host;
  host.attached = false;
  auto out = link_test::run(
      [] {
        const TickType_t start = xTaskGetTickCount();
        Intercom *intercom = link_test::start_link();
        settled = link_test::wait_until_settled(intercom);
        settled_at = xTaskGetTickCount() - start;
        vTaskDelay(10);  // the service logs its error lines
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, IntercomStatusErrorSync);
  EXPECT_GE(settled_at, 2000u);
  EXPECT_LE(settled_at, 2005u);
  expect_in_order(out.log, {"[IntercomSync] \033[0mNo presence signal from the other side",
                            "[Intercom] \033[0mFailed to sync with the other side",
                            "[Intercom] \033[0mUnrecoverable error encountered. Suspending service..."});
}

// The presence count: low CTS samples add one, high ones take one away,
// never below 0. A level that alternates every sample never gets there; a
// line that stayed high (no host) for most of the time and then goes low
// counts from 0 and is present after 10 low samples, so synchronisation goes
// on to the handshake (which fails here, with nobody to echo).
struct PresenceCase {
  const char *name;
  bool (*asserted_at)(int ms);  // the CTS level the test drives each tick
  const char *logged;
  const char *not_logged;
};
void PrintTo(const PresenceCase &c, std::ostream *os) { *os << c.name; }

class IntercomPresence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(IntercomPresence, FollowsTheFlooredCount) {
  static bool (*asserted_at)(int);
  static IntercomStatus settled;
  asserted_at = GetParam().asserted_at;
  link_test::HostOptions host;
  host.attached = false;
  auto out = link_test::run(
      [] {
        // Above the link's priority: each tick the level changes before the
        // link samples it.
        vTaskPrioritySet(nullptr, 17);
        Intercom *intercom = link_test::start_link();
        for (int ms = 0; ms < 2100; ++ms) {
          link_test::set_cts(asserted_at(ms));
          vTaskDelay(1);
        }
        settled = link_test::status(intercom);
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, IntercomStatusErrorSync);
  EXPECT_NE(find(out.log, GetParam().logged), std::string::npos) << out.log;
  EXPECT_EQ(find(out.log, GetParam().not_logged), std::string::npos) << out.log;
}

INSTANTIATE_TEST_SUITE_P(
    CtsPatterns, IntercomPresence,
    ::testing::Values(PresenceCase{"AlternatingEverySampleNeverCounts", [](int ms) { return ms % 2 == 0; },
                                   "No presence signal from the other side", "Handshake failure"},
                      PresenceCase{"LowAfterALongHighCountsFromZero", [](int ms) { return ms >= 1500; },
                                   "Handshake failure, possible version mismatch",
                                   "No presence signal from the other side"}),
    [](const ::testing::TestParamInfo<PresenceCase> &info) { return std::string(info.param.name); });

// The host's UART runs at its own rate: a host more than 3 % off the
// device's 11250000 baud reads garbage (or nothing) and sends garbage.
struct RateCase {
  const char *name;
  uint32_t host_baud;
  IntercomStatus settled;
};

class IntercomHostRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(IntercomHostRate, OnlyAHostAtTheLinksRateSynchronises) {
  static IntercomStatus settled;
  link_test::HostOptions host;
  host.baud = GetParam().host_baud;
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        settled = link_test::wait_until_settled(intercom);
        vTaskDelay(10);
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, GetParam().settled);
  bool synchronised = false;
  for (const auto &[at, event] : out.events) synchronised |= std::holds_alternative<host_intercom::event::Synchronised>(event);
  EXPECT_EQ(synchronised, GetParam().settled == IntercomStatusOk);
  if (GetParam().settled != IntercomStatusOk) {
    expect_in_order(out.log, {"Failed to sync with the other side", "Unrecoverable error encountered."});
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, IntercomHostRate,
                         ::testing::Values(RateCase{"AtTheLinksRate", 11250000, IntercomStatusOk},
                                           RateCase{"TwoPercentSlow", 11025000, IntercomStatusOk},
                                           RateCase{"TenPercentSlow", 10125000, IntercomStatusErrorSync},
                                           RateCase{"HalfTheRate", 5625000, IntercomStatusErrorSync},
                                           RateCase{"AConsolesRate", 115200, IntercomStatusErrorSync}),
                         [](const ::testing::TestParamInfo<RateCase> &info) { return info.param.name; });

TEST(IntercomSyncFailure, AnotherGitHashFailsTheHandshake) {
  static IntercomStatus settled;
  link_test::HostOptions host;
  host.control_string = "0badc0de";
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        settled = link_test::wait_until_settled(intercom);
        vTaskDelay(10);
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, IntercomStatusErrorSync);
  EXPECT_EQ(find(out.log, "No presence signal"), std::string::npos);
  expect_in_order(out.log, {"[IntercomSync] \033[0mHandshake failure, possible version mismatch",
                            "Failed to sync with the other side", "Unrecoverable error encountered."});
}

}  // namespace
