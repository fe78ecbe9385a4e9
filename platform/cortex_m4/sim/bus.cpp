#include "vchip_bus.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cm4.h"
#include "core_state.h"
#include "mmio.h"
#include "vcore.h"

namespace vchip {
namespace {

struct Window {
  uint32_t base;
  uint32_t size;
  BusDevice *device;
};

// Few windows (tens); a linear scan with the last hit cached is faster than
// a tree at this size.
std::vector<Window> &windows() {
  static std::vector<Window> w;
  return w;
}
const Window *last_hit = nullptr;
BusAccessHook access_hook = nullptr;
bool watch_spins = false;  // the virtual core is mapped: reads feed its spin watch

// An access nobody answers is a precise bus fault on the core: BFAR holds
// the address, and the firmware's fault handler (or the default halt) runs.
void default_fault(uint32_t address, bool is_write) {
  std::fprintf(stderr, "vchip: unmapped %s at 0x%08x\n", is_write ? "write" : "read", (unsigned)address);
  vcore_fault(VCORE_EXC_BUSFAULT, CM4_SCB_CFSR_PRECISERR | CM4_SCB_CFSR_BFARVALID, address);
}
BusFaultHandler fault_handler = default_fault;

const Window *find(uint32_t address) {
  if (last_hit && address - last_hit->base < last_hit->size) return last_hit;
  for (const Window &w : windows()) {
    if (address - w.base < w.size) {
      last_hit = &w;
      return &w;
    }
  }
  return nullptr;
}

}  // namespace

void bus_map(uint32_t base, uint32_t size, BusDevice *device) {
  for (const Window &w : windows()) {
    if (base < w.base + w.size && w.base < base + size) {
      std::fprintf(stderr, "vchip: window 0x%08x overlaps 0x%08x\n", (unsigned)base, (unsigned)w.base);
      std::abort();
    }
  }
  windows().push_back({base, size, device});
  last_hit = nullptr;
}

void bus_reset() {
  windows().clear();
  last_hit = nullptr;
  watch_spins = false;
}


void bus_set_fault_handler(BusFaultHandler handler) { fault_handler = handler ? handler : default_fault; }
void bus_set_access_hook(BusAccessHook hook) { access_hook = hook; }

}  // namespace vchip

// --- Jumps over wait loops ---------------------------------------------------
//
// The virtual core's spin watch sees every read through the bus (see
// SpinWatch in core_state.h).

namespace vcore_sim {

void spin_reset() {
  Core &c = core();
  c.spin = SpinWatch{};
  c.spin.epoch = c.activity;
}

void bus_watch_spins() {
  vchip::watch_spins = true;
  spin_reset();
}

namespace {

constexpr unsigned kRingMask = SpinWatch::kRing - 1;

// A new stretch of reads: the ring's old entries are never looked at again
// (only the last `count` are).
void spin_restart(Core &c) {
  SpinWatch &s = c.spin;
  s.epoch = c.activity;
  s.count = 0;
  s.candidate = 0;
  s.matches = 0;
  s.period = 0;
  s.jumped_before = 0;
  s.started_ns = c.now_ns;
  s.skipped_ns = 0;
}

inline bool same_read(const SpinRead &o, uint32_t address, unsigned size, uint32_t value, bool clock) {
  return o.address == address && o.size == size && (o.value == value || clock);
}

inline void spin_record(uint32_t address, unsigned size, uint32_t value) {
  Core &c = core();
  SpinWatch &s = c.spin;
  if (s.epoch != c.activity) spin_restart(c);
  const bool clock = address == CM4_DWT_CYCCNT;
  const uint32_t at = (uint32_t)c.now_ns - (uint32_t)s.skipped_ns;
  const uint32_t n = s.count;
  uint32_t p = s.candidate;
  if (p != 0) {
    const SpinRead &o = s.ring[(n - p) & kRingMask];
    if (same_read(o, address, size, value, clock) && at - o.at == s.spacing) {
      if (s.matches < kSpinRepeats * SpinWatch::kMaxPeriod) s.matches++;
    } else {
      p = 0;
    }
  }
  // Which of the last reads were of this address (bit q-1: q reads ago).
  const uint32_t seen = (uint32_t)(s.recent[0] == address) | (uint32_t)(s.recent[1] == address) << 1 |
                        (uint32_t)(s.recent[2] == address) << 2 | (uint32_t)(s.recent[3] == address) << 3;
  s.recent[3] = s.recent[2];
  s.recent[2] = s.recent[1];
  s.recent[1] = s.recent[0];
  s.recent[0] = address;
  if (p == 0) {
    // The shortest period the reads could repeat with from here.
    s.matches = 0;
    s.period = 0;
    for (uint32_t q = 1; seen >> (q - 1) != 0 && q <= SpinWatch::kMaxPeriod && q <= n; q++) {
      const SpinRead &o = s.ring[(n - q) & kRingMask];
      if (same_read(o, address, size, value, clock)) {
        p = q;
        s.matches = 1;
        s.spacing = at - o.at;
        break;
      }
    }
    s.candidate = p;
  }
  s.ring[n & kRingMask] = SpinRead{address, value, at, (uint8_t)size, clock};
  s.count = n + 1;
  if (s.period == 0 && p != 0 && s.matches >= kSpinRepeats * p) {
    s.period = p;
    s.reads_clock = false;
    for (uint32_t i = 0; i < p; i++) s.reads_clock |= s.ring[(n - i) & kRingMask].clock;
  }
}

// Called before a read when the reads so far form a loop. When the read is
// the one the loop makes next, time jumps by whole iterations: the read
// then happens as it would have m iterations later. The skipped accesses
// would all have come before the next event (each access is at least one
// bus step after the one before it), so the event still runs at the same
// access of the same iteration, at the same virtual time. With no event
// ahead only outside input could end the wait: no jump in fast mode; in
// real mode the host's clock bounds every jump as an event would.
__attribute__((noinline)) void spin_try_skip(uint32_t address, unsigned size) {
  Core &c = core();
  SpinWatch &s = c.spin;
  const SpinRead &next = s.ring[(s.count - s.period) & kRingMask];
  if (next.address != address || next.size != size) return;
  if (inbox_nonempty.load(std::memory_order_relaxed)) return;
  uint64_t event_ns = c.events.next_ns();
  // In real mode virtual time never runs ahead of the host's clock: a loop
  // waiting there (for outside input too) follows the host.
  if (c.mode == VCORE_TIME_REAL) {
    const uint64_t host = host_now_ns() - c.host_origin_ns;
    if (host < event_ns) event_ns = host;
  }
  if (event_ns == EventQueue::kNever) return;
  const uint64_t hook_ns = c.now_ns + VCORE_BUS_ACCESS_STEP_NS;  // this access, without a jump
  if (event_ns <= hook_ns) return;
  // m iterations may go when hook_ns + m * period - step < event_ns.
  uint64_t span = event_ns - hook_ns + VCORE_BUS_ACCESS_STEP_NS - 1;
  if (s.reads_clock) {
    if (s.count - s.jumped_before < s.period) return;
    uint64_t limit = (c.now_ns - s.started_ns) / kSpinClockJumpDivisor;
    if (limit > kSpinClockJumpMaxNs) limit = kSpinClockJumpMaxNs;
    if (limit < span) span = limit;
  }
  const uint64_t jump = span / s.spacing * s.spacing;
  c.now_ns += jump;
  s.skipped_ns += jump;
  s.jumped_before = s.count;
}

// A read while the spin watch is on: kept apart so that the plain path
// stays short.
__attribute__((noinline)) uint32_t watched_read(uint32_t address, unsigned size) {
  using namespace vchip;
  const Core &c = core();
  if (c.spin.period != 0 && c.spin.epoch == c.activity) spin_try_skip(address, size);
  if (access_hook) access_hook();
  const Window *w = find(address);
  if (!w) {
    fault_handler(address, false);
    return 0;
  }
  const uint32_t value = w->device->read(address - w->base, size);
  spin_record(address, size, value);
  return value;
}

}  // namespace
}  // namespace vcore_sim

extern "C" uint32_t vchip_bus_read(uint32_t address, unsigned size) {
  using namespace vchip;
  if (watch_spins && vcore_sim::core().spin_on) return vcore_sim::watched_read(address, size);
  if (access_hook) access_hook();
  const Window *w = find(address);
  if (!w) {
    fault_handler(address, false);
    return 0;
  }
  return w->device->read(address - w->base, size);
}

extern "C" void vchip_bus_write(uint32_t address, unsigned size, uint32_t value) {
  using namespace vchip;
  vcore_sim::note_activity();
  if (access_hook) access_hook();
  const Window *w = find(address);
  if (!w) {
    fault_handler(address, true);
    return;
  }
  w->device->write(address - w->base, size, value);
}
