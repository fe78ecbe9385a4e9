// The HP pad registers (speed, pull, input receiver per HP pin) and the pad
// selection registers, which are stored only.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <vector>

#include "vchip_siwx917/pin_bank.h"
#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class HpPads final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x200;
  explicit HpPads(PinBank &hp_pins) : pins_(hp_pins), regs_(hp_pins.size(), 0) {}

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  PinBank &pins_;
  std::vector<uint32_t> regs_;
};

// Pad selection (which pads the M4 owns): plain storage.
class PadSelect final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x100;

 protected:
  uint32_t read32(uint32_t offset) override { return regs_[offset / 4]; }
  void write32(uint32_t offset, uint32_t value) override { regs_[offset / 4] = value; }

 private:
  uint32_t regs_[kWindow / 4] = {};
};

}  // namespace vchip::siwx917
