// A person at the command line running the radio test tools on a device
// whose simulated network processor sits in an air with a radio test
// bench (world::RfBench) and access points (world::Air): the processor's
// driver threads run under the kernel, the network processor starts off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/terminal.h"
#include "world/air.h"
#include "world/rf_bench.h"

namespace radio_test {

using Lines = std::vector<std::string>;

struct World {
  world::Air air;
  world::RfBench bench;
};

// Runs `body` as runtime_test::run_balanced does (the heap balanced at the
// end, no halt) with a fresh network processor and the world attached.
void run(const std::function<void(World &)> &body);

// Types `line` and Enter, waits until the prompt `prompt` follows and
// returns what was printed in between, split at "\r\n" (a last line end
// gives no empty line). Fails the test when the prompt does not come within
// `limit_ms` of virtual time.
Lines run_line(cli_test::Terminal &terminal, const std::string &line, const std::string &prompt,
               uint32_t limit_ms = 20000);

// The same split of a text.
Lines split_lines(const std::string &text);

// The notification line a nested shell with `prompt` prints for `text`.
std::string notification(const std::string &prompt, const std::string &text);

// Boots the network processor as the Wi-Fi service does (client mode),
// for the cases where the services run it already.
void boot_as_the_services_do();

// Virtual milliseconds since the run began.
uint64_t now_ms();

}  // namespace radio_test
