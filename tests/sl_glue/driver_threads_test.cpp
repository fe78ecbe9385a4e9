// The network-processor driver's threads: booting the NWP makes its three
// threads through the adapter with their names, stacks and priorities;
// stopping it ends them (the command engine suspended by itself) and gives
// every byte back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "FreeRTOS.h"
#include "chip_flash.h"
#include "nor_flash.h"
#include "nwp_sim.h"
#include "sl_wifi.h"
#include "support/sim_run.h"
#include "task.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

namespace {

// Name -> (priority, state) of every task.
std::map<std::string, std::pair<UBaseType_t, eTaskState>> tasks() {
  TaskStatus_t status[32];
  const UBaseType_t count = uxTaskGetSystemState(status, 32, nullptr);
  std::map<std::string, std::pair<UBaseType_t, eTaskState>> found;
  for (UBaseType_t i = 0; i < count; i++) {
    found[status[i].pcTaskName] = {status[i].uxCurrentPriority, status[i].eCurrentState};
  }
  return found;
}

TEST(DriverThreads, NwpStartMakesThemAndStopEndsThem) {
  nwp_sim_reset();
  auto flash = std::make_unique<NorFlash>(kChipFlashGeometry);
  chip_flash_install(flash.get());
  const sim::Result result = sim::run_in_task([] {
    const size_t heap = memmgr_get_free_heap();
    const UBaseType_t before = uxTaskGetNumberOfTasks();
    sl_wifi_device_configuration_t configuration{};
    configuration.boot_option = LOAD_NWP_FW;
    configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
    ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
    EXPECT_EQ(uxTaskGetNumberOfTasks(), before + 3);
    vuno_delay_tick(1);  // "network_manager" runs below the test
    auto running = tasks();
    EXPECT_EQ(running["si91x_async_rx_event"].first, 27u);
    EXPECT_EQ(running["sli_wifi_command_engine"].first, 26u);
    EXPECT_EQ(running["network_manager"].first, 11u);
    for (const char *name : {"si91x_async_rx_event", "sli_wifi_command_engine", "network_manager"}) {
      EXPECT_EQ(running[name].second, eBlocked) << name;
    }

    ASSERT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
    vuno_delay_tick(5);  // "Init" deletes their tasks
    EXPECT_EQ(uxTaskGetNumberOfTasks(), before);
    EXPECT_EQ(tasks().count("sli_wifi_command_engine"), 0u);
    EXPECT_EQ(memmgr_get_free_heap(), heap);

    // And again: the NWP can be started after a stop.
    ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
    EXPECT_EQ(uxTaskGetNumberOfTasks(), before + 3);
    ASSERT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
    vuno_delay_tick(5);
    EXPECT_EQ(memmgr_get_free_heap(), heap);
  });
  chip_flash_install(nullptr);
  EXPECT_FALSE(result.halted) << result.reason;
}

}  // namespace
