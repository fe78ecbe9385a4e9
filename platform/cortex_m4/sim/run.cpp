// Running the simulation: execution contexts (fibers on one host thread,
// the core thread, so that exactly one runs), the boot context, halt and
// finish, the livelock watch, and the inbox for outside input.
//
// vcore_run starts the core thread, which switches into the boot context;
// from there on a context switch is a switch of stacks on that thread. A
// context that is killed is never continued: its firmware frames are
// abandoned, as a deleted task's are on the chip, and its stack is freed
// once another context runs. A context that parks for good (halt, finish)
// switches back to the core thread's own stack, and the core thread ends.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core_state.h"
#include "fiber.h"
#include "vchip_bus.h"

struct vcore_context {
  vcore_context(const char *context_name, size_t stack_bytes, void (*body)(void *), void *body_argument);
  std::string name;
  void (*entry)(void *) = nullptr;
  void *argument = nullptr;
  bool killed = false;  // never continued again; freed by reap_killed
  bool doomed = false;  // killed while running: ends at its next switch away
  vcore_sim::Fiber fiber;
};

namespace vcore_sim {

std::atomic<uint32_t> progress{0};
std::atomic<bool> halt_requested{false};
std::atomic<bool> inbox_nonempty{false};
uint64_t idle_host_ns = 0;
uint64_t host_waits = 0;
uint64_t reset_host_ns = 0;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kHostStackBytes = 8u << 20;  // sanitizers inflate frames
#else
constexpr size_t kHostStackBytes = 2u << 20;
#endif

void context_main(void *arg);

}  // namespace
}  // namespace vcore_sim

vcore_context::vcore_context(const char *context_name, size_t stack_bytes, void (*body)(void *), void *body_argument)
    : name(context_name ? context_name : ""),
      entry(body),
      argument(body_argument),
      fiber(stack_bytes, vcore_sim::context_main, this) {}

namespace vcore_sim {

// Every context of this run, killed ones until they are freed, and the
// running one (null on the core thread's own stack). Only the core thread
// touches them while a run goes on; vcore_reset after it has ended. Outside
// the anonymous namespace for the debugger's helper (sim/vcore-gdb.py).
std::vector<vcore_context *> vcore_contexts;
vcore_context *vcore_current = nullptr;

namespace {

// The core thread while it runs contexts, else 0. A plain id, not a
// thread_local flag: valgrind faults on this build's local-exec TLS reads.
std::atomic<pthread_t> core_thread_id{0};
bool on_core_thread() {
  const pthread_t id = core_thread_id.load(std::memory_order_relaxed);
  return id != 0 && pthread_equal(id, pthread_self());
}
std::atomic<vcore_context *> running{nullptr};  // for the livelock report
Fiber core_base;                                // the core thread's own stack
pthread_t core_thread{};
bool core_thread_started = false;
vcore_context *boot_context = nullptr;

std::mutex run_mutex;
std::condition_variable run_cv;
bool run_done = false;
vcore_run_result run_result = VCORE_RUN_FINISHED;
std::string halt_reason;
int finish_code = 0;

std::mutex inbox_mutex;
std::condition_variable inbox_cv;
std::deque<Event> inbox;
std::atomic<bool> idle_waiting{false};

uint32_t livelock_ms = 10000;
bool livelock_from_env = false;

// The context switched in for the first time returns from the PendSV that
// switched to it (if one did), then takes what is pending.
void first_switch_in() {
  Core &c = core();
  if (!c.active_stack.empty() && c.active_stack.back().exception == VCORE_EXC_PENDSV) {
    vcore_trace(VCORE_TRACE_IRQ_EXIT, VCORE_EXC_PENDSV, 0);
    pop_active();
    c.active[VCORE_EXC_PENDSV] = false;
    vcore_special.ipsr = 0;
  }
  vcore_sim_point();
}

void context_main(void *arg) {
  vcore_context *ctx = static_cast<vcore_context *>(arg);
  first_switch_in();
  ctx->entry(ctx->argument);
  // A context body must end the run or be killed; returning would leave
  // the core without a running context.
  vcore_halt("context returned");
}

// Frees the stacks of killed contexts; never the running one's.
void reap_killed() {
  for (size_t i = 0; i < vcore_contexts.size();) {
    vcore_context *ctx = vcore_contexts[i];
    if (ctx->killed && ctx != vcore_current) {
      delete ctx;
      vcore_contexts[i] = vcore_contexts.back();
      vcore_contexts.pop_back();
    } else {
      i++;
    }
  }
}

void *core_thread_main(void *) {
  core_thread_id.store(pthread_self(), std::memory_order_relaxed);
  vcore_current = boot_context;
  running.store(boot_context, std::memory_order_relaxed);
  Fiber::switch_to(core_base, boot_context->fiber);
  // A context parked for good: the run is over for this thread.
  vcore_current = nullptr;
  core_thread_id.store(0, std::memory_order_relaxed);
  return nullptr;
}

void join_core_thread() {
  if (!core_thread_started) return;
  pthread_join(core_thread, nullptr);
  core_thread_started = false;
}

void end_run(vcore_run_result result) {
  std::lock_guard<std::mutex> lock(run_mutex);
  if (run_done) return;
  run_done = true;
  run_result = result;
  run_cv.notify_all();
}

struct BootArgs {
  void (*entry)(void *);
  void *argument;
};
BootArgs boot_args;

void boot_entry(void *) {
  boot_args.entry(boot_args.argument);
  vcore_finish(0);
}

}  // namespace

void park_forever() {
  vcore_context *ctx = vcore_current;
  running.store(nullptr, std::memory_order_relaxed);
  vcore_current = nullptr;
  Fiber::switch_to(ctx->fiber, core_base);
  // Never continued: vcore_reset frees the context.
  std::abort();
}

void drain_inbox() {
  std::deque<Event> items;
  {
    std::lock_guard<std::mutex> lock(inbox_mutex);
    items.swap(inbox);
    inbox_nonempty.store(false, std::memory_order_release);
  }
  note_activity();
  for (const Event &e : items) e.fn(e.context);
}

bool wait_for_inbox_or_until(uint64_t host_deadline_ns) {
  const uint64_t idle_from = busy_clock_ns();
  std::unique_lock<std::mutex> lock(inbox_mutex);
  auto ready = [] { return !inbox.empty() || halt_requested.load(); };
  idle_waiting.store(true);
  bool arrived;
  if (host_deadline_ns == UINT64_MAX) {
    inbox_cv.wait(lock, ready);
    arrived = true;
  } else {
    auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(host_deadline_ns));
    arrived = inbox_cv.wait_until(lock, deadline, ready);
  }
  idle_waiting.store(false);
  progress.fetch_add(1, std::memory_order_relaxed);
  idle_host_ns += busy_clock_ns() - idle_from;
  ++host_waits;
  return arrived;
}

void reset_run_state() {
  // The core thread ends once its running context parks for good; every
  // context is then parked or killed, and none runs again.
  join_core_thread();
  for (vcore_context *ctx : vcore_contexts) delete ctx;
  vcore_contexts.clear();
  vcore_current = nullptr;
  boot_context = nullptr;
  running = nullptr;
  halt_requested.store(false);
  {
    std::lock_guard<std::mutex> lock(run_mutex);
    run_done = false;
    run_result = VCORE_RUN_FINISHED;
    halt_reason.clear();
    finish_code = 0;
  }
  {
    std::lock_guard<std::mutex> lock(inbox_mutex);
    inbox.clear();
    inbox_nonempty.store(false);
  }
}

}  // namespace vcore_sim

using namespace vcore_sim;

extern "C" {

vcore_context *vcore_context_create(const char *name, void (*entry)(void *), void *argument) {
  reap_killed();
  vcore_context *ctx = new vcore_context(name, kHostStackBytes, entry, argument);
  if (!ctx->fiber.ok()) {
    std::fprintf(stderr, "vcore: no host memory for the stack of \"%s\"\n", ctx->name.c_str());
    std::abort();
  }
  vcore_contexts.push_back(ctx);
  return ctx;
}

void vcore_context_switch_to(vcore_context *next) {
  vcore_context *me = vcore_current;
  if (next == me) return;
  if (me == nullptr || next->killed) {
    std::fprintf(stderr, "vcore: switch %s\n", me == nullptr ? "from outside a context" : "to a killed context");
    std::abort();
  }
  progress.store(progress.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  note_activity();
  running.store(next, std::memory_order_relaxed);
  vcore_current = next;
  if (me->doomed) me->killed = true;
  Fiber::switch_to(me->fiber, next->fiber, me->killed);
}

void vcore_context_kill(vcore_context *ctx) {
  if (!ctx) return;
  if (ctx == vcore_current) {
    ctx->doomed = true;
    return;
  }
  ctx->killed = true;
}

vcore_context *vcore_context_current(void) { return on_core_thread() ? vcore_current : nullptr; }

void vcore_halt(const char *reason) {
  if (!halt_requested.load()) {
    {
      std::lock_guard<std::mutex> lock(run_mutex);
      halt_reason = reason ? reason : "";
    }
    vcore_trace(VCORE_TRACE_HALT, 0, 0);
    halt_requested.store(true);
    {
      std::lock_guard<std::mutex> lock(inbox_mutex);
      inbox_cv.notify_all();
    }
    end_run(VCORE_RUN_HALTED);
  }
  if (on_core_thread() && vcore_current) park_forever();
}

bool vcore_halted(void) { return halt_requested.load(); }

const char *vcore_halt_reason(void) { return halt_reason.c_str(); }

void vcore_finish(int code) {
  {
    std::lock_guard<std::mutex> lock(run_mutex);
    if (!run_done) finish_code = code;
  }
  end_run(VCORE_RUN_FINISHED);
  if (on_core_thread() && vcore_current) park_forever();
}

int vcore_finish_code(void) { return finish_code; }

void vcore_inbox_post(vcore_event_fn fn, void *context) {
  std::lock_guard<std::mutex> lock(inbox_mutex);
  inbox.push_back(Event{0, fn, context});
  inbox_nonempty.store(true, std::memory_order_release);
  inbox_cv.notify_all();
}

void vcore_set_livelock_timeout_ms(uint32_t ms) {
  livelock_ms = ms;
  livelock_from_env = true;  // an explicit setting wins over the environment
}

void vcore_set_halt_on_deadlock(bool enable) { core().halt_on_deadlock = enable; }

vcore_run_result vcore_run(void (*entry)(void *argument), void *argument) {
  if (!livelock_from_env) {
    if (const char *env = std::getenv("VCORE_LIVELOCK_MS")) livelock_ms = (uint32_t)std::strtoul(env, nullptr, 10);
    livelock_from_env = true;
  }
  if (core().mode == VCORE_TIME_REAL) core().host_origin_ns = host_now_ns() - core().now_ns;
  boot_args = BootArgs{entry, argument};
  join_core_thread();  // a previous run's, if vcore_reset was skipped
  boot_context = vcore_context_create("main", boot_entry, nullptr);
  if (pthread_create(&core_thread, nullptr, core_thread_main, nullptr) != 0) {
    std::fprintf(stderr, "vcore: cannot create the core thread\n");
    std::abort();
  }
  core_thread_started = true;

  // Watch for livelock: samples of the progress counter every 50 ms of
  // host time. Counting samples (not wall time) keeps a debugger's pause
  // from looking like a livelock.
  constexpr uint32_t kSampleMs = 50;
  // Two ways to be stuck: no simulation point at all (a tight loop), or
  // simulation points without virtual time ever passing (a loop of kernel
  // calls waiting for something only time would bring).
  uint32_t last = progress.load();
  uint64_t last_time = __atomic_load_n(&core().now_ns, __ATOMIC_RELAXED);
  uint32_t still = 0, stalled = 0;
  std::unique_lock<std::mutex> lock(run_mutex);
  while (!run_done) {
    run_cv.wait_for(lock, std::chrono::milliseconds(kSampleMs));
    if (run_done) break;
    const uint32_t now = progress.load();
    const uint64_t time = __atomic_load_n(&core().now_ns, __ATOMIC_RELAXED);
    const bool idle = idle_waiting.load() || livelock_ms == 0;
    still = (now != last || idle) ? 0 : still + 1;
    stalled = (time != last_time || idle) ? 0 : stalled + 1;
    last = now;
    last_time = time;
    if (livelock_ms != 0 && (still * kSampleMs >= livelock_ms || stalled * kSampleMs >= livelock_ms)) {
      vcore_context *ctx = running.load();
      std::fprintf(stderr, "vcore: livelock: \"%s\" %s for %u ms (at virtual time %llu ns)\n",
                   ctx ? ctx->name.c_str() : "?",
                   still ? "reached no simulation point" : "kept running without virtual time passing",
                   (unsigned)livelock_ms, (unsigned long long)time);
      std::fflush(stderr);
      std::fflush(stdout);
      _exit(VCORE_LIVELOCK_EXIT_CODE);
    }
  }
  return run_result;
}

void vcore_reset(void) {
  reset_run_state();
  Core &c = core();
  reset_exceptions();
  c.now_ns = 0;
  c.clock_hz = 180000000u;
  c.cycles_base = 0;
  c.cycles_base_ns = 0;
  c.mode = VCORE_TIME_FAST;
  c.host_origin_ns = 0;
  reset_host_ns = busy_clock_ns();
  idle_host_ns = 0;
  host_waits = 0;
  c.run_time_base = 0;
  c.run_time_mark_ns = 0;
  c.busy_mark_ns = 0;
  c.cycles_per_ns = Ratio::of(c.clock_hz, 1000000000u);
  c.systick_ctrl = c.systick_load = 0;
  c.systick_countflag = false;
  c.systick_next_ns = c.systick_period_ns = 0;
  c.dwt_ctrl = 0;
  c.cyccnt_at_sync = 0;
  c.cycles_at_sync = 0;
  c.events.clear();
  c.in_events = false;
  c.halt_on_deadlock = false;
  const char *spin_env = std::getenv("VCORE_SPIN_SKIP");
  c.spin_skip = !(spin_env && std::strcmp(spin_env, "0") == 0);
  c.spin_on = c.spin_skip;
  reset_trace();
  vchip::bus_reset();
  map_core_registers();
}

}  // extern "C"
