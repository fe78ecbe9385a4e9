// Device services on the host-link fixture: starts the link, the input and
// status-lights services and start hooks as the start-up tables would, and
// reads what the host and the light saw.
//
// Use inside link_test::run bodies; the readers of an Outcome after it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "input.h"
#include "link_fixture.h"
#include "status_lights.h"
#include "vuno/thread.h"

namespace services_test {

// The thread "Init" of the tables' start-up: reclaims finished threads.
void start_scrubber();
// The service table's rows: each returns the service's record.
Input *start_input();
StatusLights *start_status_lights();
// A start-hook thread ("Hook thread") running `hook`; join it with
// join_hook, which frees it.
VunoThread *start_hook(void (*hook)(void), uint32_t stack_size);
void join_hook(VunoThread *thread);

// Waits, polling every tick, until `done` or `limit_ms` has passed;
// returns done().
bool wait_until(const std::function<bool()> &done, uint32_t limit_ms);

// Virtual time now, in ms.
double now_ms();

// A payload the host received on a channel, with its time in ms.
struct TimedFrame {
  double at_ms;
  std::vector<uint8_t> payload;
};
std::vector<TimedFrame> timed_frames_on(const link_test::Outcome &outcome, uint8_t channel);

// The 4 bytes of an input event as the host receives them.
std::vector<uint8_t> button_bytes(InputButton button, InputAction action);
std::vector<uint8_t> switch_bytes(InputSwitchPosition position);
std::vector<uint8_t> knob_bytes(int16_t delta);

// A subscriber of "input_events" that keeps every event with its time.
struct EventLog {
  struct Entry {
    double at_ms;
    std::vector<uint8_t> bytes;
  };
  std::vector<Entry> entries;
  void subscribe();  // inside a run, once "input_events" exists
};

// The host side's 6-byte status-light commands.
std::vector<uint8_t> run_preset_bytes(StatusLightsPreset preset, uint8_t r, uint8_t g, uint8_t b);
std::vector<uint8_t> set_brightness_bytes(uint8_t percent);
// Sends `payload` from the host on channel 3.
void host_sends_light(const std::vector<uint8_t> &payload);

}  // namespace services_test
