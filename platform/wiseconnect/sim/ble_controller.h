// The simulated BLE controller's inner state, shared by its parts: the link
// layer and GAP (ble_controller.cpp), the GATT server (ble_att_server.cpp)
// and the Security Manager (ble_smp_responder.cpp).
//
// Host-side only; not thread-safe (the simulation's running context).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "ble_security_toolbox.h"
#include "nwp_ble_sim.h"

namespace nwp_ble {

using Bytes = std::vector<uint8_t>;

struct Attribute {
  Bytes type;            // 2 or 16 bytes, least significant first, as on the air
  uint8_t properties = 0;
  uint16_t config = 0;
  Bytes value;           // what the central reads
  Bytes local;           // what rsi_ble_get_local_att_value gives (as the firmware added it)
  bool is_service = false;
  uint16_t group_end = 0;  // of a service declaration
};

struct ResolvingEntry {
  BleDeviceAddress identity;
  Block peer_irk{};
  Block local_irk{};
};

// The Security Manager's pairing in progress.
struct Pairing {
  enum class Phase : uint8_t {
    Idle,
    WaitResponse,   // the firmware is to answer the pairing request
    PublicKey,      // Secure Connections: waiting for the central's key
    Confirm,        // waiting for the central's confirm (legacy) / random (SC)
    Random,
    DhKeyCheck,
    Encrypt,        // keys agreed; the central is to start encryption
    Distribute,     // encrypted; keys are exchanged
    Done,
  };
  Phase phase = Phase::Idle;
  bool secure_connections = false;
  uint8_t preq[7]{};
  uint8_t pres[7]{};
  uint8_t init_keys = 0;  // what the central distributes
  uint8_t resp_keys = 0;  // what we distribute
  P256KeyPair own{};
  Coordinate peer_x{};
  Coordinate peer_y{};
  Coordinate dhkey{};
  Block own_nonce{};
  Block peer_nonce{};
  Block peer_confirm{};
  Block mac_key{};
  Block key{};  // LTK (SC) or STK (legacy)
  // The bond's own key for a legacy pairing, sent in key distribution.
  Block dist_ltk{};
  uint16_t dist_ediv = 0;
  std::array<uint8_t, 8> dist_rand{};
  // What the central distributed.
  Block remote_irk{};
  BleDeviceAddress remote_identity;
  Block remote_ltk{};
  uint16_t remote_ediv = 0;
  std::array<uint8_t, 16> remote_rand{};
  uint8_t keys_received = 0;
};

struct Link {
  bool up = false;
  BleDeviceAddress central;                    // as on the air
  std::optional<BleDeviceAddress> identity;    // resolved through the resolving list
  BleDeviceAddress own;                        // the address we used
  uint16_t interval = 0;
  uint16_t latency = 0;
  uint16_t timeout = 0;
  int8_t rssi = 0;
  uint16_t mtu = 23;
  uint16_t mtu_asked = 0;  // an MTU exchange this device started: what it asked for
  uint8_t signal_id = 0;   // the last L2CAP signalling identifier used
  uint16_t tx_octets = 27;
  uint16_t tx_time = 328;
  uint8_t phy = 1;
  std::array<uint8_t, 8> peer_features{};
  bool encrypted = false;
  bool sc_key = false;
  Block ltk{};
  // Encryption start in progress.
  bool enc_pending = false;
  bool ltk_awaited = false;
  std::array<uint8_t, 8> skd_m{};
  std::array<uint8_t, 8> skd_s{};
  Block session_key{};
  // A central's write held for the firmware.
  bool write_pending = false;
  uint16_t write_handle = 0;
  Bytes write_value;
  uint16_t indication_pending = 0;  // handle; 0 none
  std::deque<BleAirPdu> outgoing;
  size_t front_sent = 0;  // packets of the first PDU already on the air
  size_t notifications_queued = 0;
  // A notification waiting for a buffer, with the firmware's answer token.
  bool notify_waiting = false;
  uint32_t notify_token = 0;
  BleAirPdu notify_pdu;
  std::map<uint16_t, uint16_t> cccd;  // CCCD handle -> value
  Pairing pairing;
};

struct Controller {
  NwpBleAir *air = nullptr;
  Bytes local_name;
  BleAddress random_address{};
  Bytes advertise_data;
  Bytes scan_response_data;
  rsi_ble_req_adv_t adv_parameters{};
  NwpBleAdvertising advertising;
  std::vector<BleDeviceAddress> accept_list;
  std::vector<ResolvingEntry> resolving_list;
  bool address_resolution = false;
  uint16_t rpa_timeout_s = 900;
  uint8_t privacy_mode = 0;
  Block local_irk{};
  std::map<uint16_t, Attribute> attributes;
  uint16_t next_handle = 1;
  uint16_t last_service = 0;  // start handle of the service being built
  uint8_t notify_buffers = 1;
  Link link;
  std::deque<NwpBleEvent> events;
  struct Fault {
    int32_t status = 0;
    uint32_t after = 0;
    uint32_t count = 0;
  } faults[static_cast<size_t>(NwpBleCall::Count)];
  uint32_t notifications_sent = 0;
  uint32_t indications_sent = 0;
  bool mtu_event_as_asked = false;  // the MTU event carries the central's value unclamped
};


Controller &controller();

// The controller's own address (the configuration's public one).
BleAddress public_address();
// Whether `address` names the present link's central (as on the air or
// by its identity).
bool is_link_central(const uint8_t *address);

// Queues an event for the driver and rings the network processor's line.
void post_event(const NwpBleEvent &event);
NwpBleEvent make_event(NwpBleEventKind kind);
void fill_address(uint8_t *out, const BleAddress &address);
// Queues traffic toward the central and tells the air.
void send_pdu(const BleAirPdu &pdu);
void send_frame(uint16_t cid, Bytes payload);
void send_control(const BleLlControl &control);

// Random bytes from the network processor's generator.
void random_bytes(uint8_t *out, size_t length);
// A resolvable private address from `irk`.
BleAddress make_rpa(const Block &irk);
bool rpa_matches(const Block &irk, const BleAddress &address);
bool is_rpa(const BleDeviceAddress &address);

// The answer to a call that waited (nwp_ble_set_local_value's token).
void nwp_ble_answer(uint32_t token, int32_t status);

// GATT server.
void att_reset();
// The Device Name value follows the local name.
void att_reset_name();
void att_receive(const Bytes &pdu);
void att_link_up();
void att_link_down();
// The firmware's answer to a notification's wait.
void att_buffers_freed();

// Security Manager.
void smp_receive(const Bytes &pdu);
void smp_link_down();
// Encryption came up with the pairing's key: key distribution starts.
void smp_encrypted();
// The key to start encryption with when the pairing just made one.
std::optional<Block> smp_fresh_key();

}  // namespace nwp_ble
