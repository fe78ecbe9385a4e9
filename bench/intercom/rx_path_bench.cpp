// Host time per received frame on the firmware's receive path (the check
// and the hand-over to the channel's callback, which copies the payload
// once, as the services do) against the floor that any receiver pays: the
// CRC of what the frame holds, by the fastest plain means (the same as the
// host engine's floor, bench/support/crc_floor.h), and one copy of its
// payload, only of the payload, so a small frame's floor is small. The goal
// is at most 3 times the floor; BM_RxPathOverFloor measures both back to
// back for a small and a full frame and reports the ratio. BM_CrcFold and
// BM_CrcTable show that the floor's CRC is the faster of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "../support/crc_floor.h"
#include "intercom_internal.h"

namespace {

uint8_t sink[INTERCOM_FRAME_SIZE];

void copy_payload(const uint8_t *payload, size_t size, void *context) {
  std::memcpy(sink, payload, size);
  benchmark::ClobberMemory();
}

// A link record with one channel's callback set, holding a valid frame of
// `payload` bytes in rx_frame. No kernel objects: the data path needs none.
std::unique_ptr<Intercom> link_with_frame(size_t payload) {
  auto intercom = std::make_unique<Intercom>();
  std::memset(intercom.get(), 0, sizeof(Intercom));
  intercom->channels[IntercomChannelIdWifiData].rx_callback = copy_payload;
  uint8_t data[INTERCOM_FRAME_DATA_SIZE];
  for (size_t i = 0; i < payload; ++i) data[i] = static_cast<uint8_t>(i * 31);
  intercom_build_frame(&intercom->rx_frame, IntercomChannelIdWifiData, data, payload);
  return intercom;
}

void floor_once(const IntercomFrame &frame, size_t payload) {
  uint16_t crc = bench::crc16_fold(reinterpret_cast<const uint8_t *>(&frame), INTERCOM_FRAME_HEADER_SIZE + payload);
  benchmark::DoNotOptimize(crc);
  std::memcpy(sink, frame.data, payload);
  benchmark::ClobberMemory();
}

void BM_Floor(benchmark::State &state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  auto intercom = link_with_frame(payload);
  for (auto _ : state) floor_once(intercom->rx_frame, payload);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor)->Arg(4)->Arg(1019);

void BM_RxPath(benchmark::State &state) {
  auto intercom = link_with_frame(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(intercom_rx_handle_frame(intercom.get()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RxPath)->Arg(4)->Arg(1019);

void BM_RxPathOverFloor(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 2000;
  const size_t payload = static_cast<size_t>(state.range(0));
  auto intercom = link_with_frame(payload);
  double ratio = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kRounds; ++i) floor_once(intercom->rx_frame, payload);
    const auto t1 = Clock::now();
    for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(intercom_rx_handle_frame(intercom.get()));
    const auto t2 = Clock::now();
    ratio = std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["path_over_floor"] = ratio;
}
BENCHMARK(BM_RxPathOverFloor)->Arg(4)->Arg(1019);

void crc_of_full_frame(benchmark::State &state, uint16_t (*crc)(const uint8_t *, size_t)) {
  auto intercom = link_with_frame(INTERCOM_FRAME_DATA_SIZE);
  const auto *bytes = reinterpret_cast<const uint8_t *>(&intercom->rx_frame);
  for (auto _ : state) benchmark::DoNotOptimize(crc(bytes, INTERCOM_FRAME_HEADER_SIZE + INTERCOM_FRAME_DATA_SIZE));
  state.SetBytesProcessed(state.iterations() * (INTERCOM_FRAME_HEADER_SIZE + INTERCOM_FRAME_DATA_SIZE));
}
void BM_CrcFold(benchmark::State &state) { crc_of_full_frame(state, bench::crc16_fold); }
void BM_CrcTable(benchmark::State &state) { crc_of_full_frame(state, bench::crc16_table); }
void BM_CrcFirmware(benchmark::State &state) { crc_of_full_frame(state, intercom_crc16); }
BENCHMARK(BM_CrcFold);
BENCHMARK(BM_CrcTable);
BENCHMARK(BM_CrcFirmware);

}  // namespace

BENCHMARK_MAIN();
