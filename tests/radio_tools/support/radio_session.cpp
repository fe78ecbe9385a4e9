/*
 * Gives each radio tool test a fresh simulated processor and world, and supplies the network
 * manager hooks through which bringing up the client interface reaches sl_wifi_init. A body that
 * calls boot_as_the_services_do() does so before opening a tool and ends with sl_wifi_deinit.
 */
#include "support/radio_session.h"

#include <gtest/gtest.h>

#include "nwp_sim.h"
#include "sl_net.h"
#include "sl_wifi.h"
#include "support/runtime_test.h"
#include "vcore.h"

// The system's hooks of the network manager as the Wi-Fi service defines
// them: a client interface starts and stops the processor.
extern "C" {
sl_status_t sl_net_wifi_client_init(sl_net_interface_t, const void *configuration, void *, sl_net_event_handler_t) {
  return sl_wifi_init(static_cast<const sl_wifi_device_configuration_t *>(configuration), nullptr,
                      sl_wifi_default_event_handler);
}
sl_status_t sl_net_wifi_client_deinit(sl_net_interface_t) { return sl_wifi_deinit(); }
sl_status_t sl_net_wifi_ap_init(sl_net_interface_t, const void *, void *, sl_net_event_handler_t) {
  return SL_STATUS_NOT_SUPPORTED;
}
sl_status_t sl_net_wifi_ap_deinit(sl_net_interface_t) { return SL_STATUS_NOT_SUPPORTED; }
}

namespace radio_test {

void run(const std::function<void(World &)> &body) {
  nwp_sim_reset();
  {
    // Built outside run_balanced and destroyed after it, so the world outlives the body and its
    // own construction stays out of the heap balance.
    World world;
    runtime_test::run_balanced([&] { body(world); });
  }
  nwp_sim_reset();
}

void boot_as_the_services_do() {
  sl_wifi_device_configuration_t configuration = {};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  configuration.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
  ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
}

// Whole milliseconds, rounded down: 1999999 ns reads as 1.
uint64_t now_ms() { return vcore_now_ns() / 1000000u; }

}  // namespace radio_test
