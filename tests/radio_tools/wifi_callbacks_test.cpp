// The dispatcher of the SDK's Wi-Fi callbacks with the network processor's
// event thread: a group's events reach its newest claim, else its owner; a
// release gives the group back and, once returned, the released callback
// runs no more, even for an event that was on its way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nwp_sim.h"
#include "sl_wifi.h"
#include "support/radio_session.h"
#include "support/runtime_test.h"
#include "vuno/kernel.h"
#include "wifi_callbacks.h"

namespace {

// Who received each scan event, by the name its context carries.
std::vector<std::string> &received() {
  static std::vector<std::string> names;
  return names;
}

sl_status_t record(sl_wifi_event_t, void *, uint32_t, void *context) {
  received().push_back(static_cast<const char *>(context));
  return SL_STATUS_OK;
}

// One scan event through the processor; waits until it was delivered.
std::string deliver_one() {
  const size_t before = received().size();
  nwp_sim_inject_scan_done(SL_STATUS_OK);
  for (int tick = 0; tick < 1000 && received().size() == before; tick++) vuno_delay_tick(1);
  return received().size() == before + 1 ? received().back() : "(none)";
}

TEST(WifiCallbacks, EventsReachTheNewestClaimElseTheOwner) {
  radio_test::run([](radio_test::World &) {
    received().clear();
    radio_test::boot_as_the_services_do();
    static char service[] = "service", first[] = "first", second[] = "second";
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, record, service), SL_STATUS_OK);
    EXPECT_EQ(deliver_one(), "service");
    WifiCallbackClaim *a = wifi_callbacks_claim(SL_WIFI_SCAN_RESULT_EVENTS, record, first);
    EXPECT_EQ(deliver_one(), "first");
    WifiCallbackClaim *b = wifi_callbacks_claim(SL_WIFI_SCAN_RESULT_EVENTS, record, second);
    EXPECT_EQ(deliver_one(), "second");
    wifi_callbacks_release(a);  // out of order: the newest keeps the group
    EXPECT_EQ(deliver_one(), "second");
    wifi_callbacks_release(b);
    EXPECT_EQ(deliver_one(), "service");
    // Another group is not touched by the scan group's claims.
    WifiCallbackClaim *c = wifi_callbacks_claim(SL_WIFI_STATS_RESPONSE_EVENTS, record, first);
    EXPECT_EQ(deliver_one(), "service");
    wifi_callbacks_release(c);
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, nullptr, nullptr), SL_STATUS_OK);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

// A claim's callback that is running when the claim is released: the
// release returns only after it, and the freed context is never touched
// again by a later event.
TEST(WifiCallbacks, AReleaseWaitsForTheRunningCallbackAndNoLaterEventReachesIt) {
  radio_test::run([](radio_test::World &) {
    received().clear();
    radio_test::boot_as_the_services_do();
    static char service[] = "service";
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, record, service), SL_STATUS_OK);
    struct Tool {
      volatile bool inside = false;
      volatile bool left = false;
      int calls = 0;
    };
    static Tool *tool;
    tool = new Tool;
    static WifiCallbackClaim *claim;
    claim = wifi_callbacks_claim(
        SL_WIFI_SCAN_RESULT_EVENTS,
        [](sl_wifi_event_t, void *, uint32_t, void *context) -> sl_status_t {
          Tool *self = static_cast<Tool *>(context);
          self->calls++;
          self->inside = true;
          vuno_delay_tick(50);
          self->left = true;
          return SL_STATUS_OK;
        },
        tool);
    nwp_sim_inject_scan_done(SL_STATUS_OK);
    for (int tick = 0; tick < 1000 && !tool->inside; tick++) vuno_delay_tick(1);
    ASSERT_TRUE(tool->inside);
    const uint32_t start = vuno_get_tick();
    wifi_callbacks_release(claim);
    EXPECT_TRUE(tool->left) << "released while its callback ran";
    EXPECT_GE(vuno_get_tick() - start, 40u);
    EXPECT_EQ(tool->calls, 1);
    delete tool;
    tool = nullptr;
    EXPECT_EQ(deliver_one(), "service");
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, nullptr, nullptr), SL_STATUS_OK);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

}  // namespace
