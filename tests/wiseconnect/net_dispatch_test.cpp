// sl_net_init and sl_net_deinit hand over to the system's hooks of the
// interface's kind; these test doubles record what reached them.
#include <gtest/gtest.h>

#include <vector>

#include "sl_net.h"

namespace {

// Keeps the raw pointers as they arrived, so tests can check that the very same addresses were
// passed on.
struct HookCall {
  const char *hook;
  sl_net_interface_t interface;
  const void *configuration;
  void *context;
  sl_net_event_handler_t handler;
};

// Filled by the hooks below in call order, and shared by the tests, so it must be cleared before
// each use.
std::vector<HookCall> calls;

sl_status_t record(HookCall call, sl_status_t result) {
  calls.push_back(call);
  return result;
}

sl_status_t test_event_handler(sl_net_event_t, sl_status_t, void *, uint32_t) { return 0; }

}  // namespace

extern "C" {
// Defined outside the unnamed namespace and with C linkage, so that sl_net_init and sl_net_deinit
// link to these doubles.
sl_status_t sl_net_wifi_client_init(sl_net_interface_t interface, const void *configuration,
                                    void *context, sl_net_event_handler_t handler) {
  // An unusual value, so a test can tell the hook's own result from a status made by sl_net_init.
  return record({"client_init", interface, configuration, context, handler}, 0x77);
}
sl_status_t sl_net_wifi_client_deinit(sl_net_interface_t interface) {
  return record({"client_deinit", interface, nullptr, nullptr, nullptr}, SL_STATUS_OK);
}
sl_status_t sl_net_wifi_ap_init(sl_net_interface_t interface, const void *configuration,
                                void *context, sl_net_event_handler_t handler) {
  return record({"ap_init", interface, configuration, context, handler}, SL_STATUS_NOT_SUPPORTED);
}
sl_status_t sl_net_wifi_ap_deinit(sl_net_interface_t interface) {
  return record({"ap_deinit", interface, nullptr, nullptr, nullptr}, SL_STATUS_NOT_SUPPORTED);
}
}

namespace {

// Derives from the plain GoogleTest fixture, as the dispatch needs no running network processor.
class NwpNetDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
};

TEST_F(NwpNetDispatchTest, ClientInitPassesEverythingAndReturnsTheHookResult) {
  const int configuration = 5;
  int context = 0;
  EXPECT_EQ(sl_net_init(SL_NET_WIFI_CLIENT_INTERFACE, &configuration, &context, test_event_handler),
            0x77u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_STREQ(calls[0].hook, "client_init");
  EXPECT_EQ(calls[0].interface, SL_NET_WIFI_CLIENT_INTERFACE);
  EXPECT_EQ(calls[0].configuration, &configuration);
  EXPECT_EQ(calls[0].context, &context);
  EXPECT_EQ(calls[0].handler, &test_event_handler);
}

TEST_F(NwpNetDispatchTest, EachKindReachesItsOwnHooks) {
  struct Case {
    sl_net_interface_t interface;
    const char *init_hook;
    const char *deinit_hook;
  };
  // The second row sets the lowest bit of the interface value: it still has to reach the client
  // hooks, and the bit has to arrive there unchanged.
  const Case cases[] = {
      {SL_NET_WIFI_CLIENT_INTERFACE, "client_init", "client_deinit"},
      {SL_NET_WIFI_CLIENT_INTERFACE | 1, "client_init", "client_deinit"},  // a second instance
      {SL_NET_WIFI_AP_INTERFACE, "ap_init", "ap_deinit"},
  };
  for (const Case &c : cases) {
    calls.clear();
    // The results are ignored because the AP doubles answer SL_STATUS_NOT_SUPPORTED even when
    // reached; the recorded calls are what counts.
    sl_net_init(c.interface, nullptr, nullptr, nullptr);
    sl_net_deinit(c.interface);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_STREQ(calls[0].hook, c.init_hook);
    EXPECT_STREQ(calls[1].hook, c.deinit_hook);
    EXPECT_EQ(calls[1].interface, c.interface);
  }
}

TEST_F(NwpNetDispatchTest, KindWithoutHooksIsNotSupported) {
  EXPECT_EQ(sl_net_init(1u << 5, nullptr, nullptr, nullptr), SL_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(sl_net_deinit(1u << 5), SL_STATUS_NOT_SUPPORTED);
  // The status alone would not prove it, since the AP doubles return the same one. The empty
  // record shows that no hook ran.
  EXPECT_TRUE(calls.empty());
}

}  // namespace
