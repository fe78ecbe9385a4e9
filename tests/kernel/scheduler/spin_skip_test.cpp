// Wait loops in fast mode: a loop that polls registers is jumped over up to
// the next timed event. Each case runs once with the jumps and once
// without; the loop must see the change, the ticks and the interrupts at
// the same virtual times, with far fewer reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device_test.h"
#include "scheduler_support.h"
#include "vchip_bus.h"

using namespace sched_test;

namespace {

constexpr uint32_t kBase = 0x4F000000u;
constexpr uint32_t kStatus = kBase + 0x0;  // bit 0: ready
constexpr uint32_t kOther = kBase + 0x4;   // reads 0x5A
constexpr uint32_t kControl = kBase + 0x8;
constexpr uint32_t kOtherValue = 0x5Au;

class StatusRegisters : public vchip::BusDevice {
 public:
  uint32_t ready = 0;
  uint32_t ready_after_reads = 0;  // nonzero: the status read with this number sets ready
  uint32_t status_reads = 0;

  uint32_t read(uint32_t offset, unsigned) override {
    if (offset == kOther - kBase) return kOtherValue;
    if (offset != kStatus - kBase) return 0;
    status_reads++;
    if (ready_after_reads != 0 && status_reads >= ready_after_reads) ready = 1;
    return ready;
  }
  void write(uint32_t, unsigned, uint32_t) override {}
};

void start_cycle_counter() {
  mmio_write32(CM4_DEMCR, mmio_read32(CM4_DEMCR) | CM4_DEMCR_TRCENA);
  mmio_write32(CM4_DWT_CTRL, CM4_DWT_CTRL_CYCCNTENA);
}

uint32_t cycles_per_us() { return vcore_core_clock_hz() / 1000000u; }

enum class Loop {
  Status,             // while (!ready)
  StatusByte,         // the same with 8-bit reads
  StatusAndOther,     // two registers a round
  StatusWithTimeOut,  // a round reads the status, then the cycle counter
  CycleCounterDelay,  // a busy wait on the cycle counter alone
};

// Returns when the loop ends (the status is ready, or `wait_us` have passed
// on the cycle counter), with the number of rounds it made.
uint32_t wait(Loop loop, uint32_t wait_us) {
  const uint32_t limit = wait_us * cycles_per_us();
  const uint32_t start = mmio_read32(CM4_DWT_CYCCNT);
  uint32_t rounds = 1;
  switch (loop) {
    case Loop::Status:
      for (; (mmio_read32(kStatus) & 1u) == 0; rounds++) {
      }
      break;
    case Loop::StatusByte:
      for (; (mmio_read8(kStatus) & 1u) == 0; rounds++) {
      }
      break;
    case Loop::StatusAndOther:
      for (; (mmio_read32(kStatus) & 1u) == 0 && mmio_read32(kOther) == kOtherValue; rounds++) {
      }
      break;
    case Loop::StatusWithTimeOut:
      for (; (mmio_read32(kStatus) & 1u) == 0 && mmio_read32(CM4_DWT_CYCCNT) - start < limit; rounds++) {
      }
      break;
    case Loop::CycleCounterDelay:
      for (; mmio_read32(CM4_DWT_CYCCNT) - start < limit; rounds++) {
      }
      break;
  }
  return rounds;
}

struct Scenario {
  Loop loop;
  uint64_t ready_ns;           // the status turns ready this long after the wait starts (0: never)
  uint32_t ready_after_reads;  // or at this status read (0: not by reads)
  uint32_t wait_us;            // the loop's time-out on the cycle counter
  uint64_t irq_ns;             // a device interrupt this long after the wait starts (0: none)
};

struct Outcome {
  uint64_t waited_ns = 0;           // from the wait's start to the loop's end
  uint64_t irq_ns = 0;              // when the interrupt handler ran
  std::vector<uint64_t> ticker_ns;  // when the higher task ran after each tick
  uint32_t rounds = 0;              // of the loop
  device_test::Result run;
};

// The loop runs in the test task while a higher task wakes on three ticks
// (it preempts the loop and writes a register), a device interrupt may
// arrive, and a timed event (or the loop's own reads) makes the status
// ready.
Outcome run_scenario(const Scenario &s, bool skip) {
  static StatusRegisters regs;
  static Outcome out;
  static uint64_t start;
  regs = StatusRegisters{};
  regs.ready_after_reads = s.ready_after_reads;
  out = Outcome{};
  Tasks tasks;
  device_test::Options o;
  o.setup = [skip] {
    vchip::bus_map(kBase, 0x100, &regs);
    vcore_set_spin_skip(skip);
  };
  out.run = device_test::run(
      [&] {
        start_cycle_counter();
        tasks.spawn("Ticker", 12, [] {
          for (int i = 0; i < 3; i++) {
            vTaskDelay(1);
            out.ticker_ns.push_back(vcore_now_ns());
            mmio_write32(kControl, 1);
          }
        });
        set_irq(kIrqA, 8, [] { out.irq_ns = vcore_now_ns() - start; });
        start = vcore_now_ns();
        if (s.ready_ns) vcore_event_at(start + s.ready_ns, [](void *) { regs.ready = 1; }, nullptr);
        if (s.irq_ns) vcore_event_at(start + s.irq_ns, [](void *) { vcore_irq_set_pending(kIrqA); }, nullptr);
        // Something ahead for a loop that only its own reads end.
        vcore_event_at(start + 1000000, [](void *) {}, nullptr);
        out.rounds = wait(s.loop, s.wait_us);
        out.waited_ns = vcore_now_ns() - start;
        vcore_trace(VCORE_TRACE_USER, (uint32_t)out.waited_ns, regs.ready);
        vTaskDelay(5);  // the ticker finishes
      },
      o);
  return out;
}

// The loop sees the status change exactly where it would have without the
// jumps: the same virtual times, ticks, switches and interrupts (one trace).
struct ExactCase {
  const char *name;
  Scenario scenario;
  uint32_t max_rounds;  // of the loop with the jumps
};

void PrintTo(const ExactCase &c, std::ostream *os) { *os << c.name; }

class SpinSkipExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(SpinSkipExact, SeesEveryChangeAtTheSameVirtualTimeInFewRounds) {
  const ExactCase &c = GetParam();
  const Outcome off = run_scenario(c.scenario, false);
  const Outcome on = run_scenario(c.scenario, true);
  ASSERT_FALSE(off.run.halted) << off.run.halt_reason;
  ASSERT_FALSE(on.run.halted) << on.run.halt_reason;
  EXPECT_EQ(on.waited_ns, off.waited_ns);
  EXPECT_EQ(on.irq_ns, off.irq_ns);
  EXPECT_EQ(on.ticker_ns, off.ticker_ns);
  EXPECT_EQ(on.ticker_ns.size(), 3u);
  EXPECT_EQ(on.run.trace_hash, off.run.trace_hash);
  EXPECT_EQ(on.run.trace_count, off.run.trace_count);
  EXPECT_EQ(on.run.end_ns, off.run.end_ns);
  EXPECT_LE(on.rounds, c.max_rounds) << "without the jumps: " << off.rounds;
  if (c.scenario.ready_ns) {
    EXPECT_GE(off.waited_ns, c.scenario.ready_ns);
  }
}

constexpr uint32_t kNoTimeOut = 100000;  // us

INSTANTIATE_TEST_SUITE_P(
    Loops, SpinSkipExact,
    ::testing::Values(
        // One byte's time at 230400 baud.
        ExactCase{"StatusByteTime", {Loop::Status, 43403, 0, kNoTimeOut, 0}, 40},
        // Across three ticks that let the higher task preempt the loop, and
        // an interrupt.
        ExactCase{"StatusAcrossTicks", {Loop::Status, 3500002, 0, kNoTimeOut, 1234567}, 250},
        ExactCase{"StatusByteReads", {Loop::StatusByte, 2500001, 0, kNoTimeOut, 0}, 150},
        ExactCase{"TwoRegisters", {Loop::StatusAndOther, 2500003, 0, kNoTimeOut, 0}, 150},
        // The cycle counter in the loop: jumps of at most 1 us, still ending
        // at the status change.
        ExactCase{"StatusWithTimeOutByteTime", {Loop::StatusWithTimeOut, 43401, 0, kNoTimeOut, 0}, 150},
        ExactCase{"StatusWithTimeOutAcrossTicks", {Loop::StatusWithTimeOut, 2500004, 0, kNoTimeOut, 700001}, 4000},
        // Too short to be taken for a loop: nothing to jump.
        ExactCase{"ShortWait", {Loop::Status, 61, 0, kNoTimeOut, 0}, 13},
        // Ready at the status's 17th read with no event (a FIFO's worth of
        // identical reads): no jump before it.
        ExactCase{"ReadyByReads", {Loop::Status, 0, 17, kNoTimeOut, 0}, 17}),
    [](const ::testing::TestParamInfo<ExactCase> &i) { return std::string(i.param.name); });

// A wait that only the cycle counter ends: the counter's target is not
// known to the core, so the loop may end later by at most one jump (1 us,
// and a sixteenth of the wait) and one round; interrupts and ticks keep
// their times.
struct CounterCase {
  const char *name;
  Scenario scenario;
  uint32_t max_rounds;
};

void PrintTo(const CounterCase &c, std::ostream *os) { *os << c.name; }

class SpinSkipCycleCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(SpinSkipCycleCounter, EndsWithinOneJumpOfTheTimeOutAndKeepsTheEvents) {
  const CounterCase &c = GetParam();
  const Outcome off = run_scenario(c.scenario, false);
  const Outcome on = run_scenario(c.scenario, true);
  ASSERT_FALSE(off.run.halted) << off.run.halt_reason;
  ASSERT_FALSE(on.run.halted) << on.run.halt_reason;
  const uint64_t wait_ns = c.scenario.wait_us * 1000ull;
  const uint64_t jump_ns = std::min<uint64_t>(1000, wait_ns / 16);
  const uint64_t round_ns = 25;  // the longer of the two loops' rounds
  EXPECT_GE(off.waited_ns, wait_ns);
  EXPECT_GE(on.waited_ns, off.waited_ns);
  EXPECT_LE(on.waited_ns, off.waited_ns + jump_ns + round_ns);
  EXPECT_EQ(on.irq_ns, off.irq_ns);
  EXPECT_EQ(on.ticker_ns, off.ticker_ns);
  EXPECT_LE(on.rounds, c.max_rounds) << "without the jumps: " << off.rounds;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, SpinSkipCycleCounter,
    ::testing::Values(CounterCase{"Delay1us", {Loop::CycleCounterDelay, 0, 0, 1, 0}, 50},
                      CounterCase{"Delay50us", {Loop::CycleCounterDelay, 0, 0, 50, 20003}, 250},
                      CounterCase{"Delay3msAcrossTicks", {Loop::CycleCounterDelay, 0, 0, 3000, 1500001}, 4500},
                      // The status never comes: the time-out ends the loop.
                      CounterCase{"StatusTimeOut20us", {Loop::StatusWithTimeOut, 0, 0, 20, 0}, 120}),
    [](const ::testing::TestParamInfo<CounterCase> &i) { return std::string(i.param.name); });

}  // namespace
