// Software timers and the timer service: expiry times, restarts, stop and
// delete, pended calls, the order of callbacks and commands, assertions.
#include <gtest/gtest.h>

#include <cstring>

#include "event_groups.h"
#include "objects_support.h"
#include "timers.h"

using namespace objects_test;

namespace {

// A timer that records the tick of every callback and the task it ran on.
struct RecordingTimer {
  RecordingTimer(BaseType_t auto_reload, const char *label = "t")
      : label(label), handle(xTimerCreateStatic(label, portMAX_DELAY, auto_reload, this, &callback, &block)) {}

  static void callback(TimerHandle_t timer) {
    auto *self = static_cast<RecordingTimer *>(pvTimerGetTimerID(timer));
    self->ticks.push_back(xTaskGetTickCount());
    self->task = pcTaskGetName(nullptr);
    self->priority = uxTaskPriorityGet(nullptr);
    if (self->log != nullptr) self->log->push_back(self->label);
  }

  const char *label;
  StaticTimer_t block{};
  TimerHandle_t handle;
  std::vector<TickType_t> ticks;
  std::string task;
  UBaseType_t priority = 0;
  Log *log = nullptr;
};

// Returns once the timer service has handled everything queued before.
void flush() {
  bool done = false;
  ASSERT_EQ(xTimerPendFunctionCall([](void *flag, uint32_t) { *static_cast<bool *>(flag) = true; }, &done, 0,
                                   portMAX_DELAY),
            pdPASS);
  EXPECT_TRUE(done);  // the service outranks every test task
}

TEST(Timer, OneShotFiresOnceOnTheTimerServiceAndGoesDormant) {
  run([] {
    RecordingTimer t(pdFALSE);
    vTaskDelay(100);
    EXPECT_TRUE(t.ticks.empty());  // dormant after creation
    TickType_t start = xTaskGetTickCount();
    ASSERT_EQ(xTimerChangePeriod(t.handle, 50, portMAX_DELAY), pdPASS);
    vTaskDelay(200);
    EXPECT_EQ(t.ticks, (std::vector<TickType_t>{start + 50}));
    EXPECT_EQ(t.task, "TimersSrv");
    EXPECT_EQ(t.priority, 30u);
    ASSERT_EQ(xTimerDelete(t.handle, portMAX_DELAY), pdPASS);
    flush();
  });
}

TEST(Timer, ChangePeriodRestartsARunningTimerFromTheCommand) {
  run([] {
    RecordingTimer t(pdTRUE);
    TickType_t start = xTaskGetTickCount();
    ASSERT_EQ(xTimerChangePeriod(t.handle, 50, portMAX_DELAY), pdPASS);
    vTaskDelay(30);
    ASSERT_EQ(xTimerChangePeriod(t.handle, 50, portMAX_DELAY), pdPASS);
    vTaskDelay(110);
    EXPECT_EQ(t.ticks, (std::vector<TickType_t>{start + 80, start + 130}));
    ASSERT_EQ(xTimerDelete(t.handle, portMAX_DELAY), pdPASS);
    flush();
  });
}

// The new period counts from when the service handles the command, not from
// when it was posted: here a task that outranks the service keeps the
// processor for 5 ticks after posting.
TEST(Timer, ChangePeriodIsTimedFromWhenTheServiceHandlesIt) {
  run([] {
    RecordingTimer t(pdFALSE);
    TickType_t posted = 0;
    spawn("poster", configTIMER_TASK_PRIORITY + 1, [&] {
      posted = xTaskGetTickCount();
      ASSERT_EQ(xTimerChangePeriod(t.handle, 10, 0), pdPASS);
      spin_ticks(5);
    });
    vTaskDelay(30);
    EXPECT_EQ(t.ticks, (std::vector<TickType_t>{posted + 15}));
  });
}

TEST(Timer, StopAndDeleteEndTheCallbacks) {
  run([] {
    RecordingTimer stopped(pdTRUE), deleted(pdTRUE);
    ASSERT_EQ(xTimerChangePeriod(stopped.handle, 1, portMAX_DELAY), pdPASS);
    ASSERT_EQ(xTimerChangePeriod(deleted.handle, 1, portMAX_DELAY), pdPASS);
    vTaskDelay(5);
    ASSERT_EQ(xTimerStop(stopped.handle, portMAX_DELAY), pdPASS);
    ASSERT_EQ(xTimerDelete(deleted.handle, portMAX_DELAY), pdPASS);
    flush();
    size_t stopped_count = stopped.ticks.size(), deleted_count = deleted.ticks.size();
    EXPECT_GE(stopped_count, 4u);
    vTaskDelay(20);
    EXPECT_EQ(stopped.ticks.size(), stopped_count);
    EXPECT_EQ(deleted.ticks.size(), deleted_count);
    ASSERT_EQ(xTimerDelete(stopped.handle, portMAX_DELAY), pdPASS);
    flush();
  });
}

TEST(Timer, CallbacksRunInExpiryOrderThenStartOrder) {
  run([] {
    Log log;
    RecordingTimer a(pdFALSE, "a"), b(pdFALSE, "b"), c(pdFALSE, "c"), d(pdFALSE, "d");
    for (RecordingTimer *t : {&a, &b, &c, &d}) t->log = &log;
    // Posted while the scheduler is suspended, so all four are applied in
    // one go at the same tick.
    vTaskSuspendAll();
    xTimerChangePeriod(a.handle, 30, 0);
    xTimerChangePeriod(b.handle, 10, 0);
    xTimerChangePeriod(c.handle, 20, 0);
    xTimerChangePeriod(d.handle, 10, 0);
    xTaskResumeAll();
    vTaskDelay(40);
    EXPECT_EQ(log, (Log{"b", "d", "c", "a"}));
  });
}

TEST(Timer, PendedCallsRunAfterEveryCommandQueuedBefore) {
  run([] {
    Log log;
    RecordingTimer t(pdTRUE);
    ASSERT_EQ(xTimerChangePeriod(t.handle, 1, portMAX_DELAY), pdPASS);
    vTaskDelay(3);
    auto record = [](void *log, uint32_t n) { static_cast<Log *>(log)->push_back("call " + std::to_string(n)); };
    vTaskSuspendAll();
    xTimerPendFunctionCall(record, &log, 1, 0);
    xTimerStop(t.handle, 0);
    xTimerPendFunctionCall(record, &log, 2, 0);
    size_t before = t.ticks.size();
    xTaskResumeAll();
    EXPECT_EQ(log, (Log{"call 1", "call 2"}));
    size_t after = t.ticks.size();
    EXPECT_LE(after - before, 1u);  // at most the expiry due at resume
    vTaskDelay(10);
    EXPECT_EQ(t.ticks.size(), after);  // the stop came before call 2
  });
}

TEST(Timer, ExpiriesStayExactAcrossTheTickCountWrap) {
  run([] {
    // Nothing is delayed now, so the tick count may jump to just before
    // the wrap, as tickless idle would move it.
    const TickType_t start = 0xFFFFFFE6u;  // 26 ticks before the wrap
    vTaskSuspendAll();
    vTaskStepTick(start - xTaskGetTickCount());
    xTaskResumeAll();
    RecordingTimer periodic(pdTRUE), once(pdFALSE);
    ASSERT_EQ(xTimerChangePeriod(periodic.handle, 20, portMAX_DELAY), pdPASS);
    ASSERT_EQ(xTimerChangePeriod(once.handle, 30, portMAX_DELAY), pdPASS);
    vTaskDelay(70);
    EXPECT_EQ(periodic.ticks, (std::vector<TickType_t>{0xFFFFFFFAu, 14, 34}));
    EXPECT_EQ(once.ticks, (std::vector<TickType_t>{4}));
    ASSERT_EQ(xTimerDelete(periodic.handle, portMAX_DELAY), pdPASS);
    flush();
  });
}

// At the tick the timer falls due, a task that outranks the timer service
// posts a stop first; the service still serves the expiry before it
// applies the stop.
TEST(Timer, ExpiryIsServedBeforeACommandOfTheSameTick) {
  run([] {
    RecordingTimer t(pdFALSE);
    TickType_t start = xTaskGetTickCount();
    ASSERT_EQ(xTimerChangePeriod(t.handle, 20, portMAX_DELAY), pdPASS);
    spawn("stopper", configTIMER_TASK_PRIORITY + 1, [&] {
      vTaskDelay(20);
      EXPECT_EQ(xTimerStop(t.handle, 0), pdPASS);
    });
    vTaskDelay(40);
    EXPECT_EQ(t.ticks, (std::vector<TickType_t>{start + 20}));
  });
}

// The wait the core runtime's timer flush makes: a group on the waiter's
// stack, set by a call pended on the timer service with the scheduler
// suspended, so the waiter (which may outrank the service) runs only after
// the set has finished with the group it then deletes.
TEST(Timer, PendedSetOfAStackGroupReleasesAHigherPriorityWaiter) {
  run([] {
    EventBits_t result = 0;
    spawn("flusher", configTIMER_TASK_PRIORITY + 1, [&] {
      StaticEventGroup_t block{};
      EventGroupHandle_t g = xEventGroupCreateStatic(&block);
      auto epilogue = [](void *group, uint32_t) {
        vTaskSuspendAll();
        xEventGroupSetBits(static_cast<EventGroupHandle_t>(group), 0x1);
        xTaskResumeAll();
      };
      ASSERT_EQ(xTimerPendFunctionCall(epilogue, g, 0, portMAX_DELAY), pdPASS);
      result = xEventGroupWaitBits(g, 0x1, pdFALSE, pdTRUE, portMAX_DELAY);
      vEventGroupDelete(g);
    });
    EXPECT_EQ(result, 0x1u);
  });
}

struct AssertCase {
  const char *name;
  void (*body)();
};

const AssertCase kTimerAsserts[] = {
    {"ZeroPeriodInTheTimerService",
     [] {
       static RecordingTimer t(pdFALSE);
       xTimerChangePeriod(t.handle, 0, portMAX_DELAY);
       vTaskDelay(1);
     }},
    {"CommandForDeletedTimer",
     [] {
       static RecordingTimer t(pdFALSE);
       xTimerDelete(t.handle, portMAX_DELAY);
       flush();
       xTimerStop(t.handle, portMAX_DELAY);
     }},
    {"ZeroPeriodAtCreation",
     [] {
       static StaticTimer_t block;
       xTimerCreateStatic("z", 0, pdFALSE, nullptr, [](TimerHandle_t) {}, &block);
     }},
};

class TimerAssertions : public ::testing::TestWithParam<AssertCase> {};

TEST_P(TimerAssertions, HaltWithKernelAssert) { EXPECT_EQ(run_until_halt(GetParam().body), "FreeRTOS Assert"); }

INSTANTIATE_TEST_SUITE_P(All, TimerAssertions, ::testing::ValuesIn(kTimerAsserts),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
