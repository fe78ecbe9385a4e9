// The network processor's Wi-Fi station under the kernel with its driver
// threads, an air of access points and an in-process peer on their
// network. The body of each case runs as a task on a fresh virtual core;
// the network processor starts booted in client mode.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nor_flash.h"
#include "nwp_sim.h"
#include "sl_net.h"
#include "sl_wifi.h"
#include "world/air.h"

namespace station_test {

// One callback or hook call as the driver made it.
struct Seen {
  std::string thread;  // the kernel task that ran it
  sl_wifi_event_t event = 0;
  std::vector<uint8_t> data;
};

// What reached the scan group, the stats group and the frame hook.
struct Observed {
  std::vector<Seen> scan_events;
  std::vector<Seen> stats_events;
  std::vector<Seen> frames;  // the packet record: descriptor and frame
};
Observed &observed();

class StationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `body` as a task with the network processor booted and both
  // callbacks registered; fails the test when the core halted.
  void run(const std::function<void()> &body);

  world::Air &air() { return *air_; }
  world::InProcessPeer &peer() { return *peer_; }

  std::unique_ptr<NorFlash> flash_;
  std::unique_ptr<world::Air> air_;
  std::unique_ptr<world::InProcessPeer> peer_;
};

// Stores `passphrase` as credential 1 and joins `ssid` with `security`,
// waiting at most `timeout_ms`.
sl_status_t join(const std::string &ssid, sl_wifi_security_t security, const std::string &passphrase,
                 uint32_t timeout_ms = 120000);

// Virtual milliseconds since the run began.
uint64_t now_ms();

// Sleeps the calling task for a span of virtual time (fast mode).
void sleep_ms(uint32_t ms);

// Polls `done` every virtual millisecond for at most `limit_ms`; whether it
// came true.
bool wait_until(const std::function<bool()> &done, uint32_t limit_ms);

}  // namespace station_test
