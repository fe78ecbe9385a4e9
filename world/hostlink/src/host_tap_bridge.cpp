/*
 * Carries Ethernet frames between the TAP and the host model, with a blocking reader thread that
 * enters the simulation only through the inbox.
 */
#include "world_hostlink/host_tap_bridge.h"

#include "vcore.h"
#include "world_hostlink/host_model.h"

namespace world::hostlink {
namespace {

// Owned by the posted call: deliver() deletes it. The host and the counter must still exist then.
struct Arrival {
  HostTapBridge *bridge;
  HostModel *host;
  std::vector<uint8_t> frame;
  std::atomic<uint64_t> *dropped;
};

void deliver(void *context) {
  Arrival *arrival = static_cast<Arrival *>(context);
  if (!arrival->host->send_ethernet(arrival->frame)) ++*arrival->dropped;
  delete arrival;
}

}  // namespace

// The wake-up must come before the join, as the reader waits in read() without a timeout.
HostTapBridge::~HostTapBridge() {
  tap_.close_wakeup();
  if (reader_.joinable()) reader_.join();
}

bool HostTapBridge::open(const std::string &name, std::string *error) {
  if (!tap_.open(name, error)) return false;
  reader_ = std::thread([this] { read_loop(); });
  return true;
}

void HostTapBridge::to_tap(const std::vector<uint8_t> &frame) {
  if (!tap_.write(frame.data(), frame.size())) ++dropped_;
}

void HostTapBridge::read_loop() {
  // Room for an ordinary 1514-byte Ethernet frame.
  std::vector<uint8_t> buffer(2048);
  for (;;) {
    const long got = tap_.read(buffer.data(), buffer.size(), -1);
    if (got < 0) return;
    if (got == 0) continue;
    vcore_inbox_post(deliver, new Arrival{this, &host_, std::vector<uint8_t>(buffer.begin(), buffer.begin() + got),
                                          &dropped_});
  }
}

}  // namespace world::hostlink
