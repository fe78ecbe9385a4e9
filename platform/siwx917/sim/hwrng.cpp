/*
 * Stores HP pad registers, one word per pin, and passes pull and receiver on to the pin bank.
 */
#include "vchip_siwx917/hwrng.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {
// Turns an absolute register address into an offset within the window, usable as a case label.
constexpr uint32_t off(uint32_t reg) { return reg - SIWX917_HWRNG_BASE; }
}  // namespace

uint32_t Hwrng::next() {
  // splitmix64: every seed gives a full-period, well-mixed sequence.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  ++words_;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

uint32_t Hwrng::read32(uint32_t offset) {
  if (!clocked_()) return 0;
  switch (offset) {
    case off(SIWX917_HWRNG_CTRL_REG): return ctrl_;
    // Only a clocked, enabled read advances the generator, so the sequence firmware sees depends
    // on the seed and the number of such reads.
    case off(SIWX917_HWRNG_RAND_REG): return (ctrl_ & SIWX917_HWRNG_CTRL_TRUE_RNG_EN) ? next() : 0u;
    default: return 0;
  }
}

void Hwrng::write32(uint32_t offset, uint32_t value) {
  if (!clocked_()) return;
  if (offset == off(SIWX917_HWRNG_CTRL_REG)) ctrl_ = value;
}

}  // namespace vchip::siwx917
