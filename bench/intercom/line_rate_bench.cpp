// Sustained frames per second each way through the whole path: the
// firmware's link, the hardware layer, the virtual USART0 and uDMA, and the
// host side's engine, in virtual time. The line carries at most
// 11250000 / 10 / 1024 = 1098.6 frames per second; the goal is 98 % of
// that each way. One simulation per process (the hardware layer's state
// lives in the process), so the benchmark runs once and reports counters.
#include <benchmark/benchmark.h>

#include <vector>

#include "FreeRTOS.h"
#include "link_fixture.h"
#include "task.h"

namespace {

constexpr double kLineFramesPerSecond = 11250000.0 / 10 / 1024;
constexpr unsigned kFrames = 2000;

unsigned received;
TickType_t first_rx_tick, last_rx_tick;

void count(const uint8_t *payload, size_t size, void *context) {
  const TickType_t now = xTaskGetTickCount();
  if (received++ == 0) first_rx_tick = now;
  last_rx_tick = now;
}

void BM_SustainedFramesPerSecond(benchmark::State &state) {
  for (auto _ : state) {
    received = 0;
    link_test::HostOptions host;
    host.announce = {IntercomChannelIdWifiData};
    auto out = link_test::run(
        [] {
          Intercom *intercom = link_test::start_link();
          if (link_test::wait_until_settled(intercom) != IntercomStatusOk) return;
          IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdWifiData, count, nullptr);
          vTaskDelay(5);
          static const std::vector<uint8_t> payload(INTERCOM_FRAME_DATA_SIZE, 0xA5);
          for (unsigned i = 0; i < kFrames; ++i) intercom_tx(channel, payload.data(), payload.size(), VunoWaitForever);
          vTaskDelay(10);
          link_test::act([](host_intercom::Engine &engine, host_intercom::Time) {
            for (unsigned i = 0; i < kFrames; ++i) engine.send(IntercomChannelIdWifiData, payload);
          });
          while (received < kFrames) vTaskDelay(10);
        },
        host);
    if (out.result.halted) {
      state.SkipWithError(out.result.halt_reason.c_str());
      return;
    }
    std::vector<host_intercom::Time> at;
    for (const auto &[when, event] : out.events) {
      if (const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event)) {
        if (frame->channel == IntercomChannelIdWifiData) at.push_back(when);
      }
    }
    if (at.size() != kFrames || received != kFrames) {
      state.SkipWithError("frames missing");
      return;
    }
    const double to_host = (kFrames - 1) / std::chrono::duration<double>(at.back() - at.front()).count();
    const double to_device = (kFrames - 1) / ((last_rx_tick - first_rx_tick) / 1000.0);
    state.counters["to_host_frames_per_s"] = to_host;
    state.counters["to_device_frames_per_s"] = to_device;
    state.counters["to_host_percent_of_line"] = 100.0 * to_host / kLineFramesPerSecond;
    state.counters["to_device_percent_of_line"] = 100.0 * to_device / kLineFramesPerSecond;
  }
}
BENCHMARK(BM_SustainedFramesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
