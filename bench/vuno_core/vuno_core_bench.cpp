// The heap's first-fit cost against the number of free blocks it walks,
// and the cost of building text in a VunoString.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/sim_run.h"
#include "vuno/heap.h"
#include "vuno/string.h"

namespace {

// One allocate/free pair with `state.range(0)` free blocks in front of the
// first one that fits: each is a 16-byte hole between live blocks.
void BM_HeapMallocFreePastFreeBlocks(benchmark::State &state) {
  std::vector<void *> live, holes;
  for (int64_t i = 0; i < state.range(0); i++) {
    holes.push_back(memmgr_malloc(8));
    live.push_back(memmgr_malloc(8));
  }
  for (void *hole : holes) memmgr_free(hole);
  for (auto _ : state) {
    void *block = memmgr_malloc(64);
    benchmark::DoNotOptimize(block);
    memmgr_free(block);
  }
  for (void *block : live) memmgr_free(block);
}
BENCHMARK(BM_HeapMallocFreePastFreeBlocks)->Arg(0)->Arg(16)->Arg(256);

void BM_StringCatPrintfLogLine(benchmark::State &state) {
  VunoString *line = vuno_string_alloc();
  for (auto _ : state) {
    vuno_string_printf(line, "%lu %s[%s][%s] ", 1234ul, "\033[0;32m", "I", "SvcStartup");
    vuno_string_cat_printf(line, "Starting %d services", 9);
    benchmark::DoNotOptimize(vuno_string_get_cstr(line));
  }
  vuno_string_free(line);
}
BENCHMARK(BM_StringCatPrintfLogLine);

void BM_StringPushBackToLength(benchmark::State &state) {
  for (auto _ : state) {
    VunoString *text = vuno_string_alloc();
    for (int64_t i = 0; i < state.range(0); i++) vuno_string_push_back(text, 'x');
    vuno_string_free(text);
  }
}
BENCHMARK(BM_StringPushBackToLength)->Arg(7)->Arg(64)->Arg(1024);

}  // namespace

// The benchmarks run inside one task of the simulated kernel.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const sim::Result result = sim::run_in_task([] { benchmark::RunSpecifiedBenchmarks(); });
  benchmark::Shutdown();
  return result.halted ? 1 : 0;
}
