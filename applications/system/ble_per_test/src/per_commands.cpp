// "ble_per_test"'s sub-commands: the runs (tx, rx, stop) and the
// parameters they send, each parameter behind the guard.
#include <stdio.h>

#include "ble_per_internal.h"
#include "cli/registry.h"

namespace ble_per {
namespace {

constexpr const char *kUsagePayloadLen = "Usage: payload_len <1..255>\r\n  Payload length";
constexpr const char *kUsageMode = "Usage: mode <0..2>\r\n  Transmit mode\r\n  0: Burst, 1: Continuous 2: Cw";
constexpr const char *kUsageHopping =
    "Usage: hopping <0..2>\r\n  Frequency hopping\r\n  0: No hopping, 1: Fixed Hopping, 2: Random Hopping";
constexpr const char *kUsageTxPower =
    "Usage: tx_power <1..10 | 127>\r\n  Transmit power\r\n  1..10: 1dBm..10dBm, 127: Max Power Supported by Country "
    "region";

// Argument index to the SDK's value.
constexpr uint8_t kPhyRates[] = {RSI_BLE_PER_PHY_1M, RSI_BLE_PER_PHY_2M, RSI_BLE_PER_PHY_CODED_125K,
                                 RSI_BLE_PER_PHY_CODED_500K};
constexpr uint8_t kTransmitModes[] = {RSI_BLE_PER_BURST_MODE, RSI_BLE_PER_CONTINUOUS_MODE, RSI_BLE_PER_CW_MODE};
constexpr uint8_t kHopping[] = {RSI_BLE_PER_NO_HOPPING, RSI_BLE_PER_FIXED_HOPPING, RSI_BLE_PER_RANDOM_HOPPING};

BLEPerTestApp *app_of(void *context) { return static_cast<BLEPerTestApp *>(context); }

bool guarded(BLEPerTestApp *app, VunoString *args, int32_t minimum, int32_t maximum, const char *usage,
             int32_t *value) {
  return read_guarded(app->state, BLEPerTestStateIdle, args, minimum, maximum, usage, value);
}

void print_tx_listing(const rsi_ble_per_transmit_t &r) {
  printf(
      "BLE PER test Tx started\r\ncmd id: 0x%X\r\nenable: %d\r\naccess_addr: 0x%lX\r\npkt_len: %d\r\nphy_rate: "
      "%d\r\nrx_chnl_num: %d\r\ntx_chnl_num: %d\r\nscrambler_seed: %d\r\npayload_type: %d\r\nle_chnl_type: "
      "%d\r\ntx_power: %d\r\ntransmit_mode: %d\r\nfreq_hop_en: %d\r\nant_sel: %d\r\ninter_pkt_gap: %d\r\npll_mode: "
      "%d\r\nrf_type: %d\r\nrf_chain: %d\r\n",
      r.cmd_ix, r.enable, static_cast<unsigned long>(r.access_addr), r.pkt_len, r.phy_rate, r.rx_chnl_num,
      r.tx_chnl_num, r.scrambler_seed, r.payload_type, r.le_chnl_type, r.tx_power, r.transmit_mode, r.freq_hop_en,
      r.ant_sel, r.inter_pkt_gap, r.pll_mode, r.rf_type, r.rf_chain);
}

void print_rx_listing(const rsi_ble_per_receive_t &r) {
  printf(
      "BLE PER test Rx started\r\ncmd id: 0x%X\r\nenable: %d\r\naccess_addr: 0x%lX\r\next_data_len_indication: "
      "%d\r\nphy_rate: %d\r\nrx_chnl_num: %d\r\ntx_chnl_num: %d\r\nscrambler_seed: %d\r\nle_chnl_type: "
      "%d\r\nloop_back_mode: %d\r\nfreq_hop_en: %d\r\nant_sel: %d\r\nduty_cycling_en: %d\r\npll_mode: %d\r\nrf_type: "
      "%d\r\nrf_chain: %d\r\n",
      r.cmd_ix, r.enable, static_cast<unsigned long>(r.access_addr), r.ext_data_len_indication, r.phy_rate,
      r.rx_chnl_num, r.tx_chnl_num, r.scrambler_seed, r.le_chnl_type, r.loop_back_mode, r.freq_hop_en, r.ant_sel,
      r.duty_cycling_en, r.pll_mode, r.rf_type, r.rf_chain);
}

void command_tx(PipeSide *, VunoString *, void *context) {
  BLEPerTestApp *app = app_of(context);
  if (app->state != BLEPerTestStateIdle) {
    printf("\033[31mInvalid state\r\n\033[0m");
    return;
  }
  app->rsi_ble_per_tx.enable = 1;
  const int32_t status = rsi_ble_per_transmit(&app->rsi_ble_per_tx);
  if (status != 0) {
    printf("\033[31mFailed to start BLE PER TX test, error code: 0x%08lX\033[0m\r\n", static_cast<unsigned long>(status));
    return;
  }
  app->state = BLEPerTestStateTx;
  // Only bursts are packets that the transmitter counts.
  if (app->rsi_ble_per_tx.transmit_mode == RSI_BLE_PER_BURST_MODE) ble_per_test_stats_start(app);
  print_tx_listing(app->rsi_ble_per_tx);
}

void command_rx(PipeSide *, VunoString *, void *context) {
  BLEPerTestApp *app = app_of(context);
  if (app->state != BLEPerTestStateIdle) {
    printf("\033[31mInvalid state\r\n\033[0m");
    return;
  }
  app->rsi_ble_per_rx.enable = 1;
  const int32_t status = rsi_ble_per_receive(&app->rsi_ble_per_rx);
  if (status != 0) {
    printf("\033[31mFailed to start BLE PER RX test, error code: 0x%08lX\r\n\033[0m", static_cast<unsigned long>(status));
    return;
  }
  app->state = BLEPerTestStateRx;
  ble_per_test_stats_start(app);
  print_rx_listing(app->rsi_ble_per_rx);
}

void command_stop(PipeSide *, VunoString *, void *context) {
  BLEPerTestApp *app = app_of(context);
  if (app->state == BLEPerTestStateTx) {
    ble_per_test_stats_stop(app);
    rsi_ble_per_transmit_t stop = app->rsi_ble_per_tx;
    stop.enable = 0;
    const int32_t status = rsi_ble_per_transmit(&stop);
    if (status == 0) {
      puts("BLE PER test Tx stopped\r");
    } else {
      printf("\033[31mFailed to stop BLE PER TX test, error code: 0x%08lX\r\n\033[0m", static_cast<unsigned long>(status));
    }
  } else if (app->state == BLEPerTestStateRx) {
    ble_per_test_stats_stop(app);
    rsi_ble_per_receive_t stop = app->rsi_ble_per_rx;
    stop.enable = 0;
    const int32_t status = rsi_ble_per_receive(&stop);
    if (status == 0) {
      puts("BLE PER test Rx stopped\r");
    } else {
      printf("\033[31mFailed to stop BLE PER RX test, error code: 0x%08lX\r\n\033[0m", static_cast<unsigned long>(status));
    }
  } else {
    puts("Invalid state\r");
  }
  app->state = BLEPerTestStateIdle;
}

void command_channel(PipeSide *, VunoString *args, void *context) {
  BLEPerTestApp *app = app_of(context);
  int32_t channel;
  if (!guarded(app, args, 0, RSI_BLE_PER_MAX_CHANNEL, kUsageChannel, &channel)) return;
  app->rsi_ble_per_tx.rx_chnl_num = app->rsi_ble_per_tx.tx_chnl_num = static_cast<uint8_t>(channel);
  app->rsi_ble_per_rx.rx_chnl_num = app->rsi_ble_per_rx.tx_chnl_num = static_cast<uint8_t>(channel);
  printf("BLE channel set to %ld\r\n", static_cast<long>(channel));
}

void command_phy_rate(PipeSide *, VunoString *args, void *context) {
  BLEPerTestApp *app = app_of(context);
  int32_t index;
  if (!guarded(app, args, 0, 3, kUsagePhyRate, &index)) return;
  app->rsi_ble_per_tx.phy_rate = app->rsi_ble_per_rx.phy_rate = kPhyRates[index];
  printf("PHY rate set to %d\r\n", kPhyRates[index]);
}

void command_payload_len(PipeSide *, VunoString *args, void *context) {
  BLEPerTestApp *app = app_of(context);
  int32_t length;
  if (!guarded(app, args, 1, 255, kUsagePayloadLen, &length)) return;
  app->rsi_ble_per_tx.pkt_len = static_cast<uint16_t>(length);
  printf("Payload length set to %ld\r\n", static_cast<long>(length));
}

void command_payload_type(PipeSide *, VunoString *args, void *context) {
  BLEPerTestApp *app = app_of(context);
  int32_t type;
  if (!guarded(app, args, 0, RSI_BLE_PER_MAX_PAYLOAD_TYPE, kUsagePayloadType, &type)) return;
  app->rsi_ble_per_tx.payload_type = static_cast<uint8_t>(type);
  printf("Payload type set to %ld\r\n", static_cast<long>(type));
}

void command_mode(PipeSide *, VunoString *args, void *context) {
  BLEPerTestApp *app = app_of(context);
  int32_t index;
  if (!guarded(app, args, 0, 2, kUsageMode, &index)) return;
  app->rsi_ble_per_tx.transmit_mode = kTransmitModes[index];
  printf("Transmit mode set to %d\r\n", kTransmitModes[index]);
}

void command_hopping(PipeSide *, VunoString *args, void *context) {
  BLEPerTestApp *app = app_of(context);
  int32_t index;
  if (!guarded(app, args, 0, 2, kUsageHopping, &index)) return;
  app->rsi_ble_per_tx.freq_hop_en = kHopping[index];
  printf("Hopping set to %d\r\n", kHopping[index]);
}

void command_tx_power(PipeSide *, VunoString *args, void *context) {
  BLEPerTestApp *app = app_of(context);
  int32_t power;
  if (!guarded(app, args, 1, RSI_BLE_PER_MAX_POWER, kUsageTxPower, &power)) return;
  if (power > 10 && power != RSI_BLE_PER_MAX_POWER) {
    print_usage(kUsageTxPower);
    return;
  }
  app->rsi_ble_per_tx.tx_power = static_cast<uint8_t>(power);
  printf("Tx power set to %ld\r\n", static_cast<long>(power));
}

const SubCommand kCommands[] = {
    {"tx", command_tx},
    {"rx", command_rx},
    {"stop", command_stop},
    {"channel", command_channel},
    {"phy_rate", command_phy_rate},
    {"payload_len", command_payload_len},
    {"payload_type", command_payload_type},
    {"mode", command_mode},
    {"hopping", command_hopping},
    {"tx_power", command_tx_power},
};

}  // namespace

void ble_per_test_register(CliRegistry *registry, BLEPerTestApp *app) {
  register_sub_commands(registry, kCommands, sizeof kCommands / sizeof kCommands[0], app);
}

}  // namespace ble_per
