// The simulated network processor's BLE controller as the world and the
// tests see it: its radio toward an air (advertising, one connection as
// peripheral, link-layer control and data), its state, and per-call fault
// injection of the BLE calls.
//
// On the air, data travels as L2CAP frames (ATT on channel 4, LE signalling
// on 5, SMP on 6), cut
// into link-layer packets of the connection's data length; link-layer
// control travels as BleLlControl. Addresses are 6 bytes, least significant
// first, as on the air.
//
// Host-side only. Not thread-safe, not interrupt-safe: call from the
// simulation's running context (model code, timed events) or before a run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "nwp_ble_link.h"

using BleAddress = std::array<uint8_t, 6>;

struct BleDeviceAddress {
  uint8_t type = 0;  // 0 public, 1 random
  BleAddress address{};
  bool operator==(const BleDeviceAddress &) const = default;
};

inline constexpr uint16_t kBleCidAtt = 4;
inline constexpr uint16_t kBleCidSignal = 5;  // LE signalling: connection parameter update
inline constexpr uint16_t kBleCidSmp = 6;
// LE signalling codes.
inline constexpr uint8_t kBleSignalConnParamRequest = 0x12;
inline constexpr uint8_t kBleSignalConnParamResponse = 0x13;

struct BleL2capFrame {
  uint16_t cid = 0;
  std::vector<uint8_t> payload;
};

// Link-layer control procedures, with what each carries.
struct BleLlControl {
  enum class Op : uint8_t {
    FeatureReq,      // features
    FeatureRsp,      // features
    LengthReq,       // max_tx_octets, max_tx_time (the sender's)
    LengthRsp,       // max_tx_octets, max_tx_time (the sender's)
    PhyReq,          // tx_phys, rx_phys
    PhyUpdateInd,    // tx_phys, rx_phys (the central's decision)
    ConnUpdateInd,   // interval, latency, timeout
    EncReq,          // rand, ediv, skd (the central's half)
    EncRsp,          // skd (the peripheral's half)
    StartEncReq,     //
    StartEncRsp,     // check: the first 4 bytes of AES(session key, zero block)
    RejectInd,       // error
    TerminateInd,    // error
  };
  Op op = Op::FeatureReq;
  std::array<uint8_t, 8> features{};
  uint16_t max_tx_octets = 0;
  uint16_t max_tx_time = 0;
  uint8_t tx_phys = 0;
  uint8_t rx_phys = 0;
  uint16_t interval = 0;  // units of 1.25 ms
  uint16_t latency = 0;
  uint16_t timeout = 0;  // units of 10 ms
  std::array<uint8_t, 8> rand{};
  uint16_t ediv = 0;
  std::array<uint8_t, 8> skd{};
  std::array<uint8_t, 4> check{};
  uint8_t error = 0;
};

// One unit of the link's traffic in either direction.
struct BleAirPdu {
  bool control = false;
  BleLlControl ll;
  BleL2capFrame frame;
};

// What the radio advertises now.
struct NwpBleAdvertising {
  bool on = false;
  BleDeviceAddress address;  // as advertised (a fresh private address in bonded-only mode)
  std::vector<uint8_t> data;
  std::vector<uint8_t> scan_response;  // what a scan request is answered with
  uint16_t interval_min = 0;  // units of 0.625 ms
  uint16_t interval_max = 0;
  uint8_t filter_policy = 0;  // 0 any, 3 accept list only
};

struct NwpBleConnectRequest {
  BleDeviceAddress central;  // the address the central uses on the air
  uint16_t interval = 24;    // units of 1.25 ms
  uint16_t latency = 0;
  uint16_t timeout = 400;    // units of 10 ms
  int8_t rssi = -50;         // the central's signal as the radio hears it, dBm
};

// The air the radio is attached to. The air owns time: it runs the
// connection events and moves traffic both ways.
class NwpBleAir {
 public:
  virtual ~NwpBleAir() = default;
  // The advertising set changed (or stopped).
  virtual void advertising_changed(const NwpBleAdvertising &advertising) = 0;
  // The peripheral has traffic waiting (taken at the next connection event).
  virtual void peripheral_has_traffic() = 0;
  // The peripheral ended the link (it sent LL_TERMINATE_IND with `reason`).
  virtual void peripheral_terminated(uint8_t reason) = 0;
};

// --- The air's side -------------------------------------------------------------

// Null detaches (no air: advertising reaches no one).
void nwp_ble_sim_set_air(NwpBleAir *air);
// A central's connection request to the advertiser; false when the radio
// does not advertise, or its filter refuses the central.
bool nwp_ble_sim_connect(const NwpBleConnectRequest &request);
// A connection event: the central's traffic in, then up to
// `packet_budget` link-layer packets of the peripheral's traffic out.
std::vector<BleAirPdu> nwp_ble_sim_connection_event(const std::vector<BleAirPdu> &from_central,
                                                    size_t packet_budget);
// The link is gone (the central terminated with `reason`, or the
// supervision time-out, 0x08, ran out).
void nwp_ble_sim_link_lost(uint8_t reason);
// Link-layer packets that `pdu` takes at the present data length.
size_t nwp_ble_sim_packets(const BleAirPdu &pdu);

// --- State, as tests look at it --------------------------------------------------

struct NwpBleSimState {
  NwpBleAdvertising advertising;
  bool connected = false;
  BleDeviceAddress central;           // as on the air
  std::optional<BleDeviceAddress> central_identity;  // when the resolving list resolved it
  bool encrypted = false;
  uint16_t mtu = 23;
  uint16_t interval = 0;
  uint16_t tx_octets = 27;
  uint8_t phy = 1;
  std::vector<BleDeviceAddress> accept_list;
  size_t resolving_list = 0;
  bool address_resolution = false;
  std::array<uint8_t, 16> local_irk{};
  std::vector<uint8_t> local_name;
  uint8_t notify_buffers = 1;
  uint32_t notifications_sent = 0;
  uint32_t indications_sent = 0;
  bool write_pending = false;  // a central's write waits for the firmware
};
NwpBleSimState nwp_ble_sim_state();

// A value of the local attribute table (empty when there is no such handle).
std::vector<uint8_t> nwp_ble_sim_attribute(uint16_t handle);

// After `after` more admitted calls of `call` succeed, the next `count`
// (kNwpFaultForever: all) answer `status` and do nothing else.
void nwp_ble_sim_inject_fault(NwpBleCall call, int32_t status, uint32_t count = 1, uint32_t after = 0);

// A controller that reports the MTU the central asked for as it came
// (below 23 too) rather than the MTU in force on the link.
void nwp_ble_sim_report_mtu_as_asked(bool as_asked);

// Back to a radio that does nothing: no database beyond its own GAP and
// GATT services, no lists, no link, no faults. nwp_sim_reset calls it.
void nwp_ble_sim_reset();

// The network processor's own GAP service: the Peripheral Preferred
// Connection Parameters it shows (units of 1.25 ms, of 10 ms).
inline constexpr uint16_t kNwpBlePreferredIntervalMin = 12;  // 15 ms
inline constexpr uint16_t kNwpBlePreferredIntervalMax = 24;  // 30 ms
inline constexpr uint16_t kNwpBlePreferredLatency = 0;
inline constexpr uint16_t kNwpBlePreferredTimeout = 400;     // 4 s
// The largest ATT MTU the network processor takes.
inline constexpr uint16_t kNwpBleMaxMtu = 247;
