// The BLE radio's test modes: PER transmit and receive runs with their
// statistics, and the direct test mode's transmitter and receiver tests.
// A transmit test is handed to the air as an emission; a receive test asks
// the air what reached it since its last look.
//
// Runs in the simulation's running context, as the rest of the controller.
// Statistics count since the previous read: the packets sent are those whole
// packet periods since the start, less the ones already reported.
#include <cstring>

#include "ble_controller.h"
#include "nwp_ble_rf_sim.h"
#include "nwp_core.h"
#include "vcore.h"

namespace {

using Test = NwpBleTestState::Test;

constexpr int32_t kOk = 0;
constexpr int32_t kInvalid = static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
constexpr int32_t kInvalidState = static_cast<int32_t>(SL_STATUS_INVALID_STATE);
constexpr uint64_t kNsPerUs = 1000u;
constexpr uint64_t kSlotNs = 1250u * kNsPerUs;  // the unit of inter_pkt_gap

// There is one radio and so one test at a time; begin() resets the times and counts. `air` is not
// owned and may be null, in which case transmissions are announced to nobody and receptions see
// nothing.
struct TestRadio {
  NwpBleRfAir *air = nullptr;
  NwpBleTestState state = {};
  uint64_t started_ns = 0;
  uint64_t sent_reported = 0;    // packets already in a statistics read
  uint64_t looked_ns = 0;        // a receive test's last look at the air
  uint32_t received_good = 0;    // the receiver test's count so far
};

TestRadio &radio() {
  static TestRadio r;
  return r;
}

// The direct test mode's PHY for a PER record's phy_rate; 0 for none.
uint8_t phy_of_per_rate(uint8_t rate) {
  switch (rate) {
    case RSI_BLE_PER_PHY_1M: return RSI_BLE_TEST_PHY_1M;
    case RSI_BLE_PER_PHY_2M: return RSI_BLE_TEST_PHY_2M;
    case RSI_BLE_PER_PHY_CODED_125K: return RSI_BLE_TEST_PHY_CODED_S8;
    case RSI_BLE_PER_PHY_CODED_500K: return RSI_BLE_TEST_PHY_CODED_S2;
    default: return 0;
  }
}

bool valid_phy(uint8_t phy) { return phy >= RSI_BLE_TEST_PHY_1M && phy <= RSI_BLE_TEST_PHY_CODED_S2; }

// Test modes need the radio to themselves.
int32_t busy() {
  const nwp_ble::Controller &c = nwp_ble::controller();
  if (c.advertising.on || c.link.up || radio().state.test != Test::None) return RSI_ERROR_BLE_BUSY;
  return kOk;
}

// looked_ns begins at the start time, so the first look takes in nothing from before the test.
// `last` still names the test after end() has cleared `test`.
void begin(Test test) {
  TestRadio &r = radio();
  r.state.test = test;
  r.state.last = test;
  r.state.starts++;
  r.started_ns = vcore_now_ns();
  r.looked_ns = r.started_ns;
  r.sent_reported = 0;
  r.received_good = 0;
}

void start_transmission(const NwpBleTestTransmission &transmission, Test test) {
  TestRadio &r = radio();
  begin(test);
  r.state.transmission = transmission;
  if (r.air != nullptr) r.air->test_transmission_started(transmission);
}

void start_reception(uint8_t channel, uint8_t phy, uint32_t access_address, Test test) {
  TestRadio &r = radio();
  begin(test);
  r.state.receive_channel = channel;
  r.state.receive_phy = phy;
  r.state.receive_access_address = access_address;
}

void end() {
  TestRadio &r = radio();
  const Test test = r.state.test;
  r.state.test = Test::None;
  if ((test == Test::PerTransmit || test == Test::Transmitter) && r.air != nullptr) {
    r.air->test_transmission_stopped();
  }
}

// Counts whole periods since the start: with a period of 625 us, 2 ms give 3 packets. PER modes
// other than burst leave the period at 0 and so report none.
uint64_t packets_sent_so_far() {
  const TestRadio &r = radio();
  const uint64_t period = r.state.transmission.packet_period_ns;
  return period == 0 ? 0 : (vcore_now_ns() - r.started_ns) / period;
}

// What reached the receiver since its last look.
NwpBleTestReception look() {
  TestRadio &r = radio();
  const uint64_t now = vcore_now_ns();
  NwpBleTestReception seen = {};
  // An empty time window is not asked about. looked_ns moves on even without an air, so successive
  // looks cover adjoining windows.
  if (r.air != nullptr && now > r.looked_ns) {
    seen = r.air->test_packets_received(r.state.receive_channel, r.state.receive_phy,
                                        r.state.receive_access_address, r.looked_ns, now);
  }
  r.looked_ns = now;
  return seen;
}

uint16_t clamp16(uint64_t value) { return static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value); }

}  // namespace

// The time one packet spends on the air. For 37 payload bytes, `bytes` is 42, which gives 376 us
// on 1M, 192 us on 2M, 3088 us on coded S=8 and 1054 us on coded S=2. An unknown PHY is timed as
// 1M.
uint64_t nwp_ble_test_packet_ns(uint8_t phy, uint16_t length) {
  const uint64_t bytes = 2u + length + 3u;  // header, payload, CRC
  uint64_t us;
  switch (phy) {
    case RSI_BLE_TEST_PHY_2M: us = (2u + 4u + bytes) * 4u; break;
    case RSI_BLE_TEST_PHY_CODED_S8: us = 376u + bytes * 8u * 8u + 24u; break;
    case RSI_BLE_TEST_PHY_CODED_S2: us = 376u + bytes * 8u * 2u + 6u; break;
    default: us = (1u + 4u + bytes) * 8u; break;
  }
  return us * kNsPerUs;
}

// Spacing from packet start to packet start: the packet time plus 249 us, rounded up to a multiple
// of 625 us. On 1M, 37 payload bytes take 376 us, which makes exactly 625; 38 bytes take 384 us,
// which makes 633 and rounds up to 1250.
uint64_t nwp_ble_test_interval_ns(uint8_t phy, uint16_t length) {
  const uint64_t us = nwp_ble_test_packet_ns(phy, length) / kNsPerUs + 249u;
  return (us + 624u) / 625u * 625u * kNsPerUs;
}

int64_t nwp_ble_channel_hz(uint8_t channel) { return 2402000000LL + 2000000LL * channel; }

// The caller keeps ownership, and the air must stay alive until it is replaced or set to null. A
// transmission already running is not announced to a newly set air.
void nwp_ble_sim_set_rf_air(NwpBleRfAir *air) { radio().air = air; }

NwpBleTestState nwp_ble_sim_test_state() { return radio().state; }

void nwp_ble_test_power_off() {
  if (radio().state.test != Test::None) end();
}

// The running test is ended first, while the state still names it, so that the air hears a
// transmission stop. The air pointer is carried over the reset, so it need not be attached again.
void nwp_ble_test_reset() {
  nwp_ble_test_power_off();
  NwpBleRfAir *air = radio().air;
  radio() = TestRadio{};
  radio().air = air;
}

// Parameters are checked before busy(), so a bad request gets kInvalid even during a test. A stop
// is refused unless a PER transmit is running, which leaves other tests alone.
int32_t nwp_ble_per_transmit(const rsi_ble_per_transmit_t &p) {
  if (p.cmd_ix != RSI_BLE_PER_TRANSMIT_CMD_ID || p.enable > 1) return kInvalid;
  if (p.enable == 0) {
    if (radio().state.test != Test::PerTransmit) return kInvalidState;
    end();
    return kOk;
  }
  const uint8_t phy = phy_of_per_rate(p.phy_rate);
  const bool power_ok = (p.tx_power >= 1 && p.tx_power <= 10) || p.tx_power == RSI_BLE_PER_MAX_POWER;
  if (phy == 0 || p.tx_chnl_num > RSI_BLE_PER_MAX_CHANNEL || p.rx_chnl_num > RSI_BLE_PER_MAX_CHANNEL ||
      p.pkt_len > 255 || p.payload_type > RSI_BLE_PER_MAX_PAYLOAD_TYPE || p.transmit_mode > RSI_BLE_PER_CW_MODE ||
      p.freq_hop_en > RSI_BLE_PER_RANDOM_HOPPING || !power_ok) {
    return kInvalid;
  }
  if (const int32_t refused = busy(); refused != kOk) return refused;
  NwpBleTestTransmission t = {};
  t.channel = p.tx_chnl_num;
  t.phy = phy;
  t.access_address = p.access_addr;
  t.length = p.pkt_len;
  t.payload_type = p.payload_type;
  t.mode = p.transmit_mode;
  t.hopping = p.freq_hop_en;
  t.power_dbm = p.tx_power == RSI_BLE_PER_MAX_POWER ? kNwpBleMaxPowerDbm : p.tx_power;
  if (p.transmit_mode == RSI_BLE_PER_BURST_MODE) {
    t.packet_ns = nwp_ble_test_packet_ns(phy, p.pkt_len);
    // The gap runs from packet start to packet start, and the period is never shorter than the
    // packet. Two units make 2.5 ms; one unit, 1.25 ms, with 255 bytes on coded S=8 gives 17.04
    // ms, the packet's own length. Zero selects the direct test mode's spacing.
    const uint64_t gap = uint64_t{p.inter_pkt_gap} * kSlotNs;
    t.packet_period_ns = p.inter_pkt_gap == 0 ? nwp_ble_test_interval_ns(phy, p.pkt_len)
                         : gap > t.packet_ns  ? gap
                                              : t.packet_ns;
  }
  radio().state.per_transmit = p;
  start_transmission(t, Test::PerTransmit);
  return kOk;
}

int32_t nwp_ble_per_receive(const rsi_ble_per_receive_t &p) {
  if (p.cmd_ix != RSI_BLE_PER_RECEIVE_CMD_ID || p.enable > 1) return kInvalid;
  if (p.enable == 0) {
    if (radio().state.test != Test::PerReceive) return kInvalidState;
    end();
    return kOk;
  }
  const uint8_t phy = phy_of_per_rate(p.phy_rate);
  if (phy == 0 || p.rx_chnl_num > RSI_BLE_PER_MAX_CHANNEL || p.tx_chnl_num > RSI_BLE_PER_MAX_CHANNEL ||
      p.freq_hop_en > RSI_BLE_PER_RANDOM_HOPPING) {
    return kInvalid;
  }
  if (const int32_t refused = busy(); refused != kOk) return refused;
  radio().state.per_receive = p;
  start_reception(p.rx_chnl_num, phy, p.access_addr, Test::PerReceive);
  return kOk;
}

// Each successful read consumes what it reports. `out` is zeroed even when the call is refused, as
// it is during a direct test mode test.
int32_t nwp_ble_per_stats(rsi_bt_per_stats_t *out) {
  TestRadio &r = radio();
  *out = {};
  if (r.state.test == Test::PerTransmit) {
    const uint64_t sent = packets_sent_so_far();
    out->tx_dones = clamp16(sent - r.sent_reported);
    // The full count is marked as reported, so packets that clamp16 cut off do not reappear in the
    // next read.
    r.sent_reported = sent;
  } else if (r.state.test == Test::PerReceive) {
    const NwpBleTestReception seen = look();
    out->crc_pass_cnt = clamp16(seen.crc_pass);
    out->crc_fail_cnt = clamp16(seen.crc_fail);
    out->rssi = static_cast<int8_t>(seen.crc_pass + seen.crc_fail == 0 ? 0 : seen.rssi_dbm);
  } else {
    return kInvalidState;
  }
  r.state.stats_reads++;
  return kOk;
}

// Runs until nwp_ble_end_test, a power-off or a reset. `length` needs no check, since the whole
// uint8_t range is allowed.
int32_t nwp_ble_tx_test(uint8_t channel, uint8_t phy, uint8_t length, uint8_t payload_type) {
  if (channel > RSI_BLE_PER_MAX_CHANNEL || !valid_phy(phy) || payload_type > RSI_BLE_PER_MAX_PAYLOAD_TYPE) {
    return kInvalid;
  }
  if (const int32_t refused = busy(); refused != kOk) return refused;
  NwpBleTestTransmission t = {};
  t.channel = channel;
  t.phy = phy;
  t.access_address = RSI_BLE_TEST_ACCESS_ADDRESS;
  t.length = length;
  t.payload_type = payload_type;
  t.mode = RSI_BLE_PER_BURST_MODE;
  t.hopping = RSI_BLE_PER_NO_HOPPING;
  t.power_dbm = kNwpBleTestModePowerDbm;
  t.packet_ns = nwp_ble_test_packet_ns(phy, length);
  t.packet_period_ns = nwp_ble_test_interval_ns(phy, length);
  start_transmission(t, Test::Transmitter);
  return kOk;
}

int32_t nwp_ble_rx_test(uint8_t channel, uint8_t phy, uint8_t modulation) {
  if (channel > RSI_BLE_PER_MAX_CHANNEL || !valid_phy(phy) || modulation > 1) return kInvalid;
  if (const int32_t refused = busy(); refused != kOk) return refused;
  start_reception(channel, phy, RSI_BLE_TEST_ACCESS_ADDRESS, Test::Receiver);
  return kOk;
}

// PER tests are refused here, as they are stopped by their own command with enable 0. A
// transmitter test reports 0 packets.
int32_t nwp_ble_end_test(uint16_t *packets) {
  TestRadio &r = radio();
  *packets = 0;
  if (r.state.test != Test::Transmitter && r.state.test != Test::Receiver) return kInvalidState;
  if (r.state.test == Test::Receiver) {
    // No earlier look has taken packets from this test, because nwp_ble_per_stats refuses it, so
    // this one covers the whole run.
    r.received_good += look().crc_pass;
    *packets = clamp16(r.received_good);
  }
  end();
  return kOk;
}
