/*
 * Decodes register accesses into pin configuration and interrupt slots, and turns pin edges into
 * interrupts. Pin writes go to the shared PinBank, which reports edges back to on_edge(); that
 * matches them against the slots and raises the line. The clock gate is checked on each access and
 * edge, so an edge that arrives while the clock is off is lost, not deferred.
 */
#include "vchip_siwx917/egpio.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {
// Each slot takes 8 bytes, control word first and status word at +4; kSlotEnd is one past the last
// slot.
constexpr uint32_t kSlotFirst = SIWX917_EGPIO_INTR_CTRL_OFF(0);
constexpr uint32_t kSlotEnd = SIWX917_EGPIO_INTR_CTRL_OFF(SIWX917_EGPIO_SLOTS);
}  // namespace

Egpio::Egpio(Domain domain, CoreLink &core, PinBank &pins, std::function<bool()> clocked)
    : domain_(domain), core_(core), pins_(pins), clocked_(std::move(clocked)), cfg_(pins.size(), 0) {
  // Slots start masked, so no edge can latch until firmware writes a control word.
  for (Slot &s : slots_) s = {SIWX917_EGPIO_INTR_MASK, 0};
  pins_.set_edge_listener([this](unsigned pin, bool rising) { on_edge(pin, rising); });
}

unsigned Egpio::line_of(unsigned slot) const {
  return domain_ == Domain::Hp ? SIWX917_IRQ_EGPIO_PIN(slot) : SIWX917_IRQ_ULP_EGPIO_PIN;
}

uint32_t Egpio::read32(uint32_t offset) {
  if (!clocked_()) return 0;
  if (offset >= kSlotFirst && offset < kSlotEnd) {
    const Slot &s = slots_[(offset - kSlotFirst) / 8];
    return (offset & 4u) ? s.status : s.ctrl;
  }
  // Each pin has a 16-byte block: offset 0x324 is pin 0x32 = 50, register 0x4, its output level.
  unsigned pin = offset / 0x10;
  if (pin >= pins_.size()) return 0;
  switch (offset & 0xFu) {
    case 0x0: return cfg_[pin];
    // Reads back the level last set for output, which can differ from what the pin reads at 0x8.
    case 0x4: return pins_.config(pin).out_level ? 1u : 0u;
    case 0x8: return pins_.input(pin) ? 1u : 0u;
    default: return 0;
  }
}

void Egpio::write32(uint32_t offset, uint32_t value) {
  if (!clocked_()) return;
  if (offset >= kSlotFirst && offset < kSlotEnd) {
    Slot &s = slots_[(offset - kSlotFirst) / 8];
    // Status is write-1-to-clear, limited to the clearable bits; writing 0 leaves the latches
    // alone.
    if (offset & 4u)
      s.status &= ~(value & SIWX917_EGPIO_INTR_STATUS_CLEAR);
    else
      s.ctrl = value;
    return;
  }
  unsigned pin = offset / 0x10;
  if (pin >= pins_.size()) return;
  switch (offset & 0xFu) {
    case 0x0: write_pin_cfg(pin, value); break;
    case 0x4: write_pin_out(pin, value & 1u); break;
    default: break;  // the input register is read only
  }
}

void Egpio::write_pin_cfg(unsigned pin, uint32_t value) {
  cfg_[pin] = value;
  // Starts from the current configuration so that fields set elsewhere, such as the output level
  // and the HP pad's receiver and pull, survive.
  PinBank::Config c = pins_.config(pin);
  c.function = value & SIWX917_EGPIO_CFG_MODE_Msk;
  c.output = value & SIWX917_EGPIO_CFG_OUT_EN;
  c.open_drain = value & SIWX917_EGPIO_CFG_OPEN_DRAIN;
  // HP pins take their pull from the pad; ULP pins from this register.
  if (domain_ == Domain::Ulp) c.pull = (value & SIWX917_EGPIO_CFG_PULL_Msk) >> SIWX917_EGPIO_CFG_PULL_Pos;
  pins_.configure(pin, c);
}

void Egpio::write_pin_out(unsigned pin, bool level) {
  PinBank::Config c = pins_.config(pin);
  c.out_level = level;
  pins_.configure(pin, c);
}

void Egpio::on_edge(unsigned pin, bool rising) {
  if (!clocked_()) return;
  // The loop does not stop at a match: several slots may watch the same pin, and each latches and
  // raises its own interrupt.
  for (unsigned i = 0; i < SIWX917_EGPIO_SLOTS; ++i) {
    Slot &s = slots_[i];
    if (s.ctrl & SIWX917_EGPIO_INTR_MASK) continue;
    // The pin number is split into a group and a pin within it: group 3, pin 2 is 3 * 16 + 2 = 50.
    unsigned watched = ((s.ctrl & SIWX917_EGPIO_INTR_PIN_Msk) >> SIWX917_EGPIO_INTR_PIN_Pos) |
                       (((s.ctrl & SIWX917_EGPIO_INTR_GROUP_Msk) >> SIWX917_EGPIO_INTR_GROUP_Pos) << 4);
    if (watched != pin) continue;
    uint32_t enable = rising ? SIWX917_EGPIO_INTR_RISE_EN : SIWX917_EGPIO_INTR_FALL_EN;
    if (!(s.ctrl & enable)) continue;
    s.status |= SIWX917_EGPIO_INTR_STATUS_PENDING | (rising ? SIWX917_EGPIO_INTR_STATUS_RISE : SIWX917_EGPIO_INTR_STATUS_FALL);
    core_.raise_irq(line_of(i));
  }
}

}  // namespace vchip::siwx917
