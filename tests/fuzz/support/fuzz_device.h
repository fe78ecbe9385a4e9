// A fuzz target on a running device: the virtual chip is booted once, with
// the host side's engine behind USART0 (tests/intercom/link_fixture), and
// libFuzzer runs inside the firmware task "TestMain", so that every input
// reaches the firmware's own code on its own threads in virtual time, with
// the state that the previous inputs left, as on a real board that keeps
// serving.
//
//   int main(int argc, char **argv) {
//     fuzz_device::Target target;
//     target.setup = [] { ... start the service under test ... };
//     target.one_input = [](const uint8_t *data, size_t size) { ... };
//     return fuzz_device::main(argc, argv, target);
//   }
//
// Faults end the process through abort(), which libFuzzer turns into a
// crash file holding the input: a device halt (a failed check, a crash, a
// fault, every task waiting forever), a link that left Ok, and a firmware
// heap that is not back where it stood before the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "intercom.h"
#include "link_fixture.h"

namespace fuzz_device {

struct Target {
  // false: no host attached and no link started (targets that feed the
  // firmware below the link).
  bool link = true;
  // Runs once in the device before the first input, with the link up.
  std::function<void()> setup;
  // Runs every input in the device.
  std::function<void(const uint8_t *data, size_t size)> one_input;
  // Whether each input must leave the firmware heap as it found it.
  bool check_heap = true;
  // Runs the device with `body` as its test task and returns how it
  // halted (only a halt returns); default: link_test::run with the host
  // attached as `link` says. Targets on another fixture (the services')
  // run it here.
  std::function<link_test::Outcome(const std::function<void()> &body)> run;
  // Whether the fixture is the link fixture's (or the services', which is
  // built on it): its log is shown with a fault and forgotten before each
  // input. Other fixtures keep their log to the run's end.
  bool link_fixture = true;
};

// Boots the device and runs libFuzzer with the command line; returns only
// through libFuzzer's own exit, or by abort() on a halt.
int main(int argc, char **argv, const Target &target);

// The link started for the target (null without `link`).
Intercom *link();

// Ends the process as a fault of the current input, with `what` and the
// tail of the firmware's log on stderr.
[[noreturn]] void fault(const std::string &what);

// Lets the device run for `ms` of virtual time.
void settle(uint32_t ms);

// Runs `input` and then again until a repeat leaves the firmware heap no
// lower than it found it (waiting up to `limit_ms` of virtual time each);
// a fault when it keeps dropping (3 repeats). For services that keep what
// some inputs leave (a value, an error text grown to the longest seen),
// where the level after the first run says nothing: a leak takes its
// bytes again with every repeat. Set the target's `check_heap` to false.
void heap_steady(const std::function<void()> &input, uint32_t limit_ms);

}  // namespace fuzz_device
