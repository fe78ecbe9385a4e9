// The "ble_test" command: the direct test mode in a nested shell. Its app
// (processor, identity, the test's channel, PHY, length and payload) and
// its sub-commands.
#include <stdio.h>

#include "ble_per_internal.h"
#include "ble_per_test.h"
#include "cli/registry.h"
#include "sl_wifi.h"
#include "vuno/heap.h"
#include "vuno/log.h"

namespace ble_per {
namespace {

constexpr const char *kUsagePayloadLen = "Usage: payload_len <1..251>\r\n  Payload length";

struct Phy {
  const char *name;
  uint8_t value;
};

// Argument index to the direct test mode's PHY.
constexpr Phy kPhys[] = {
    {"1Mbps", RSI_BLE_TEST_PHY_1M},
    {"2Mbps", RSI_BLE_TEST_PHY_2M},
    {"125Kbps", RSI_BLE_TEST_PHY_CODED_S8},
    {"500Kbps", RSI_BLE_TEST_PHY_CODED_S2},
};

const char *phy_name(uint8_t value) {
  for (const Phy &phy : kPhys) {
    if (phy.value == value) return phy.name;
  }
  return "?";
}

void ble_test_motd(void *) {
  puts("\r\n+----------------------------+\r");
  puts("| Welcome to BLE Test shell! |\r");
  puts("+----------------------------+\r\n\r");
  puts("Tests the BLE GAP peripheral role.\r");
}

void notify(BLETestApp *app) { (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(app->msg)); }

#define NOTIFY(app, ...)                         \
  do {                                           \
    vuno_string_printf((app)->msg, __VA_ARGS__); \
    notify(app);                                 \
  } while (0)

BLETestApp *app_of(void *context) { return static_cast<BLETestApp *>(context); }

uint32_t channel_mhz(uint8_t channel) { return 2402u + 2u * channel; }

void command_channel(PipeSide *, VunoString *args, void *context) {
  BLETestApp *app = app_of(context);
  int32_t channel;
  if (!read_guarded(app->state, BLETestStateIdle, args, 0, RSI_BLE_PER_MAX_CHANNEL, kUsageChannel, &channel)) return;
  app->channel = static_cast<uint8_t>(channel);
}

void command_phy_rate(PipeSide *, VunoString *args, void *context) {
  BLETestApp *app = app_of(context);
  int32_t index;
  if (!read_guarded(app->state, BLETestStateIdle, args, 0, 3, kUsagePhyRate, &index)) return;
  app->phy = kPhys[index].value;
}

void command_payload_len(PipeSide *, VunoString *args, void *context) {
  BLETestApp *app = app_of(context);
  int32_t length;
  if (!read_guarded(app->state, BLETestStateIdle, args, 1, 251, kUsagePayloadLen, &length)) return;
  app->payload_len = static_cast<uint8_t>(length);
}

void command_payload_type(PipeSide *, VunoString *args, void *context) {
  BLETestApp *app = app_of(context);
  int32_t type;
  if (!read_guarded(app->state, BLETestStateIdle, args, 0, RSI_BLE_PER_MAX_PAYLOAD_TYPE, kUsagePayloadType, &type)) {
    return;
  }
  app->payload_type = static_cast<uint8_t>(type);
}

// The state is set before the start, so a failed start leaves the tool in
// that state until "stop".
void command_rx(PipeSide *, VunoString *, void *context) {
  BLETestApp *app = app_of(context);
  if (app->state != BLETestStateIdle) {
    printf("\033[31mInvalid state\033[0m\r\n");
    return;
  }
  app->state = BLETestStateRx;
  if (rsi_ble_rx_test_mode(app->channel, app->phy, 0) != 0) {
    printf("\033[31mFailed to start Rx test mode\033[0m\r\n");
    return;
  }
  printf("Rx test mode started. Channel:%luMhz, Phy:%s\r\n", static_cast<unsigned long>(channel_mhz(app->channel)),
         phy_name(app->phy));
}

void command_tx(PipeSide *, VunoString *, void *context) {
  BLETestApp *app = app_of(context);
  if (app->state != BLETestStateIdle) {
    printf("\033[31mInvalid state\033[0m\r\n");
    return;
  }
  app->state = BLETestStateTx;
  if (rsi_ble_tx_test_mode(app->channel, app->phy, app->payload_len, app->payload_type) != 0) {
    printf("\033[31mFailed to start Tx test mode\033[0m\r\n");
    return;
  }
  printf("Tx test mode started. Channel:%luMhz, Phy:%s, Payload_len:%d, Payload_type:%s\r\n",
         static_cast<unsigned long>(channel_mhz(app->channel)), phy_name(app->phy), app->payload_len,
         kPayloadNames[app->payload_type]);
}

void command_stop(PipeSide *, VunoString *, void *context) {
  BLETestApp *app = app_of(context);
  if (app->state != BLETestStateTx && app->state != BLETestStateRx) {
    printf("\033[31mInvalid state\033[0m\r\n");
    return;
  }
  uint16_t packets = 0;
  if (rsi_ble_end_test_mode(&packets) != 0) {
    printf("\033[31mFailed to stop test mode\033[0m\r\n");
  } else if (app->state == BLETestStateTx) {
    printf("Tx mode stopped\r\n");
  } else {
    printf("Rx mode stopped, number of packets: %d\r\n", packets);
  }
  app->state = BLETestStateIdle;
}

const SubCommand kCommands[] = {
    {"channel", command_channel}, {"phy_rate", command_phy_rate}, {"payload_len", command_payload_len},
    {"payload_type", command_payload_type}, {"rx", command_rx},   {"tx", command_tx},
    {"stop", command_stop},
};

}  // namespace

bool ble_test_app_start(BLETestApp *app) {
  VUNO_LOG_I(BLE_TEST_TAG, "Starting");
  app->state = BLETestStateIdle;
  app->channel = 16;
  app->phy = RSI_BLE_TEST_PHY_1M;
  app->payload_len = 32;
  app->payload_type = 0;
  const sl_status_t status = nwp_hold_start(&app->nwp, BLE_TEST_TAG);
  if (status != SL_STATUS_OK) {
    NOTIFY(app, "Wi-Fi Initialization Failed, Error Code : 0x%lX", static_cast<unsigned long>(status));
    ble_test_app_stop(app);
    return false;
  }
  NOTIFY(app, "Wi-Fi initialization is successful");
  const sl_status_t version = sl_wifi_get_firmware_version(&app->firmware_version);
  if (version == SL_STATUS_OK) {
    const sl_wifi_firmware_version_t &v = app->firmware_version;
    NOTIFY(app, "Firmware version is: %x%x.%d.%d.%d.%d.%d.%d", v.chip_id, v.rom_id, v.major, v.minor,
           v.security_version, v.patch_num, v.customer_id, v.build_num);
  } else {
    NOTIFY(app, "Firmware version Failed, Error Code : 0x%lX", static_cast<unsigned long>(version));
  }
  const int32_t address = rsi_bt_get_local_device_address(app->local_address);
  if (address != 0) {
    NOTIFY(app, "Get local device address failed = %lx", static_cast<unsigned long>(address));
    ble_test_app_stop(app);
    return false;
  }
  address_text(app->local_address, app->local_address_text);
  NOTIFY(app, "Local device address %s", app->local_address_text);
  return true;
}

void ble_test_app_stop(BLETestApp *app) {
  VUNO_LOG_I(BLE_TEST_TAG, "Stopping");
  // A processor that runs on after the tool must not go on testing (after a
  // failed start the end is refused, which does no harm).
  if (app->state != BLETestStateIdle) {
    uint16_t packets;
    (void)rsi_ble_end_test_mode(&packets);
    app->state = BLETestStateIdle;
  }
  (void)nwp_hold_release(&app->nwp);
}

void ble_test_register(CliRegistry *registry, BLETestApp *app) {
  register_sub_commands(registry, kCommands, sizeof kCommands / sizeof kCommands[0], app);
}

}  // namespace ble_per

using namespace ble_per;

extern "C" void ble_test_command(PipeSide *pipe, VunoString *, void *) {
  run_tool<BLETestApp>(pipe, ble_test_motd, ble_test_app_start, ble_test_app_stop, ble_test_register);
}
