// The hardware random-number generator, seeded so that a run can be
// repeated: the same seed gives the same words. Reading the random register
// returns the next word while the bus clock is on and the generator is
// enabled, 0 otherwise.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>

#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class Hwrng final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x100;
  Hwrng(std::function<bool()> clocked, uint64_t seed) : clocked_(std::move(clocked)), state_(seed) {}

  // Restarts the sequence from `seed`.
  void reseed(uint64_t seed) { state_ = seed; }
  // Words handed out since construction.
  uint64_t words_read() const { return words_; }

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  uint32_t next();
  std::function<bool()> clocked_;
  uint64_t state_;
  uint32_t ctrl_ = 0;
  uint64_t words_ = 0;
};

}  // namespace vchip::siwx917
