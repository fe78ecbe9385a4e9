// Scheduler costs on the virtual core, each against the physical floor of a
// one-core hand-over: a bare user-space switch between two stacks (save the
// callee-saved registers and the stack pointer, load the other's: the
// core's own vcore_fiber_swap alone, without anything around it), measured
// in the same run:
//   - the core's context switch alone (two contexts handing over directly);
//   - a task switch, as a notification ping-pong between two tasks;
//   - an uncontended notify and wait (two kernel calls, no switch);
//   - an interrupt that wakes a task;
//   - one hour of virtual idle time with a 5-second periodic task;
//   - polled waits in fast mode, with the core's spin skipping off (/0,
//     every poll costs one bus access per 5 ns of virtual time) and on (/1):
//     log lines written to a transmitter by polling its status register at
//     230400 baud, and busy waits on the cycle counter.
// Each figure is printed with its ratio to the floor (counter x_floor), the
// best of five iterations for the switches and kernel calls. All
// contexts run on one host thread, so the figures do not depend on how many
// host CPUs there are (--one_cpu pins the process to one to show it).
// Goals: the core's switch <= 3 x floor; a task switch (two kernel calls
// and a switch) <= 3 x (floor + two uncontended kernel calls, x_kernel_floor);
// kernel call < 0.3 us; the idle hour < 1 s; a polled log line (64 bytes,
// 2.8 ms of virtual time) < 0.1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sched.h>

#include <string>

#include "../../platform/cortex_m4/sim/fiber.h"
#include "../support/instruction_count.h"
#include "cm4.h"
#include "device_test.h"
#include "task.h"
#include "vchip_bus.h"
#include "vcore.h"

namespace {

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point start, uint64_t operations) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / (double)operations;
}

// Nanoseconds per one-way switch between the caller's stack and a second
// stack that switches straight back.
void *floor_main_sp;
void *floor_other_sp;
uint64_t floor_remaining;
alignas(16) uint32_t floor_stack[4096];

[[noreturn]] __attribute__((used, noinline)) void floor_partner() {
  for (;;) vcore_fiber_swap(&floor_other_sp, floor_main_sp);
}

double stack_switch_floor_ns(uint64_t round_trips) {
  uint32_t *top = floor_stack + sizeof floor_stack / sizeof floor_stack[0];
  uint32_t *words = top - 8;
  words[0] = words[1] = words[2] = words[3] = 0;
  words[4] = (uint32_t)reinterpret_cast<uintptr_t>(&floor_partner);
  words[5] = 0;
  floor_other_sp = words;
  const auto start = Clock::now();
  for (uint64_t i = 0; i < round_trips; i++) vcore_fiber_swap(&floor_main_sp, floor_other_sp);
  return ns_since(start, 2 * round_trips);
}

// The benchmarks measure the kernel, not the trace.
device_test::Options untraced() {
  device_test::Options o;
  o.trace = false;
  return o;
}

double floor_ns() {
  static const double floor = [] {
    double best = 1e9;
    for (int i = 0; i < 5; i++) best = std::min(best, stack_switch_floor_ns(2000000));
    return best;
  }();
  return floor;
}

void report(benchmark::State &state, double ns_per_op) {
  state.counters["ns_per_op"] = ns_per_op;
  state.counters["floor_ns"] = floor_ns();
  state.counters["x_floor"] = ns_per_op / floor_ns();
}

void BM_BareStackSwitch(benchmark::State &state) {
  double ns = 1e30;  // the best iteration: the host's load only adds
  for (auto _ : state) {
    bench::InstructionCount count("floor: bare stack switch", 2 * (uint64_t)state.range(0));
    ns = std::min(ns, stack_switch_floor_ns((uint64_t)state.range(0)));
  }
  report(state, ns);
}
BENCHMARK(BM_BareStackSwitch)->Arg(2000000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The core's own hand-over: a task's context and a second context switch to
// each other directly (no kernel, no PendSV).
vcore_context *ping_context;
vcore_context *pong_context;

void BM_CoreContextSwitch(benchmark::State &state) {
  const uint64_t round_trips = (uint64_t)state.range(0);
  double ns = 1e30;  // the best iteration: the host's load only adds
  for (auto _ : state) {
    device_test::run([&] {
      ping_context = vcore_context_current();
      pong_context = vcore_context_create("Pong", [](void *) {
        for (;;) vcore_context_switch_to(ping_context);
      }, nullptr);
      bench::InstructionCount count("core context switch", 2 * round_trips);
      const auto start = Clock::now();
      for (uint64_t i = 0; i < round_trips; i++) vcore_context_switch_to(pong_context);
      ns = std::min(ns, ns_since(start, 2 * round_trips));
      vcore_context_kill(pong_context);
    }, untraced());
  }
  report(state, ns);
}
BENCHMARK(BM_CoreContextSwitch)->Arg(2000000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

double uncontended_call_ns = 0;  // set by BM_UncontendedNotifyAndWait

StaticTask_t partner_tcb;
StackType_t partner_stack[512];

// Two tasks at the same priority bounce one notification: every hand-over
// is one context switch (PendSV, kernel selection, the core's switch) and
// two kernel calls. Its own floor (x_kernel_floor) adds two uncontended
// kernel calls to the bare switch.
void BM_TaskSwitchNotifyPingPong(benchmark::State &state) {
  const uint64_t round_trips = (uint64_t)state.range(0);
  double ns = 1e30;  // the best iteration: the host's load only adds
  for (auto _ : state) {
    device_test::run([&] {
      static TaskHandle_t body;
      static uint64_t n;
      body = xTaskGetCurrentTaskHandle();
      n = round_trips;
      TaskHandle_t partner = xTaskCreateStatic(
          [](void *) {
            for (uint64_t i = 0; i < n; i++) {
              ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
              xTaskNotifyGive(body);
            }
            vTaskDelete(nullptr);
          },
          "Partner", 512, nullptr, 11, partner_stack, &partner_tcb);
      vTaskPrioritySet(partner, 10);
      bench::InstructionCount count("task switch (notify ping-pong)", 2 * round_trips);
      const auto start = Clock::now();
      for (uint64_t i = 0; i < round_trips; i++) {
        xTaskNotifyGive(partner);
        ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
      }
      ns = std::min(ns, ns_since(start, 2 * round_trips));
    }, untraced());
  }
  report(state, ns);
  if (uncontended_call_ns > 0) state.counters["x_kernel_floor"] = ns / (floor_ns() + 2 * uncontended_call_ns);
}

// One task notifies itself and takes the notification: two kernel calls,
// each with its critical section and simulation point, no switch.
void BM_UncontendedNotifyAndWait(benchmark::State &state) {
  const uint64_t pairs = (uint64_t)state.range(0);
  double ns = 1e30;  // the best iteration: the host's load only adds
  for (auto _ : state) {
    device_test::run([&] {
      TaskHandle_t self = xTaskGetCurrentTaskHandle();
      bench::InstructionCount count("uncontended kernel call", 2 * pairs);
      const auto start = Clock::now();
      for (uint64_t i = 0; i < pairs; i++) {
        xTaskNotifyGive(self);
        (void)ulTaskNotifyTake(pdTRUE, 0);
      }
      ns = std::min(ns, ns_since(start, 2 * pairs));  // per kernel call
    }, untraced());
  }
  uncontended_call_ns = ns;
  report(state, ns);
}
BENCHMARK(BM_UncontendedNotifyAndWait)->Arg(1000000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskSwitchNotifyPingPong)->Arg(200000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

TaskHandle_t irq_waiter;
extern "C" void IRQ030_Handler(void) {
  BaseType_t woken = pdFALSE;
  vTaskNotifyGiveFromISR(irq_waiter, &woken);
  portYIELD_FROM_ISR(woken);
}

// A lower task raises a device line; the handler wakes the waiting task,
// which runs at the handler's end and waits again (two switches).
void BM_InterruptWakesTask(benchmark::State &state) {
  const uint64_t wakes = (uint64_t)state.range(0);
  double ns = 1e30;  // the best iteration: the host's load only adds
  for (auto _ : state) {
    device_test::run([&] {
      static uint64_t n;
      n = wakes;
      cm4_nvic_set_priority(30, 8);
      cm4_nvic_enable(30);
      irq_waiter = xTaskCreateStatic(
          [](void *) {
            for (uint64_t i = 0; i < n; i++) ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
            vTaskDelete(nullptr);
          },
          "Waiter", 512, nullptr, 12, partner_stack, &partner_tcb);
      const auto start = Clock::now();
      for (uint64_t i = 0; i < wakes; i++) {
        vcore_irq_set_pending(30);
        cm4_dsb();
      }
      ns = std::min(ns, ns_since(start, wakes));
    }, untraced());
  }
  report(state, ns);
}
BENCHMARK(BM_InterruptWakesTask)->Arg(100000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// An hour of virtual time in which one task wakes every 5 s: tickless idle
// must skip the ticks in between.
void BM_IdleHourWithPeriodicTask(benchmark::State &state) {
  double wall_ms = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    device_test::run([] {
      TickType_t last = xTaskGetTickCount();
      for (int i = 0; i < 3600 / 5; i++) xTaskDelayUntil(&last, 5000);
    }, untraced());
    wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  state.counters["wall_ms_per_virtual_hour"] = wall_ms;
  state.counters["x_floor"] = wall_ms * 1e6 / floor_ns();
}
BENCHMARK(BM_IdleHourWithPeriodicTask)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A transmitter: a written byte keeps it busy for one frame (10 bits at
// 230400 baud), the way the hardware layer's log output sees the UART.
constexpr uint32_t kTxBase = 0x4F000000u;
constexpr uint32_t kTxStatus = kTxBase;  // bit 0: busy
constexpr uint32_t kTxData = kTxBase + 4;
constexpr uint64_t kFrameNs = 43403;

class Transmitter : public vchip::BusDevice {
 public:
  bool busy = false;
  uint32_t read(uint32_t, unsigned) override { return busy ? 1u : 0u; }
  void write(uint32_t, unsigned, uint32_t) override {
    busy = true;
    vcore_event_after(kFrameNs, [](void *self) { static_cast<Transmitter *>(self)->busy = false; }, this);
  }
};
Transmitter transmitter;

device_test::Options spin_skip_options(bool skip) {
  device_test::Options o = untraced();
  o.setup = [skip] {
    vchip::bus_map(kTxBase, 0x100, &transmitter);
    vcore_set_spin_skip(skip);
  };
  return o;
}

// Log lines of 64 bytes, each byte written once the status says idle.
void BM_PolledLogLine(benchmark::State &state) {
  const bool skip = state.range(0) != 0;
  constexpr int kLines = 20, kBytes = 64;
  double ms_per_line = 0;
  uint64_t polls = 0;
  for (auto _ : state) {
    transmitter.busy = false;
    polls = 0;
    device_test::run([&] {
      const auto start = Clock::now();
      for (int line = 0; line < kLines; line++) {
        for (int i = 0; i < kBytes; i++) {
          do polls++;
          while (mmio_read32(kTxStatus) & 1u);
          mmio_write32(kTxData, (uint32_t)i);
        }
      }
      ms_per_line = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kLines;
    }, spin_skip_options(skip));
  }
  state.counters["ms_per_line"] = ms_per_line;
  state.counters["polls_per_byte"] = (double)polls / (kLines * kBytes);
}
BENCHMARK(BM_PolledLogLine)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Reads that form no wait loop (five registers in turn, more than a loop
// the core looks for): what watching for loops costs every other read.
void BM_BusReadsThatDoNotSpin(benchmark::State &state) {
  const bool skip = state.range(0) != 0;
  constexpr uint64_t kRounds = 400000;
  double ns_per_read = 0;
  for (auto _ : state) {
    device_test::run([&] {
      const auto start = Clock::now();
      uint32_t sum = 0;
      for (uint64_t i = 0; i < kRounds; i++) {
        for (uint32_t r = 0; r < 5; r++) sum += mmio_read32(kTxBase + 8 + 4 * r);
      }
      ns_per_read = ns_since(start, 5 * kRounds);
      benchmark::DoNotOptimize(sum);
    }, spin_skip_options(skip));
  }
  state.counters["ns_per_read"] = ns_per_read;
}
BENCHMARK(BM_BusReadsThatDoNotSpin)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Busy waits of 100 us on the cycle counter (a microsecond delay).
void BM_CycleCounterDelay(benchmark::State &state) {
  const bool skip = state.range(0) != 0;
  constexpr int kDelays = 50;
  constexpr uint32_t kDelayUs = 100;
  double us_per_delay = 0;
  uint64_t polls = 0;
  for (auto _ : state) {
    polls = 0;
    device_test::run([&] {
      mmio_write32(CM4_DEMCR, mmio_read32(CM4_DEMCR) | CM4_DEMCR_TRCENA);
      mmio_write32(CM4_DWT_CTRL, CM4_DWT_CTRL_CYCCNTENA);
      const uint32_t cycles = kDelayUs * (vcore_core_clock_hz() / 1000000u);
      const auto start = Clock::now();
      for (int d = 0; d < kDelays; d++) {
        const uint32_t begin = mmio_read32(CM4_DWT_CYCCNT);
        do polls++;
        while (mmio_read32(CM4_DWT_CYCCNT) - begin < cycles);
      }
      us_per_delay = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kDelays;
    }, spin_skip_options(skip));
  }
  state.counters["us_per_delay"] = us_per_delay;
  state.counters["polls_per_delay"] = (double)polls / kDelays;
}
BENCHMARK(BM_CycleCounterDelay)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// --one_cpu pins the process to one host CPU: the figures stay the same,
// since every context runs on the core's one host thread.
int main(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::string(argv[i]) == "--one_cpu") {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(sched_getcpu(), &set);
      sched_setaffinity(0, sizeof set, &set);
      for (int j = i; j + 1 < argc; j++) argv[j] = argv[j + 1];
      argc--;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  std::printf("floor, a bare switch between two stacks: %.2f ns\n", floor_ns());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
