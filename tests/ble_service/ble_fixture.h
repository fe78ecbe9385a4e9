// The BLE service end to end: the firmware's link, NVM and BLE service on
// the virtual chip, the host's engine behind USART0 speaking channel 5, and
// the world's air with a central, all in virtual time.
//
// Inside a body (ble_test::run): the link is up, the network processor runs
// with its driver threads, the record "wifi" and the NVM store exist, and
// "BleSrv" runs as the service table starts it. The host sends frames with
// send(); what the device sent back is read with frames() / wait_frame().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ble.h"
#include "host_intercom/clients/ble.h"
#include "host_intercom/clients/ble_host.h"
#include "link_fixture.h"
#include "nor_flash.h"
#include "world/ble_air.h"
#include "world/ble_central.h"

namespace ble_test {

namespace hb = host_intercom::ble;

struct Options {
  bool start_nwp = true;         // boot the network processor before the service
  std::string control_string;    // the host's handshake (empty: the firmware's own)
  bool bring_up = false;         // Init, the four services and Enable before the body
  world::ble::AirConfig air;
  // Runs once the store is open, before "BleSrv" starts.
  std::function<void()> before_start;
  // Flash kept between runs (a reboot keeps the bond); null: a fresh one.
  NorFlash *flash = nullptr;
};

struct Outcome {
  link_test::Outcome link;
};

// The world of one run.
struct World {
  world::ble::Air *air;
  Ble *ble;
  hb::HostScript *host;  // the host's script and mirror (bring_up and the helpers use it)
};

Outcome run(const std::function<void(World &)> &body, const Options &options = {});

// --- Inside a body -------------------------------------------------------------

// Sends one frame (or raw bytes) from the host on channel 5.
void send(const hb::Frame &frame);
void send_raw(const std::vector<uint8_t> &payload);
// Every channel-5 frame the host received so far, decoded (and with the
// virtual time in ms at which it arrived).
std::vector<hb::Frame> frames();
std::vector<std::pair<double, hb::Frame>> timed_frames();
// Waits (in virtual time, at most `limit_ms`) until a frame matching `match`
// arrived after the first `after` frames; returns it.
std::optional<hb::Frame> wait_frame(const std::function<bool(const hb::Frame &)> &match, size_t after = 0,
                                    uint32_t limit_ms = 3000);
// The next system Response to `command` after the first `after` frames.
std::optional<hb::Frame> wait_answer(hb::SystemCommand command, size_t after, uint32_t limit_ms = 3000);
// Sends a system request and waits for its answer.
std::optional<hb::Frame> ask(hb::SystemCommand command, std::vector<uint8_t> data = {});

// Brings BLE up as the default host does: Init, the services, Enable;
// true once the device advertises.
bool bring_up(World &world);

// Waits until `done` or `limit_ms` passed (polling every tick).
bool wait_until(const std::function<bool()> &done, uint32_t limit_ms = 5000);
// Virtual time now in ms.
double now_ms();
// The firmware's log so far.
std::string log();

// Connects `central`, exchanges the MTU, discovers and pairs; true when all
// went well and the host heard "Connected".
bool connect_and_pair(World &world, world::ble::Central &central);

// Feeds the device's frames to the host script (confirming the central's
// writes) from the first `from` frames on; returns what the central wrote.
std::vector<host_intercom::ble::Mirror::Written> serve_host(World &world, size_t *from);

}  // namespace ble_test
