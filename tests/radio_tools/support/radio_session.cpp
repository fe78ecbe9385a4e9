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
    World world;
    runtime_test::run_balanced([&] { body(world); });
  }
  nwp_sim_reset();
}

Lines split_lines(const std::string &text) {
  Lines lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

Lines run_line(cli_test::Terminal &terminal, const std::string &line, const std::string &prompt, uint32_t limit_ms) {
  terminal.drain();
  terminal.clear_output();
  terminal.send(line + "\r");
  const std::string prompt_text = "\r\n" + prompt + ">: ";
  if (!terminal.wait_for(prompt_text, limit_ms)) {
    ADD_FAILURE() << "no prompt after `" << line << "`; output: " << terminal.output();
    return {};
  }
  const std::string &output = terminal.output();
  const std::string echo = line + "\r\n";
  EXPECT_EQ(output.rfind(echo, 0), 0u) << output;
  const size_t end = output.rfind(prompt_text);
  if (end < echo.size()) return {};
  return split_lines(output.substr(echo.size(), end - echo.size()));
}

std::string notification(const std::string &prompt, const std::string &text) {
  return "\033[96m[" + prompt + "]\033[0m " + text + "\033[0m\033[0K";
}

void boot_as_the_services_do() {
  sl_wifi_device_configuration_t configuration = {};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  configuration.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
  ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
}

uint64_t now_ms() { return vcore_now_ns() / 1000000u; }

}  // namespace radio_test
