/*
 * Carries frames between a TAP device and the air: a reader thread copies each incoming frame into
 * a heap Arrival and posts it, and deliver() hands it to the stations' side and frees it.
 */
#include "world/tap_network.h"

#include <vector>

#include "vcore.h"

namespace world {
namespace {

struct Arrival {
  Air *air;
  std::vector<uint8_t> frame;
};

void deliver(void *context) {
  Arrival *arrival = static_cast<Arrival *>(context);
  arrival->air->to_station(arrival->frame.data(), arrival->frame.size());
  delete arrival;
}

}  // namespace

TapNetwork::~TapNetwork() {
  // Must precede the join, which waits for read_loop() to see a negative read result.
  tap_.close_wakeup();
  if (reader_.joinable()) reader_.join();
}

bool TapNetwork::open(const std::string &name, std::string *error) {
  if (!tap_.open(name, error)) return false;
  reader_ = std::thread([this] { read_loop(); });
  return true;
}

void TapNetwork::read_loop() {
  std::vector<uint8_t> buffer(2048);
  for (;;) {
    const long got = tap_.read(buffer.data(), buffer.size(), -1);
    if (got < 0) return;
    if (got == 0) continue;
    vcore_inbox_post(deliver, new Arrival{&air_, std::vector<uint8_t>(buffer.begin(), buffer.begin() + got)});
  }
}

void TapNetwork::from_station(const uint8_t *frame, size_t length) {
  if (!tap_.write(frame, length)) ++dropped_;
}

}  // namespace world
