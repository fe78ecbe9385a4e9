// The system port's hot paths: lwIP takes its protection around every pool
// and pbuf operation, the core lock around every API call, and a mailbox
// carries every packet and API message to the stack's thread.
#include <benchmark/benchmark.h>

#include "lwip/sys.h"
#include "support/sim_run.h"

namespace {

void BM_ProtectUnprotect(benchmark::State &state) {
  for (auto _ : state) {
    const sys_prot_t level = sys_arch_protect();
    sys_arch_unprotect(level);
  }
}
BENCHMARK(BM_ProtectUnprotect);

void BM_MutexLockUnlock(benchmark::State &state) {
  sys_mutex_t mutex = {};
  (void)sys_mutex_new(&mutex);
  for (auto _ : state) {
    sys_mutex_lock(&mutex);
    sys_mutex_unlock(&mutex);
  }
  sys_mutex_free(&mutex);
}
BENCHMARK(BM_MutexLockUnlock);

void BM_MailboxTrypostFetch(benchmark::State &state) {
  sys_mbox_t mbox = {};
  (void)sys_mbox_new(&mbox, 16);
  int item = 0;
  void *got = nullptr;
  for (auto _ : state) {
    (void)sys_mbox_trypost(&mbox, &item);
    (void)sys_arch_mbox_fetch(&mbox, &got, 0);
    benchmark::DoNotOptimize(got);
  }
  sys_mbox_free(&mbox);
}
BENCHMARK(BM_MailboxTrypostFetch);

}  // namespace

// The benchmarks run inside one task of the simulated kernel.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const sim::Result result = sim::run_in_task([] {
    sys_init();
    benchmark::RunSpecifiedBenchmarks();
  });
  benchmark::Shutdown();
  return result.halted ? 1 : 0;
}
