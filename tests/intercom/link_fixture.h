// Runs the host link end to end: the firmware's link service and hardware
// layer on a fresh virtual chip under the kernel, with the host side's
// protocol engine behind the world's USART0 line, in virtual time.
//
// The body runs as the task "TestMain" (priority 16) after the late hardware
// initialisation; it starts the link with start_link(). Host actions from the
// body go through act(), which carries their effects to the line. The
// board's inputs are reached through chip().board(), and the status light
// is recorded from the start (light()).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device_test.h"
#include "host_intercom/engine.h"
#include "intercom.h"
#include "vchip_siwx917/chip.h"
#include "world/light_recorder.h"

namespace link_test {

struct HostOptions {
  bool attached = true;        // false: no host; the device's CTS pin idles high
  std::string control_string;  // empty: the firmware's own git hash
  host_intercom::HandshakeVariant variant = host_intercom::HandshakeVariant::Symmetric;
  std::vector<uint8_t> announce;                  // channels the host announces
  std::optional<uint8_t> noise_before_each_char;  // sent before every handshake character
  size_t noise_before_sync = 0;                   // stray bytes the host sends before the handshake
  uint32_t baud = 11250000;                       // the host UART's rate
  bool hear_runs_at_once = false;                 // world::hostlink::HostLine::hear_runs_at_once
  bool trace = false;                             // the run's trace hash in Outcome::result
};

struct Outcome {
  device_test::Result result;
  std::string log;                                                           // everything the firmware logged
  std::vector<std::pair<host_intercom::Time, host_intercom::Event>> events;  // the host's
  uint64_t bytes_to_device = 0;                                              // what the host put on the line
  std::vector<world::LightSample> light;                                     // every change of the status light
};

Outcome run(const std::function<void()> &body, const HostOptions &host = {});

// Inside a run: starts "IntercomSrv" as the service table would and returns
// the link from its record.
Intercom *start_link();

// Inside a run: runs `action` on the host's engine at the current virtual
// time, then carries its output and line states to the device.
void act(const std::function<void(host_intercom::Engine &, host_intercom::Time now)> &action);

// Inside a run: the host's engine (read-only use) and its events so far.
const host_intercom::Engine &engine();
const std::vector<std::pair<host_intercom::Time, host_intercom::Event>> &events();

// Inside a run: the chip (its board drives the buttons, switch and knob) and
// the recorder of its status light.
vchip::siwx917::Chip &chip();
const world::LightRecorder &light();

// Inside a run: the firmware's log so far, and forgetting what the run has
// recorded (the log, the host's events, all but the light in effect), so
// that a long run (a fuzz target's) keeps its memory bounded.
const std::string &log();
void forget_history();

// Inside a run, with no host attached: drives the device's CTS input.
void set_cts(bool asserted);

// Inside a run: the device's RTS output (asserted: it takes bytes).
bool device_rts();

// Inside a run: the link's status now; waits (polling each tick, at most
// `limit_ms`) until it has left Unknown and returns it.
IntercomStatus status(Intercom *intercom);
IntercomStatus wait_until_settled(Intercom *intercom, uint32_t limit_ms = 3000);
size_t heap_free();

// Payloads the host received on `channel` (after a run, from an Outcome).
std::vector<std::vector<uint8_t>> frames_on(const Outcome &outcome, uint8_t channel);

// The git hash this firmware was built from.
std::string firmware_git_hash();

// Position of `needle` in `text` at or after `from`; npos when absent.
size_t find(const std::string &text, const std::string &needle, size_t from = 0);

}  // namespace link_test
