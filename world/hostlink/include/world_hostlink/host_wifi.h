// The in-world host's Wi-Fi: once the device has announced channel 1 the
// host asks for Init, then a Scan, then (when a network is given) a
// Connect, each after the answer to the one before, and reports every
// answer as one line ("wifi init: ok, mac 02:17:91:7A:00:01"). Frames from
// channel 2 go to a sink (the launcher's host TAP); send_frame() gives the
// device one.
//
// Not thread-safe: the simulation's running context only (HostModel's).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host_intercom/clients/wifi.h"
#include "host_intercom/engine.h"

namespace world::hostlink {

struct HostWifiOptions {
  bool enabled = false;
  // The network joined after the scan; empty: Init and Scan only.
  std::string ssid;
  std::string passphrase;
  uint8_t security = static_cast<uint8_t>(host_intercom::wifi::Security::Wpa2);
  // Every whole frame from channel 2; unset: each is reported as a line.
  std::function<void(const std::vector<uint8_t> &frame)> frame_sink;
};

class HostWifi {
 public:
  // Runs an engine action at the next instant (never inside the engine's
  // event hand-out).
  using Later = std::function<void(std::function<void(host_intercom::Engine &)>)>;

  HostWifi(host_intercom::Engine &engine, HostWifiOptions options, Later later);

  // Looks at one engine event. True when it was the Wi-Fi's (a channel-1
  // or channel-2 payload); `line` is then its report, empty for none.
  bool on_event(const host_intercom::Event &event, std::string *line);

  // Sends one Ethernet frame to the device on channel 2; false when the
  // link cannot take it yet.
  bool send_frame(std::span<const uint8_t> frame) { return client_.send_frame(frame); }

 private:
  void next(host_intercom::wifi::RequestType answered);

  HostWifiOptions options_;
  Later later_;
  host_intercom::wifi::WifiClient client_;
};

}  // namespace world::hostlink
