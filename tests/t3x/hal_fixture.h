// Runs hardware-layer code on a fresh virtual chip under the kernel, with
// the core runtime set up as at boot (log, scrub queue, kernel assertions
// as crashes) and the early hardware initialisation done.
//
// One run per test case: the hardware layer's and the runtime's state live
// in the process (ctest runs every case in a process of its own).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device_test.h"
#include "vchip_siwx917/chip.h"

namespace hal_test {

struct Setup {
  bool init_early = true;  // vuno_hal_init_early before the scheduler
  bool clock_init = true;  // vuno_hal_clock_init first thing in the body
  bool capture_log = true;  // a log handler copies every byte into Outcome::log
  uint64_t seed = 1;
};

struct Outcome {
  device_test::Result result;
  std::string log;      // what the log's handlers were given
  std::string console;  // what left the ULP UART's transmit line
};

// Runs `body` as the task "TestMain" (priority 16).
Outcome run(const std::function<void()> &body, const Setup &setup = {});

// The chip of the running test.
vchip::siwx917::Chip &chip();

// Free heap bytes now (tests compare it before and after their work).
size_t heap_free();

}  // namespace hal_test
