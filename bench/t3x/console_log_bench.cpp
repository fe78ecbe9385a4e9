// Host time of one log line through serial control to the debug console in
// fast virtual time: the console's polled transmit spins on the FIFO for
// every byte, so this bounds how much a run can log per host second.
//
// The hardware layer's state lives in the process: one simulated run holds
// every iteration (a fixed count, measured inside the running task).
#include <benchmark/benchmark.h>

#include "FreeRTOS.h"
#include "hal_fixture.h"
#include "task.h"
#include "vuno/log.h"
#include "vuno_hal/serial_control.h"

namespace {

benchmark::State *current;

void BM_ConsoleLogLine(benchmark::State &state) {
  current = &state;
  auto out = hal_test::run(
      [] {
        vuno_hal_serial_control_init();
        int n = 0;
        for (auto _ : *current) VUNO_LOG_I("Bench", "line %d of the console benchmark", n++);
        vTaskDelay(10);
      },
      {.capture_log = false});
  if (out.result.halted) state.SkipWithError(out.result.halt_reason.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(out.console.size()));
}
BENCHMARK(BM_ConsoleLogLine)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
