// Internal state of the virtual core, shared by the files of
// platform/cortex_m4/sim. Only the running context touches it (see vcore.h);
// the few fields other host threads read or write are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cm4.h"
#include "event_queue.h"
#include "vcore.h"

namespace vcore_sim {

// Spin skipping (fast mode). A wait loop that polls registers costs one bus
// access per 5 ns of virtual time; the watch recognises such a loop and
// jumps virtual time over whole iterations of it, up to the next timed
// event, so that the loop sees every event at the virtual time at which it
// would have seen it without the jump.
//
// The watch keeps the last reads since the core's activity count last
// changed (see Core::activity). The reads form a loop of period p (1..4
// reads) when each read equals the one p reads earlier (address, width,
// value; a cycle-counter read may differ in value) at a constant spacing in
// virtual time, for kSpinRepeats iterations in a row. Times are kept in 32
// bits: only differences within one loop (far below 4 s) are used.
struct SpinRead {
  uint32_t address;
  uint32_t value;
  uint32_t at;  // virtual time after the read, minus the time jumped over
  uint8_t size;
  bool clock;  // a read of the cycle counter
};

struct SpinWatch {
  static constexpr unsigned kRing = 8;       // a power of two >= 2 * kMaxPeriod
  static constexpr unsigned kMaxPeriod = 4;  // reads per loop iteration
  uint32_t epoch = ~0u;    // the activity count the reads below belong to
  uint32_t count = 0;      // reads recorded in this epoch
  uint32_t candidate = 0;  // the period the last reads repeat with, 0: none
  uint32_t matches = 0;    // reads in a row equal to the one `candidate` earlier
  uint32_t spacing = 0;    // their distance in virtual time: one iteration
  uint32_t period = 0;     // `candidate` once it has repeated long enough, else 0
  uint32_t jumped_before = 0;  // `count` at the last jump
  bool reads_clock = false;    // an iteration reads the cycle counter
  uint64_t started_ns = 0;     // virtual time of the epoch's first read
  uint64_t skipped_ns = 0;     // virtual time jumped over in this epoch
  uint32_t recent[kMaxPeriod] = {};  // addresses of the last reads, the last first
  SpinRead ring[kRing] = {};
};

// A loop must have gone round this many times before the watch jumps: more
// than a FIFO holds, so that draining identical values from one (a read
// that changes the model without an event) never looks like a wait.
constexpr uint32_t kSpinRepeats = 32;
// A loop that reads the cycle counter waits for a count the core cannot
// see; a jump may take it past that count, so such a loop jumps at most
// once an iteration, and at most a sixteenth of the time it has spun so far
// and 1 us.
constexpr uint64_t kSpinClockJumpDivisor = 16;
constexpr uint64_t kSpinClockJumpMaxNs = 1000;

// A ratio of at most 2^32 as a whole part and a 32-bit fraction: x times
// the ratio with three 32-by-32-bit multiplications, rounded down, within
// one unit per 2^32 of x of the exact product.
struct Ratio {
  uint32_t whole = 0;
  uint32_t frac = 0;  // in units of 2^-32

  static Ratio of(uint64_t numerator, uint64_t denominator) {  // denominator < 2^32
    Ratio r;
    r.whole = (uint32_t)(numerator / denominator);
    r.frac = (uint32_t)(((numerator % denominator) << 32) / denominator);
    return r;
  }
  uint64_t times(uint64_t x) const {
    const uint64_t lo = (uint32_t)x, hi = x >> 32;
    return x * whole + hi * frac + ((lo * frac) >> 32);
  }
};

struct Core {
  // Exceptions. Priorities are register values (low two bits zero);
  // NMI and HardFault have fixed negative priorities.
  // IPSR, PRIMASK and BASEPRI are vcore_special (cm4.h), which the
  // firmware's intrinsics reach without a call.
  uint8_t priority[VCORE_EXC_COUNT] = {};
  bool enabled[VCORE_EXC_COUNT] = {};
  bool pending[VCORE_EXC_COUNT] = {};
  bool active[VCORE_EXC_COUNT] = {};
  // Exceptions being handled, innermost last, each with the group
  // priority of what it preempted. PendSV is only ever entered from thread
  // mode, so a context switch inside it keeps this consistent: the context
  // switched in pops the PendSV the other one pushed.
  struct Active {
    uint8_t exception;
    int16_t preempted_level;  // active_level before it was entered
  };
  std::vector<Active> active_stack;
  uint32_t pending_count = 0;  // pending exceptions (enabled or not)
  // The same as bit sets, so that finding the most urgent candidate looks
  // at pending exceptions only. System exceptions count as enabled.
  uint32_t pending_bits[4] = {};
  uint32_t enabled_bits[4] = {0xFFFFu, 0, 0, 0};

  // Preemption, kept up to date as lines and handlers change rather than
  // worked out at every simulation point: a point asks far more often than
  // a line or a handler changes. Levels are group priorities.
  //   best_pending  the most urgent pending, enabled exception (0: none),
  //                 lowest number on a tie; best_level its group, kNoLevel
  //                 (above every level) when none.
  //   active_level  the most urgent group among the active exceptions
  //                 (kThreadLevel in thread mode).
  // The masks are not folded in: the firmware writes BASEPRI at every
  // critical section, so a point compares against them itself, after the
  // one comparison that settles the common case (nothing pending).
  static constexpr int kThreadLevel = 256;
  static constexpr int kNoLevel = 512;
  unsigned best_pending = 0;
  int best_level = kNoLevel;
  int active_level = kThreadLevel;
  uint32_t prigroup = 0;

  // System control registers the firmware reads or writes.
  uint32_t vtor = 0, scr = 0, ccr = 0x200, shcsr = 0, cfsr = 0, hfsr = 0, mmfar = 0, bfar = 0;
  uint32_t cpacr = 0, dhcsr = 0, demcr = 0;

  // Time.
  uint64_t now_ns = 0;
  uint32_t clock_hz = 180000000u;
  uint64_t cycles_base = 0;     // cycles counted up to cycles_base_ns
  uint64_t cycles_base_ns = 0;  // when the clock last changed
  vcore_time_mode mode = VCORE_TIME_FAST;
  uint64_t host_origin_ns = 0;  // host monotonic time at virtual time 0 (real mode)

  // The run-time counter: run_time_base cycles counted up to virtual time
  // run_time_mark_ns and busy host time busy_mark_ns, then both at the clock
  // in force. A statistic read at every switch: scaled by a fixed-point
  // ratio, where the exact cycle arithmetic's 64-bit divisions (and this
  // 32-bit build's floating-point conversions) would cost more than the
  // rest of the read.
  uint64_t run_time_base = 0;
  uint64_t run_time_mark_ns = 0;
  uint64_t busy_mark_ns = 0;
  Ratio cycles_per_ns = Ratio::of(180000000u, 1000000000u);

  // SysTick.
  uint32_t systick_ctrl = 0, systick_load = 0;
  bool systick_countflag = false;
  uint64_t systick_next_ns = 0;
  uint64_t systick_period_ns = 0;

  // DWT cycle counter: counts while TRCENA and CYCCNTENA are both set.
  uint32_t dwt_ctrl = 0;
  uint32_t cyccnt_at_sync = 0;
  uint64_t cycles_at_sync = 0;

  // Timed events.
  EventQueue events;
  bool in_events = false;

  uint64_t interrupts_taken = 0;
  bool halt_on_deadlock = false;

  // Counts everything a wait loop could notice besides the value of a read,
  // or that could change what a read returns: bus writes, events scheduled,
  // cancelled or run, interrupt lines pended or enabled, exceptions entered
  // and left, context switches, outside input, and every look at virtual
  // time (vcore_now_ns, vcore_cycles, the trace, SysTick's current value).
  // Reads of an unchanged count belong to one uninterrupted stretch of code
  // (only equality between reads matters, so the count may wrap).
  uint32_t activity = 0;
  bool spin_skip = true;
  bool spin_on = true;  // spin_skip (in real mode a jump stops at the host's clock)
  SpinWatch spin;
};

// The one core (a plain global, so that reaching it costs no guard check).
extern Core the_core;
inline Core &core() { return the_core; }

inline void note_activity() { the_core.activity++; }

// Only the group (preemption) bits decide preemption; PRIGROUP g leaves
// bits [7:g+1] as the group priority. NMI and HardFault keep their fixed
// negative priorities.
inline int group_of(int priority) {
  if (priority < 0) return priority;
  return priority & (0xFF << (the_core.prigroup + 1)) & 0xFF;
}

// The execution priority's part that PRIMASK and BASEPRI set (kThreadLevel:
// none).
inline int mask_level() {
  if (vcore_special.primask) return 0;
  return vcore_special.basepri != 0 ? group_of(vcore_special.basepri) : Core::kThreadLevel;
}

// The execution priority: the most urgent of the active exceptions and the
// masks.
inline int execution_level() {
  const int m = mask_level();
  return the_core.active_level < m ? the_core.active_level : m;
}

// Whether the most urgent pending exception preempts what runs now.
inline bool has_takeable_interrupt() {
  const Core &c = the_core;
  if (c.best_level >= c.active_level) return false;  // also: nothing pending
  return c.best_level < mask_level();
}

// A context switched in for the first time returns from the PendSV that
// switched to it: the innermost active exception ends.
void pop_active();

// Defined in bus.cpp: reads from now on feed the spin watch (until
// bus_reset); the watch starts afresh.
void bus_watch_spins();
void spin_reset();

// Defined in core.cpp.
void take_interrupts();
void set_pending(unsigned exception, bool pending);
void set_enabled(unsigned exception, bool enabled);
void map_core_registers();
void reset_exceptions();

// Defined in time.cpp.
uint64_t host_now_ns();
uint64_t busy_clock_ns();  // the clock of idle_host_ns and reset_host_ns
void sync_real_time();
void run_due_events();
uint64_t next_event_ns();  // UINT64_MAX when none
uint64_t elapsed_cycles(uint64_t ns, uint32_t hz);
uint64_t cycles_now();  // vcore_cycles without counting as a look at the time
// Host time the simulation spent running code since vcore_reset: host time
// less the idle waits for outside input or for the host clock.
uint64_t busy_host_ns();
void run_time_rebase();  // before the clock or the time mode changes
void systick_write_ctrl(uint32_t value);
void systick_write_load(uint32_t value);
void systick_write_val();
uint32_t systick_read_ctrl();
uint32_t systick_read_val();
uint32_t cyccnt_read();
void cyccnt_write(uint32_t value);
void dwt_resync(uint32_t old_dwt_ctrl, uint32_t old_demcr);

// Defined in run.cpp.
extern std::atomic<uint32_t> progress;  // bumped at every simulation point
extern std::atomic<bool> halt_requested;
extern std::atomic<bool> inbox_nonempty;
void drain_inbox();
void park_forever();  // the running context stops for good (halt, finish)
bool wait_for_inbox_or_until(uint64_t host_deadline_ns);  // true when input arrived
extern uint64_t idle_host_ns;   // busy_clock_ns time spent in wait_for_inbox_or_until
extern uint64_t reset_host_ns;  // busy_clock_ns at vcore_reset
extern uint64_t host_waits;     // calls of wait_for_inbox_or_until since vcore_reset
void reset_run_state();

// Defined in trace.cpp.
void reset_trace();

}  // namespace vcore_sim
