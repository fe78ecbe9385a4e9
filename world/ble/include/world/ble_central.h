// A BLE central, as a phone uses a peripheral: scan, connect, exchange the
// MTU (either side asking), discover services, characteristics and
// descriptors, read, write with and without response, subscribe to
// notifications and indications, answer the peripheral's connection
// parameter requests, pair (LE Secure Connections or legacy, Just Works),
// bond, reconnect with the bond through a private address, forget.
//
// An independent second implementation of the peer's side: its ATT client
// and Security Manager initiator share no code with the simulated
// controller (its toolbox is ble_central_crypto.h).
//
// Operations queue and run one at a time in virtual time; `busy()` says
// whether one runs or waits. What they found stays readable afterwards.
// Not thread-safe, not interrupt-safe: the simulation's running context.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "world/ble_air.h"
#include "world/ble_central_crypto.h"

namespace world::ble {

using Bytes = std::vector<uint8_t>;

// What the central keeps of a bonded peripheral (keys most significant
// byte first).
struct Bond {
  BleDeviceAddress identity;  // the peripheral's identity address
  crypto::U128 irk{};         // the peripheral's IRK
  crypto::U128 ltk{};
  uint16_t ediv = 0;
  std::array<uint8_t, 8> rand{};
  bool secure_connections = false;
};

struct Descriptor {
  uint16_t handle = 0;
  Bytes uuid;  // as on the air, least significant byte first
};

struct Characteristic {
  uint16_t declaration = 0;
  uint16_t value_handle = 0;
  uint8_t properties = 0;
  Bytes uuid;
  std::vector<Descriptor> descriptors;
  uint16_t cccd = 0;  // 0: none
};

struct Service {
  uint16_t start = 0;
  uint16_t end = 0;
  Bytes uuid;
  std::vector<Characteristic> characteristics;
};

struct CentralConfig {
  BleDeviceAddress identity{1, {0x0C, 0x0B, 0x0A, 0x09, 0x08, 0xC7}};  // static random
  crypto::U128 irk = {0x7A, 0x12, 0x5E, 0x33, 0x90, 0x01, 0x4B, 0xC2, 0x19, 0x66, 0xD0, 0x3F, 0x81, 0x24, 0xA5, 0x0E};
  bool private_address = true;  // connect through a resolvable private address
  uint16_t mtu = 247;           // what exchange_mtu asks for
  bool secure_connections = true;
  bool data_length_extension = true;
  bool le_2m = true;
  uint8_t io_capability = 3;  // NoInputNoOutput
  int8_t rssi = -50;           // how strong the peripheral hears it, dBm
  bool accept_connection_parameters = true;  // a peripheral's update request
  uint64_t seed = 1;
  // Test behaviours of a misbehaving or slow phone.
  uint32_t confirm_delay_ms = 0;        // indications confirmed this late
  bool leave_after_encryption = false;  // a pairing cut off before the key exchange
};

// A value the peripheral sent unasked.
struct ValueReceived {
  uint16_t handle = 0;
  Bytes value;
  bool indication = false;
  uint64_t at_ns = 0;
};

// A peripheral's request for other connection parameters (units: 1.25 ms,
// events, 10 ms).
struct ParameterRequest {
  uint16_t min_interval = 0;
  uint16_t max_interval = 0;
  uint16_t latency = 0;
  uint16_t timeout = 0;
  bool operator==(const ParameterRequest &) const = default;
};

// How an operation ended.
struct Outcome {
  bool ok = false;
  uint8_t att_error = 0;  // ATT error code, 0 when none
  Bytes value;            // a read's value
};

// Pairing as the central saw it.
struct PairingOutcome {
  bool done = false;
  bool ok = false;
  uint8_t failure = 0;  // SMP reason, or 0
  bool secure_connections = false;
};

class Central final : public CentralEndpoint {
 public:
  explicit Central(Air &air, CentralConfig config = {});
  ~Central() override;

  // --- Link -------------------------------------------------------------------
  // The advertiser as heard now.
  std::optional<AdvertisingReport> scan() const { return air_.scan(); }
  // Whether a report comes from the bonded peripheral (its identity, or a
  // private address its IRK resolves).
  bool from_bonded_peripheral(const AdvertisingReport &report) const;
  // Connects with a fresh private address (or the identity address when
  // privacy is off). Units: 1.25 ms, 10 ms.
  bool connect(uint16_t interval = 24, uint16_t latency = 0, uint16_t timeout = 400);
  void disconnect();
  bool connected() const { return connected_; }
  bool encrypted() const { return encrypted_; }
  uint8_t disconnect_reason() const { return disconnect_reason_; }
  BleDeviceAddress address_in_use() const { return own_; }

  // --- Operations (queued) ---------------------------------------------------------
  void exchange_mtu();
  void discover();
  void read(uint16_t handle);
  void write(uint16_t handle, Bytes value, bool with_response = true);
  // Writes the CCCD of the value at `value_handle` (1 notify, 2 indicate).
  void subscribe(uint16_t value_handle, uint16_t bits);
  void update_connection(uint16_t interval, uint16_t latency = 0, uint16_t timeout = 400);
  // Pairs (and bonds), as the configuration says.
  void pair();
  // Starts encryption with the stored bond.
  void encrypt();
  // Drops the bond.
  void forget() { bond_.reset(); }
  // Takes a bond made earlier (a phone that kept it over a device reboot).
  void adopt(const Bond &bond) { bond_ = bond; }

  // --- Outside the protocol ------------------------------------------------------
  // Queues an L2CAP frame on `cid` or a link-layer control PDU as given,
  // as a central that breaks the protocol would; an answer to it is
  // ignored (a response goes to an operation only while one waits).
  void send_raw(uint16_t cid, Bytes payload) { send_frame(cid, std::move(payload)); }
  void send_raw_control(const BleLlControl &control) { send_control(control); }
  // Whether frames still wait for the air.
  bool sending() const { return !outgoing_.empty(); }

  bool busy() const { return running_ || !pending_.empty(); }
  const Outcome &last() const { return last_; }
  const PairingOutcome &pairing() const { return pairing_; }
  bool encryption_failed() const { return encryption_failed_; }

  // --- What it learnt -----------------------------------------------------------
  uint16_t mtu() const { return mtu_; }
  const std::vector<Service> &services() const { return services_; }
  // The first characteristic with `uuid` (air order), if discovered.
  const Characteristic *characteristic(const Bytes &uuid) const;
  const std::vector<ValueReceived> &received() const { return received_; }
  void clear_received() { received_.clear(); }
  const std::optional<Bond> &bond() const { return bond_; }
  const std::vector<ParameterRequest> &parameter_requests() const { return parameter_requests_; }

  // CentralEndpoint.
  std::vector<BleAirPdu> take_outgoing(size_t packet_budget,
                                       const std::function<size_t(const BleAirPdu &)> &packets) override;
  void receive(const std::vector<BleAirPdu> &pdus) override;
  void link_changed(bool up, uint8_t reason) override;

 private:
  using Step = std::function<void()>;
  using AttHandler = std::function<void(const Bytes &response)>;

  void queue(Step step);
  void run_next();
  void finish(Outcome outcome = {true, 0, {}});
  void send_att(Bytes pdu, AttHandler handler);
  void send_frame(uint16_t cid, Bytes payload);
  void send_control(const BleLlControl &control);
  void att_in(const Bytes &pdu);
  void control_in(const BleLlControl &control);
  // LE signalling: the peripheral's connection parameter update request.
  void signal_in(const Bytes &pdu);
  void random(uint8_t *out, size_t length);
  static void confirm_later(void *context);

  // Discovery (central_gatt.cpp).
  void discover_services(uint16_t from);
  void discover_characteristics(size_t service, uint16_t from);
  void discover_descriptors(size_t service, size_t characteristic, uint16_t from);
  void finish_discovery();

  // Security (central_smp.cpp).
  void smp_in(const Bytes &pdu);
  void smp_fail(uint8_t reason, bool tell);
  void smp_distribute();
  void start_encryption(const crypto::U128 &key, const std::array<uint8_t, 8> &rand, uint16_t ediv);
  void encryption_in(const BleLlControl &control);

  Air &air_;
  CentralConfig config_;
  uint64_t random_state_;
  bool connected_ = false;
  bool encrypted_ = false;
  uint8_t disconnect_reason_ = 0;
  BleDeviceAddress own_;
  BleDeviceAddress peer_;
  uint16_t mtu_ = 23;
  std::deque<BleAirPdu> outgoing_;
  size_t front_sent_ = 0;  // packets of the first PDU already sent

  std::deque<Step> pending_;
  bool running_ = false;
  AttHandler att_handler_;
  Outcome last_;

  std::vector<Service> services_;
  std::vector<ValueReceived> received_;
  std::vector<ParameterRequest> parameter_requests_;
  std::optional<Bond> bond_;

  // Pairing and encryption in progress.
  struct Smp {
    bool active = false;
    bool sc = false;
    std::array<uint8_t, 7> preq{};
    std::array<uint8_t, 7> pres{};
    uint8_t init_keys = 0;
    uint8_t resp_keys = 0;
    crypto::KeyPair own{};
    crypto::U256 peer_x{};
    crypto::U256 peer_y{};
    crypto::U256 dhkey{};
    crypto::U128 own_nonce{};
    crypto::U128 peer_nonce{};
    crypto::U128 peer_confirm{};
    crypto::U128 mac_key{};
    crypto::U128 key{};
    uint8_t received = 0;
    Bond bond;
    bool got_confirm = false;
  } smp_;
  PairingOutcome pairing_;
  struct Encryption {
    bool active = false;
    crypto::U128 key{};
    std::array<uint8_t, 8> skd_m{};
    crypto::U128 session{};
  } enc_;
  bool encryption_failed_ = false;
  uint32_t confirms_due_ = 0;
  std::vector<uint32_t> confirm_events_;  // pending delayed confirmations
};

}  // namespace world::ble
