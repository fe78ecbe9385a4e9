// The Wi-Fi service end to end in virtual time: the link service, the
// network start hook and "WifiSrv" on a fresh virtual chip, the simulated
// network processor with an air of access points and an in-process peer on
// their network, and the host side's engine behind USART0 (announcing
// channels 1 and 2 unless told otherwise).
//
// The body runs inside link_test::run; start() brings the services up as
// the boot tables would. Host requests go through send(); what the host
// received is read with responses() and host_payloads().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "nwp_sim.h"
#include "wifi.h"
#include "wifi_internal.h"
#include "world/air.h"

namespace wifi_test {

struct Options {
  std::vector<uint8_t> announce = {1, 2};
  // Runs on the test thread before the run (NWP faults, its configuration).
  std::function<void()> before;
};

link_test::Outcome run(const std::function<void()> &body, const Options &options = {});

// Inside a run: the air (one WPA2 network "home", pass phrase "correct
// horse", unless a test changes it) and its in-process peer.
world::Air &air();
world::InProcessPeer &peer();

// Inside a run: starts the network hook, the link and "WifiSrv", and waits
// until the record "wifi" exists. Every change of the published state is
// recorded (published()).
void start();
Wifi *instance();
const std::vector<WifiBackendState> &published();

// Inside a run: the host sends a request on channel 1.
void send(const std::vector<uint8_t> &request);
std::vector<uint8_t> request(uint8_t type);
std::vector<uint8_t> connect_request(const std::string &ssid, const std::string &passphrase, uint8_t security);

// Inside a run: every channel-1 payload the host received so far, and
// waits (polling each virtual millisecond, at most `limit_ms`) until there
// are `count`.
std::vector<std::vector<uint8_t>> responses();
bool wait_responses(size_t count, uint32_t limit_ms);
// The channel-2 payloads the host received so far.
std::vector<std::vector<uint8_t>> host_payloads();
// The frames of `ether_type` the peer received so far (the device's own
// stack sends IPv6 frames of its own meanwhile).
std::vector<std::vector<uint8_t>> peer_frames(uint16_t ether_type);

// Inside a run: polls `done` every virtual millisecond for at most
// `limit_ms`.
bool wait_until(const std::function<bool()> &done, uint32_t limit_ms);
uint64_t now_ms();

// Inside a run: the state of the Wi-Fi interface's link-local address
// (address 0), read under the stack's lock.
uint8_t link_local_state();

// Brings the station to Connected with the default network; the Connect
// response and the association's backend information are taken.
void connect_home();

// An Ethernet frame: destination, source, EtherType, then `length` - 14
// bytes counting up from `fill`.
std::vector<uint8_t> ethernet_frame(const uint8_t (&destination)[6], const uint8_t (&source)[6],
                                    uint16_t ether_type, size_t length, uint8_t fill = 1);

inline constexpr uint8_t kStationMac[6] = {0x02, 0x17, 0x91, 0x7a, 0x00, 0x01};
inline constexpr uint8_t kPeerMac[6] = {0x02, 0x50, 0x45, 0x45, 0x52, 0x01};
inline constexpr uint8_t kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// Position of `needle` in `text` at or after `from`; npos when absent.
inline size_t find(const std::string &text, const std::string &needle, size_t from = 0) {
  return text.find(needle, from);
}

}  // namespace wifi_test
