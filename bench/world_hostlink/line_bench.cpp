// Sustained traffic through the USART0 line model in virtual time: a host
// that always has the next 1024-byte frame ready and a device that keeps a
// DMA transfer running in each direction. Reports the virtual frame rate
// each way against the line rate (11250000 baud, 10 bits a byte: 1098.6
// frames/s) and the host time it costs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <optional>

#include "host_intercom/virtual_host.h"
#include "usart_device.h"
#include "vchip_bus.h"
#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/manual_core.h"
#include "world_hostlink/host_line.h"

namespace {

using host_intercom::Time;
using vchip::siwx917::Chip;
using vchip::siwx917::ManualCore;
using world::hostlink::HostLine;
using world::hostlink::testing::UsartDevice;

constexpr size_t kFrame = 1024;
constexpr double kLineFramesPerSecond = 11250000.0 / 10.0 / kFrame;

// Sends frame after frame while the device lets it; takes whatever comes.
class StreamingHost final : public host_intercom::VirtualTimeHost {
 public:
  void receive(std::span<const uint8_t> bytes, Time) override { received += bytes.size(); }
  void device_rts_changed(bool asserted, Time) override { device_rts = asserted; }
  void advance(Time) override {}
  size_t transmit(std::span<uint8_t> out, Time) override {
    if (!device_rts) return 0;
    for (uint8_t &b : out) b = static_cast<uint8_t>(sent++);
    return out.size();
  }
  bool rts_asserted() const override { return true; }
  std::optional<Time> next_wakeup() const override { return std::nullopt; }

  bool device_rts = false;
  uint64_t sent = 0;
  uint64_t received = 0;
};

void BM_SustainedFramesBothWays(benchmark::State &state) {
  vchip::bus_reset();
  ManualCore core;
  Chip chip(core);
  UsartDevice device(11250000, true);
  StreamingHost host;
  HostLine line(chip.uart_line(Chip::kUsart0), core, host);
  static std::array<uint8_t, kFrame> out, in;
  out.fill(0x5A);
  device.dma_receive(in.data(), in.size());
  device.dma_send(out.data(), out.size());
  const uint64_t start_ns = core.now_ns();
  for (auto _ : state) {
    // One frame each way; a finished transfer starts again within 2 us.
    bool received = false, sent = false;
    while (!received || !sent) {
      core.advance_by(2000);
      if (!received && device.rx_done()) {
        received = true;
        device.dma_receive(in.data(), in.size());
      }
      if (!sent && device.tx_done()) {
        sent = true;
        device.dma_send(out.data(), out.size());
      }
    }
  }
  const double seconds = static_cast<double>(core.now_ns() - start_ns) / 1e9;
  state.counters["to_device_frames_per_s"] = static_cast<double>(line.bytes_to_device()) / kFrame / seconds;
  state.counters["to_host_frames_per_s"] = static_cast<double>(line.bytes_to_host()) / kFrame / seconds;
  state.counters["line_frames_per_s"] = kLineFramesPerSecond;
  state.counters["to_device_of_line"] = static_cast<double>(line.bytes_to_device()) / kFrame / seconds /
                                        kLineFramesPerSecond;
  state.counters["to_host_of_line"] = static_cast<double>(line.bytes_to_host()) / kFrame / seconds /
                                      kLineFramesPerSecond;
  state.SetBytesProcessed(static_cast<int64_t>(line.bytes_to_device() + line.bytes_to_host()));
}
BENCHMARK(BM_SustainedFramesBothWays)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
