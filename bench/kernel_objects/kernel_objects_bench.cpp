// Uncontended kernel-object pairs, measured in host time inside a task on
// the virtual core: queue send plus receive, semaphore give plus take,
// mutex take plus give. The floor is the same pair shape on a bare host
// thread (a host mutex lock plus unlock), measured in the same run, so a
// reading can be told apart from a slow machine. Goal: every kernel pair
// under 0.5 microseconds.
//
// `per_op` halves the pair time (one operation of the two), in seconds with
// an SI suffix ("52n" is 52 ns).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>

#include "device_test.h"
#include "queue.h"
#include "semphr.h"

namespace {

void count_ops(benchmark::State &state) {
  state.counters["per_op"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs the benchmark loop in `body` as a task; a halt aborts the benchmark.
template <typename Body>
void in_task(benchmark::State &state, Body body) {
  device_test::Result r = device_test::run([&] { body(state); });
  if (r.halted) state.SkipWithError(r.halt_reason.c_str());
  count_ops(state);
}

void BM_HostFloor_MutexLockUnlock(benchmark::State &state) {
  std::mutex m;
  for (auto _ : state) {
    m.lock();
    m.unlock();
  }
  count_ops(state);
}
BENCHMARK(BM_HostFloor_MutexLockUnlock)->UseRealTime();

void BM_Queue_SendReceive(benchmark::State &state) {
  in_task(state, [](benchmark::State &s) {
    StaticQueue_t block;
    uint32_t storage[4];
    QueueHandle_t q = xQueueCreateStatic(4, sizeof(uint32_t), reinterpret_cast<uint8_t *>(storage), &block);
    uint32_t in = 1, out = 0;
    for (auto _ : s) {
      xQueueSend(q, &in, 0);
      xQueueReceive(q, &out, 0);
      benchmark::DoNotOptimize(out);
    }
    vQueueDelete(q);
  });
}
BENCHMARK(BM_Queue_SendReceive)->UseRealTime();

void BM_Semaphore_GiveTake(benchmark::State &state) {
  in_task(state, [](benchmark::State &s) {
    StaticSemaphore_t block;
    SemaphoreHandle_t sem = xSemaphoreCreateBinaryStatic(&block);
    for (auto _ : s) {
      xSemaphoreGive(sem);
      xSemaphoreTake(sem, 0);
    }
    vSemaphoreDelete(sem);
  });
}
BENCHMARK(BM_Semaphore_GiveTake)->UseRealTime();

void BM_Mutex_TakeGive(benchmark::State &state) {
  in_task(state, [](benchmark::State &s) {
    StaticSemaphore_t block;
    SemaphoreHandle_t m = xSemaphoreCreateMutexStatic(&block);
    for (auto _ : s) {
      xSemaphoreTake(m, 0);
      xSemaphoreGive(m);
    }
    vSemaphoreDelete(m);
  });
}
BENCHMARK(BM_Mutex_TakeGive)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
