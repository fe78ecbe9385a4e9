// Running the simulation: execution contexts (one host thread each, a baton
// hand-off so that exactly one runs), the boot context, halt and finish, the
// livelock watch, and the inbox for outside input.
//
// A context that is killed while parked longjmps back to its trampoline and
// its host thread ends: its firmware frames are abandoned, as a deleted
// task's are on the chip. Its firmware memory is never touched again.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "baton.h"
#include "vchip_bus.h"
#include "core_state.h"

struct vcore_context {
  std::string name;
  void (*entry)(void *) = nullptr;
  void *argument = nullptr;
  vcore_sim::Baton baton;
  std::atomic<bool> exited{false};
  bool doomed = false;  // killed while running: ends at its next switch away
  pthread_t thread{};
  jmp_buf exit_point;
};

namespace vcore_sim {

std::atomic<uint32_t> progress{0};
std::atomic<bool> halt_requested{false};
std::atomic<bool> inbox_nonempty{false};

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kHostStackBytes = 8u << 20;  // sanitizers inflate frames
#else
constexpr size_t kHostStackBytes = 2u << 20;
#endif

thread_local vcore_context *self = nullptr;
std::atomic<vcore_context *> running{nullptr};
std::mutex contexts_mutex;
std::vector<vcore_context *> contexts;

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

[[noreturn]] void end_context(vcore_context *ctx) { longjmp(ctx->exit_point, 1); }

// The context switched in for the first time returns from the PendSV that
// switched to it (if one did), then takes what is pending.
void first_switch_in() {
  Core &c = core();
  if (!c.active_stack.empty() && c.active_stack.back() == VCORE_EXC_PENDSV) {
    vcore_trace(VCORE_TRACE_IRQ_EXIT, VCORE_EXC_PENDSV, 0);
    c.active_stack.pop_back();
    c.active[VCORE_EXC_PENDSV] = false;
    c.ipsr = 0;
  }
  vcore_sim_point();
}

void *trampoline(void *arg) {
  vcore_context *ctx = static_cast<vcore_context *>(arg);
  self = ctx;
  if (setjmp(ctx->exit_point) == 0) {
    if (ctx->baton.wait() == Baton::kKill) end_context(ctx);
    first_switch_in();
    ctx->entry(ctx->argument);
    // A context body must end the run or be killed; returning would leave
    // the core without a running context.
    vcore_halt("context returned");
  }
  ctx->exited.store(true, std::memory_order_release);
  return nullptr;
}

void reap_exited() {
  std::lock_guard<std::mutex> lock(contexts_mutex);
  for (size_t i = 0; i < contexts.size();) {
    vcore_context *ctx = contexts[i];
    if (ctx->exited.load(std::memory_order_acquire)) {
      pthread_join(ctx->thread, nullptr);
      delete ctx;
      contexts[i] = contexts.back();
      contexts.pop_back();
    } else {
      i++;
    }
  }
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
  vcore_context *ctx = self;
  for (;;) {
    if (ctx->baton.wait() == Baton::kKill) end_context(ctx);
  }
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
  return arrived;
}

void reset_run_state() {
  // Every context is parked or gone once a run has ended: kill and join.
  {
    std::lock_guard<std::mutex> lock(contexts_mutex);
    for (vcore_context *ctx : contexts) {
      if (!ctx->exited.load()) ctx->baton.give(Baton::kKill);
    }
    for (vcore_context *ctx : contexts) {
      pthread_join(ctx->thread, nullptr);
      delete ctx;
    }
    contexts.clear();
  }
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
  reap_exited();
  vcore_context *ctx = new vcore_context;
  ctx->name = name ? name : "";
  ctx->entry = entry;
  ctx->argument = argument;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kHostStackBytes);
  int rc = pthread_create(&ctx->thread, &attr, trampoline, ctx);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "vcore: cannot create the host thread of \"%s\"\n", ctx->name.c_str());
    std::abort();
  }
  std::lock_guard<std::mutex> lock(contexts_mutex);
  contexts.push_back(ctx);
  return ctx;
}

void vcore_context_switch_to(vcore_context *next) {
  vcore_context *me = self;
  if (next == me) return;
  progress.store(progress.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  note_activity();
  running.store(next, std::memory_order_relaxed);  // published by the baton's release
  next->baton.give(Baton::kGo);
  if (me == nullptr) return;  // a host thread outside the simulation hands over
  if (me->doomed) end_context(me);
  if (me->baton.wait() == Baton::kKill) end_context(me);
}

void vcore_context_kill(vcore_context *ctx) {
  if (!ctx) return;
  if (ctx == self) {
    ctx->doomed = true;
    return;
  }
  ctx->baton.give(Baton::kKill);
}

vcore_context *vcore_context_current(void) { return self; }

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
  if (self) park_forever();
}

bool vcore_halted(void) { return halt_requested.load(); }

const char *vcore_halt_reason(void) { return halt_reason.c_str(); }

void vcore_finish(int code) {
  {
    std::lock_guard<std::mutex> lock(run_mutex);
    if (!run_done) finish_code = code;
  }
  end_run(VCORE_RUN_FINISHED);
  if (self) park_forever();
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
  vcore_context *boot = vcore_context_create("main", boot_entry, nullptr);
  vcore_context_switch_to(boot);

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
    if (still * kSampleMs >= livelock_ms || stalled * kSampleMs >= livelock_ms) {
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
  c.systick_ctrl = c.systick_load = 0;
  c.systick_countflag = false;
  c.systick_event = 0;
  c.systick_next_ns = c.systick_period_ns = 0;
  c.dwt_ctrl = 0;
  c.cyccnt_at_sync = 0;
  c.cycles_at_sync = 0;
  c.events.clear();
  c.event_keys.clear();
  c.event_sequence = 0;
  c.next_event_id = 1;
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
