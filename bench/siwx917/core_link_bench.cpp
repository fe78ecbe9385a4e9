// Host cost of a model event on the virtual core: a schedule and a cancel
// through the models' CoreLink (VcoreLink, holding the event's function),
// beside its floor measured in the same run, the core's own event queue
// scheduling and cancelling a plain function. Eight events stay pending
// meanwhile, about what a running chip holds (SysTick, UART bytes, timers).
#include <benchmark/benchmark.h>

#include "../support/best_of_rounds.h"
#include "vcore.h"
#include "vchip_siwx917/vcore_link.h"

namespace {

using vchip::siwx917::CoreLink;
using vchip::siwx917::VcoreLink;
constexpr uint64_t kPairs = 2000000;
constexpr uint64_t kFar = 3600ull * 1000000000ull;
constexpr int kBackground = 8;

void nothing(void *) {}

// The floor: the core's queue alone, with no function object to keep.
double core_queue_ns() {
  static const double ns = [] {
    vcore_reset();
    for (int n = 0; n < kBackground; ++n) vcore_event_at(kFar + n, nothing, nullptr);
    const double result = bench::best_ns_per_call("floor: core event schedule and cancel", kPairs, [] {
      const vcore_event_id id = vcore_event_at(kFar / 2, nothing, nullptr);
      benchmark::DoNotOptimize(vcore_event_cancel(id));
    });
    vcore_reset();
    return result;
  }();
  return ns;
}

void BM_CoreQueue_ScheduleCancel(benchmark::State &state) {
  for (auto _ : state) state.counters["ns_per_pair"] = core_queue_ns();
}
BENCHMARK(BM_CoreQueue_ScheduleCancel)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_VcoreLink_ScheduleCancel(benchmark::State &state) {
  for (auto _ : state) {
    const double floor = core_queue_ns();
    vcore_reset();
    double ns = 0;
    {
      VcoreLink link;
      int ran = 0;
      for (int n = 0; n < kBackground; ++n) link.schedule_at(kFar + n, [&ran] { ++ran; });
      ns = bench::best_ns_per_call("VcoreLink schedule and cancel", kPairs, [&] {
        const CoreLink::EventId id = link.schedule_at(kFar / 2, [&ran] { ++ran; });
        link.cancel(id);
      });
      benchmark::DoNotOptimize(ran);
    }
    vcore_reset();
    state.counters["ns_per_pair"] = ns;
    state.counters["floor_ns"] = floor;
    state.counters["x_floor"] = ns / floor;
  }
}
BENCHMARK(BM_VcoreLink_ScheduleCancel)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
