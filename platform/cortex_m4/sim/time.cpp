// Virtual time: the clock, timed device events, SysTick, the DWT cycle
// counter, and the idle paths (wait for interrupt, tickless tick skipping)
// in the fast and real time modes.
#include <cpuid.h>
#include <x86intrin.h>

#include <climits>
#include <ctime>

#include "cm4.h"
#include "core_state.h"

namespace vcore_sim {

uint64_t host_now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

// Real mode: code costs what it costs in fast mode, and a wait lasts until
// the host's clock has caught up. Here, at the end of a wait, virtual time
// moves up to the host's clock but never steps over a pending event: the
// event runs at its own virtual time, and time catches up with the host one
// event at a time. A device whose events come faster than the host can
// sleep (a UART byte every 0.9 µs at 11.25 Mbaud) then runs at its line's
// pace instead of one host sleep per event. Host time the code took (a
// slow build, the core thread off its CPU) is never virtual time: counted
// as such it would carry virtual time past the next SysTick while a handler
// or a masked section still runs, and the ticks due meanwhile would pile
// onto one pending bit, so the kernel's tick would fall behind.
void sync_real_time() {
  Core &c = core();
  uint64_t host = host_now_ns() - c.host_origin_ns;
  const uint64_t next = next_event_ns();
  if (host > next) host = next;
  if (host > c.now_ns) c.now_ns = host;
}

// ns * hz / 1e9 without overflow for any run length (no 128-bit type here).
uint64_t elapsed_cycles(uint64_t ns, uint32_t hz) {
  return (ns / 1000000000ull) * hz + ((ns % 1000000000ull) * hz) / 1000000000ull;
}

uint64_t next_event_ns() {
  const Core &c = core();
  return c.events.next_ns();
}

void run_due_events() {
  Core &c = core();
  if (c.in_events) return;
  c.in_events = true;
  Event e;
  while (c.events.pop_due(c.now_ns, &e)) {
    note_activity();
    e.fn(e.context);
  }
  c.in_events = false;
}

// --- SysTick -----------------------------------------------------------------

namespace {

void systick_fire(void *);

// SysTick's event is the event queue's fixed one.
void systick_schedule(uint64_t at) {
  Core &c = core();
  note_activity();
  c.systick_next_ns = at;
  c.events.set_fixed(at, systick_fire, nullptr);
}

uint64_t systick_period() {
  const Core &c = core();
  return ((uint64_t)c.systick_load + 1) * 1000000000ull / c.clock_hz;
}

void systick_fire(void *) {
  Core &c = core();
  c.systick_countflag = true;
  if (c.systick_ctrl & CM4_SYSTICK_CTRL_TICKINT) set_pending(VCORE_EXC_SYSTICK, true);
  // The reload value in effect now sets the next period.
  c.systick_period_ns = systick_period();
  systick_schedule(c.systick_next_ns + c.systick_period_ns);
}

void systick_restart() {
  Core &c = core();
  if (c.events.fixed_pending()) {
    c.events.cancel_fixed();
    note_activity();
  }
  if (!(c.systick_ctrl & CM4_SYSTICK_CTRL_ENABLE) || c.systick_load == 0) return;
  c.systick_period_ns = systick_period();
  systick_schedule(c.now_ns + c.systick_period_ns);
}

}  // namespace

void systick_write_ctrl(uint32_t value) {
  Core &c = core();
  bool was_enabled = c.systick_ctrl & CM4_SYSTICK_CTRL_ENABLE;
  c.systick_ctrl = value & (CM4_SYSTICK_CTRL_ENABLE | CM4_SYSTICK_CTRL_TICKINT | CM4_SYSTICK_CTRL_CLKSOURCE);
  bool enabled = c.systick_ctrl & CM4_SYSTICK_CTRL_ENABLE;
  if (enabled != was_enabled) systick_restart();
}

void systick_write_load(uint32_t value) {
  Core &c = core();
  c.systick_load = value & 0xFFFFFFu;
  // Takes effect at the next reload, or now when the counter was idle.
  if ((c.systick_ctrl & CM4_SYSTICK_CTRL_ENABLE) && !c.events.fixed_pending()) systick_restart();
}

void systick_write_val() { systick_restart(); }  // any write clears the counter

uint32_t systick_read_ctrl() {
  Core &c = core();
  uint32_t v = c.systick_ctrl | (c.systick_countflag ? CM4_SYSTICK_CTRL_COUNTFLAG : 0);
  c.systick_countflag = false;
  return v;
}

uint32_t systick_read_val() {
  const Core &c = core();
  note_activity();  // the value follows virtual time
  if (!c.events.fixed_pending()) return 0;
  uint64_t left = elapsed_cycles(c.systick_next_ns - c.now_ns, c.clock_hz);
  return left > c.systick_load ? c.systick_load : (uint32_t)left;
}

// --- DWT cycle counter -------------------------------------------------------

namespace {
bool cyccnt_counting(uint32_t dwt_ctrl, uint32_t demcr) {
  return (dwt_ctrl & CM4_DWT_CTRL_CYCCNTENA) && (demcr & CM4_DEMCR_TRCENA);
}
}  // namespace

uint32_t cyccnt_read() {
  Core &c = core();
  c.now_ns += VCORE_CYCLE_READ_STEP_NS - VCORE_BUS_ACCESS_STEP_NS;
  if (!cyccnt_counting(c.dwt_ctrl, c.demcr)) return c.cyccnt_at_sync;
  return c.cyccnt_at_sync + (uint32_t)(cycles_now() - c.cycles_at_sync);
}

void cyccnt_write(uint32_t value) {
  Core &c = core();
  c.cyccnt_at_sync = value;
  c.cycles_at_sync = cycles_now();
}

// Freezes or restarts the counter when its enables change.
void dwt_resync(uint32_t old_dwt_ctrl, uint32_t old_demcr) {
  Core &c = core();
  bool was = cyccnt_counting(old_dwt_ctrl, old_demcr);
  bool is = cyccnt_counting(c.dwt_ctrl, c.demcr);
  if (was && !is) c.cyccnt_at_sync += (uint32_t)(cycles_now() - c.cycles_at_sync);
  if (was != is) c.cycles_at_sync = cycles_now();
}

namespace {

// The clock of the busy host time: the processor's time-stamp counter where
// it runs at a constant rate, read in a few nanoseconds where the 32-bit
// clock_gettime takes about 40, which the run-time counter, read at every
// context switch, would pay each time. Its rate is measured once against
// the monotonic clock over 200 us. Otherwise the monotonic clock itself.
struct BusyClock {
  bool calibrated = false;
  bool tsc = false;
  uint64_t tick0 = 0;
  Ratio ns_per_tick;
};

BusyClock calibrate_busy_clock() {
  BusyClock clock;
  clock.calibrated = true;
  unsigned eax, ebx, ecx, edx;
  constexpr unsigned kInvariantTsc = 1u << 8;
  if (!__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) || !(edx & kInvariantTsc)) return clock;
  const uint64_t mono0 = host_now_ns();
  const uint64_t tick0 = __rdtsc();
  uint64_t mono1;
  do mono1 = host_now_ns();
  while (mono1 - mono0 < 200000);
  const uint64_t tick1 = __rdtsc();
  if (tick1 <= tick0 || (tick1 - tick0) >> 32 != 0) return clock;
  clock.tsc = true;
  clock.tick0 = tick0;
  clock.ns_per_tick = Ratio::of(mono1 - mono0, tick1 - tick0);
  return clock;
}

// A plain global rather than a function's static: its thread-safe guard
// would cost a check at every read. Only the core thread reads it once a run
// goes on, and vcore_reset reads it first.
BusyClock busy_clock;

}  // namespace

uint64_t busy_clock_ns() {
  if (__builtin_expect(!busy_clock.calibrated, 0)) busy_clock = calibrate_busy_clock();
  if (!busy_clock.tsc) return host_now_ns();
  return busy_clock.ns_per_tick.times(__rdtsc() - busy_clock.tick0);
}

uint64_t busy_host_ns() { return busy_clock_ns() - reset_host_ns - idle_host_ns; }

namespace {
uint64_t run_time_now() {
  const Core &c = core();
  uint64_t ns = c.now_ns - c.run_time_mark_ns;
  const uint64_t busy = busy_host_ns();
  if (busy > c.busy_mark_ns) ns += busy - c.busy_mark_ns;
  return c.run_time_base + c.cycles_per_ns.times(ns);
}
}  // namespace

void run_time_rebase() {
  Core &c = core();
  c.run_time_base = run_time_now();
  c.run_time_mark_ns = c.now_ns;
  c.busy_mark_ns = busy_host_ns();
}

uint64_t cycles_now() {
  const Core &c = core();
  return c.cycles_base + elapsed_cycles(c.now_ns - c.cycles_base_ns, c.clock_hz);
}

}  // namespace vcore_sim

using namespace vcore_sim;

extern "C" {

uint64_t vcore_now_ns(void) {
  note_activity();
  return core().now_ns;
}

uint64_t vcore_cycles(void) {
  note_activity();
  return cycles_now();
}

uint64_t vcore_run_time_cycles(void) {
  note_activity();
  return run_time_now();
}

uint64_t vcore_host_waits(void) { return host_waits; }

void vcore_set_core_clock_hz(uint32_t hz) {
  Core &c = core();
  if (hz == 0 || hz == c.clock_hz) return;
  note_activity();
  run_time_rebase();
  c.cycles_base = cycles_now();
  c.cycles_base_ns = c.now_ns;
  c.clock_hz = hz;
  c.cycles_per_ns = Ratio::of(hz, 1000000000u);
}
uint32_t vcore_core_clock_hz(void) { return core().clock_hz; }

void vcore_set_time_mode(vcore_time_mode mode) {
  Core &c = core();
  if (mode == VCORE_TIME_REAL && c.mode != VCORE_TIME_REAL) c.host_origin_ns = host_now_ns() - c.now_ns;
  run_time_rebase();
  c.mode = mode;
  c.spin_on = c.spin_skip;
  note_activity();
}

void vcore_set_spin_skip(bool enable) {
  Core &c = core();
  c.spin_skip = enable;
  c.spin_on = enable;
  note_activity();
}
vcore_time_mode vcore_get_time_mode(void) { return core().mode; }

vcore_event_id vcore_event_at(uint64_t at_ns, vcore_event_fn fn, void *context) {
  Core &c = core();
  note_activity();
  return c.events.schedule(at_ns, fn, context);
}

bool vcore_in_device_event(void) { return core().in_events; }

vcore_event_id vcore_event_after(uint64_t delay_ns, vcore_event_fn fn, void *context) {
  return vcore_event_at(core().now_ns + delay_ns, fn, context);
}

bool vcore_event_cancel(vcore_event_id id) {
  Core &c = core();
  if (!c.events.cancel(id)) return false;
  note_activity();
  return true;
}

void vcore_wait_for_interrupt(void) {
  Core &c = core();
  note_activity();
  const uint64_t taken_before = c.interrupts_taken;
  for (;;) {
    vcore_sim_point();
    if (c.interrupts_taken != taken_before) return;
    // A pending interrupt that the mask holds off still wakes the core.
    if (!vcore_special.primask && vcore_special.basepri == 0 && has_takeable_interrupt()) return;
    uint64_t next = next_event_ns();
    if (c.mode == VCORE_TIME_FAST) {
      if (next != UINT64_MAX) {
        if (next > c.now_ns) c.now_ns = next;
        continue;
      }
      if (c.halt_on_deadlock && !inbox_nonempty.load()) vcore_halt("deadlock: every task waits forever");
      if (wait_for_inbox_or_until(UINT64_MAX)) return;
    } else {
      // A core that is late against the host's clock goes on to the next
      // event without a wait: asking the host to wait until a moment already
      // past costs a system call for every event just the same.
      if (next != UINT64_MAX && host_now_ns() - c.host_origin_ns >= next) {
        if (next > c.now_ns) c.now_ns = next;
        continue;
      }
      uint64_t deadline = next == UINT64_MAX ? UINT64_MAX : next + c.host_origin_ns;
      const bool arrived = wait_for_inbox_or_until(deadline);
      sync_real_time();
      if (arrived) {
        vcore_sim_point();
        return;
      }
    }
  }
}

uint32_t vcore_skip_ticks(uint32_t max_ticks) {
  Core &c = core();
  note_activity();
  if (c.mode != VCORE_TIME_FAST || max_ticks == 0) return 0;
  if (!c.events.fixed_pending() || c.systick_period_ns == 0) return 0;
  if (inbox_nonempty.load() || c.pending_count) return 0;
  const uint64_t first_other = c.events.next_ns_in_heap();
  if (max_ticks == VCORE_NO_TICK_DEADLINE && first_other == UINT64_MAX) {
    if (c.halt_on_deadlock) vcore_halt("deadlock: every task waits forever");
    wait_for_inbox_or_until(UINT64_MAX);
    return 0;
  }
  const uint64_t t0 = c.systick_next_ns, period = c.systick_period_ns;
  if (first_other <= t0) return 0;
  // Ticks at t0 + i*period strictly before the next other event. The idle
  // core asks at every sleep, mostly over a span of milliseconds: a 32-bit
  // division where it fits (this 32-bit build's 64-bit one is a library
  // call).
  uint64_t before = UINT64_MAX;
  if (first_other != UINT64_MAX) {
    const uint64_t span = first_other - t0 + period - 1;
    before = (span >> 32) == 0 ? (uint32_t)span / (uint32_t)period : span / period;
  }
  uint32_t k = before < max_ticks ? (uint32_t)before : max_ticks;
  if (k == 0) return 0;
  c.now_ns = t0 + (uint64_t)(k - 1) * period;
  c.systick_countflag = true;
  // The tick's own event moves to the last one: as a cancel and a new
  // schedule would, so an event already due at that instant runs first.
  c.systick_next_ns = t0 + (uint64_t)k * period;
  c.events.set_fixed(c.systick_next_ns, systick_fire, nullptr);
  note_activity();
  return k;
}

}  // extern "C"
