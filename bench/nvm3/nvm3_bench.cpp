// NVM3 speed over the flash model: what the Matter store and the BLE bond
// cost per call, the rewrite path with its reclamation, and the start-up scan
// of a well-filled region.
#include <benchmark/benchmark.h>

#include <vector>

#include "nor_flash.h"
#include "nvm3.h"
#include "nvm3_default.h"
#include "nvm3_lock.h"

extern "C" void nvm3_lockBegin(void) {}
extern "C" void nvm3_lockEnd(void) {}

namespace {

constexpr FlashGeometry kRegion = {NVM3_DEFAULT_NVM_ADDRESS, NVM3_DEFAULT_NVM_SIZE, 4096u};

// A default-sized region holding 250 Matter-like records of 64 bytes and a
// 116-byte bond record.
struct FilledStore {
  NorFlash flash{kRegion};
  std::vector<nvm3_IndexEntry_t> index{NVM3_DEFAULT_INDEX_SIZE};
  nvm3_Handle_t handle{};
  nvm3_Init_t init{kRegion.base, kRegion.size, &flash, index.data(), index.size()};

  FilledStore() {
    nvm3_open(&handle, &init);
    std::vector<uint8_t> value(64, 0x42);
    for (uint32_t key = 0x87501; key < 0x87501 + 250; ++key) nvm3_writeData(&handle, key, value.data(), value.size());
    std::vector<uint8_t> bond(116, 0x17);
    nvm3_writeData(&handle, 0x10001, bond.data(), bond.size());
    nvm3_writeCounter(&handle, 0x10002, 1);
  }
};

void BM_ReadBondRecord(benchmark::State &state) {
  FilledStore store;
  uint8_t bond[116];
  for (auto _ : state) {
    if (nvm3_readData(&store.handle, 0x10001, bond, sizeof bond) != ECODE_NVM3_OK) state.SkipWithError("read");
    benchmark::DoNotOptimize(bond);
  }
}
BENCHMARK(BM_ReadBondRecord);

// Steady-state rewrites of 16 of the records: includes the reclamations
// they cause.
void BM_RewriteRecord(benchmark::State &state) {
  FilledStore store;
  std::vector<uint8_t> value(static_cast<size_t>(state.range(0)), 0x33);
  uint32_t key = 0x87501;
  for (auto _ : state) {
    if (nvm3_writeData(&store.handle, key, value.data(), value.size()) != ECODE_NVM3_OK) state.SkipWithError("write");
    key = key == 0x87501 + 15 ? 0x87501 : key + 1;
  }
  state.counters["erases_per_write"] =
      benchmark::Counter(static_cast<double>(store.flash.erased_sectors()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RewriteRecord)->Arg(64)->Arg(510);

void BM_IncrementCounter(benchmark::State &state) {
  FilledStore store;
  for (auto _ : state) {
    if (nvm3_incrementCounter(&store.handle, 0x10002, nullptr) != ECODE_NVM3_OK) state.SkipWithError("increment");
  }
}
BENCHMARK(BM_IncrementCounter);

// What nvm3_initDefault costs at start-up.
void BM_OpenFilledRegion(benchmark::State &state) {
  FilledStore store;
  for (auto _ : state) {
    nvm3_close(&store.handle);
    if (nvm3_open(&store.handle, &store.init) != ECODE_NVM3_OK) state.SkipWithError("open");
  }
}
BENCHMARK(BM_OpenFilledRegion);

}  // namespace

BENCHMARK_MAIN();
