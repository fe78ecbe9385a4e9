// The in-world host: the host side's protocol engine behind the USART0 line,
// stepping in virtual time. By default it synchronises with the firmware's
// git hash, announces every channel 0 to 9 and reports every event, one
// line of text each, to the caller's sink (input events as what they are);
// it can set a status-light preset once the device's channel is open.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context or from the host thread while no run is in
// progress; build it after the chip and before the run, destroy it after.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "host_intercom/clients/ble_host.h"
#include "host_intercom/clients/matter.h"
#include "host_intercom/engine.h"
#include "host_intercom/virtual_host.h"
#include "vchip_siwx917/virtual_chip.h"
#include "world_hostlink/host_line.h"
#include "world_hostlink/host_wifi.h"

namespace world::hostlink {

// The host's Matter: once the device has opened channel 8, the
// Initialization with this hardware version and certification declaration.
struct HostMatterOptions {
  uint8_t hardware_version = 1;
  std::string hardware_version_text = "1";
  std::vector<uint8_t> declaration = host_intercom::matter::test_declaration();
};

struct HostModelOptions {
  // The handshake's control string; empty takes the build's git hash.
  std::string control_string;
  host_intercom::HandshakeVariant variant = host_intercom::HandshakeVariant::Symmetric;
  // The host UART's rate; a device at another rate is not understood.
  uint32_t baud = HostLine::kHostBaud;
  // The host hears a steady run of the device's bytes at once
  // (HostLine::hear_runs_at_once); false: byte by byte.
  bool hear_runs_at_once = true;
  std::vector<uint8_t> announce = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // One line per event (describe()); heartbeats only when asked, since the
  // device sends one every 5 s.
  std::function<void(host_intercom::Time at, const std::string &line)> report;
  bool report_heartbeats = false;
  // Sent on channel 3 once the device has opened it (empty: nothing), so
  // the status light shows that the host is there.
  std::vector<uint8_t> light_at_sync;
  // Wi-Fi: Init, Scan and a Connect to this network once channel 1 is
  // open, each answer reported as a line (host_wifi.h).
  HostWifiOptions wifi;
  // Once the device has opened channel 5: BLE Init, the four services with
  // these values, Enable; the central's writes are confirmed (and reported).
  std::optional<std::vector<host_intercom::ble::ServiceValues>> ble_values;
  // Matter brought up as HostMatterOptions says (none: channel 8 is left
  // alone).
  std::optional<HostMatterOptions> matter;
  // Every event as it is, before report.
  std::function<void(const host_intercom::Event &event, host_intercom::Time at)> events;
};

class HostModel {
 public:
  // Puts the engine on `line`; it starts at the next simulation point.
  // `line` and `core` must outlive the model. Not thread-safe.
  HostModel(vchip::siwx917::UartLine &line, vchip::siwx917::CoreLink &core, HostModelOptions options);
  HostModel(const HostModel &) = delete;
  HostModel &operator=(const HostModel &) = delete;

  // Runs `action` on the engine (send, announce, inject a fault) and carries
  // its effects to the line. Running context only; not thread-safe.
  void act(const std::function<void(host_intercom::Engine &, host_intercom::Time now)> &action);

  // Sends one Ethernet frame to the device on channel 2 (the host's own
  // network). Running context only; not thread-safe.
  bool send_ethernet(std::span<const uint8_t> frame);

  // Asks the device to open its Matter commissioning window; the pairing
  // codes it answers are reported like every channel-8 message ("matter:
  // manual pairing code ..."). False while channel 8 is not open. Running
  // context only; not thread-safe.
  bool commission_matter();

  // The engine and the line, to look at. Not thread-safe.
  const host_intercom::Engine &engine() const { return engine_; }
  const HostLine &line() const { return line_; }

 private:
  void on_event(const host_intercom::Event &event, host_intercom::Time at);
  void on_ble_event(const host_intercom::Event &event);
  void send_ble(const std::vector<host_intercom::ble::Frame> &frames);

  HostModelOptions options_;
  vchip::siwx917::CoreLink &core_;
  bool light_sent_ = false;
  bool matter_initialised_ = false;
  std::optional<host_intercom::ble::HostScript> ble_;
  host_intercom::Engine engine_;
  std::unique_ptr<HostWifi> wifi_;
  host_intercom::EngineVirtualHost host_;
  HostLine line_;
};

// The in-world host on the chip's USART0. Host thread, before the run;
// not thread-safe.
std::unique_ptr<HostModel> attach_host_model(vchip::siwx917::VirtualChip &chip, HostModelOptions options = {});

// One line of text for an event ("synchronised", "device ready: Wifi",
// "input: button Ok press", "matter: light on", "frame ch 3 (6 bytes): 01
// 02 ..."); empty for
// the host's own RTS changes.
// Thread-safe.
std::string describe(const host_intercom::Event &event);

// The git hash the firmware of this build was stamped with. Thread-safe.
const char *build_git_hash();

}  // namespace world::hostlink
