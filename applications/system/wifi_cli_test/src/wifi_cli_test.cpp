// "wifi_cli_test": the sub-command dispatch, the usage, and the start and
// stop of the network processor.
#include "wifi_cli_test.h"

#include <stdio.h>
#include <string.h>

#include "cli/args.h"
#include "toolbox/strint.h"
#include "wifi_cli_internal.h"

namespace {

constexpr sl_status_t kModeNotSupported = 0xB36;

struct ModeConfiguration {
  uint32_t mode;
  const char *started;
  uint8_t region_code;
  sl_si91x_boot_configuration_t boot;
};

// oper_mode, coex_mode, feature, tcp_ip, custom, ext_custom, bt, ext_tcp_ip,
// ble, ble_ext, config.
const ModeConfiguration kModes[] = {
    {0, "Started client mode", 1,
     {0, 0, 0x81, 0x80020D0Cu, 0x80000000u, 0x28480000u, 0, 0x8000A100u, 0, 0, 0x04000001u}},
    {1, "Started AP mode", 1, {6, 0, 0x1, 0x10, 0x80000000u, 0x00080000u, 0, 0, 0, 0, 0}},
    {2, "Started STA + AP mode", 1,
     {9, 0, 0x4, 0x80000814u, 0x80000000u, 0x20480000u, 0, 0x80000000u, 0, 0, 0x1}},
    {3, "Started enterprise client mode", 1,
     {2, 0, 0x5, 0x80000804u, 0x80000000u, 0x28480000u, 0, 0xA100u, 0, 0, 0}},
    {6, "Started Transmit Test mode", 4,
     {8, 0, 0x81, 0x80000004u, 0x80000000u, 0x20000000u, 0x40000000u, 0x80000000u, 0, 0, 0x1}},
};

constexpr char kInitHelp[] =
    "wifi_init Init Wi-Fi interface \"ap-1\", \"apsta-2\", \"ble_coex\", \"client-0\", \"client_ipv6\", \"eap-3\", "
    "\"transmit_test-6\"\r";

// Whether the processor that runs was started by this tool's "wifi_init"
// (only then may "wifi_deinit" stop it: otherwise it is the services').
bool started_here = false;

void print_usage() {
  puts("Usage:\r");
  puts("wifi_cli_test <cmd> <args>\r");
  puts("Cmd list:\r");
  printf("\t%s\n", kInitHelp);
  puts("\twifi_deinit Deinit Wi-Fi interface\r");
  puts("\twifi_scan Start Wi-Fi scanning\r");
}

}  // namespace

sl_status_t wifi_init_command_handler(const console_args_t *arguments) {
  const uint32_t mode = arguments->arg[0];
  for (const ModeConfiguration &entry : kModes) {
    if (entry.mode != mode) continue;
    sl_wifi_device_configuration_t configuration;
    memset(&configuration, 0, sizeof configuration);
    configuration.boot_option = 0x31;
    configuration.band = SL_WIFI_BAND_MODE_2_4GHZ;
    configuration.region_code = entry.region_code;
    configuration.boot_config = entry.boot;
    const sl_status_t status = sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler);
    if (status == SL_STATUS_OK) {
      started_here = true;
      printf("%s", entry.started);
    }
    return status;
  }
  printf("Selected Wi-Fi mode is not supported. Try 'help'");
  return kModeNotSupported;
}

sl_status_t wifi_deinit_command_handler(const console_args_t *) {
  if (!started_here) {
    // A processor the services run is not this tool's to stop; one that
    // is off answers as the SDK does.
    sl_wifi_firmware_version_t version;
    if (sl_wifi_get_firmware_version(&version) == SL_STATUS_OK) return SL_STATUS_INVALID_STATE;
    return sl_wifi_deinit();
  }
  const sl_status_t status = sl_wifi_deinit();
  if (status == SL_STATUS_OK) started_here = false;
  return status;
}

extern "C" void wifi_cli_test_command(PipeSide *, VunoString *args, void *) {
  VunoString *word = vuno_string_alloc();
  const bool have_word = args_read_string_and_trim(args, word);
  const char *command = vuno_string_get_cstr(word);
  const char *rest = vuno_string_get_cstr(args);
  if (have_word && strcmp(command, "wifi_init") == 0) {
    console_args_t arguments;
    memset(&arguments, 0, sizeof arguments);
    arguments.bitmap = 0x7F;
    arguments.arg[0] = 2;
    if (rest[0] != '\0') {
      uint32_t mode;
      if (strint_to_uint32(rest, nullptr, &mode, 10) == StrintParseNoError) {
        arguments.arg[0] = mode;
      } else {
        cli_print_usage("wifi_cli_test wifi_init", "wifi_init Init Wi-Fi interface \"ap-1\", \"apsta-2\", "
                        "\"ble_coex\", \"client-0\", \"client_ipv6\", \"eap-3\", \"transmit_test-6\"\r\n",
                        rest);
      }
    }
    const sl_status_t status = wifi_init_command_handler(&arguments);
    if (status != SL_STATUS_OK) printf("Failed to start Wi-Fi interface: 0x%lx\r\n", (unsigned long)status);
  } else if (have_word && strcmp(command, "wifi_deinit") == 0) {
    const sl_status_t status = wifi_deinit_command_handler(nullptr);
    if (status != SL_STATUS_OK) printf("Failed to stop Wi-Fi interface: 0x%lx\r\n", (unsigned long)status);
  } else if (have_word && strcmp(command, "wifi_scan") == 0) {
    if (rest[0] != '\0') puts("wifi_cli_test wifi_scan not used arg\r");
    const sl_status_t status = wifi_scan_command_handler(nullptr);
    if (status != SL_STATUS_OK) printf("Failed to scan Wi-Fi: 0x%lx\r\n", (unsigned long)status);
  } else {
    print_usage();
  }
  vuno_string_free(word);
}
