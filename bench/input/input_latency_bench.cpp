// Input latency in virtual time, on the whole path: the board's pins and
// knob, the GPIO and QEI models, the input service, the host link and the
// host side's engine. Floors measured in the same run: the link's frame
// time (a burst of frames on an idle link). Goals: a knob detent's first
// edge, and a button press once its debounce has settled, reach the host
// within two frame times while the link is idle; a burst of 32 detents
// loses nothing. One simulation per process (the hardware layer's state
// lives in the process), so the benchmark runs once and reports counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "FreeRTOS.h"
#include "service_support.h"
#include "task.h"
#include "vcore.h"

namespace {

using services_test::EventLog;
using services_test::TimedFrame;

constexpr unsigned kFrames = 50;
constexpr unsigned kTurns = 20;
constexpr unsigned kPresses = 10;
constexpr int kBurstDetents = 32;

struct Marks {
  double frames_from_ms = 0, frames_to_ms = 0;
  std::vector<double> knob_edge_ms;   // first edge of each single-detent turn
  std::vector<double> press_ms;       // each button press
  double burst_from_ms = 0, burst_to_ms = 0;
  uint32_t dropped = 0;
};
Marks marks;
EventLog published;

double first_edge_ms(double turned_at_ms) {
  return turned_at_ms + vchip::siwx917::Board::kDefaultNsPerDetent / 4 / 1e6;
}

void body() {
  Intercom *intercom = link_test::start_link();
  if (link_test::wait_until_settled(intercom) != IntercomStatusOk) return;
  Input *input = services_test::start_input();
  published.subscribe();
  vTaskDelay(50);
  vchip::siwx917::Board &board = link_test::chip().board();

  // The floor: frames back to back on an idle link.
  IntercomChannel *debug = intercom_channel_open(intercom, IntercomChannelIdDebug, nullptr, nullptr);
  vTaskDelay(10);
  marks.frames_from_ms = services_test::now_ms();
  const uint8_t payload[4] = {1, 2, 3, 4};
  for (unsigned n = 0; n < kFrames; ++n) intercom_tx(debug, payload, sizeof payload, VunoWaitForever);
  vTaskDelay(20);
  marks.frames_to_ms = services_test::now_ms();

  for (unsigned n = 0; n < kTurns; ++n) {
    marks.knob_edge_ms.push_back(first_edge_ms(services_test::now_ms()));
    board.turn_knob(n % 2 ? -1 : 1);
    vTaskDelay(100);
  }
  for (unsigned n = 0; n < kPresses; ++n) {
    marks.press_ms.push_back(services_test::now_ms());
    board.press(vchip::siwx917::Board::Button::Back);
    vTaskDelay(60);
    board.release(vchip::siwx917::Board::Button::Back);
    vTaskDelay(60);
  }
  marks.burst_from_ms = services_test::now_ms();
  board.turn_knob(kBurstDetents);
  vTaskDelay(static_cast<uint32_t>(kBurstDetents * 4 + 200));
  marks.burst_to_ms = services_test::now_ms();
  marks.dropped = input_get_dropped_events(input);
}

// The first frame at or after `from_ms`.
const TimedFrame *first_after(const std::vector<TimedFrame> &frames, double from_ms) {
  for (const TimedFrame &frame : frames) {
    if (frame.at_ms >= from_ms) return &frame;
  }
  return nullptr;
}

void BM_InputLatency(benchmark::State &state) {
  for (auto _ : state) {
    link_test::HostOptions host;
    host.announce = {IntercomChannelIdInput, IntercomChannelIdDebug};
    auto out = link_test::run(body, host);
    if (out.result.halted) {
      state.SkipWithError(out.result.halt_reason.c_str());
      return;
    }
    const auto debug = services_test::timed_frames_on(out, IntercomChannelIdDebug);
    const auto input = services_test::timed_frames_on(out, IntercomChannelIdInput);
    if (debug.size() != kFrames || marks.knob_edge_ms.size() != kTurns) {
      state.SkipWithError("frames missing");
      return;
    }
    const double frame_ms = (debug.back().at_ms - debug.front().at_ms) / (kFrames - 1);

    double knob_max = 0, knob_sum = 0;
    for (double edge : marks.knob_edge_ms) {
      const TimedFrame *frame = first_after(input, edge);
      if (frame == nullptr) return state.SkipWithError("a detent never reached the host");
      knob_max = std::max(knob_max, frame->at_ms - edge);
      knob_sum += frame->at_ms - edge;
    }
    double settled_max = 0, debounce_max = 0;
    for (double pressed : marks.press_ms) {
      const auto entry = std::find_if(published.entries.begin(), published.entries.end(),
                                      [pressed](const EventLog::Entry &e) { return e.at_ms >= pressed; });
      if (entry == published.entries.end()) return state.SkipWithError("a press was never published");
      const TimedFrame *frame = first_after(input, entry->at_ms);
      if (frame == nullptr) return state.SkipWithError("a press never reached the host");
      debounce_max = std::max(debounce_max, entry->at_ms - pressed);
      settled_max = std::max(settled_max, frame->at_ms - entry->at_ms);
    }
    int burst_counts = 0;
    for (const TimedFrame &frame : input) {
      if (frame.at_ms < marks.burst_from_ms || frame.at_ms > marks.burst_to_ms) continue;
      burst_counts += static_cast<int16_t>(frame.payload[2] | frame.payload[3] << 8);
    }

    state.counters["frame_time_us"] = frame_ms * 1000;
    state.counters["two_frame_times_us"] = 2 * frame_ms * 1000;
    state.counters["knob_latency_max_us"] = knob_max * 1000;
    state.counters["knob_latency_mean_us"] = knob_sum / kTurns * 1000;
    state.counters["knob_max_in_frame_times"] = knob_max / frame_ms;
    state.counters["button_debounce_max_us"] = debounce_max * 1000;
    state.counters["button_settled_to_frame_max_us"] = settled_max * 1000;
    state.counters["button_settled_in_frame_times"] = settled_max / frame_ms;
    state.counters["burst32_counts_at_host"] = burst_counts;
    state.counters["burst32_counts_moved"] = 4 * kBurstDetents;
    state.counters["events_dropped"] = marks.dropped;
  }
}
BENCHMARK(BM_InputLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
