// An EGPIO block (the HP domain, or the ULP domain with the same layout):
// per pin its configuration, output and input registers, and eight interrupt
// slots that each watch one pin for rising and/or falling edges.
//
// HP slot n raises its own line (52 + n); the ULP slots share line 18. A
// slot latches an edge (status bit 0 plus the edge's bit) only while it is
// unmasked and the edge is enabled, and raises its line on each latch.
// Without its bus clock the block ignores writes, reads 0 and latches
// nothing.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/pin_bank.h"
#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class Egpio final : public RegisterDevice {
 public:
  enum class Domain { Hp, Ulp };
  static constexpr uint32_t kWindow = 0x2000;

  Egpio(Domain domain, CoreLink &core, PinBank &pins, std::function<bool()> clocked);

  uint32_t slot_status(unsigned slot) const { return slots_[slot].status; }

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  struct Slot {
    uint32_t ctrl;
    uint32_t status;
  };
  void on_edge(unsigned pin, bool rising);
  void write_pin_cfg(unsigned pin, uint32_t value);
  void write_pin_out(unsigned pin, bool level);
  unsigned line_of(unsigned slot) const;

  Domain domain_;
  CoreLink &core_;
  PinBank &pins_;
  std::function<bool()> clocked_;
  std::vector<uint32_t> cfg_;
  Slot slots_[8];
};

}  // namespace vchip::siwx917
