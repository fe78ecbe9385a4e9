// The network start hook: the record "network" appears only once lwIP's
// thread runs, and holds null; interface names; the fatal misuses.
#include <gtest/gtest.h>

#include <string>

#include "FreeRTOS.h"
#include "lwip/netif.h"
#include "lwip/tcpip.h"
#include "network.h"
#include "support/sim_run.h"
#include "task.h"
#include "vuno/kernel.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace {

// Checks the network start hook and its helpers inside simulated runs, each driven by
// sim::run_in_task. The first test lets one thread wait on the record while another runs the hook,
// then has lwIP's own thread report its name and priority through the struct below. The fatal
// cases make one misuse per run and expect a halt with a fixed reason.
struct StackThread {
  std::string name;
  UBaseType_t priority = 0;
};

TEST(NetworkStart, RecordOpensOnceTheStackRunsAndHoldsNull) {
  // Static because the thread and callback lambdas capture nothing, so that they convert to plain
  // function pointers.
  static volatile bool opened = false;
  static int not_opened = 0;
  // Starts at a non-null address, so that the null expected later can only have come from opening
  // the record.
  static void *value = &not_opened;
  static StackThread stack;
  opened = false;
  const sim::Result result = sim::run_in_task(
      [] {
        // The user is there first and waits.
        VunoThread *user = vuno_thread_alloc_ex("user", 1024, [](void *) -> int32_t {
          value = vuno_record_open("network");
          opened = true;
          return 0;
        }, nullptr);
        vuno_thread_start(user);
        // Gives the user time to reach the open; it must still be blocked there, as the hook has
        // not been started.
        vuno_delay_tick(20);
        EXPECT_FALSE(opened);

        VunoThread *hook = vuno_thread_alloc_ex("Hook thread", 512, [](void *) -> int32_t {
          network_on_system_start();
          return 0;
        }, nullptr);
        vuno_thread_start(hook);
        vuno_thread_join(user);
        vuno_thread_join(hook);
        EXPECT_TRUE(opened);
        EXPECT_EQ(value, nullptr);
        vuno_thread_free(user);
        vuno_thread_free(hook);

        // The stack's thread runs the stack's callbacks.
        ASSERT_EQ(tcpip_callback([](void *) {
          stack.name = pcTaskGetName(nullptr);
          stack.priority = uxTaskPriorityGet(nullptr);
        }, nullptr), ERR_OK);
        // tcpip_callback queues the function and returns; the delay lets lwIP's thread run it
        // before `stack` is checked.
        vuno_delay_tick(5);
      },
      [] { vuno_record_init(); });
  EXPECT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(stack.name, "LwipWorker");
  EXPECT_EQ(stack.priority, 16u);
}

TEST(NetworkNetifName, KindsHaveTheirTwoLetters) {
  const sim::Result result = sim::run_in_task([] {
    netif wifi = {};
    netif usb = {};
    network_netif_assign_name(&wifi, NetworkNetifWifi);
    network_netif_assign_name(&usb, NetworkNetifUsb);
    // lwIP's name field is two characters without a terminator, hence the explicit length.
    EXPECT_EQ(std::string(wifi.name, 2), "WL");
    EXPECT_EQ(std::string(usb.name, 2), "EX");
    // A null argument is accepted: the run must still end without a halt.
    network_init_current_thread(nullptr);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

struct FatalCase {
  const char *name;
  void (*body)();
};

class NetworkFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(NetworkFatal, Stops) {
  const sim::Result result = sim::run_in_task(GetParam().body);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_assert failed");
}

INSTANTIATE_TEST_SUITE_P(
    Misuse, NetworkFatal,
    ::testing::Values(FatalCase{"NameKindCount", [] {
                                  // A valid interface, so that the kind alone is at fault.
                                  static netif n = {};
                                  network_netif_assign_name(&n, NetworkNetifCount);
                                }},
                      FatalCase{"NameNullInterface", [] { network_netif_assign_name(nullptr, NetworkNetifWifi); }},
                      FatalCase{"DoneWithoutSemaphore", [] { network_tcpip_init_done_callback(nullptr); }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return info.param.name; });

}  // namespace
