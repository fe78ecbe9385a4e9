// A person at the command line running the BLE PER tools on a device whose
// simulated network processor sits beside the world's BLE test bench and
// an air of access points; the processor starts off.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "ble_per_test.h"
#include "cli/registry.h"
#include "nwp_sim.h"
#include "support/radio_session.h"
#include "support/runtime_test.h"
#include "support/terminal.h"
#include "world/air.h"
#include "world/ble_rf_bench.h"

namespace per_test {

using radio_test::Lines;

struct World {
  world::Air air;
  world::BleRfBench bench;
};

// A shell that knows "ble_per_test" and "ble_test" (2048-byte stacks, as
// in the command table), the heap balanced at the end.
inline void run(const std::function<void(World &, cli_test::Terminal &)> &body) {
  nwp_sim_reset();
  {
    World world;
    runtime_test::run_balanced([&] {
      CliRegistry *registry = cli_registry_alloc();
      cli_registry_add_command_ex(registry, "ble_per_test", CliCommandFlagDefault, ble_per_test_command, nullptr,
                                  2048);
      cli_registry_add_command_ex(registry, "ble_test", CliCommandFlagDefault, ble_test_command, nullptr, 2048);
      {
        cli_test::Terminal terminal(registry);
        body(world, terminal);
      }
      cli_registry_free(registry);
    });
  }
  nwp_sim_reset();
}

inline std::string notification(const std::string &text) { return radio_test::notification("ble_per", text); }

// Types `line` at the tool's shell; what it printed before the next prompt.
inline Lines run_line(cli_test::Terminal &terminal, const std::string &line) {
  return radio_test::run_line(terminal, line, "ble_per");
}

// Opens `tool` and waits for its notification `last`.
inline void open(cli_test::Terminal &terminal, const std::string &tool, const std::string &last) {
  terminal.clear_output();
  terminal.send(tool + "\r");
  ASSERT_TRUE(terminal.wait_for(notification(last), 10000)) << terminal.output();
  terminal.wait_for("\r\nble_per>: ", 1000);
}

// Leaves the tool for the outer shell.
inline void leave(cli_test::Terminal &terminal) {
  terminal.clear_output();
  terminal.send("exit\r");
  ASSERT_TRUE(terminal.wait_for("\r\n917>: ", 10000)) << terminal.output();
}

// Lets a statistics report that was waiting for the shell while a command
// ran reach the screen (the shell prints it once free), so that the next
// line's output is its own.
inline void quiet(cli_test::Terminal &terminal) { terminal.run_for(CLI_SHELL_NOTIFICATION_TIMEOUT_MS + 500); }

// Waits until `done`, letting virtual time pass; false after `limit_ms`.
inline bool wait_until(cli_test::Terminal &terminal, const std::function<bool()> &done, uint32_t limit_ms = 5000) {
  for (uint32_t waited = 0; waited < limit_ms && !done(); waited += 10) terminal.run_for(10);
  return done();
}

// The numbers after every "`key`: " in `text`, in order.
inline std::vector<long> values_of(const std::string &text, const std::string &key) {
  std::vector<long> values;
  const std::regex pattern(key + ": (-?[0-9]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    values.push_back(std::stol((*it)[1].str()));
  }
  return values;
}

// Waits until the output holds `count` values of `key`.
inline std::vector<long> wait_for_values(cli_test::Terminal &terminal, const std::string &key, size_t count,
                                         uint32_t limit_ms = 10000) {
  for (uint32_t waited = 0; waited < limit_ms && values_of(terminal.output(), key).size() < count; waited += 50) {
    terminal.run_for(50);
  }
  return values_of(terminal.output(), key);
}

// Whether `failures` of `total` fits a loss probability `loss` within four
// standard deviations of the binomial count.
inline ::testing::AssertionResult within_confidence(uint64_t failures, uint64_t total, double loss) {
  if (total == 0) return ::testing::AssertionFailure() << "no packets";
  const double rate = static_cast<double>(failures) / static_cast<double>(total);
  const double sigma = std::sqrt(loss * (1.0 - loss) / static_cast<double>(total));
  if (std::fabs(rate - loss) <= 4.0 * sigma) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rate " << rate << " of " << total << " packets; loss " << loss
                                       << " +- " << 4.0 * sigma;
}

}  // namespace per_test
