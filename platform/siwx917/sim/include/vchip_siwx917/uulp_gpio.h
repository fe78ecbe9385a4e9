// The four UULP (always-on) pins: their pad registers, input levels, edge
// selection, interrupt enables and status. An enabled edge sets the pin's
// status bit (2 << pin) and raises the shared line 21; writing the bit to the
// status register acknowledges it. The always-on domain needs no bus clock.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>

#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/pin_bank.h"
#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class UulpGpio final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x100;
  UulpGpio(CoreLink &core, PinBank &pins);

  uint32_t status() const { return status_; }

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  void on_edge(unsigned pin, bool rising);
  CoreLink &core_;
  PinBank &pins_;
  uint32_t pad_[4] = {};
  uint32_t edge_ = 0;
  uint32_t enable_ = 0;
  uint32_t status_ = 0;
};

}  // namespace vchip::siwx917
