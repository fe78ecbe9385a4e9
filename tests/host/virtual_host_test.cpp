/*
 * Drives an Engine through the VirtualTimeHost interface alone, as a simulation would: the loop
 * owns the time and the adapter turns calls into engine input and passes each event on with its
 * time. The run ends when the fake device has received the channel announcement made before the
 * start.
 */
#include <gtest/gtest.h>

#include "fake_device.h"
#include "host_intercom/virtual_host.h"

namespace host_intercom {
namespace {

using std::chrono::milliseconds;

// A world loop written against the interface only: it moves one byte per
// step each way and wakes the host at its deadlines.
TEST(HostVirtualTimeAdapter, DrivesTheEngineThroughTheInterface) {
  Engine engine({.control_string = "c0ffee1"});
  engine.announce(3);
  std::vector<std::pair<Event, Time>> seen;
  EngineVirtualHost adapter(engine, [&](const Event& e, Time t) { seen.emplace_back(e, t); });
  VirtualTimeHost& host = adapter;
  testing::FakeDevice device({.control_string = "c0ffee1"});

  Time now{0};
  host.device_rts_changed(true, now);  // starts the idle engine
  EXPECT_TRUE(host.rts_asserted());
  std::vector<uint8_t> from_device;
  // The limit is 20 ms of simulated time; a handshake of seven characters and one frame fit well
  // within it at a byte per microsecond.
  for (int step = 0; step < 20000 && device.received().empty(); ++step) {
    now += std::chrono::microseconds(1);
    // Time moves on before any byte does, so deadlines that fall in this step are handled first.
    host.advance(now);
    uint8_t byte;
    if (host.transmit(std::span(&byte, 1), now) == 1) device.feed(std::span(&byte, 1), now);
    const auto out = device.take_output(host.rts_asserted(), now);
    // The device can hand over several bytes at once; they wait here and reach the host one per
    // step.
    from_device.insert(from_device.end(), out.begin(), out.end());
    if (!from_device.empty()) {
      host.receive(std::span(from_device.data(), 1), now);
      from_device.erase(from_device.begin());
    }
  }
  ASSERT_EQ(device.received().size(), 1u);
  EXPECT_EQ(device.received()[0].payload, (std::vector<uint8_t>{0, 3}));

  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<event::RtsChanged>(seen[0].first));
  // The engine was started by the RTS change at time 0, so its own RTS event bears that time.
  EXPECT_EQ(seen[0].second, Time{0});
  EXPECT_TRUE(std::holds_alternative<event::Synchronised>(seen[1].first));
  EXPECT_GT(seen[1].second, Time{0});
  ASSERT_TRUE(host.next_wakeup().has_value());
  EXPECT_GT(*host.next_wakeup(), now);  // the heartbeat watch
  EXPECT_LE(*host.next_wakeup(), now + milliseconds(7000));
}

}  // namespace
}  // namespace host_intercom
