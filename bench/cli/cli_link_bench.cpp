// The command line over the host link in virtual time, each figure beside
// its floor measured in the same run:
// - key-stroke echo latency, from the host's Data frame to the echoed Data
//   frame, against the link's frame time (goal: within three frame times);
// - shell output throughput, a command printing 64 KiB, against the
//   link's line rate for 63-byte payloads (goal: at least 90 percent).
// The floor comes from the device sending 64 KiB in 63-byte frames on
// another channel with intercom_tx, back to back. One simulation per
// process (the hardware layer's state lives in it): the benchmark runs
// once and reports counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "cli/registry.h"
#include "cli_commands.h"
#include "cli_intercom.h"
#include "intercom.h"
#include "link_fixture.h"
#include "task.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace {

using host_intercom::Time;

constexpr uint8_t kCli = 4;
constexpr uint8_t kFloorChannel = IntercomChannelIdWifiData;
constexpr size_t kOutputBytes = 64 * 1024;
constexpr size_t kPayload = 63;
constexpr int kKeys = 100;

StaticTask_t scrubber_tcb;
StackType_t scrubber_stack[1024];

struct Figures {
  std::vector<double> echo_us;
  double frame_us = 0;
  double line_rate = 0;   // bytes per second of 63-byte payloads
  double shell_rate = 0;  // bytes per second of the shell's output
  bool ok = false;
};
Figures figures;

double seconds(Time t) { return std::chrono::duration<double>(t).count(); }

// Index of the next event after `from` that is a frame on `channel`.
size_t next_frame(size_t from, uint8_t channel) {
  const auto &events = link_test::events();
  for (size_t i = from; i < events.size(); i++) {
    const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&events[i].second);
    if (frame != nullptr && frame->channel == channel) return i;
  }
  return events.size();
}

size_t wait_frame(size_t from, uint8_t channel) {
  for (int waited = 0; waited < 5000; waited++) {
    const size_t at = next_frame(from, channel);
    if (at < link_test::events().size()) return at;
    vTaskDelay(1);
  }
  return link_test::events().size();
}

void send(std::vector<uint8_t> message) {
  link_test::act([&](host_intercom::Engine &engine, Time) { (void)engine.send(kCli, message); });
}

Time host_now() {
  Time now{};
  link_test::act([&](host_intercom::Engine &, Time at) { now = at; });
  return now;
}

// The payloads of channel `channel` from event `from` on, with their times.
size_t payload_bytes_since(size_t from, uint8_t channel, Time *first, Time *last) {
  size_t bytes = 0;
  const auto &events = link_test::events();
  for (size_t i = from; i < events.size(); i++) {
    const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&events[i].second);
    if (frame == nullptr || frame->channel != channel) continue;
    if (bytes == 0) *first = events[i].first;
    *last = events[i].first;
    bytes += frame->payload.size() - (channel == kCli ? 1 : 0);
  }
  return bytes;
}

void spew(PipeSide *, VunoString *, void *) {
  const std::string line = std::string(62, 'x') + "\r\n";
  for (size_t sent = 0; sent < kOutputBytes; sent += line.size()) vuno_thread_stdout_write(line.data(), line.size());
}

void measure() {
  xTaskCreateStatic([](void *) { vuno_thread_scrub(); }, "Init", sizeof scrubber_stack / sizeof scrubber_stack[0],
                    nullptr, 4, scrubber_stack, &scrubber_tcb);
  Intercom *link = link_test::start_link();
  if (link_test::wait_until_settled(link) != IntercomStatusOk) return;
  cli_on_system_start();
  cli_registry_add_command(static_cast<CliRegistry *>(vuno_record_open("cli")), "spew", 0, spew, nullptr);
  VunoThread *service = vuno_thread_alloc_service("CliIntercomSrv", 2048, cli_intercom_srv, nullptr);
  vuno_thread_start(service);
  (void)vuno_record_open("cli_intercom");
  while (!link_test::engine().device_announced(kCli)) vTaskDelay(1);

  // The floor: 64 KiB in 63-byte frames, back to back.
  IntercomChannel *channel = intercom_channel_open(link, static_cast<IntercomChannelId>(kFloorChannel), nullptr, nullptr);
  vTaskDelay(5);
  size_t from = link_test::events().size();
  static uint8_t payload[kPayload];
  for (size_t sent = 0; sent < kOutputBytes; sent += kPayload) (void)intercom_tx(channel, payload, kPayload, VunoWaitForever);
  vTaskDelay(20);
  Time first{}, last{};
  size_t bytes = payload_bytes_since(from, kFloorChannel, &first, &last);
  const size_t frames = (bytes + kPayload - 1) / kPayload;
  figures.line_rate = (bytes - kPayload) / seconds(last - first);
  figures.frame_us = seconds(last - first) / static_cast<double>(frames - 1) * 1e6;

  // The shell.
  send({0x00});
  for (int waited = 0; waited < 1000; waited++) vTaskDelay(1);
  from = link_test::events().size();
  for (int i = 0; i < kKeys; i++) {
    const size_t before = link_test::events().size();
    const Time sent = host_now();
    send({0x81, static_cast<uint8_t>('a' + i % 26)});
    const size_t echo = wait_frame(before, kCli);
    if (echo >= link_test::events().size()) return;
    figures.echo_us.push_back(seconds(link_test::events()[echo].first - sent) * 1e6);
  }
  send({0x83, 0x03, 's', 'p'});  // Ctrl+C clears the line; "sp"
  vTaskDelay(20);
  from = link_test::events().size();
  send({0x83, 'e', 'w', '\r'});
  for (int waited = 0; waited < 20000; waited++) {
    Time a{}, b{};
    if (payload_bytes_since(from, kCli, &a, &b) >= kOutputBytes) break;
    vTaskDelay(1);
  }
  bytes = payload_bytes_since(from, kCli, &first, &last);
  figures.shell_rate = (bytes - kPayload) / seconds(last - first);
  figures.ok = bytes >= kOutputBytes;
}

void BM_CommandLineOverTheLink(benchmark::State &state) {
  for (auto _ : state) {
    figures = {};
    link_test::HostOptions host;
    host.announce = {kCli, kFloorChannel};
    const auto outcome = link_test::run(measure, host);
    if (outcome.result.halted || !figures.ok || figures.echo_us.empty()) {
      state.SkipWithError(outcome.result.halted ? outcome.result.halt_reason.c_str() : "figures missing");
      return;
    }
  }
  double mean = 0;
  for (double us : figures.echo_us) mean += us;
  mean /= static_cast<double>(figures.echo_us.size());
  const double worst = *std::max_element(figures.echo_us.begin(), figures.echo_us.end());
  state.counters["echo_mean_us"] = mean;
  state.counters["echo_max_us"] = worst;
  state.counters["frame_time_us"] = figures.frame_us;
  state.counters["echo_max_in_frame_times"] = worst / figures.frame_us;
  state.counters["shell_output_B_per_s"] = figures.shell_rate;
  state.counters["line_rate_63B_payloads_B_per_s"] = figures.line_rate;
  state.counters["output_percent_of_line_rate"] = 100.0 * figures.shell_rate / figures.line_rate;
}
BENCHMARK(BM_CommandLineOverTheLink)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
