// Uncontended kernel-object pairs and the core runtime's wrappers of them,
// measured in host time inside a task on the virtual core, each beside its
// floor measured in the same run:
//   - a host ring of 4-byte items under one std::mutex (push: lock, store,
//     unlock; pop: lock, load, unlock), the plain host way to do what a
//     queue pair, a semaphore give/take or a mutex take/give does;
//   - the kernel pair: queue send plus receive, semaphore give plus take,
//     mutex take plus give (x_host_ring: the pair against the ring);
//   - the firmware's wrapper pair: vuno_message_queue_put plus get,
//     vuno_semaphore_release plus acquire, vuno_mutex_acquire plus release,
//     with the core runtime set up as at boot (x_kernel: the wrapper against
//     the raw kernel pair of the same object).
// Goals: every kernel pair under 0.5 us; every wrapper within 1.5 x_kernel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <mutex>

#include "../support/best_of_rounds.h"
#include "FreeRTOS.h"
#include "device_test.h"
#include "queue.h"
#include "semphr.h"
#include "support/sim_run.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/semaphore.h"

// The wrappers' objects report no interrupt time here.
extern "C" uint32_t vuno_hal_interrupt_get_time_in_isr_total(void) { return 0; }

namespace {

constexpr uint64_t kPairs = 2000000;

// Nanoseconds per pair of `pair()` over kPairs, the best of three rounds.
template <typename Pair>
double ns_per_pair(const char *name, Pair pair) {
  return bench::best_ns_per_call(name, kPairs, pair);
}

// The floor: a ring of 4-byte items under one mutex.
double host_ring_ns() {
  static const double ns = [] {
    std::mutex m;
    uint32_t ring[4] = {};
    unsigned head = 0, tail = 0;
    uint32_t in = 1, out = 0;
    const double result = ns_per_pair("floor: host ring push and pop", [&] {
      m.lock();
      ring[head++ & 3u] = in;
      m.unlock();
      m.lock();
      out = ring[tail++ & 3u];
      m.unlock();
      benchmark::DoNotOptimize(out);
    });
    return result;
  }();
  return ns;
}

enum class Kind { Queue, Semaphore, Mutex };

// The raw kernel pair of one object kind, in a task with the core runtime
// set up as for the wrappers, so that the two differ by the wrappers alone.
double kernel_pair_ns(Kind kind) {
  static double cached[3] = {};
  double &ns = cached[(int)kind];
  if (ns != 0) return ns;
  const sim::Result r = sim::run_in_task([&] {
    StaticQueue_t block;
    uint32_t storage[4];
    if (kind == Kind::Queue) {
      QueueHandle_t q = xQueueCreateStatic(4, sizeof(uint32_t), reinterpret_cast<uint8_t *>(storage), &block);
      uint32_t in = 1, out = 0;
      ns = ns_per_pair("kernel queue send and receive", [&] {
        xQueueSend(q, &in, 0);
        xQueueReceive(q, &out, 0);
        benchmark::DoNotOptimize(out);
      });
      vQueueDelete(q);
    } else if (kind == Kind::Semaphore) {
      SemaphoreHandle_t sem = xSemaphoreCreateCountingStatic(1, 0, &block);
      ns = ns_per_pair("kernel semaphore give and take", [&] {
        xSemaphoreGive(sem);
        xSemaphoreTake(sem, 0);
      });
      vSemaphoreDelete(sem);
    } else {
      SemaphoreHandle_t m = xSemaphoreCreateMutexStatic(&block);
      ns = ns_per_pair("kernel mutex take and give", [&] {
        xSemaphoreTake(m, 0);
        xSemaphoreGive(m);
      });
      vSemaphoreDelete(m);
    }
  });
  if (r.halted) std::fprintf(stderr, "kernel pair halted: %s\n", r.reason.c_str());
  return ns;
}

// The wrapper pair of one object kind, with the core runtime set up.
double wrapper_pair_ns(Kind kind) {
  double ns = 0;
  const sim::Result r = sim::run_in_task([&] {
    if (kind == Kind::Queue) {
      VunoMessageQueue *q = vuno_message_queue_alloc(4, sizeof(uint32_t));
      uint32_t in = 1, out = 0;
      ns = ns_per_pair("vuno_message_queue_put and get", [&] {
        vuno_message_queue_put(q, &in, 0);
        vuno_message_queue_get(q, &out, 0);
        benchmark::DoNotOptimize(out);
      });
      vuno_message_queue_free(q);
    } else if (kind == Kind::Semaphore) {
      VunoSemaphore *sem = vuno_semaphore_alloc(1, 0);
      ns = ns_per_pair("vuno_semaphore_release and acquire", [&] {
        vuno_semaphore_release(sem);
        vuno_semaphore_acquire(sem, 0);
      });
      vuno_semaphore_free(sem);
    } else {
      VunoMutex *m = vuno_mutex_alloc(VunoMutexTypeNormal);
      ns = ns_per_pair("vuno_mutex_acquire and release", [&] {
        vuno_mutex_acquire(m, 0);
        vuno_mutex_release(m);
      });
      vuno_mutex_free(m);
    }
  });
  if (r.halted) std::fprintf(stderr, "wrapper pair halted: %s\n", r.reason.c_str());
  return ns;
}

void BM_HostRing_PushPop(benchmark::State &state) {
  double ns = 0;
  for (auto _ : state) ns = host_ring_ns();
  state.counters["ns_per_pair"] = ns;
}
BENCHMARK(BM_HostRing_PushPop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void kernel_pair(benchmark::State &state, Kind kind) {
  double ns = 0;
  for (auto _ : state) ns = kernel_pair_ns(kind);
  state.counters["ns_per_pair"] = ns;
  state.counters["host_ring_ns"] = host_ring_ns();
  state.counters["x_host_ring"] = ns / host_ring_ns();
}

void wrapper_pair(benchmark::State &state, Kind kind) {
  double ns = 0;
  for (auto _ : state) ns = wrapper_pair_ns(kind);
  state.counters["ns_per_pair"] = ns;
  state.counters["kernel_ns"] = kernel_pair_ns(kind);
  state.counters["x_kernel"] = ns / kernel_pair_ns(kind);
}

BENCHMARK_CAPTURE(kernel_pair, Queue_SendReceive, Kind::Queue)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wrapper_pair, MessageQueue_PutGet, Kind::Queue)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernel_pair, Semaphore_GiveTake, Kind::Semaphore)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wrapper_pair, Semaphore_ReleaseAcquire, Kind::Semaphore)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernel_pair, Mutex_TakeGive, Kind::Mutex)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wrapper_pair, Mutex_AcquireRelease, Kind::Mutex)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
