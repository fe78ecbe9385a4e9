// Host time of one key-store lookup on the virtual chip: the store scans
// from the start of the partition, two flash commands per slot, so the last
// of 48 slots (a provisioned device's Main partition) is the slow case.
//
// The runtime's records live in the process: one simulated run holds every
// iteration (a fixed count, measured inside the running task).
#include <benchmark/benchmark.h>

#include "crypto_fixture.h"

namespace {

constexpr uint32_t kSlots = 48;
benchmark::State *current;

void BM_KeyStoreLookupOfTheLastOf48Slots(benchmark::State &state) {
  current = &state;
  auto out = crypto_test::run(
      [] {
        for (uint32_t id = 0; id < kSlots; ++id) {
          VunoHalCryptoKey *key = crypto_test::make_key(VunoHalCryptoKeyTypeCrtDerEcdsa256, crypto_test::Bytes(200, 1));
          vuno_hal_crypto_storage_write_ex(key, VunoHalCryptoPartitionMain, id, nullptr);
          vuno_hal_crypto_key_free(key);
        }
        for (auto _ : *current) {
          VunoHalCryptoKey *key = nullptr;
          if (vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeCrtDerEcdsa256,
                                           kSlots - 1) != VunoHalCryptoStatusOk) {
            current->SkipWithError("lookup failed");
            break;
          }
          vuno_hal_crypto_key_free(key);
        }
      });
  if (out.halted) state.SkipWithError(out.halt_reason.c_str());
}
BENCHMARK(BM_KeyStoreLookupOfTheLastOf48Slots)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
