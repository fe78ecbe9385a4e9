// The demonstration service (tests/vuno_runtime/demo) for one hour of
// virtual time: an event loop taking a queue item from an interrupt every
// 10 ms, a 100 ms periodic timer publishing a state, and a pipe request
// every second. Goal: the hour in under one second of wall time.
//
// `virtual_per_wall` is virtual seconds per wall second (goal: above 3600).
#include <benchmark/benchmark.h>

#include "demo/demo_service.h"
#include "support/sim_run.h"
#include "vuno/state.h"

namespace {

constexpr uint32_t kHourMs = 3600u * 1000u;

void BM_DemoServiceOneVirtualHour(benchmark::State &state) {
  for (auto _ : state) {
    static VunoState *holder;
    const sim::Result result = sim::run_in_task([] { demo::run_for(kHourMs, holder); },
                                                [] { holder = vuno_state_alloc(sizeof(demo::Figures)); });
    if (result.halted) {
      state.SkipWithError(result.reason.c_str());
      return;
    }
  }
  state.counters["virtual_per_wall"] =
      benchmark::Counter(3600.0, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_DemoServiceOneVirtualHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
