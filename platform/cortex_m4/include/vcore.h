// The virtual Cortex-M4 core, host side: virtual time, timed device events,
// the NVIC as devices see it, the vector table, halting, time modes, the
// inbox for outside input, the trace, and the execution contexts the kernel
// port runs tasks on.
//
// One core: exactly one context (a task, or an interrupt handler nested on
// the stack of whatever it interrupted) runs at a time, and everything
// below that is not marked otherwise may only be called from that running
// context: from firmware, from the kernel port, or from a register model or
// device event running inside it. Those calls need no lock. Interrupts are
// taken only at simulation points (vcore_sim_point and the places that call
// it: every bus access, every cycle-counter read, unmasking, DSB, the
// end of a handler, idle).
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// --- Exceptions and interrupt lines -----------------------------------------

#define VCORE_EXC_NMI 2u
#define VCORE_EXC_HARDFAULT 3u
#define VCORE_EXC_MEMMANAGE 4u
#define VCORE_EXC_BUSFAULT 5u
#define VCORE_EXC_USAGEFAULT 6u
#define VCORE_EXC_SVCALL 11u
#define VCORE_EXC_DEBUGMON 12u
#define VCORE_EXC_PENDSV 14u
#define VCORE_EXC_SYSTICK 15u
#define VCORE_IRQ_COUNT 99u  // device lines IRQ000 .. IRQ098 (exceptions 16 ..)
#define VCORE_EXC_COUNT (16u + VCORE_IRQ_COUNT)

// The vector table's handlers. Each is a weak symbol: firmware defines the
// ones it uses. Defaults: a device line nobody claims returns at once;
// SysTick_Handler calls the kernel's xPortSysTickHandler (so the kernel
// ticks without the hardware layer); PendSV_Handler and SVC_Handler return
// (the kernel port defines them); NMI and the faults halt the device with
// the handler's name as the reason.
void NMI_Handler(void);
void HardFault_Handler(void);
void MemManage_Handler(void);
void BusFault_Handler(void);
void UsageFault_Handler(void);
void SVC_Handler(void);
void DebugMon_Handler(void);
void PendSV_Handler(void);
void SysTick_Handler(void);
// IRQ000_Handler .. IRQ098_Handler are declared the same way (one per line,
// three-digit line number); the table refers to them by name.

typedef void (*vcore_handler)(void);
// The handler the core calls for exception number `exception` (the table).
vcore_handler vcore_vector(unsigned exception);

// A device raises or drops its interrupt line (the NVIC's pending bit). The
// interrupt is taken at the next simulation point where it is enabled and
// its priority beats the core's current execution priority.
void vcore_irq_set_pending(unsigned irq);
void vcore_irq_clear_pending(unsigned irq);
bool vcore_irq_is_pending(unsigned irq);
bool vcore_irq_is_enabled(unsigned irq);
bool vcore_irq_is_active(unsigned irq);
// Pends a system exception (NMI, PendSV, SysTick).
void vcore_exception_set_pending(unsigned exception);
// The configured priority register value of exception 4 .. 16+98.
uint8_t vcore_exception_priority(unsigned exception);

// A synchronous fault detected by a model (an unmapped bus access, say):
// records `cfsr_bits` in CFSR and `address` in BFAR or MMFAR (with their
// VALID bits), then takes the configurable fault if SHCSR enables it, else
// HardFault (HFSR FORCED). The handler runs before this call returns.
void vcore_fault(unsigned exception, uint32_t cfsr_bits, uint32_t address);

// --- Virtual time ------------------------------------------------------------

// Nanoseconds since reset.
uint64_t vcore_now_ns(void);
// Processor cycles since reset at the current core clock (the run-time
// counter; DWT CYCCNT derives from it while enabled). No simulation point.
uint64_t vcore_cycles(void);
// The run-time counter of the kernel's run-time statistics: processor cycles
// of virtual time plus the host time the simulation spent running code (not
// waiting idle), scaled to the core clock. Code costs no virtual time; this
// lets the CPU shares show what each
// context really used without moving virtual time, so scheduling stays
// deterministic. The value itself is not deterministic (statistics only).
// No simulation point.
uint64_t vcore_run_time_cycles(void);
// How often the core has waited on the host since vcore_reset: for the
// host's clock in real mode, for outside input when idle with nothing
// ahead. Statistics of the simulation's own cost; not deterministic in real
// mode. On the core's thread only. No simulation point.
uint64_t vcore_host_waits(void);
// The core clock. 180 MHz after reset until the clock model sets another.
void vcore_set_core_clock_hz(uint32_t hz);
uint32_t vcore_core_clock_hz(void);

// Time steps that let spin loops progress (in both modes).
#define VCORE_BUS_ACCESS_STEP_NS 5u
#define VCORE_CYCLE_READ_STEP_NS 20u

typedef enum {
  // No time passes while code runs (apart from the steps above); when every
  // task is idle, time jumps to the next event. Deterministic.
  VCORE_TIME_FAST = 0,
  // Code costs the same as in fast mode; idle sleeps until the host's
  // monotonic clock reaches the next event or outside input arrives, then
  // virtual time catches up with the host's clock, one event at a time.
  // Host time that code takes is no virtual time, so a slow host makes the
  // device lag the clock while it computes but never loses a tick.
  VCORE_TIME_REAL = 1,
} vcore_time_mode;
void vcore_set_time_mode(vcore_time_mode mode);
vcore_time_mode vcore_get_time_mode(void);

// Spin skipping: code that polls registers in a loop, with no write,
// event, interrupt or look at the time between its reads, has its
// iterations' time jumped over, up to the next timed event (in real mode
// at most up to the host's clock), so that it
// sees every event at the virtual time it would have seen it without the
// jump. A loop that also reads the DWT cycle counter (a time-out) jumps
// once an iteration at most, by at most 1 us and a sixteenth of the time
// it has spun so far, so it may end that much (and one iteration) later
// than without the jumps. Otherwise only host time and the number of loop
// iterations change. On after vcore_reset, unless the environment's
// VCORE_SPIN_SKIP is 0. See README.md.
void vcore_set_spin_skip(bool enable);

// --- Timed device events -----------------------------------------------------

typedef void (*vcore_event_fn)(void *context);
typedef uint32_t vcore_event_id;  // 0 is never a valid id
// Runs `fn(context)` at a simulation point once virtual time reaches
// `at_ns` (events due at the same time run in the order scheduled). Event
// functions are model code: they change model state and pend interrupt
// lines; they never run firmware.
vcore_event_id vcore_event_at(uint64_t at_ns, vcore_event_fn fn, void *context);
vcore_event_id vcore_event_after(uint64_t delay_ns, vcore_event_fn fn, void *context);
// Returns true when the event was still pending.
bool vcore_event_cancel(vcore_event_id id);
// True while a timed device event runs (model code, not the firmware). On
// the core's thread only.
bool vcore_in_device_event(void);

// --- Outside input -----------------------------------------------------------

// Thread-safe, from any host thread (sockets, a person at a console): queues
// `fn(context)` to run at the simulation's next point, stamped with the
// virtual time at which it is drained. Wakes an idle core.
void vcore_inbox_post(vcore_event_fn fn, void *context);

// --- Simulation points -------------------------------------------------------

// Runs due events and outside input, then takes every pending interrupt the
// core's state lets in. The kernel port and the intrinsics call it; models
// need not.
void vcore_sim_point(void);
// Wait for interrupt: returns once an interrupt has been taken or outside
// input handled, advancing virtual time to the next event as the time mode
// says. Thread mode only (the idle task).
void vcore_wait_for_interrupt(void);
// Tickless idle (fast mode only): skips up to `max_ticks` SysTick periods
// that lie before the next other event, advancing time to the last skipped
// tick; returns how many were skipped (0 in real mode or without SysTick).
// With VCORE_NO_TICK_DEADLINE (no task waits for a time) and no other event
// ahead, nothing can happen but outside input: it waits for input with time
// stopped (or halts on deadlock, see vcore_set_halt_on_deadlock) and
// returns 0.
#define VCORE_NO_TICK_DEADLINE 0xFFFFFFFFu
uint32_t vcore_skip_ticks(uint32_t max_ticks);

// --- Halt --------------------------------------------------------------------

// Freezes the whole simulation: no context runs again, the reason is kept
// and vcore_run returns. Called from a running context it does not return.
// From another host thread it takes effect at the running context's next
// simulation point.
void vcore_halt(const char *reason);
// Thread-safe.
bool vcore_halted(void);
const char *vcore_halt_reason(void);  // "" while not halted

// --- Running the simulation --------------------------------------------------

typedef enum {
  VCORE_RUN_FINISHED = 0,  // vcore_finish, or the boot entry returned
  VCORE_RUN_HALTED = 1,
} vcore_run_result;

// Resets the core: kills every context left by a previous run, clears the
// bus (vchip::bus_reset) and maps the core's own registers (SCS and DWT),
// restores every register, virtual time 0, no events, fast mode, trace off.
// Map the peripheral models after this call. Call from the host thread that
// calls vcore_run, never from inside the simulation.
void vcore_reset(void);
// Runs `entry(argument)` (the reset handler) as the boot context on a new
// host thread, the core thread, which runs every context, and waits until
// the simulation finishes or halts. The calling host thread never runs
// firmware. Watches for livelock meanwhile.
vcore_run_result vcore_run(void (*entry)(void *argument), void *argument);
// Ends the run from inside the simulation (the caller's context freezes);
// vcore_run returns VCORE_RUN_FINISHED. `code` is kept for the launcher.
void vcore_finish(int code);
int vcore_finish_code(void);

// Livelock: when the simulation runs (it is not idle waiting) but reaches
// no simulation point, or lets no virtual time pass (a loop of kernel calls
// that only time could end: in fast mode code takes no time), for this much
// host time, the running context's name is reported on stderr ("vcore:
// livelock: ...") and the process exits with VCORE_LIVELOCK_EXIT_CODE,
// since the looping code cannot be stopped.
// 0 disables. Default 10000 ms, or the environment's VCORE_LIVELOCK_MS.
#define VCORE_LIVELOCK_EXIT_CODE 86
void vcore_set_livelock_timeout_ms(uint32_t ms);

// Deadlock: in fast mode with no event ahead and nothing that could bring
// outside input, idle halts the device with "deadlock: every task waits
// forever" instead of sleeping. Off by default (a launcher waits for input);
// the test harness turns it on.
void vcore_set_halt_on_deadlock(bool enable);

// --- Trace -------------------------------------------------------------------

typedef enum {
  VCORE_TRACE_SWITCH = 1,     // a: task number switched out, b: task number switched in
  VCORE_TRACE_IRQ_ENTER = 2,  // a: exception number
  VCORE_TRACE_IRQ_EXIT = 3,   // a: exception number
  VCORE_TRACE_TICK = 4,       // a: tick count after the tick
  VCORE_TRACE_HALT = 5,
  VCORE_TRACE_USER = 6,       // free for tests and models
} vcore_trace_kind;

typedef struct {
  uint64_t time_ns;
  uint32_t kind;
  uint32_t a;
  uint32_t b;
} vcore_trace_record;

// Starts recording (clears the hash); with `keep` the records are also kept
// (up to `keep` of them).
void vcore_trace_start(uint32_t keep);
void vcore_trace(vcore_trace_kind kind, uint32_t a, uint32_t b);
// Whether a trace is being recorded: a caller whose record's arguments cost
// work to find (task numbers at every switch) asks first.
bool vcore_tracing(void);
// An FNV-1a-style hash (over 32-bit words) of every record since
// vcore_trace_start. Thread-safe after the run.
uint64_t vcore_trace_hash(void);
uint32_t vcore_trace_count(void);
// The kept records (null when none).
const vcore_trace_record *vcore_trace_records(uint32_t *count);

// --- Execution contexts (for the kernel port) ---------------------------------

// A context is a fiber with a generous host stack of its own on which one
// task runs; every context runs on the core's one host thread, so exactly
// one runs at a time and a switch is a switch of stacks.
typedef struct vcore_context vcore_context;
// Creates a context that will run `entry(argument)` when first switched to.
// `name` (copied) names it in livelock reports and for the debugger.
vcore_context *vcore_context_create(const char *name, void (*entry)(void *), void *argument);
// Hands the core to `next` and suspends the calling context until it is
// switched to again. A context that has been killed meanwhile does not
// return: its frames are abandoned. From a running context only.
void vcore_context_switch_to(vcore_context *next);
// Kills a context. Another context is never continued (its stack is freed
// at the next context creation or reset); the calling context ends at its
// next switch away.
void vcore_context_kill(vcore_context *context);
// The running context; null on any host thread but the core's. Thread-safe.
vcore_context *vcore_context_current(void);

#ifdef __cplusplus
}
#endif
