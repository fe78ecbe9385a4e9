// The BLE air around the chip's radio: what a scanning central sees of the
// advertiser, and the one connection in virtual time, whose connection
// events move link-layer packets both ways.
//
// A connection event every connection interval carries up to
// `packets_per_event` link-layer packets each way (a packet holds one
// data-length's worth of an L2CAP frame, or one control PDU). A link whose
// peer falls silent is lost after the supervision time-out. Before any
// exchange the ATT MTU is 23 and the data length 27 octets.
//
// Not thread-safe, not interrupt-safe: call from the simulation's running
// context (model code, a test body on the virtual core) or before a run.
// One air per run; it attaches itself to the network processor's radio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "nwp_ble_sim.h"

namespace world::ble {

struct AirConfig {
  size_t packets_per_event = 6;
};

// What a scanner hears: one advertising report.
struct AdvertisingReport {
  BleDeviceAddress address;
  std::vector<uint8_t> data;
  std::vector<uint8_t> scan_response;  // the answer to a scan request
  uint16_t interval_min = 0;  // units of 0.625 ms
  uint16_t interval_max = 0;
  bool connectable = true;
};

// The central's end of the connection, as the air drives it.
class CentralEndpoint {
 public:
  virtual ~CentralEndpoint() = default;
  // Up to `packet_budget` packets to send in this connection event;
  // `packets` tells what one PDU takes.
  virtual std::vector<BleAirPdu> take_outgoing(size_t packet_budget,
                                               const std::function<size_t(const BleAirPdu &)> &packets) = 0;
  // What the peripheral sent in this connection event.
  virtual void receive(const std::vector<BleAirPdu> &pdus) = 0;
  // The connection is up (true) or gone with `reason` (false).
  virtual void link_changed(bool up, uint8_t reason) = 0;
};

class Air final : public NwpBleAir {
 public:
  explicit Air(AirConfig config = {});
  ~Air() override;
  Air(const Air &) = delete;
  Air &operator=(const Air &) = delete;

  // The advertiser as a scanner hears it now; none while it is silent or
  // out of range.
  std::optional<AdvertisingReport> scan() const;

  // Asks the advertiser for a connection at its next advertising event;
  // the answer comes through `central`'s link_changed. False when nothing
  // advertises or a link exists.
  bool connect(CentralEndpoint &central, const NwpBleConnectRequest &request);
  // The central ends the link (LL_TERMINATE_IND with `reason`).
  void terminate(uint8_t reason = 0x13);
  // The peer's radio falls silent (true) or comes back; a silence longer
  // than the supervision time-out ends the link on both sides.
  void set_out_of_range(bool out_of_range);

  bool connected() const { return central_ != nullptr && up_; }
  uint16_t interval() const { return interval_; }
  size_t packets_per_event() const { return config_.packets_per_event; }
  // Connection events run so far on this link, and packets carried.
  uint64_t events() const { return events_; }
  uint64_t packets_to_central() const { return packets_to_central_; }
  uint64_t packets_to_peripheral() const { return packets_to_peripheral_; }
  // The central tells the air it has traffic (nothing to do: events run
  // every interval anyway).
  void central_has_traffic() {}

  // NwpBleAir.
  void advertising_changed(const NwpBleAdvertising &advertising) override;
  void peripheral_has_traffic() override {}
  void peripheral_terminated(uint8_t reason) override;

 private:
  static void on_event(void *context);
  static void on_connect(void *context);
  void schedule_event();
  void end_link(uint8_t reason, bool tell_peripheral);

  AirConfig config_;
  NwpBleAdvertising advertising_;
  CentralEndpoint *central_ = nullptr;
  bool up_ = false;
  NwpBleConnectRequest request_;
  uint16_t interval_ = 0;
  uint16_t timeout_ = 0;
  bool out_of_range_ = false;
  uint64_t silent_since_ns_ = 0;
  uint32_t event_id_ = 0;  // the pending timed event (0: none)
  uint64_t events_ = 0;
  uint64_t packets_to_central_ = 0;
  uint64_t packets_to_peripheral_ = 0;
};

}  // namespace world::ble
