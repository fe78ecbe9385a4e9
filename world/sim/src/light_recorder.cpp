/*
 * Keeps a timed history of light colours as PWM counts and answers queries on it. record appends
 * under the mutex, and the readers copy or scan samples_ under the same lock.
 */
#include "world/light_recorder.h"

#include <cmath>

#include "vcore.h"

namespace world {
namespace {

uint32_t counts(double fraction, unsigned period) { return static_cast<uint32_t>(std::llround(fraction * period)); }

}  // namespace

LightRecorder::LightRecorder(BoardControl &board) : chip_(board.chip()) {
  board.add_light_listener([this](const BoardControl::Rgb &rgb) { record(rgb); });
}

void LightRecorder::record(const BoardControl::Rgb &rgb) {
  const vchip::siwx917::Mcpwm &pwm = chip_.mcpwm();
  LightSample sample;
  sample.at_ns = vcore_now_ns();
  sample.red = counts(rgb.red, pwm.period(0));
  sample.green = counts(rgb.green, pwm.period(2));
  sample.blue = counts(rgb.blue, pwm.period(3));
  std::lock_guard<std::mutex> lock(mutex_);
  samples_.push_back(sample);
}

std::vector<LightSample> LightRecorder::samples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_;
}

LightSample LightRecorder::at(uint64_t at_ns) const {
  std::lock_guard<std::mutex> lock(mutex_);
  LightSample now;
  for (const LightSample &sample : samples_) {
    // Relies on samples_ being in time order. With samples at 10 and 30, a query for 20 returns
    // the first, restamped 20; a query for 5 returns a default sample.
    if (sample.at_ns > at_ns) break;
    now = sample;
  }
  now.at_ns = at_ns;
  return now;
}

void LightRecorder::forget_history() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The newest sample stays so that at still knows the current light.
  if (samples_.size() > 1) samples_.erase(samples_.begin(), samples_.end() - 1);
}

std::vector<LightSample> LightRecorder::settled(uint64_t min_ns) const { return world::settled(samples(), min_ns); }

std::vector<LightSample> settled(const std::vector<LightSample> &samples, uint64_t min_ns) {
  std::vector<LightSample> out;
  for (size_t n = 0; n < samples.size(); ++n) {
    const bool last = n + 1 == samples.size();
    // With min_ns 10 and samples at 0, 5 and 50, the first lasted 5 and goes, the second lasted 45
    // and stays, and the third stays as the last.
    if (!last && samples[n + 1].at_ns - samples[n].at_ns < min_ns) continue;
    // Dropping a short flash can leave equal neighbours; the earlier one is kept.
    if (!out.empty() && out.back().same_light(samples[n])) continue;
    out.push_back(samples[n]);
  }
  return out;
}

}  // namespace world
