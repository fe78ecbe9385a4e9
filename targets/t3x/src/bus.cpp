// Peripheral clock gates.
#include "vuno_hal/bus.h"

#include "mmio.h"
#include "siwx917_regs.h"
#include "vuno/check.h"
#include "vuno/kernel.h"

namespace {

// Every gate of this chip is controllable: bit (id - first id of its range).
constexpr auto make_masks() {
  struct Table {
    uint32_t masks[VunoHalBusMax];
  } table{};
  for (uint32_t id = 0; id < VunoHalBusMax; ++id) {
    const uint32_t first = id >= SIWX917_BUS_RANGE_ULP_FIRST ? SIWX917_BUS_RANGE_ULP_FIRST
                           : id >= SIWX917_BUS_RANGE3_FIRST  ? SIWX917_BUS_RANGE3_FIRST
                           : id >= SIWX917_BUS_RANGE2_FIRST  ? SIWX917_BUS_RANGE2_FIRST
                                                             : SIWX917_BUS_RANGE1_FIRST;
    table.masks[id] = 1u << (id - first);
  }
  return table;
}
constexpr auto kMasks = make_masks();

struct GateRegisters {
  uint32_t set;  // for the ULP range: the one read-modify-write register
  uint32_t clear;
  bool read_modify_write;
};

GateRegisters registers_of(uint32_t id) {
  if (id >= SIWX917_BUS_RANGE_ULP_FIRST) return {SIWX917_ULPCFG_CLK_EN_REG, SIWX917_ULPCFG_CLK_EN_REG, true};
  if (id >= SIWX917_BUS_RANGE3_FIRST) return {SIWX917_M4CLK_GATE_SET3_REG, SIWX917_M4CLK_GATE_CLR3_REG, false};
  if (id >= SIWX917_BUS_RANGE2_FIRST) return {SIWX917_M4CLK_GATE_SET2_REG, SIWX917_M4CLK_GATE_CLR2_REG, false};
  return {SIWX917_M4CLK_GATE_SET1_REG, SIWX917_M4CLK_GATE_CLR1_REG, false};
}

}  // namespace

extern "C" {

const uint32_t vuno_hal_bus_masks[VunoHalBusMax] = {
#define M(n) kMasks.masks[n]
    M(0),  M(1),  M(2),  M(3),  M(4),  M(5),  M(6),  M(7),  M(8),  M(9),  M(10), M(11), M(12), M(13), M(14),
    M(15), M(16), M(17), M(18), M(19), M(20), M(21), M(22), M(23), M(24), M(25), M(26), M(27), M(28), M(29),
    M(30), M(31), M(32), M(33), M(34), M(35), M(36), M(37), M(38), M(39), M(40), M(41), M(42), M(43), M(44),
    M(45), M(46), M(47), M(48), M(49), M(50), M(51), M(52), M(53), M(54), M(55), M(56), M(57), M(58), M(59),
    M(60), M(61), M(62), M(63), M(64), M(65), M(66), M(67), M(68), M(69), M(70), M(71), M(72), M(73), M(74),
    M(75), M(76), M(77), M(78), M(79), M(80), M(81), M(82), M(83), M(84), M(85), M(86), M(87), M(88), M(89),
    M(90), M(91), M(92), M(93), M(94), M(95), M(96), M(97), M(98), M(99), M(100), M(101), M(102), M(103),
    M(104), M(105), M(106),
#undef M
};

void vuno_hal_bus_init_early(void) {}

void vuno_hal_bus_enable(VunoHalBus id) {
  vuno_check(static_cast<uint32_t>(id) < VunoHalBusMax);
  const uint32_t mask = vuno_hal_bus_masks[id];
  if (mask == 0) return;
  const GateRegisters regs = registers_of(id);
  __VunoCriticalInfo critical = __vuno_critical_enter();
  const uint32_t on = mmio_read32(regs.set);
  vuno_check((on & mask) == 0);
  if (regs.read_modify_write) {
    mmio_write32(regs.set, on | mask);
  } else {
    mmio_write32(regs.set, mask);
  }
  __vuno_critical_exit(critical);
}

void vuno_hal_bus_disable(VunoHalBus id) {
  vuno_check(static_cast<uint32_t>(id) < VunoHalBusMax);
  const uint32_t mask = vuno_hal_bus_masks[id];
  if (mask == 0) return;
  const GateRegisters regs = registers_of(id);
  __VunoCriticalInfo critical = __vuno_critical_enter();
  const uint32_t on = mmio_read32(regs.set);
  vuno_check((on & mask) != 0);
  if (regs.read_modify_write) {
    mmio_write32(regs.clear, on & ~mask);
  } else {
    mmio_write32(regs.clear, mask);
  }
  __vuno_critical_exit(critical);
}

}  // extern "C"
