// Start-up synchronisation: presence on CTS, then the git-hash handshake.
#include <gtest/gtest.h>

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
};

class IntercomSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(IntercomSync, ReachesOkWithTheHostAndAnnouncesChannels) {
  static IntercomStatus settled;
  static bool announced;
  static size_t heap_up, heap_end;
  link_test::HostOptions host;
  host.variant = GetParam().variant;
  if (GetParam().noise) host.noise_before_each_char = 'U';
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
  // and no frame from the host (it announced nothing).
  const uint64_t hash_length = link_test::firmware_git_hash().size();
  EXPECT_EQ(out.bytes_to_device, GetParam().noise ? 2 * hash_length : hash_length);
  EXPECT_EQ(heap_end, heap_up);
}

INSTANTIATE_TEST_SUITE_P(Hosts, IntercomSync,
                         ::testing::Values(SyncCase{"Symmetric", HandshakeVariant::Symmetric, false},
                                           SyncCase{"Responder", HandshakeVariant::Responder, false},
                                           SyncCase{"SymmetricWithNoise", HandshakeVariant::Symmetric, true},
                                           SyncCase{"ResponderWithNoise", HandshakeVariant::Responder, true}),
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

TEST(IntercomSyncFailure, CtsAlternatingEverySampleNeverCountsAsPresence) {
  static IntercomStatus settled;
  link_test::HostOptions host;
  host.attached = false;
  auto out = link_test::run(
      [] {
        // Above the link's priority: each tick the level flips before the
        // link samples it.
        vTaskPrioritySet(nullptr, 17);
        Intercom *intercom = link_test::start_link();
        for (int i = 0; i < 2100; ++i) {
          link_test::set_cts(i % 2 == 0);
          vTaskDelay(1);
        }
        settled = link_test::status(intercom);
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, IntercomStatusErrorSync);
  EXPECT_NE(find(out.log, "No presence signal from the other side"), std::string::npos);
}

// The presence count never goes below 0: a line that stayed high (no
// host) for most of the time and then goes low counts as present after 10
// low samples, and synchronisation goes on to the handshake (which fails
// here, with nobody to echo).
TEST(IntercomSyncFailure, CtsLowAfterALongHighCountsFromZero) {
  static IntercomStatus settled;
  link_test::HostOptions host;
  host.attached = false;
  auto out = link_test::run(
      [] {
        vTaskPrioritySet(nullptr, 17);
        Intercom *intercom = link_test::start_link();
        link_test::set_cts(false);
        vTaskDelay(1500);
        link_test::set_cts(true);
        settled = link_test::wait_until_settled(intercom);
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, IntercomStatusErrorSync);
  EXPECT_EQ(find(out.log, "No presence signal from the other side"), std::string::npos) << out.log;
  EXPECT_NE(find(out.log, "Handshake failure, possible version mismatch"), std::string::npos) << out.log;
}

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
