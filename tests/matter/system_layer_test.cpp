// The system layer on the Matter loop and the clock: timers by (callback,
// state) pair, the pass with its 1 ms margin and its 32-timer bound, the
// pool of 32 nodes, extension, work, calls before Init, and monotonic and
// real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matter/device_layer/system_layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "qvn/clock_impl.h"
#include "qvn/platform_manager_impl.h"
#include "qvn/system_layer_impl.h"
#include "vuno/kernel.h"

namespace {

using chip::System::Layer;
using chip::System::LayerImplVuno;
using chip::System::SystemLayerImpl;
using chip::System::Clock::Timeout;
using matter_test::on_loop;
using matter_test::Signal;
using matter_test::start_loop;

struct Firing {
  std::string name;
  uint32_t tick;
};
std::vector<Firing> fired;
uint32_t start_tick;
Signal *last_fired = nullptr;

// A timer callback whose state is its name; "last" signals the test.
void record(Layer *, void *state) {
  const std::string name = static_cast<const char *>(state);
  fired.push_back({name, vuno_get_tick()});
  if (name == "last") last_fired->give();
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const Firing &f : fired) out.push_back(f.name);
  return out;
}

void expect_clean(const matter_test::Outcome &out) {
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

// Runs `start` with a running loop, waits until "last" has fired, runs
// `check`, and checks that every timer node is back in the pool.
void with_loop(const std::function<void()> &start, const std::function<void()> &check) {
  auto out = matter_test::run([&] {
    start_loop();
    fired.clear();
    Signal last;
    last_fired = &last;
    start();
    last.take();
    check();
    on_loop([] { EXPECT_EQ(SystemLayerImpl().TimersInUse(), 0u); });
    last_fired = nullptr;
  });
  expect_clean(out);
}

char kA[] = "a", kB[] = "b", kLast[] = "last";

TEST(SystemLayer, StartingAPendingPairAgainReplacesIt) {
  with_loop([] {
    on_loop([] {
      start_tick = vuno_get_tick();
      SystemLayerImpl().StartTimer(Timeout(50), record, kA);
      SystemLayerImpl().StartTimer(Timeout(20), record, kA);
      SystemLayerImpl().StartTimer(Timeout(30), record, kLast);
    });
  }, [] {
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].name, "a");
    EXPECT_EQ(fired[0].tick, start_tick + 20);
    EXPECT_EQ(fired[1].tick, start_tick + 30);
  });
}

TEST(SystemLayer, TimersFireInOrderOfExpiryAndCancelledOnesNever) {
  with_loop([] {
    on_loop([] {
      start_tick = vuno_get_tick();
      SystemLayerImpl().StartTimer(Timeout(40), record, kLast);
      SystemLayerImpl().StartTimer(Timeout(10), record, kB);
      SystemLayerImpl().StartTimer(Timeout(25), record, kA);
      SystemLayerImpl().StartTimer(Timeout(5), record, nullptr);  // cancelled below
      SystemLayerImpl().CancelTimer(record, nullptr);
    });
  }, [] {
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a", "last"}));
    EXPECT_EQ(fired[0].tick, start_tick + 10);
    EXPECT_EQ(fired[1].tick, start_tick + 25);
    EXPECT_EQ(fired[2].tick, start_tick + 40);
  });
}

// A timer started from another thread under the stack lock wakes the loop
// (its wait was longer) and fires on time.
TEST(SystemLayer, ATimerStartedFromAnotherThreadFiresOnTime) {
  with_loop([] {
    on_loop([] { SystemLayerImpl().StartTimer(Timeout(1000), record, kA); });
    chip::DeviceLayer::PlatformMgr().LockChipStack();
    start_tick = vuno_get_tick();
    EXPECT_EQ(SystemLayerImpl().StartTimer(Timeout(30), record, kLast), CHIP_NO_ERROR);
    chip::DeviceLayer::PlatformMgr().UnlockChipStack();
  }, [] {
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].tick, start_tick + 30);
    on_loop([] { SystemLayerImpl().CancelTimer(record, kA); });
  });
}

// A pass fires what is due before now + 1 ms: on the millisecond clock,
// everything due by the pass's millisecond, nothing a millisecond later.
TEST(SystemLayer, APassFiresWhatIsDueBeforeTheNextMillisecond) {
  with_loop([] {
    on_loop([] {
      start_tick = vuno_get_tick();
      SystemLayerImpl().StartTimer(Timeout(10), record, kA);
      SystemLayerImpl().StartTimer(Timeout(10), record, kB);
      SystemLayerImpl().StartTimer(Timeout(11), record, kLast);
    });
  }, [] {
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].tick, start_tick + 10);
    EXPECT_EQ(fired[1].tick, start_tick + 10);
    EXPECT_EQ(fired[2].tick, start_tick + 11);
  });
}

// 33 timers due at once: the pool holds 32, so the 33rd is started by the
// first one's callback. A pass fires 32; work scheduled meanwhile runs
// between that pass and the next, which fires the 33rd.
char kNames[32][4];

TEST(SystemLayer, AtMostThirtyTwoTimersFireInOnePass) {
  with_loop([] {
    on_loop([] {
      for (int n = 0; n < 32; ++n) {
        snprintf(kNames[n], sizeof kNames[n], "t%d", n);
        chip::System::TimerCompleteCallback callback = record;
        if (n == 0) {
          callback = [](Layer *layer, void *state) {
            record(layer, state);
            EXPECT_EQ(layer->StartTimer(Timeout(0), record, kLast), CHIP_NO_ERROR);
          };
        } else if (n == 1) {
          callback = [](Layer *layer, void *state) {
            record(layer, state);
            EXPECT_EQ(layer->ScheduleWork(record, kA), CHIP_NO_ERROR);
          };
        }
        ASSERT_EQ(SystemLayerImpl().StartTimer(Timeout(10), callback, kNames[n]), CHIP_NO_ERROR);
      }
    });
  }, [] {
    ASSERT_EQ(fired.size(), 34u);
    EXPECT_EQ(fired[31].name, "t31");
    EXPECT_EQ(fired[32].name, "a");
    EXPECT_EQ(fired[33].name, "last");
  });
}

TEST(SystemLayer, TheThirtyThirdLiveTimerIsRefused) {
  with_loop([] {
    on_loop([] {
      for (int n = 0; n < 32; ++n) {
        ASSERT_EQ(SystemLayerImpl().StartTimer(Timeout(100), record, kNames[n]), CHIP_NO_ERROR);
      }
      EXPECT_EQ(SystemLayerImpl().ScheduleWork(record, kA), CHIP_ERROR_NO_MEMORY);
      // Restarting a live pair needs no new node.
      EXPECT_EQ(SystemLayerImpl().StartTimer(Timeout(50), record, kNames[3]), CHIP_NO_ERROR);
      EXPECT_EQ(SystemLayerImpl().StartTimer(Timeout(50), record, kB), CHIP_ERROR_NO_MEMORY);
      EXPECT_EQ(SystemLayerImpl().TimersInUse(), 32u);
      for (int n = 0; n < 32; ++n) SystemLayerImpl().CancelTimer(record, kNames[n]);
      SystemLayerImpl().StartTimer(Timeout(1), record, kLast);
    });
  }, [] {
    EXPECT_EQ(names(), (std::vector<std::string>{"last"}));
  });
}

// ExtendTimerTo moves a pending timer only later, never earlier; 0 ms is
// refused. Remaining time and activity follow.
struct ExtendCase {
  const char *name;
  uint32_t pending;   // 0: none pending
  uint32_t extend_to;
  CHIP_ERROR result;
  uint32_t fires_after;
};

class SystemLayerExtend : public ::testing::TestWithParam<ExtendCase> {};

TEST_P(SystemLayerExtend, MovesOnlyLater) {
  static ExtendCase c;
  c = GetParam();
  with_loop([] {
    on_loop([] {
      start_tick = vuno_get_tick();
      if (c.pending != 0) SystemLayerImpl().StartTimer(Timeout(c.pending), record, kLast);
      EXPECT_EQ(SystemLayerImpl().ExtendTimerTo(Timeout(c.extend_to), record, kLast), c.result);
      if (c.result != CHIP_NO_ERROR && c.pending == 0) SystemLayerImpl().StartTimer(Timeout(1), record, kLast);
      EXPECT_EQ(SystemLayerImpl().GetRemainingTime(record, kLast).count(), c.fires_after);
      EXPECT_TRUE(SystemLayerImpl().IsTimerActive(record, kLast));
      EXPECT_FALSE(SystemLayerImpl().IsTimerActive(record, kA));
    });
  }, [] {
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].tick, start_tick + c.fires_after);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemLayerExtend,
                         ::testing::Values(ExtendCase{"Shorter", 50, 20, CHIP_NO_ERROR, 50},
                                           ExtendCase{"Longer", 20, 50, CHIP_NO_ERROR, 50},
                                           ExtendCase{"Equal", 30, 30, CHIP_NO_ERROR, 30},
                                           ExtendCase{"NonePending", 0, 40, CHIP_NO_ERROR, 40},
                                           ExtendCase{"Zero", 30, 0, CHIP_ERROR_INVALID_ARGUMENT, 30}),
                         [](const auto &info) { return std::string(info.param.name); });

// Before Init (and after Shutdown) the layer refuses its calls; Init twice
// is refused; a timer left live survives Shutdown in the list.
TEST(SystemLayer, CallsOutsideTheInitialisedStateAreRefused) {
  auto out = matter_test::run([] {
    LayerImplVuno &layer = SystemLayerImpl();
    EXPECT_FALSE(layer.IsInitialized());
    EXPECT_EQ(layer.StartTimer(Timeout(1), record, kA), CHIP_ERROR_INCORRECT_STATE);
    EXPECT_EQ(layer.ScheduleWork(record, kA), CHIP_ERROR_INCORRECT_STATE);
    EXPECT_EQ(layer.HandlePlatformTimer(), CHIP_ERROR_INCORRECT_STATE);
    layer.CancelTimer(record, kA);  // nothing
    EXPECT_EQ(layer.Init(), CHIP_NO_ERROR);
    EXPECT_TRUE(layer.IsInitialized());
    EXPECT_EQ(layer.Init(), CHIP_ERROR_INCORRECT_STATE);
    layer.Shutdown();
    EXPECT_FALSE(layer.IsInitialized());
    EXPECT_EQ(layer.StartTimer(Timeout(1), record, kA), CHIP_ERROR_INCORRECT_STATE);
    EXPECT_EQ(layer.Init(), CHIP_NO_ERROR);
  });
  expect_clean(out);
}

// The layer's invariants at destruction: shut down, no live timer.
struct DestroyCase {
  const char *name;
  bool init;
  bool live_timer;
  bool shutdown;
  bool halts;
};

class SystemLayerDestroy : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(SystemLayerDestroy, NeedsAnEmptyLayerThatIsNotRunning) {
  static DestroyCase c;
  c = GetParam();
  auto out = matter_test::run([] {
    alignas(LayerImplVuno) static uint8_t storage[sizeof(LayerImplVuno)];
    auto *layer = new (storage) LayerImplVuno();
    if (c.init) { ASSERT_EQ(layer->Init(), CHIP_NO_ERROR); }
    if (c.live_timer) {
      // The pool's own check: a node still live when the layer goes.
      ASSERT_EQ(layer->Init(), CHIP_NO_ERROR);
      chip::DeviceLayer::PlatformMgrImpl().GenericPlatformManagerImpl_Vuno::_InitChipStack();
      ASSERT_EQ(layer->StartTimer(Timeout(100), record, kA), CHIP_NO_ERROR);
    }
    if (c.shutdown) layer->Shutdown();
    layer->~LayerImplVuno();
    matter_test::mark_heap();
  });
  EXPECT_EQ(out.halted, c.halts) << out.reason;
  if (c.halts) { EXPECT_EQ(out.reason, "chipDie"); }
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemLayerDestroy,
                         ::testing::Values(DestroyCase{"NeverInitialised", false, false, false, false},
                                           DestroyCase{"ShutDown", true, false, true, false},
                                           DestroyCase{"StillInitialised", true, false, false, true},
                                           DestroyCase{"LiveTimer", false, true, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Monotonic time from the 64-bit tick (the overflow count above the tick).
TEST(Clock, MonotonicTimeFollowsTheTick) {
  auto out = matter_test::run([] {
    auto &clock = chip::System::Clock::Internal::gClockImpl;
    const uint32_t tick = vuno_get_tick();
    EXPECT_EQ(clock.GetMonotonicMilliseconds64().count(), tick);
    EXPECT_EQ(clock.GetMonotonicMicroseconds64().count(), uint64_t(tick) * 1000);
    EXPECT_EQ(chip::System::Clock::GetClock_Monotonic(), uint64_t(tick) * 1000);
    EXPECT_EQ(chip::System::SystemClock().GetMonotonicTimestamp().count(), tick);
    vuno_delay_tick(250);
    EXPECT_EQ(clock.GetMonotonicMilliseconds64().count(), tick + 250);
    static uint64_t in_interrupt;
    matter_test::run_in_interrupt([] { in_interrupt = chip::System::SystemClock().GetMonotonicTimestamp().count(); });
    EXPECT_EQ(in_interrupt, tick + 250);
  });
  expect_clean(out);
}

TEST(Clock, RealTimeIsUnsetUntilInitialisedAndAfterAnEarlierTime) {
  auto out = matter_test::run([] {
    using chip::System::Clock::Microseconds64;
    using chip::System::Clock::Milliseconds64;
    auto &clock = chip::System::SystemClock();
    Milliseconds64 ms(7);
    EXPECT_EQ(clock.GetClock_RealTimeMS(ms), CHIP_ERROR_REAL_TIME_NOT_SYNCED);
    EXPECT_EQ(ms.count(), 7u);
    vuno_delay_tick(1500);
    EXPECT_EQ(chip::System::Clock::InitClock_RealTime(), CHIP_NO_ERROR);
    ASSERT_EQ(clock.GetClock_RealTimeMS(ms), CHIP_NO_ERROR);
    EXPECT_EQ(ms.count(), 946684800000ull);
    vuno_delay_tick(250);
    ASSERT_EQ(clock.GetClock_RealTimeMS(ms), CHIP_NO_ERROR);
    EXPECT_EQ(ms.count(), 946684800250ull);
    Microseconds64 us(3);
    EXPECT_EQ(clock.GetClock_RealTime(us), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
    EXPECT_EQ(us.count(), 3u);
    // A time not later than the uptime makes real time unset again.
    const uint64_t uptime_us = clock.GetMonotonicMicroseconds64().count();
    EXPECT_EQ(clock.SetClock_RealTime(Microseconds64(uptime_us - 1000)), CHIP_NO_ERROR);
    EXPECT_EQ(clock.GetClock_RealTimeMS(ms), CHIP_ERROR_REAL_TIME_NOT_SYNCED);
    EXPECT_EQ(clock.SetClock_RealTime(Microseconds64(uptime_us + 5000000)), CHIP_NO_ERROR);
    ASSERT_EQ(clock.GetClock_RealTimeMS(ms), CHIP_NO_ERROR);
    EXPECT_EQ(ms.count(), 5000u + uptime_us / 1000);
  });
  expect_clean(out);
}

}  // namespace
