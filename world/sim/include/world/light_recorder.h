// A recorder of the status light: what each colour showed over virtual
// time, as the duty in PWM timer counts that lit it (0 while the colour is
// dark: pin not in the PWM function, channel stopped), sampled at every
// change of the light. Tests assert colours, brightness and timing from it,
// not from the firmware's variables.
//
// One colour change of the firmware writes the three duties one after the
// other, so the light passes through short mixtures; settled() leaves out
// what lasted less than a given time.
//
// record() runs in the simulation's context (a light listener); the reads
// are thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "world/board_control.h"

namespace world {

struct LightSample {
  uint64_t at_ns = 0;
  // Timer counts of the period that each colour is lit.
  uint32_t red = 0, green = 0, blue = 0;
  bool operator==(const LightSample &) const = default;
  bool dark() const { return red == 0 && green == 0 && blue == 0; }
  bool same_light(const LightSample &other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};

class LightRecorder {
 public:
  // Listens to `board`'s light from now on. Before the run; the recorder
  // must outlive the run.
  explicit LightRecorder(BoardControl &board);

  // Every change, oldest first; the light is dark before the first.
  std::vector<LightSample> samples() const;
  // The light in effect at `at_ns` (the last change at or before it).
  LightSample at(uint64_t at_ns) const;
  // The changes whose light lasted at least `min_ns` (the last one always
  // counts), with repeats of the same light merged into the first.
  std::vector<LightSample> settled(uint64_t min_ns) const;
  // Forgets every change but the last (the light in effect), so that a long
  // run keeps its memory bounded. Thread-safe.
  void forget_history();

 private:
  void record(const BoardControl::Rgb &rgb);

  vchip::siwx917::Chip &chip_;
  mutable std::mutex mutex_;
  std::vector<LightSample> samples_;
};

// The changes among `samples` whose light lasted at least `min_ns` (the
// last one always counts), with repeats of the same light merged into the
// first. Thread-safe.
std::vector<LightSample> settled(const std::vector<LightSample> &samples, uint64_t min_ns);

// The duty in timer counts that `value` of vuno_hal_pwm_set_rgb gives at a
// period of `period` counts (value x period >> 16). Thread-safe.
constexpr uint32_t light_counts(uint16_t value, uint32_t period) {
  return static_cast<uint32_t>((static_cast<uint64_t>(value) * period) >> 16);
}

}  // namespace world
