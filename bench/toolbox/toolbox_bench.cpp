// Throughput of the CRC-32 over a key-store slot's checked span and of the
// integer parser on a typical command argument.
#include <benchmark/benchmark.h>

#include <vector>

#include "toolbox/crc32.h"
#include "toolbox/strint.h"

namespace {

void BM_Crc32KeyStoreSlot(benchmark::State& state) {
  std::vector<uint8_t> slot(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32_calc_buffer(0, slot.data(), slot.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32KeyStoreSlot)->Arg(24)->Arg(1020);

void BM_StrintHexArgument(benchmark::State& state) {
  uint32_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strint_to_uint32("0xDEADBEEF", nullptr, &value, 0));
  }
}
BENCHMARK(BM_StrintHexArgument);

}  // namespace

BENCHMARK_MAIN();
