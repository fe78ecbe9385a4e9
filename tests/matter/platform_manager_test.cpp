// The platform manager on the "MatterSrv" thread: the stack lock, posting
// (from threads and interrupts, into a full queue), the loop's draining and
// its second start, the platform timer's wake-up, the application's event
// handlers and what each kind of event reaches, and the log sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matter/device_layer/platform_manager.h"
#include "matter/system/layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "qvn/platform_manager_impl.h"
#include "vuno/kernel.h"

namespace {

using chip::DeviceLayer::ChipDeviceEvent;
using chip::DeviceLayer::PlatformMgr;
namespace DeviceEventType = chip::DeviceLayer::DeviceEventType;
using matter_test::on_loop;
using matter_test::Signal;
using matter_test::start_loop;

std::vector<std::string> heard;

void note(const std::string &what) { heard.push_back(what); }

void expect_clean(const matter_test::Outcome &out) {
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

ChipDeviceEvent event_of(uint16_t type) {
  ChipDeviceEvent event{};
  event.Type = type;
  return event;
}

TEST(PlatformManager, PostingBeforeTheStackStartIsAnInternalError) {
  auto out = matter_test::run([] {
    ChipDeviceEvent event = event_of(DeviceEventType::kNoOp);
    EXPECT_EQ(PlatformMgr().PostEvent(&event), CHIP_ERROR_INTERNAL);
    EXPECT_EQ(PlatformMgr().ScheduleWork([](intptr_t) {}), CHIP_ERROR_INTERNAL);
    // Without a loop thread every thread counts as holding the lock.
    EXPECT_TRUE(PlatformMgr().IsChipStackLockedByCurrentThread());
  });
  expect_clean(out);
  EXPECT_NE(out.log.find("Failed to schedule work: ac"), std::string::npos) << out.log;
}

TEST(PlatformManager, TheLockBelongsToTheThreadThatTookIt) {
  auto out = matter_test::run([] {
    start_loop();
    // The loop holds the lock while it runs work.
    on_loop([] { EXPECT_TRUE(PlatformMgr().IsChipStackLockedByCurrentThread()); });
    EXPECT_FALSE(PlatformMgr().IsChipStackLockedByCurrentThread());
    PlatformMgr().LockChipStack();
    EXPECT_TRUE(PlatformMgr().IsChipStackLockedByCurrentThread());
    static bool other_sees_it_held;
    matter_test::Thread other("Other", [] { other_sees_it_held = !PlatformMgr().IsChipStackLockedByCurrentThread(); });
    other.start();
    other.join();
    EXPECT_TRUE(other_sees_it_held);
    PlatformMgr().UnlockChipStack();
    EXPECT_FALSE(PlatformMgr().IsChipStackLockedByCurrentThread());
  });
  expect_clean(out);
}

TEST(PlatformManager, ReleasingTheLockWithoutHoldingItStopsTheSystem) {
  auto out = matter_test::run([] {
    start_loop();
    PlatformMgr().UnlockChipStack();
  });
  EXPECT_TRUE(out.halted);
  EXPECT_EQ(out.reason, "vuno_check failed");
}

// Work runs on the loop thread, in the order it was scheduled, with its
// argument; an event posted from an interrupt arrives like any other.
TEST(PlatformManager, WorkAndLambdasRunOnTheLoopThreadInOrder) {
  auto out = matter_test::run([] {
    start_loop();
    heard.clear();
    Signal done;
    static VunoThread *ran_on[3];
    PlatformMgr().ScheduleWork([](intptr_t arg) {
      ran_on[0] = vuno_thread_get_current();
      note("work " + std::to_string(arg));
    }, 7);
    matter_test::run_in_interrupt([] {
      EXPECT_EQ(PlatformMgr().ScheduleWork([](intptr_t) {
        ran_on[1] = vuno_thread_get_current();
        note("from interrupt");
      }), CHIP_NO_ERROR);
    });
    chip::LambdaBridge bridge;
    int value = 42;
    Signal *signal = &done;
    bridge.Initialize([value, signal] {
      ran_on[2] = vuno_thread_get_current();
      note("lambda " + std::to_string(value));
      signal->give();
    });
    EXPECT_EQ(PlatformMgr().ScheduleLambdaBridge(std::move(bridge)), CHIP_NO_ERROR);
    done.take();
    EXPECT_EQ(heard, (std::vector<std::string>{"work 7", "from interrupt", "lambda 42"}));
    for (VunoThread *thread : ran_on) EXPECT_EQ(thread, matter_test::loop_thread());
  });
  expect_clean(out);
}

// With the loop not taking events, the 64-event queue fills: the 65th post
// waits one tick, logs and returns the runtime's time-out in the OS range.
// A timer armed from a thread other than the loop's takes one place with its
// wake-up event; armed from the loop thread it takes none.
struct QueueFillCase {
  const char *name;
  bool arm_from_other_thread;
  int accepted;
};

class PlatformManagerQueue : public ::testing::TestWithParam<QueueFillCase> {};

TEST_P(PlatformManagerQueue, FillsAtSixtyFourEvents) {
  static QueueFillCase c;
  c = GetParam();
  auto out = matter_test::run([] {
    // The loop thread starts the platform but does not run the loop.
    static Signal armed;
    matter_test::Thread loop("MatterSrv", [] {
      ASSERT_EQ(chip::DeviceLayer::PlatformMgrImpl().GenericPlatformManagerImpl_Vuno::_InitChipStack(),
                CHIP_NO_ERROR);
      if (!c.arm_from_other_thread) {
        EXPECT_EQ(PlatformMgr().StartChipTimer(chip::System::Clock::Timeout(10)), CHIP_NO_ERROR);
      }
      armed.give();
    });
    loop.start();
    armed.take();
    loop.join();
    if (c.arm_from_other_thread) {
      EXPECT_EQ(PlatformMgr().StartChipTimer(chip::System::Clock::Timeout(10)), CHIP_NO_ERROR);
    }
    int accepted = 0;
    CHIP_ERROR last = CHIP_NO_ERROR;
    for (int n = 0; n < 65; ++n) {
      ChipDeviceEvent event = event_of(DeviceEventType::kNoOp);
      last = PlatformMgr().PostEvent(&event);
      if (last == CHIP_NO_ERROR) ++accepted;
    }
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(last.AsInteger(), 0x01FFFFFEu);  // VunoStatusErrorTimeout (-2), low 24 bits, range 1
    matter_test::mark_heap();
  });
  expect_clean(out);
  EXPECT_NE(out.log.find("Failed to post event to CHIP Platform event queue"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Arming, PlatformManagerQueue,
                         ::testing::Values(QueueFillCase{"FromTheLoopThread", false, 64},
                                           QueueFillCase{"FromAnotherThread", true, 63}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlatformManager, PostEventOrDieAbortsOnAFullQueue) {
  auto out = matter_test::run([] {
    matter_test::Thread loop("MatterSrv", [] {
      (void)chip::DeviceLayer::PlatformMgrImpl().GenericPlatformManagerImpl_Vuno::_InitChipStack();
    });
    loop.start();
    loop.join();
    ChipDeviceEvent event = event_of(DeviceEventType::kDnssdRestartNeeded);
    for (int n = 0; n < 65; ++n) PlatformMgr().PostEventOrDie(&event);
  });
  EXPECT_TRUE(out.halted);
  EXPECT_EQ(out.reason, "chipAbort");
  EXPECT_NE(out.log.find("Failed to post event 32787: 1fffffe"), std::string::npos) << out.log;
}

// Events posted while the loop waits are all dispatched before the loop
// looks at its timer again, even when the timer falls due meanwhile (the
// first work item takes longer than the timer's delay).
TEST(PlatformManager, ABurstIsDrainedBeforeTheNextTimerPass) {
  auto out = matter_test::run([] {
    start_loop();
    heard.clear();
    Signal fired;
    on_loop([&fired] {
      chip::DeviceLayer::SystemLayer().StartTimer(chip::System::Clock::Timeout(10), [](chip::System::Layer *, void *s) {
        note("timer");
        static_cast<Signal *>(s)->give();
      }, &fired);
    });
    PlatformMgr().LockChipStack();  // the burst is queued whole before the loop can take it
    for (int n = 0; n < 5; ++n) {
      PlatformMgr().ScheduleWork([](intptr_t arg) {
        note("work " + std::to_string(arg));
        if (arg == 0) vuno_delay_tick(20);
      }, n);
    }
    PlatformMgr().UnlockChipStack();
    fired.take();
    EXPECT_EQ(heard, (std::vector<std::string>{"work 0", "work 1", "work 2", "work 3", "work 4", "timer"}));
  });
  expect_clean(out);
}

TEST(PlatformManager, ASecondRunOfTheLoopReturnsAtOnce) {
  auto out = matter_test::run([] {
    start_loop();
    PlatformMgr().RunEventLoop();  // returns after its log
    static bool ran;
    on_loop([] { ran = true; });
    EXPECT_TRUE(ran);
  });
  expect_clean(out);
  EXPECT_NE(out.log.find("Error trying to run the event loop while it is already running"), std::string::npos);
}

// Handlers: the same pair is kept once, the newest runs first, removal
// takes every record of the pair (the heap is back), and a handler may
// remove itself while the list is walked.
void handler(const ChipDeviceEvent *event, intptr_t arg) {
  note("h" + std::to_string(arg) + ":" + std::to_string(event->Type));
}

void self_removing(const ChipDeviceEvent *, intptr_t arg) {
  note("once");
  PlatformMgr().RemoveEventHandler(self_removing, arg);
}

void dispatch_public(uint16_t type) {
  on_loop([type] {
    ChipDeviceEvent event = event_of(type);
    PlatformMgr().DispatchEvent(&event);
  });
}

TEST(PlatformManager, EventHandlersAreKeptOncePerPairNewestFirst) {
  auto out = matter_test::run([] {
    start_loop();
    heard.clear();
    EXPECT_EQ(PlatformMgr().AddEventHandler(handler, 1), CHIP_NO_ERROR);
    EXPECT_EQ(PlatformMgr().AddEventHandler(handler, 1), CHIP_NO_ERROR);
    EXPECT_EQ(PlatformMgr().AddEventHandler(self_removing, 0), CHIP_NO_ERROR);
    EXPECT_EQ(PlatformMgr().AddEventHandler(handler, 2), CHIP_NO_ERROR);
    dispatch_public(DeviceEventType::kDnssdRestartNeeded);
    dispatch_public(DeviceEventType::kDnssdRestartNeeded);
    EXPECT_EQ(heard, (std::vector<std::string>{"h2:32787", "once", "h1:32787", "h2:32787", "h1:32787"}));
    PlatformMgr().RemoveEventHandler(handler, 1);
    PlatformMgr().RemoveEventHandler(handler, 2);
    heard.clear();
    dispatch_public(DeviceEventType::kDnssdRestartNeeded);
    EXPECT_TRUE(heard.empty());
  });
  expect_clean(out);
}

// The server's start and shut-down reach the delegate, the start with the
// configuration manager's software version; without a delegate nothing is
// told.
struct RecordingDelegate : chip::DeviceLayer::PlatformManagerDelegate {
  void OnStartup(uint32_t softwareVersion) override { note("startup " + std::to_string(softwareVersion)); }
  void OnShutDown() override { note("shutdown"); }
};

TEST(PlatformManager, TheServersStartAndShutDownReachTheDelegate) {
  static RecordingDelegate delegate;
  static std::vector<std::string> without, with;
  auto out = matter_test::run([] {
    start_loop();
    on_loop([] {
      heard.clear();
      PlatformMgr().HandleServerStarted();
      PlatformMgr().HandleServerShuttingDown();
      without = heard;
      PlatformMgr().SetDelegate(&delegate);
      PlatformMgr().HandleServerStarted();
      PlatformMgr().HandleServerShuttingDown();
      PlatformMgr().SetDelegate(nullptr);
      with = heard;
    });
  });
  expect_clean(out);
  EXPECT_TRUE(without.empty());
  EXPECT_EQ(with, (std::vector<std::string>{"startup 3", "shutdown"}));
}

// Which events reach whom: internal events only the connectivity manager's
// log, public events that log and every handler; work, lambdas and no-ops
// neither.
struct DispatchCase {
  const char *name;
  uint16_t type;
  bool logged;
  bool handled;
};

class PlatformManagerDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(PlatformManagerDispatch, ReachesTheRightListeners) {
  static DispatchCase c;
  c = GetParam();
  auto out = matter_test::run([] {
    start_loop();
    heard.clear();
    PlatformMgr().AddEventHandler(handler, 5);
    if (c.type == DeviceEventType::kCallWorkFunct) {
      on_loop([] {
        ChipDeviceEvent event = event_of(c.type);
        event.CallWorkFunct.WorkFunct = [](intptr_t) { note("work"); };
        PlatformMgr().DispatchEvent(&event);
      });
    } else {
      dispatch_public(c.type);
    }
    EXPECT_EQ(!heard.empty() && heard[0] != "work", c.handled);
    PlatformMgr().RemoveEventHandler(handler, 5);
  });
  expect_clean(out);
  const std::string logged = "Platform event of type " + std::to_string(c.type) + "\r\n";
  EXPECT_EQ(out.log.find(logged) != std::string::npos, c.logged) << out.log;
}

INSTANTIATE_TEST_SUITE_P(Types, PlatformManagerDispatch,
                         ::testing::Values(DispatchCase{"NoOp", 1, false, false},
                                           DispatchCase{"Work", 2, false, false},
                                           DispatchCase{"SystemLayerEvent", 4, true, false},
                                           DispatchCase{"InternalHighest", 0x7FFF, true, false},
                                           DispatchCase{"WiFiConnectivityChange", 0x8000, true, true},
                                           DispatchCase{"DnssdRestartNeeded", 0x8013, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The log sink: each category at its level under the tag "Matter", with the
// module after a backspace.
struct SinkCase {
  const char *name;
  uint8_t category;
  const char *prefix;
};

class MatterLogSink : public ::testing::TestWithParam<SinkCase> {};

TEST_P(MatterLogSink, MapsTheCategoryToALevel) {
  static SinkCase c;
  c = GetParam();
  auto out = matter_test::run([] {
    chip::Logging::Log(chip::Logging::kLogModule_DeviceLayer, c.category, "value %d", 42);
  });
  expect_clean(out);
  const std::string line = std::string(c.prefix) + "[Matter] \033[0m\b[DL] value 42\r\n";
  EXPECT_NE(out.log.find(line), std::string::npos) << out.log;
}

INSTANTIATE_TEST_SUITE_P(Categories, MatterLogSink,
                         ::testing::Values(SinkCase{"Error", 1, "\033[0;31m[E]"},
                                           SinkCase{"Progress", 2, "\033[0;32m[I]"},
                                           SinkCase{"Detail", 3, "\033[0;34m[D]"},
                                           SinkCase{"Automation", 4, "\033[0;32m[I]"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
