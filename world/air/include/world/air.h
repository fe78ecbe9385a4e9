// The air around the chip's radio: access points (name, BSSID, channel,
// security, pass phrase, signal strength) that appear, vanish and change on
// a script, from a test or from a person's command lines, and the network
// behind them that carries the station's frames.
//
// Every access point bridges onto one network (an AirNetwork: an in-process
// peer, or a Linux TAP device). A group-addressed frame the station sends
// reaches the network and comes back to the station too, as an access point
// repeats it to every station of its cell.
//
// Thread-safety: the access-point calls, command() and at() are thread-safe
// (changes take effect at the simulation's next point). The NwpAir calls and
// to_station() run in the simulation's context only.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nwp_sim.h"

namespace world {

// What carries the frames of the access points' network.
class AirNetwork {
 public:
  virtual ~AirNetwork() = default;
  // A frame from the station (simulation context).
  virtual void from_station(const uint8_t *frame, size_t length) = 0;
};

class Air final : public NwpAir {
 public:
  // Attaches itself to the network processor's radio. Build it before the
  // run; destroy it after.
  Air();
  ~Air() override;
  Air(const Air &) = delete;
  Air &operator=(const Air &) = delete;

  // Adds or replaces (by BSSID) an access point. Thread-safe.
  void put(const NwpAccessPoint &ap);
  // Removes the access points of a name; false when there was none.
  // Thread-safe.
  bool remove(const std::string &ssid);
  // Changes the access points of a name; false when there was none.
  // Thread-safe.
  bool change(const std::string &ssid, const std::function<void(NwpAccessPoint &)> &edit);
  std::vector<NwpAccessPoint> list() const;  // Thread-safe.

  // Runs `action` on the air at virtual time `at_ms` (a script).
  // Thread-safe before the run; simulation context during it.
  void at(uint64_t at_ms, std::function<void(Air &)> action);

  // The network behind the access points (null: frames are dropped). Set it
  // before the run; it must outlive the air's use of it.
  void set_network(AirNetwork *network) { network_ = network; }

  // A frame from the network for the station, as the access point `bssid`
  // sends it (every access point when none is given). Simulation context.
  void to_station(const uint8_t *frame, size_t length, std::optional<sl_mac_address_t> bssid = std::nullopt);

  // One command line: "ap add SSID open|wpa|wpa2|wpa3|wep|mixed|transition
  // [PASSPHRASE] [channel N] [rssi DBM] [bssid XX:XX:XX:XX:XX:XX]",
  // "ap remove SSID", "ap set SSID rssi DBM|channel N|passphrase TEXT", "ap
  // list". Returns the one-line answer; empty when the line is not an "ap"
  // command. Thread-safe.
  std::string command(const std::string &line);

  // NwpAir.
  std::vector<NwpAccessPoint> access_points() const override;
  void station_frame(const sl_mac_address_t &bssid, const uint8_t *frame, size_t length) override;

 private:
  void changed();

  mutable std::mutex mutex_;
  std::vector<NwpAccessPoint> aps_;
  AirNetwork *network_ = nullptr;
  uint8_t next_bssid_ = 1;
};

// A network that a test drives in-process: it keeps every frame the station
// sent and calls `on_frame` with each (simulation context); send() gives
// the station a frame.
class InProcessPeer final : public AirNetwork {
 public:
  explicit InProcessPeer(Air &air) : air_(air) {}
  void from_station(const uint8_t *frame, size_t length) override;
  void send(const std::vector<uint8_t> &frame) { air_.to_station(frame.data(), frame.size()); }
  const std::vector<std::vector<uint8_t>> &received() const { return received_; }
  void clear() { received_.clear(); }
  std::function<void(InProcessPeer &, const std::vector<uint8_t> &)> on_frame;

 private:
  Air &air_;
  std::vector<std::vector<uint8_t>> received_;
};

// An access point with defaults for what is not given: channel 6,
// -45 dBm, a BSSID of the form 02:A1:00:00:00:nn.
NwpAccessPoint access_point(const std::string &ssid, sl_wifi_security_t security,
                            const std::string &passphrase = "");

// "02:17:91:7A:00:01" for a MAC address; parse_mac for the reverse.
std::string mac_text(const sl_mac_address_t &mac);
bool parse_mac(const std::string &text, sl_mac_address_t *mac);

}  // namespace world
