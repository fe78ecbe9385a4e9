// The exception model of the virtual core: NVIC and system exceptions,
// priorities with grouping, masking by PRIMASK and BASEPRI, preemption and
// nesting, and the simulation point at which interrupts are taken. Also the
// core's own registers (SCS at 0xE000E000, DWT at 0xE0001000) on the bus.
#include <climits>
#include <cstdio>
#include <cstring>

#include "cm4.h"
#include "core_state.h"
#include "vchip_bus.h"

vcore_special_registers vcore_special;

namespace vcore_sim {

Core the_core;

namespace {

int priority_of(unsigned exception) {
  if (exception == VCORE_EXC_NMI) return -2;
  if (exception == VCORE_EXC_HARDFAULT) return -1;
  return core().priority[exception];
}

int level_of(unsigned exception) { return group_of(priority_of(exception)); }

// The pending, enabled exception with the most urgent priority (lowest
// number wins a tie), or 0.
unsigned find_best_pending() {
  Core &c = core();
  unsigned best = 0;
  int best_priority = INT_MAX;
  for (unsigned w = 0; w < 4; w++) {
    uint32_t bits = c.pending_bits[w] & c.enabled_bits[w];
    while (bits) {
      const unsigned e = w * 32 + (unsigned)__builtin_ctz(bits);
      bits &= bits - 1;
      const int p = priority_of(e);
      if (p < best_priority) {
        best = e;
        best_priority = p;
      }
    }
  }
  return best;
}

void set_best(unsigned exception) {
  Core &c = core();
  c.best_pending = exception;
  c.best_level = exception != 0 ? level_of(exception) : Core::kNoLevel;
}

// Whether exception `a` goes before `b`: the more urgent priority, the
// lower number on a tie.
bool more_urgent(unsigned a, unsigned b) {
  const int pa = priority_of(a), pb = priority_of(b);
  return pa != pb ? pa < pb : a < b;
}

bool counts_as_enabled(unsigned exception) {
  return (core().enabled_bits[exception / 32] >> (exception % 32)) & 1u;
}

// A pending, enabled exception was added: it is the new best only when it
// goes before the best one.
void candidate_added(unsigned exception) {
  Core &c = core();
  if (c.best_pending == 0 || more_urgent(exception, c.best_pending)) set_best(exception);
}

// A pending, enabled exception went away: only the loss of the best one
// needs a search, and none when nothing else is pending (the common case as
// a handler is entered).
void candidate_removed(unsigned exception) {
  Core &c = core();
  if (c.pending_count == 0)
    set_best(0);
  else if (c.best_pending == exception)
    set_best(find_best_pending());
}

// Priorities or their grouping changed (rare: set-up code): every level is
// worked out again, the active exceptions' from the bottom of the stack.
void priorities_changed() {
  Core &c = core();
  int level = Core::kThreadLevel;
  for (Core::Active &a : c.active_stack) {
    a.preempted_level = (int16_t)level;
    const int own = level_of(a.exception);
    if (own < level) level = own;
  }
  c.active_level = level;
  set_best(find_best_pending());
}

void push_active(unsigned exception) {
  Core &c = core();
  c.active[exception] = true;
  c.active_stack.push_back(Core::Active{(uint8_t)exception, (int16_t)c.active_level});
  const int own = level_of(exception);
  if (own < c.active_level) c.active_level = own;
}

void enter(unsigned exception) {
  Core &c = core();
  set_pending(exception, false);
  push_active(exception);
  const uint32_t interrupted_ipsr = vcore_special.ipsr;
  vcore_special.ipsr = exception;
  c.interrupts_taken++;
  note_activity();
  vcore_trace(VCORE_TRACE_IRQ_ENTER, exception, 0);
  vcore_vector(exception)();
  // Exception return. After a PendSV that switched tasks this runs on the
  // context switched back in, which pops the PendSV pushed by another.
  note_activity();
  vcore_trace(VCORE_TRACE_IRQ_EXIT, exception, 0);
  pop_active();
  c.active[exception] = false;
  vcore_special.ipsr = interrupted_ipsr;
}

}  // namespace

void pop_active() {
  Core &c = core();
  if (c.active_stack.empty()) return;
  c.active_level = c.active_stack.back().preempted_level;
  c.active_stack.pop_back();
}

void set_pending(unsigned exception, bool pending) {
  Core &c = core();
  if (exception >= VCORE_EXC_COUNT || c.pending[exception] == pending) return;
  note_activity();
  c.pending[exception] = pending;
  if (pending) {
    c.pending_count++;
    c.pending_bits[exception / 32] |= 1u << (exception % 32);
    if (counts_as_enabled(exception)) candidate_added(exception);
  } else {
    c.pending_count--;
    c.pending_bits[exception / 32] &= ~(1u << (exception % 32));
    if (counts_as_enabled(exception)) candidate_removed(exception);
  }
}

// Device lines only: system exceptions are always enabled (the
// configurable faults are escalated by vcore_fault before they pend).
void set_enabled(unsigned exception, bool enabled) {
  Core &c = core();
  if (exception < 16 || exception >= VCORE_EXC_COUNT || c.enabled[exception] == enabled) return;
  note_activity();
  c.enabled[exception] = enabled;
  if (enabled)
    c.enabled_bits[exception / 32] |= 1u << (exception % 32);
  else
    c.enabled_bits[exception / 32] &= ~(1u << (exception % 32));
  if (!c.pending[exception]) return;
  if (enabled)
    candidate_added(exception);
  else
    candidate_removed(exception);
}

void take_interrupts() {
  Core &c = core();
  while (has_takeable_interrupt() && !halt_requested.load(std::memory_order_relaxed)) {
    enter(c.best_pending);  // tail-chains through the loop
  }
}

void reset_exceptions() {
  Core &c = core();
  vcore_special = vcore_special_registers{};
  std::memset(c.priority, 0, sizeof c.priority);
  std::memset(c.enabled, 0, sizeof c.enabled);
  std::memset(c.pending, 0, sizeof c.pending);
  std::memset(c.active, 0, sizeof c.active);
  c.active_stack.clear();
  c.active_stack.reserve(32);
  c.pending_count = 0;
  std::memset(c.pending_bits, 0, sizeof c.pending_bits);
  std::memset(c.enabled_bits, 0, sizeof c.enabled_bits);
  c.enabled_bits[0] = 0xFFFFu;
  c.prigroup = 0;
  c.best_pending = 0;
  c.best_level = Core::kNoLevel;
  c.active_level = Core::kThreadLevel;
  c.vtor = c.scr = c.shcsr = c.cfsr = c.hfsr = c.mmfar = c.bfar = c.cpacr = c.dhcsr = c.demcr = 0;
  c.ccr = 0x200;
  c.interrupts_taken = 0;
}

namespace {

uint32_t read_bytes(const uint8_t *bytes, unsigned offset, unsigned size) {
  uint32_t v = 0;
  for (unsigned i = 0; i < size; i++) v |= (uint32_t)bytes[offset + i] << (8 * i);
  return v;
}

uint32_t line_bits(const bool *flags, unsigned word) {
  uint32_t v = 0;
  for (unsigned i = 0; i < 32; i++) {
    unsigned irq = word * 32 + i;
    if (irq < VCORE_IRQ_COUNT && flags[16 + irq]) v |= 1u << i;
  }
  return v;
}

uint32_t icsr() {
  Core &c = core();
  uint32_t v = vcore_special.ipsr & CM4_SCB_ICSR_VECTACTIVE_MASK;
  unsigned pend = c.best_pending;
  v |= (pend & 0x1FFu) << 12;
  for (unsigned e = 16; e < VCORE_EXC_COUNT; e++)
    if (c.pending[e]) v |= 1u << 22;  // ISRPENDING
  if (c.active_stack.size() <= 1) v |= 1u << 11;  // RETTOBASE
  if (c.pending[VCORE_EXC_PENDSV]) v |= CM4_SCB_ICSR_PENDSVSET;
  if (c.pending[VCORE_EXC_SYSTICK]) v |= CM4_SCB_ICSR_PENDSTSET;
  if (c.pending[VCORE_EXC_NMI]) v |= CM4_SCB_ICSR_NMIPENDSET;
  return v;
}

void write_icsr(uint32_t v) {
  if (v & CM4_SCB_ICSR_NMIPENDSET) set_pending(VCORE_EXC_NMI, true);
  if (v & CM4_SCB_ICSR_PENDSVSET) set_pending(VCORE_EXC_PENDSV, true);
  if (v & CM4_SCB_ICSR_PENDSVCLR) set_pending(VCORE_EXC_PENDSV, false);
  if (v & CM4_SCB_ICSR_PENDSTSET) set_pending(VCORE_EXC_SYSTICK, true);
  if (v & CM4_SCB_ICSR_PENDSTCLR) set_pending(VCORE_EXC_SYSTICK, false);
}

uint32_t shcsr() {
  Core &c = core();
  uint32_t v = c.shcsr & (CM4_SCB_SHCSR_MEMFAULTENA | CM4_SCB_SHCSR_BUSFAULTENA | CM4_SCB_SHCSR_USGFAULTENA);
  if (c.active[VCORE_EXC_MEMMANAGE]) v |= 1u << 0;
  if (c.active[VCORE_EXC_BUSFAULT]) v |= 1u << 1;
  if (c.active[VCORE_EXC_USAGEFAULT]) v |= 1u << 3;
  if (c.active[VCORE_EXC_SVCALL]) v |= 1u << 7;
  if (c.active[VCORE_EXC_DEBUGMON]) v |= 1u << 8;
  if (c.active[VCORE_EXC_PENDSV]) v |= 1u << 10;
  if (c.active[VCORE_EXC_SYSTICK]) v |= 1u << 11;
  return v;
}

// System control space: SysTick, NVIC, SCB and the debug registers.
class SystemControlSpace : public vchip::BusDevice {
 public:
  uint32_t read(uint32_t offset, unsigned size) override {
    Core &c = core();
    if (offset >= 0x400 && offset < 0x400 + VCORE_IRQ_COUNT) {
      return read_bytes(c.priority + 16, offset - 0x400, size);
    }
    if (offset >= 0xD18 && offset < 0xD24) return read_bytes(c.priority + 4, offset - 0xD18, size);
    switch (offset) {
      case 0x010: return systick_read_ctrl();
      case 0x014: return c.systick_load;
      case 0x018: return systick_read_val();
      case 0x01C: return 0;
      case 0xD00: return 0x410FC241u;  // Cortex-M4 r0p1
      case 0xD04: return icsr();
      case 0xD08: return c.vtor;
      case 0xD0C: return 0xFA050000u | (c.prigroup << CM4_SCB_AIRCR_PRIGROUP_SHIFT);
      case 0xD10: return c.scr;
      case 0xD14: return c.ccr;
      case 0xD24: return shcsr();
      case 0xD28: return c.cfsr;
      case 0xD2C: return c.hfsr;
      case 0xD34: return c.mmfar;
      case 0xD38: return c.bfar;
      case 0xD88: return c.cpacr;
      case 0xDF0: return c.dhcsr;
      case 0xDFC: return c.demcr;
      default: break;
    }
    for (unsigned w = 0; w < 4; w++) {
      if (offset == 0x100 + 4 * w || offset == 0x180 + 4 * w) return line_bits(c.enabled, w);
      if (offset == 0x200 + 4 * w || offset == 0x280 + 4 * w) return line_bits(c.pending, w);
      if (offset == 0x300 + 4 * w) return line_bits(c.active, w);
    }
    return 0;  // reserved and unmodelled registers read as zero
  }

  void write(uint32_t offset, unsigned size, uint32_t value) override {
    Core &c = core();
    if (offset >= 0x400 && offset < 0x400 + VCORE_IRQ_COUNT) {
      write_bytes(c.priority + 16, offset - 0x400, size, value, VCORE_IRQ_COUNT);
      priorities_changed();
      return;
    }
    if (offset >= 0xD18 && offset < 0xD24) {
      write_bytes(c.priority + 4, offset - 0xD18, size, value, 12);
      priorities_changed();
      return;
    }
    switch (offset) {
      case 0x010: systick_write_ctrl(value); return;
      case 0x014: systick_write_load(value); return;
      case 0x018: systick_write_val(); return;
      case 0xD04: write_icsr(value); return;
      case 0xD08: c.vtor = value & 0xFFFFFF80u; return;
      case 0xD0C:
        if ((value >> 16) != 0x05FAu) return;  // writes without the key are ignored
        c.prigroup = (value & CM4_SCB_AIRCR_PRIGROUP_MASK) >> CM4_SCB_AIRCR_PRIGROUP_SHIFT;
        priorities_changed();
        if (value & CM4_SCB_AIRCR_SYSRESETREQ) vcore_halt("system reset requested");
        return;
      case 0xD10: c.scr = value; return;
      case 0xD14: c.ccr = value; return;
      case 0xD24: c.shcsr = value; return;
      case 0xD28: c.cfsr &= ~value; return;  // write one to clear
      case 0xD2C: c.hfsr &= ~value; return;
      case 0xD34: c.mmfar = value; return;
      case 0xD38: c.bfar = value; return;
      case 0xD88: c.cpacr = value; return;
      case 0xDF0:
        if ((value >> 16) == 0xA05Fu) c.dhcsr = value & 0xFFFFu;
        return;
      case 0xDFC: {
        uint32_t old = c.demcr;
        c.demcr = value;
        dwt_resync(c.dwt_ctrl, old);
        return;
      }
      case 0xF00: {
        unsigned irq = value & 0x1FFu;
        if (irq < VCORE_IRQ_COUNT) set_pending(16 + irq, true);
        return;
      }
      default: break;
    }
    for (unsigned w = 0; w < 4; w++) {
      for (unsigned i = 0; i < 32; i++) {
        unsigned irq = w * 32 + i;
        if (!(value & (1u << i)) || irq >= VCORE_IRQ_COUNT) continue;
        if (offset == 0x100 + 4 * w) set_enabled(16 + irq, true);
        if (offset == 0x180 + 4 * w) set_enabled(16 + irq, false);
        if (offset == 0x200 + 4 * w) set_pending(16 + irq, true);
        if (offset == 0x280 + 4 * w) set_pending(16 + irq, false);
      }
    }
  }

 private:
  static void write_bytes(uint8_t *bytes, unsigned offset, unsigned size, uint32_t value, unsigned limit) {
    for (unsigned i = 0; i < size && offset + i < limit; i++) {
      bytes[offset + i] = (uint8_t)((value >> (8 * i)) & 0xFCu);  // 6 implemented bits
    }
  }
};

class DataWatchpointTrace : public vchip::BusDevice {
 public:
  uint32_t read(uint32_t offset, unsigned) override {
    if (offset == 0x000) return core().dwt_ctrl | (4u << 28);  // four comparators
    if (offset == 0x004) return cyccnt_read();
    return 0;
  }
  void write(uint32_t offset, unsigned, uint32_t value) override {
    if (offset == 0x000) {
      uint32_t old = core().dwt_ctrl;
      core().dwt_ctrl = value & CM4_DWT_CTRL_CYCCNTENA;
      dwt_resync(old, core().demcr);
    } else if (offset == 0x004) {
      cyccnt_write(value);
    }
  }
};

SystemControlSpace scs;
DataWatchpointTrace dwt;

void bus_access_point() {
  core().now_ns += VCORE_BUS_ACCESS_STEP_NS;
  vcore_sim_point();
}

}  // namespace

void map_core_registers() {
  vchip::bus_map(0xE000E000u, 0x1000u, &scs);
  vchip::bus_map(0xE0001000u, 0x1000u, &dwt);
  vchip::bus_set_access_hook(bus_access_point);
  bus_watch_spins();
}

}  // namespace vcore_sim

using namespace vcore_sim;

extern "C" {

void vcore_sim_point(void) {
  Core &c = core();
  // One writer at a time (the running context): no read-modify-write needed.
  progress.store(progress.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (halt_requested.load(std::memory_order_relaxed)) {
    if (vcore_context_current()) park_forever();
    return;
  }
  // Inside a device event (the SysTick event reaches a simulation point):
  // the event finishes first. Taking an interrupt here could switch to
  // another context in the middle of the event list, and no event would
  // run until this one resumed; the simulation point that runs the events
  // takes the interrupts after them.
  if (c.in_events) return;
  if (inbox_nonempty.load(std::memory_order_acquire)) drain_inbox();
  if (c.events.next_ns() <= c.now_ns) run_due_events();
  if (has_takeable_interrupt()) take_interrupts();
}

void vcore_irq_set_pending(unsigned irq) {
  if (irq < VCORE_IRQ_COUNT) set_pending(16 + irq, true);
}
void vcore_irq_clear_pending(unsigned irq) {
  if (irq < VCORE_IRQ_COUNT) set_pending(16 + irq, false);
}
bool vcore_irq_is_pending(unsigned irq) { return irq < VCORE_IRQ_COUNT && core().pending[16 + irq]; }
bool vcore_irq_is_enabled(unsigned irq) { return irq < VCORE_IRQ_COUNT && core().enabled[16 + irq]; }
bool vcore_irq_is_active(unsigned irq) { return irq < VCORE_IRQ_COUNT && core().active[16 + irq]; }
void vcore_exception_set_pending(unsigned exception) {
  if (exception >= 2 && exception < 16) set_pending(exception, true);
}

uint8_t vcore_exception_priority(unsigned exception) {
  return exception < VCORE_EXC_COUNT ? core().priority[exception] : 0;
}

void vcore_fault(unsigned exception, uint32_t cfsr_bits, uint32_t address) {
  Core &c = core();
  note_activity();
  c.cfsr |= cfsr_bits;
  if (exception == VCORE_EXC_BUSFAULT && (cfsr_bits & CM4_SCB_CFSR_BFARVALID)) c.bfar = address;
  if (exception == VCORE_EXC_MEMMANAGE && (cfsr_bits & CM4_SCB_CFSR_MMARVALID)) c.mmfar = address;
  uint32_t enable_bit = exception == VCORE_EXC_MEMMANAGE ? CM4_SCB_SHCSR_MEMFAULTENA
                        : exception == VCORE_EXC_BUSFAULT ? CM4_SCB_SHCSR_BUSFAULTENA
                        : exception == VCORE_EXC_USAGEFAULT ? CM4_SCB_SHCSR_USGFAULTENA
                                                            : 0;
  if (c.active[VCORE_EXC_HARDFAULT]) {
    vcore_halt("lockup: fault inside HardFault");  // the core locks up
    return;
  }
  // A disabled fault, or one that cannot preempt, escalates to HardFault.
  if (enable_bit == 0 || !(c.shcsr & enable_bit) ||
      level_of(exception) >= execution_level()) {
    c.hfsr |= CM4_SCB_HFSR_FORCED;
    exception = VCORE_EXC_HARDFAULT;
  }
  set_pending(exception, true);
  take_interrupts();
}

}  // extern "C"
