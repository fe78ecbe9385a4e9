// Host engine cost per received frame, against a floor of what any receiver
// must do with a frame: compute its CRC, by the fastest plain means (the
// same as the firmware's floor, bench/support/crc_floor.h), and copy its
// payload once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../support/crc_floor.h"
#include "host_intercom/crc16.h"
#include "host_intercom/engine.h"

namespace host_intercom {
namespace {

constexpr const char* kHash = "0123456789abcdef0123456789abcdef01234567";

// An engine past the handshake (as a responder fed the device's characters).
Engine synchronised_engine() {
  Engine engine({.control_string = kHash, .variant = HandshakeVariant::Responder});
  engine.start(Time{0});
  const std::string hash = kHash;
  engine.feed(std::span(reinterpret_cast<const uint8_t*>(hash.data()), hash.size()), Time{0});
  while (engine.poll_event()) {
  }
  return engine;
}

// `count` back-to-back frames of `payload` bytes on channel 2.
std::vector<uint8_t> frame_stream(size_t payload, size_t count) {
  std::vector<uint8_t> stream;
  std::vector<uint8_t> data(payload);
  for (size_t i = 0; i < payload; ++i) data[i] = static_cast<uint8_t>(i * 31);
  for (size_t i = 0; i < count; ++i) {
    Frame f{};
    build_frame(f, 2, data);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  return stream;
}

void floor_once(const uint8_t* frame, uint8_t* copy, size_t payload) {
  uint16_t crc = bench::crc16_fold(frame, 3 + payload);
  benchmark::DoNotOptimize(crc);
  std::memcpy(copy, frame + 3, payload);
  benchmark::ClobberMemory();
}

void BM_Floor(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  const std::vector<uint8_t> stream = frame_stream(payload, 1);
  std::vector<uint8_t> copy(kFrameSize);
  for (auto _ : state) floor_once(stream.data(), copy.data(), payload);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor)->Arg(4)->Arg(1019);

// Feeds frames in chunks of `chunk` bytes (as a socket or UART hands them
// over) and takes each resulting event.
void BM_EngineReceive(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  const size_t chunk = static_cast<size_t>(state.range(1));
  constexpr size_t kFrames = 64;
  const std::vector<uint8_t> stream = frame_stream(payload, kFrames);
  Engine engine = synchronised_engine();
  for (auto _ : state) {
    for (size_t pos = 0; pos < stream.size(); pos += chunk) {
      engine.feed(std::span(stream.data() + pos, std::min(chunk, stream.size() - pos)), Time{0});
    }
    while (auto e = engine.poll_event()) benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EngineReceive)->Args({4, 1024})->Args({1019, 1024})->Args({1019, 256})->Args({1019, 64 * 1024});

// Both in one run: the ratio of the engine's time per frame (a small and a
// full one) to the floor's, measured back to back. The goal is a ratio of
// at most 3.
void BM_EngineOverFloor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr size_t kFrames = 256;
  const size_t payload = static_cast<size_t>(state.range(0));
  const std::vector<uint8_t> stream = frame_stream(payload, kFrames);
  std::vector<uint8_t> copy(kFrameSize);
  Engine engine = synchronised_engine();
  Clock::duration floor_time{}, engine_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (size_t i = 0; i < kFrames; ++i) floor_once(stream.data() + i * kFrameSize, copy.data(), payload);
    const auto t1 = Clock::now();
    engine.feed(stream, Time{0});
    while (auto e = engine.poll_event()) benchmark::DoNotOptimize(e);
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    engine_time += t2 - t1;
  }
  state.counters["engine_over_floor"] =
      static_cast<double>(engine_time.count()) / static_cast<double>(floor_time.count());
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EngineOverFloor)->Arg(4)->Arg(kMaxPayload);

// The engine's own CRC against the floor's, over a full frame.
void BM_EngineCrcOverFloorCrc(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::vector<uint8_t> stream = frame_stream(kMaxPayload, 1);
  Clock::duration floor_time{}, engine_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(bench::crc16_fold(stream.data(), 3 + kMaxPayload));
    const auto t1 = Clock::now();
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(crc16(std::span(stream.data(), 3 + kMaxPayload)));
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    engine_time += t2 - t1;
  }
  state.counters["crc_over_floor"] =
      static_cast<double>(engine_time.count()) / static_cast<double>(floor_time.count());
}
BENCHMARK(BM_EngineCrcOverFloorCrc);

}  // namespace
}  // namespace host_intercom

BENCHMARK_MAIN();
