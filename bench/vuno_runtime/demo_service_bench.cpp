// The demonstration service (tests/vuno_runtime/demo) for one hour of
// virtual time, beside its floor in the same run:
//   - the service: an event loop taking a queue item from an interrupt every
//     10 ms, a 100 ms periodic event-loop timer publishing a state, and a
//     pipe request from a client thread every second;
//   - the floor: the same wake-ups by the kernel's plainest means on the
//     same virtual core, with nothing of the runtime: the interrupt every
//     10 ms gives a task a direct notification, one task sleeps 100 ms and
//     one 1 s at a time. What the virtual core and the kernel cost for the
//     hour's interrupts, switches and ticks; the service's figure over it is
//     what the runtime's queue, event loop, timer and pipe add.
// Goal: the service's hour in at most 0.2 s of wall time. Each figure is the
// best of five runs, the two hours taken in turn, after one more run of each
// whose instructions bench/count_instructions counts (a figure that does not
// move with the host's load; under it the timed runs are left out).
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>

#include "../support/instruction_count.h"
#include "FreeRTOS.h"
#include "demo/demo_service.h"
#include "support/runtime_test.h"
#include "support/sim_run.h"
#include "task.h"
#include "vuno/state.h"

namespace {

constexpr uint32_t kHourMs = 3600u * 1000u;

demo::Report report;

void service_hour() {
  static VunoState *holder;
  const sim::Result result = sim::run_in_task([] { report = demo::run_for(kHourMs, holder); },
                                              [] { holder = vuno_state_alloc(sizeof(demo::Figures)); });
  if (result.halted) std::fprintf(stderr, "demo_service_bench: the service halted: %s\n", result.reason.c_str());
}

// The floor's tasks: plain kernel tasks on static memory.
struct FloorTask {
  StaticTask_t tcb;
  StackType_t stack[256];
  TaskHandle_t handle;
};
FloorTask sampler, ticker, requester;
volatile bool floor_stop;
uint32_t floor_samples, floor_timer_runs, floor_requests;

void floor_hour() {
  const sim::Result result = sim::run_in_task([] {
    floor_stop = false;
    floor_samples = floor_timer_runs = floor_requests = 0;
    sampler.handle = xTaskCreateStatic([](void *) {
      for (;;) {
        ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
        if (floor_stop) break;
        floor_samples++;
      }
      vTaskSuspend(nullptr);
    }, "FloorSrv", 256, nullptr, 16, sampler.stack, &sampler.tcb);
    ticker.handle = xTaskCreateStatic([](void *) {
      while (!floor_stop) {
        vTaskDelay(100);
        floor_timer_runs++;
      }
      vTaskSuspend(nullptr);
    }, "FloorTimer", 256, nullptr, 16, ticker.stack, &ticker.tcb);
    requester.handle = xTaskCreateStatic([](void *) {
      while (!floor_stop) {
        vTaskDelay(1000);
        floor_requests++;
      }
      vTaskSuspend(nullptr);
    }, "FloorClient", 256, nullptr, 8, requester.stack, &requester.tcb);
    runtime_test::interrupt_every(10000, [] {
      BaseType_t woken = pdFALSE;
      vTaskNotifyGiveFromISR(sampler.handle, &woken);
      portYIELD_FROM_ISR(woken);
    });
    vTaskDelay(kHourMs);
    runtime_test::interrupt_stop();
    floor_stop = true;
    xTaskNotifyGive(sampler.handle);
    vTaskDelay(1001);
    vTaskDelete(sampler.handle);
    vTaskDelete(ticker.handle);
    vTaskDelete(requester.handle);
  });
  if (result.halted) std::fprintf(stderr, "demo_service_bench: the floor halted: %s\n", result.reason.c_str());
}

struct Figure {
  double wall_s = 0;
  double cpu_s = 0;  // the process's processor time: less moved by the host's load
};

double cpu_now_s() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// One hour counted alone (the counts of a run's core thread land in the next
// dump, so nothing else runs between two marks).
void count(const char *name, const std::function<void()> &hour) {
  bench::InstructionCount count(name, 1);
  hour();
}

// The best of kRounds runs of each hour, the service's and the floor's
// taken in turn, so that a slow spell of the shared host weighs on both
// alike rather than on whichever ran through it.
constexpr int kRounds = 5;

void keep_best(Figure &best, bool first, const std::function<void()> &hour) {
  const double cpu_start = cpu_now_s();
  const auto start = std::chrono::steady_clock::now();
  hour();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpu_now_s() - cpu_start;
  if (first || s < best.wall_s) best.wall_s = s;
  if (first || cpu < best.cpu_s) best.cpu_s = cpu;
}

}  // namespace

int main() {
  bench::forget_instructions_so_far();
  count("demo service hour", service_hour);
  count("kernel floor hour", floor_hour);
  if (bench::counting_instructions()) return 0;
  Figure service, floor;
  for (int round = 0; round < kRounds; ++round) {
    keep_best(service, round == 0, service_hour);
    keep_best(floor, round == 0, floor_hour);
  }
  const bool complete = report.final.samples >= 359990 && report.final.timer_runs >= 35990 &&
                        report.final.requests >= 3590 && floor_samples >= 359990;
  std::printf("demo service hour: %.3f s wall (goal at most 0.2 s), %.3f s cpu: %u samples, %u timer runs, %u requests\n",
              service.wall_s, service.cpu_s, report.final.samples, report.final.timer_runs, report.final.requests);
  std::printf("floor, the same wake-ups on the bare kernel: %.3f s wall, %.3f s cpu: %u samples, %u timer runs, %u requests\n",
              floor.wall_s, floor.cpu_s, floor_samples, floor_timer_runs, floor_requests);
  std::printf("service over the floor: %.2f wall, %.2f cpu\n", service.wall_s / floor.wall_s, service.cpu_s / floor.cpu_s);
  return complete ? 0 : 1;
}
