// The dispatcher of the SDK's BLE callbacks with the network processor's
// event thread and a central in the air: every event of the GAP, extended
// GAP and GATT groups reaches the newest claim, else the owner; a release
// gives them back and, once returned, the released callbacks run no more.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ble_callbacks.h"
#include "rsi_ble_apis.h"
#include "sl_wifi.h"
#include "support/ble_session.h"
#include "vuno/kernel.h"
#include "world/ble_central.h"

namespace {

using world::ble::Central;

// Who received what, as "who:event".
std::vector<std::string> &received() {
  static std::vector<std::string> log;
  return log;
}

// One set of callbacks per receiver, each logging under its name.
template <int N>
struct Receiver {
  static inline const char *name = "";
  static void log(const char *event) { received().push_back(std::string(name) + ":" + event); }
  static void connect(rsi_ble_event_enhance_conn_status_t *) { log("connect"); }
  static void disconnect(rsi_ble_event_disconnect_t *, uint16_t) { log("disconnect"); }
  static void features(rsi_ble_event_remote_features_t *) { log("features"); }
  static void mtu(rsi_ble_event_mtu_t *) { log("mtu"); }
  static BleCallbacks callbacks(const char *who) {
    name = who;
    BleCallbacks c = {};
    c.gap.enhance_connect = connect;
    c.gap.disconnect = disconnect;
    c.gap_extended.remote_features = features;
    c.gatt.mtu = mtu;
    return c;
  }
};

// A central connects, exchanges the MTU and leaves; what was received
// meanwhile (`expected` events, sorted).
std::vector<std::string> one_visit(world::ble::Air &air, size_t expected = 4) {
  received().clear();
  EXPECT_EQ(rsi_ble_start_advertising(), 0);
  world::ble::CentralConfig config;
  config.private_address = false;
  Central central(air, config);
  EXPECT_TRUE(ble_test::wait_until([&] { return air.scan().has_value(); }));
  EXPECT_TRUE(central.connect());
  EXPECT_TRUE(ble_test::wait_until([&] { return central.connected(); }));
  central.exchange_mtu();
  EXPECT_TRUE(ble_test::wait_until([&] { return !central.busy(); }));
  // A few more connection events: the feature exchange has ended.
  const uint64_t events = air.events();
  EXPECT_TRUE(ble_test::wait_until([&] { return air.events() >= events + 4; }));
  central.disconnect();
  EXPECT_TRUE(ble_test::wait_until([&] { return !central.connected() && received().size() >= expected; }));
  vuno_delay_ms(50);  // nothing more comes
  std::vector<std::string> got = received();
  std::sort(got.begin(), got.end());
  return got;
}

std::vector<std::string> all_to(const std::string &who) {
  return {who + ":connect", who + ":disconnect", who + ":features", who + ":mtu"};
}

TEST(BleCallbacks, EveryGroupReachesTheNewestClaimElseTheOwner) {
  ble_test::run({}, [](world::ble::Air &air, cli_test::Terminal &) {
    ble_test::boot_as_the_services_do();
    const BleCallbacks service = Receiver<0>::callbacks("service");
    const BleCallbacks first = Receiver<1>::callbacks("first");
    const BleCallbacks second = Receiver<2>::callbacks("second");
    ble_callbacks_set_owner(&service);
    EXPECT_EQ(one_visit(air), all_to("service"));
    BleCallbackClaim *a = ble_callbacks_claim(&first);
    EXPECT_EQ(one_visit(air), all_to("first"));
    BleCallbackClaim *b = ble_callbacks_claim(&second);
    EXPECT_EQ(one_visit(air), all_to("second"));
    ble_callbacks_release(a);  // out of order: the newest keeps the events
    EXPECT_EQ(one_visit(air), all_to("second"));
    ble_callbacks_release(b);
    EXPECT_EQ(one_visit(air), all_to("service"));
    // A claim that leaves entries null drops those events: none reaches the owner.
    BleCallbacks partial = Receiver<1>::callbacks("first");
    partial.gatt.mtu = nullptr;
    partial.gap_extended.remote_features = nullptr;
    BleCallbackClaim *c = ble_callbacks_claim(&partial);
    EXPECT_EQ(one_visit(air, 2), (std::vector<std::string>{"first:connect", "first:disconnect"}));
    ble_callbacks_release(c);
    ble_callbacks_set_owner(nullptr);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

// A claim's callback that runs when the claim is released: the release
// returns only after it, and no later event reaches the freed tool.
TEST(BleCallbacks, AReleaseWaitsForTheRunningCallbackAndNoLaterEventReachesIt) {
  ble_test::run({}, [](world::ble::Air &air, cli_test::Terminal &) {
    ble_test::boot_as_the_services_do();
    const BleCallbacks service = Receiver<0>::callbacks("service");
    ble_callbacks_set_owner(&service);
    struct Tool {
      volatile bool inside = false;
      volatile bool left = false;
      int calls = 0;
    };
    static Tool *tool;
    tool = new Tool;
    BleCallbacks slow = {};
    slow.gap.enhance_connect = [](rsi_ble_event_enhance_conn_status_t *) {
      tool->calls++;
      tool->inside = true;
      vuno_delay_tick(50);
      tool->left = true;
    };
    BleCallbackClaim *claim = ble_callbacks_claim(&slow);
    ASSERT_EQ(rsi_ble_start_advertising(), 0);
    world::ble::CentralConfig config;
    config.private_address = false;
    {
      Central central(air, config);
      ASSERT_TRUE(central.connect());
      ASSERT_TRUE(ble_test::wait_until([] { return tool->inside; }));
      const uint32_t start = vuno_get_tick();
      ble_callbacks_release(claim);
      EXPECT_TRUE(tool->left) << "released while its callback ran";
      EXPECT_GE(vuno_get_tick() - start, 40u);
      EXPECT_EQ(tool->calls, 1);
      delete tool;
      tool = nullptr;
      received().clear();
      central.disconnect();
      EXPECT_TRUE(ble_test::wait_until([] { return !received().empty(); }));
      EXPECT_EQ(received(), (std::vector<std::string>{"service:disconnect"}));
    }
    ble_callbacks_set_owner(nullptr);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

}  // namespace
