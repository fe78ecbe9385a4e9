// The ULP configuration block's registers: the ULP clock enables (gates of
// bus ids 79..106 and the ULP reference clock bit), the ULP UART clock
// selection, the ULP pad receivers and the ULP-function-on-HP-pad selections.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>

#include "vchip_siwx917/clock_tree.h"
#include "vchip_siwx917/gates.h"
#include "vchip_siwx917/pin_bank.h"
#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class UlpConfig final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x100;
  UlpConfig(Gates &gates, ClockTree &clocks, PinBank &ulp_pins) : gates_(gates), clocks_(clocks), ulp_pins_(ulp_pins) {}

  // The ULP function selected onto the HP pad of ULP pin `pin` (0..15).
  uint32_t ulp_on_hp(unsigned pin) const { return pin < 16 ? ulp_on_hp_[pin] : 0; }
  // Called after every write of a ULP-on-HP selection.
  void set_route_listener(std::function<void()> listener) { route_listener_ = std::move(listener); }

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  Gates &gates_;
  ClockTree &clocks_;
  PinBank &ulp_pins_;
  uint32_t pad_ren_ = 0;
  uint32_t ulp_on_hp_[16] = {};
  std::function<void()> route_listener_;
};

}  // namespace vchip::siwx917
