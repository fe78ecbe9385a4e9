// The simulation trace: a running FNV-1a-style hash over every record (context
// switches, interrupts, ticks) and, on request, the records themselves.
#include <vector>

#include "core_state.h"

namespace vcore_sim {
namespace {

bool tracing = false;
uint32_t keep_limit = 0;
uint64_t hash = 0;
uint32_t count = 0;
std::vector<vcore_trace_record> records;

constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a taken a 32-bit word at a time: five steps a record instead of
// twenty, since the trace runs on every switch and interrupt.
inline void mix(uint32_t word) {
  hash ^= word;
  hash *= kFnvPrime;
}

}  // namespace

void reset_trace() {
  tracing = false;
  keep_limit = 0;
  hash = kFnvOffset;
  count = 0;
  records.clear();
}

}  // namespace vcore_sim

using namespace vcore_sim;

extern "C" {

void vcore_trace_start(uint32_t keep) {
  reset_trace();
  tracing = true;
  keep_limit = keep;
  records.reserve(keep < 65536 ? keep : 65536);
}

void vcore_trace(vcore_trace_kind kind, uint32_t a, uint32_t b) {
  if (!tracing) return;
  note_activity();  // a record carries the virtual time
  const uint64_t t = core().now_ns;
  mix((uint32_t)t);
  mix((uint32_t)(t >> 32));
  mix((uint32_t)kind);
  mix(a);
  mix(b);
  count++;
  if (records.size() < keep_limit) records.push_back({t, (uint32_t)kind, a, b});
}

bool vcore_tracing(void) { return tracing; }

uint64_t vcore_trace_hash(void) { return hash; }
uint32_t vcore_trace_count(void) { return count; }

const vcore_trace_record *vcore_trace_records(uint32_t *n) {
  if (n) *n = (uint32_t)records.size();
  return records.empty() ? nullptr : records.data();
}

}  // extern "C"
