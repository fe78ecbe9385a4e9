// The peripheral clock gates: the four gate registers (three M4 set/clear
// pairs and the ULP clock enables) as one state that the M4 clock block and
// the ULP configuration block expose, and that every model asks whether its
// clock runs. All gates are off at reset.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vchip::siwx917 {

class Gates {
 public:
  // Register index of an id range: 0..2 the M4 pairs, 3 the ULP enables.
  static constexpr unsigned kRegisters = 4;
  static unsigned register_of(unsigned id);

  // True when the gate of bus id `id` (0..106) is on; false for larger ids.
  bool on(unsigned id) const;
  uint32_t value(unsigned reg) const { return regs_[reg]; }
  void set_bits(unsigned reg, uint32_t mask);
  void clear_bits(unsigned reg, uint32_t mask);
  void write(unsigned reg, uint32_t value);

  // Called after every change of a gate register.
  void add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  void changed(unsigned reg, uint32_t before);
  uint32_t regs_[kRegisters] = {};
  std::vector<std::function<void()>> listeners_;
};

}  // namespace vchip::siwx917
