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
#include "support/typed_lines.h"
#include "world/air.h"
#include "world/rf_bench.h"

namespace radio_test {

using cli_test::Lines;
using cli_test::notification;
using cli_test::run_line;
using cli_test::split_lines;

struct World {
  world::Air air;
  world::RfBench bench;
};

// Runs `body` as runtime_test::run_balanced does (the heap balanced at the
// end, no halt) with a fresh network processor and the world attached.
void run(const std::function<void(World &)> &body);

// Boots the network processor as the Wi-Fi service does (client mode),
// for the cases where the services run it already.
void boot_as_the_services_do();

// Virtual milliseconds since the run began.
uint64_t now_ms();

}  // namespace radio_test
