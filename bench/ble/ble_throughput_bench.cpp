// BLE in virtual time, on the whole path: the host's values on channel 5,
// the BLE service and worker, the network processor's controller, the air
// and the central; and back, a central's write to the host's frame.
//
// Notification throughput at MTU 247 and the connection interval the device
// asks for (its preferred parameters, 15 ms): the host streams 237-byte
// values of HM10 Tx to a subscribed central. The air's ceiling for that
// interval and packet count is computed in the same run from what the air
// and the controller report (packets per connection event that the
// notification buffers allow, bytes per notification, the interval).
// Goal: at least 90 % of the ceiling.
//
// Write latency: from the central's write to the host's frame, against one
// connection interval plus two link-frame times (both measured in the same
// run: the interval from the air, the frame time from the line rate).
// One simulation per process; the benchmark runs once and reports counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "FreeRTOS.h"
#include "ble_fixture.h"
#include "task.h"
#include "vcore.h"

namespace {

using namespace ble_test;
using Bytes = std::vector<uint8_t>;

constexpr unsigned kValues = 200;
constexpr size_t kValueSize = 237;
constexpr unsigned kWrites = 20;
// A 1024-byte frame at 11250000 baud, 10 bits a byte.
constexpr double kFrameMs = 1024.0 * 10.0 / 11250000.0 * 1000.0;

const Bytes kHm10Tx = {0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00, 0xE1, 0xFF, 0x00, 0x00};
const Bytes kHm10Rx = {0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00, 0xE2, 0xFF, 0x00, 0x00};

struct Marks {
  bool ok = false;
  double first_ms = 0, last_ms = 0;
  size_t received = 0;
  double interval_ms = 0;
  size_t buffers = 0;
  size_t packets_per_event = 0;
  size_t tx_octets = 0;
  std::vector<double> write_latency_ms;
} marks;

void body(World &world) {
  world::ble::Central central(*world.air);
  if (!connect_and_pair(world, central)) return;
  // As a phone does: it comes back with its bond, and the device raises the
  // data length and the PHY of the encrypted link.
  central.disconnect();
  if (!wait_until([] { return nwp_ble_sim_state().advertising.on; })) return;
  if (!central.connect(kNwpBlePreferredIntervalMin)) return;
  if (!wait_until([&] { return central.connected(); })) return;
  central.exchange_mtu();
  central.discover();
  central.encrypt();
  if (!wait_until([&] { return !central.busy() && nwp_ble_sim_state().tx_octets == 251; })) return;
  central.update_connection(kNwpBlePreferredIntervalMin);
  const uint16_t tx = central.characteristic(kHm10Tx)->value_handle;
  central.subscribe(tx, 1);
  if (!wait_until([&] { return !central.busy() && world.air->interval() == kNwpBlePreferredIntervalMin; })) return;
  marks.interval_ms = world.air->interval() * 1.25;
  marks.packets_per_event = world.air->packets_per_event();
  central.clear_received();

  // The host keeps the device fed: a new value as soon as the last one
  // was acknowledged.
  size_t from = frames().size();
  unsigned sent = 0;
  Bytes value(kValueSize, 'x');
  const auto feed = [&] {
    serve_host(world, &from);
    if (sent < kValues && !world.host->mirror().value(hb::Service::Hm10Uart, 1).pending) {
      value[0] = static_cast<uint8_t>(sent);
      send(*world.host->mirror().update_frame(hb::Service::Hm10Uart, 1, value));
      ++sent;
    }
    return central.received().size() >= kValues;
  };
  if (!wait_until(feed, 60000)) return;
  marks.buffers = nwp_ble_sim_state().notify_buffers;
  marks.tx_octets = nwp_ble_sim_state().tx_octets;
  marks.first_ms = central.received().front().at_ns / 1e6;
  marks.last_ms = central.received().back().at_ns / 1e6;
  marks.received = central.received().size();

  // Writes: from the central's request to the host's frame.
  const uint16_t rx = central.characteristic(kHm10Rx)->value_handle;
  for (unsigned n = 0; n < kWrites; ++n) {
    vTaskDelay(7 + n % 11);  // spread over the interval
    const size_t before = frames().size();
    const double written = now_ms();
    central.write(rx, {static_cast<uint8_t>('a' + n)});
    const auto frame = wait_frame(
        [](const hb::Frame &f) {
          return f.header.source == hb::Source::Service && f.header.frame_type == hb::FrameType::Request;
        },
        before);
    if (!frame) return;
    const auto timed = timed_frames();
    for (size_t n = before; n < timed.size(); ++n) {
      if (timed[n].second.header.source == hb::Source::Service &&
          timed[n].second.header.frame_type == hb::FrameType::Request) {
        marks.write_latency_ms.push_back(timed[n].first - written);
        break;
      }
    }
    from = before;
    if (!wait_until([&] {
          serve_host(world, &from);
          return !central.busy();
        })) {
      return;
    }
  }
  marks.ok = true;
}

void BM_BleThroughputAndWriteLatency(benchmark::State &state) {
  for (auto _ : state) {
    Options options;
    options.bring_up = true;
    const Outcome outcome = run(body, options);
    if (outcome.link.result.halted || !marks.ok) {
      state.SkipWithError("the run did not complete");
      return;
    }
  }
  const double seconds = (marks.last_ms - marks.first_ms) / 1e3;
  const double bytes = static_cast<double>((marks.received - 1) * kValueSize);
  const double rate = bytes / seconds;
  // The ceiling: as many notifications per connection event as the
  // controller's buffers let out and the air carries (a notification of one
  // value takes its L2CAP and ATT headers, 7 bytes, in packets of the data
  // length), each of one value.
  const size_t packets_per_value = (kValueSize + 7 + marks.tx_octets - 1) / marks.tx_octets;
  const double per_event =
      std::min(static_cast<double>(marks.buffers), static_cast<double>(marks.packets_per_event / packets_per_value));
  const double ceiling = per_event * kValueSize / (marks.interval_ms / 1e3);
  state.counters["bytes_per_s"] = rate;
  state.counters["ceiling_bytes_per_s"] = ceiling;
  state.counters["x_ceiling"] = rate / ceiling;  // goal: at least 0.9
  state.counters["interval_ms"] = marks.interval_ms;
  state.counters["packets_per_value"] = static_cast<double>(packets_per_value);
  const double worst = *std::max_element(marks.write_latency_ms.begin(), marks.write_latency_ms.end());
  const double bound = marks.interval_ms + 2 * kFrameMs;
  state.counters["write_to_host_worst_ms"] = worst;
  state.counters["write_bound_ms"] = bound;  // one interval plus two frame times
  state.counters["x_write_bound"] = worst / bound;  // goal: at most 1
}
BENCHMARK(BM_BleThroughputAndWriteLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
