// The host's end of the command line over channel 4, inside a
// link_test::run: Spawn, Data and Disconnect messages sent through the
// host's engine, the device's messages taken from the host's events, the
// terminal's bytes fed into a VT100 screen model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vt100/screen.h"

namespace cli_host_test {

class HostCli {
 public:
  HostCli();

  void spawn();
  void disconnect();
  // Key strokes, split into Data messages of up to 63 bytes.
  void type(std::string_view keys);
  // One message exactly as given (for malformed ones too).
  void send_raw(const std::vector<uint8_t> &message);

  // Takes what the device has sent so far.
  void pump();
  // Waits until the terminal's bytes since the last send hold `text`;
  // false after `limit_ms` of virtual time.
  bool wait_for(std::string_view text, uint32_t limit_ms = 5000);
  // Waits until the device has sent `count` Disconnect messages in all.
  bool wait_for_disconnects(int count, uint32_t limit_ms = 5000);
  // Lets `ms` of virtual time pass, taking the device's messages meanwhile.
  void run_for(uint32_t ms);

  const std::string &output() const { return output_; }
  void clear_output() { output_.clear(); mark_ = 0; }
  vt100::Screen &screen() { return screen_; }
  // Every message the device sent on channel 4, in order.
  const std::vector<std::vector<uint8_t>> &messages() const { return messages_; }
  int disconnects() const { return disconnects_; }

 private:
  void send(const std::vector<uint8_t> &message);

  vt100::Screen screen_;
  std::string output_;
  size_t mark_ = 0;
  size_t events_seen_ = 0;
  std::vector<std::vector<uint8_t>> messages_;
  int disconnects_ = 0;
};

}  // namespace cli_host_test
