// Deleting tasks in every state, restarting them on the same memory, stack
// high-water marks, thread-local slots and the system state.
#include <gtest/gtest.h>

#include <map>

#include "device_test.h"
#include "queue.h"
#include "scheduler_support.h"

using namespace sched_test;

namespace {

enum class VictimState { NeverRan, Ready, Delayed, WaitingNotify, WaitingForever, WaitingOnQueue, Suspended, Self };

struct DeleteCase {
  const char *what;
  VictimState state;
  eTaskState observed;  // eTaskGetState just before the delete
};
void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.what; }

class DeleteAndRestart : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteAndRestart, DeletedTaskNeverRunsAgainAndRestartsFromItsEntry) {
  const DeleteCase c = GetParam();
  Tasks tasks;
  int entries = 0, after_wait = 0;
  static StaticQueue_t queue_block;
  static uint32_t queue_storage[2];
  auto r = device_test::run([&] {
    QueueHandle_t queue = xQueueCreateStatic(2, sizeof(uint32_t), (uint8_t *)queue_storage, &queue_block);
    Tasks::Slot &slot = tasks.slot(0);
    slot.stack.assign(256, 0);
    slot.fn = [&] {
      entries++;
      switch (c.state) {
        case VictimState::Delayed: vTaskDelay(100); break;
        case VictimState::WaitingNotify: ulTaskNotifyTake(pdTRUE, 100); break;
        case VictimState::WaitingForever: ulTaskNotifyTake(pdTRUE, portMAX_DELAY); break;
        case VictimState::WaitingOnQueue: {
          uint32_t item;
          (void)xQueueReceive(queue, &item, portMAX_DELAY);
          break;
        }
        case VictimState::Suspended: vTaskSuspend(nullptr); break;
        case VictimState::Self: vTaskDelete(nullptr); break;
        case VictimState::Ready:
        case VictimState::NeverRan:
          for (;;) spin_ns(100000);  // busy, always ready
          break;
      }
      after_wait++;
    };
    // A never-run or ready victim sits below the body; the others run first.
    const bool below = c.state == VictimState::NeverRan || c.state == VictimState::Ready;
    TaskHandle_t victim = tasks.create_in(slot, "Victim", below ? 5 : 12);
    if (c.state == VictimState::Ready) {
      vTaskDelay(1);  // let it run once: it keeps yielding, ready
      EXPECT_EQ(entries, 1);
    }
    if (c.state != VictimState::Self) {
      EXPECT_EQ(eTaskGetState(victim), c.observed);
      const UBaseType_t before = uxTaskGetNumberOfTasks();
      vTaskDelete(victim);
      EXPECT_EQ(uxTaskGetNumberOfTasks(), before - 1);
    }
    vTaskDelay(200);  // past every time-out the victim had
    EXPECT_EQ(after_wait, 0);
    // The deleted task left the queue's waiters: an item stays queued.
    const uint32_t item = 7;
    EXPECT_EQ(xQueueSend(queue, &item, 0), pdPASS);
    EXPECT_EQ(uxQueueMessagesWaiting(queue), 1u);
    const int entries_before = entries;
    EXPECT_EQ(entries_before, c.state == VictimState::NeverRan ? 0 : 1);

    // Same control block and stack again: the task starts from its entry.
    slot.fn = [&] { entries++; };
    TaskHandle_t again = tasks.create_in(slot, "Victim", 12);
    EXPECT_EQ(again, (TaskHandle_t)&slot.tcb);
    EXPECT_EQ(entries, entries_before + 1);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(r.tasks_after, r.tasks_before);
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteAndRestart,
                         ::testing::Values(DeleteCase{"never ran", VictimState::NeverRan, eReady},
                                           DeleteCase{"ready", VictimState::Ready, eReady},
                                           DeleteCase{"delayed", VictimState::Delayed, eBlocked},
                                           DeleteCase{"notify wait", VictimState::WaitingNotify, eBlocked},
                                           DeleteCase{"forever", VictimState::WaitingForever, eBlocked},
                                           DeleteCase{"queue", VictimState::WaitingOnQueue, eBlocked},
                                           DeleteCase{"suspended", VictimState::Suspended, eSuspended},
                                           DeleteCase{"itself", VictimState::Self, eDeleted}));

TEST(TaskInfo, HighWaterMarkSlotsNamesAndSystemState) {
  Tasks tasks;
  auto r = device_test::run([&] {
    TaskHandle_t self = xTaskGetCurrentTaskHandle();
    EXPECT_STREQ(pcTaskGetName(nullptr), "TestMain");
    for (BaseType_t i = 0; i < configNUM_THREAD_LOCAL_STORAGE_POINTERS; i++) {
      EXPECT_EQ(pvTaskGetThreadLocalStoragePointer(nullptr, i), nullptr);
      vTaskSetThreadLocalStoragePointer(self, i, &tasks + i);
    }
    EXPECT_EQ(pvTaskGetThreadLocalStoragePointer(self, 2), &tasks + 2);
    EXPECT_EQ(pvTaskGetThreadLocalStoragePointer(self, 3), nullptr);  // out of range

    TaskHandle_t sleeper = tasks.spawn("sli_wifi_command_engine_x", 12, [] { vTaskDelay(50); });
    EXPECT_STREQ(pcTaskGetName(sleeper), "sli_wifi_command_engine");  // 23 characters kept
    spin_ns(2000000);  // two ticks of work: 360000 cycles in this task's counter
    TaskStatus_t status[8];
    uint32_t total = 0;
    UBaseType_t n = uxTaskGetSystemState(status, 8, &total);
    ASSERT_EQ(n, 4u);  // body, sleeper, idle, timer service
    EXPECT_EQ(uxTaskGetSystemState(status, 3, nullptr), 0u);
    n = uxTaskGetSystemState(status, 8, &total);
    std::map<std::string, TaskStatus_t> by_name;
    for (UBaseType_t i = 0; i < n; i++) by_name[status[i].pcTaskName] = status[i];
    EXPECT_EQ(by_name["TestMain"].eCurrentState, eRunning);
    EXPECT_EQ(by_name["sli_wifi_command_engine"].eCurrentState, eBlocked);
    EXPECT_EQ(by_name["IDLE"].uxCurrentPriority, 0u);
    EXPECT_EQ(by_name["TimersSrv"].uxCurrentPriority, 30u);
    // The top is 8-byte aligned; the firmware stack keeps its fill pattern
    // below the initial frame (EXC_RETURN is the lowest word written).
    const TaskStatus_t &body = by_name["TestMain"];
    const long top = body.pxEndOfStack - body.pxStackBase;
    EXPECT_GE(top, 1022);
    EXPECT_LE(top, 1023);
    EXPECT_EQ(body.usStackHighWaterMark, (uint32_t)(top - 9));
    EXPECT_EQ(uxTaskGetStackHighWaterMark(nullptr), (UBaseType_t)(top - 9));
    EXPECT_GE(total, 360000u);
    // Each snapshot is consistent: the running task's counter includes the
    // time since it was switched in, so between two snapshots the counters
    // grow by exactly as much as the total.
    uint32_t sum_before = 0;
    for (UBaseType_t i = 0; i < n; i++) sum_before += status[i].ulRunTimeCounter;
    const uint32_t total_before = total;
    spin_ns(1000000);
    n = uxTaskGetSystemState(status, 8, &total);
    uint32_t sum_after = 0;
    for (UBaseType_t i = 0; i < n; i++) sum_after += status[i].ulRunTimeCounter;
    EXPECT_EQ(sum_after - sum_before, total - total_before);
    EXPECT_GE(total - total_before, 180000u);
    vTaskDelay(60);
    n = uxTaskGetSystemState(status, 8, &total);
    for (UBaseType_t i = 0; i < n; i++) by_name[status[i].pcTaskName] = status[i];
    EXPECT_GE(by_name["TestMain"].ulRunTimeCounter, 360000u);
    EXPECT_GE(by_name["IDLE"].ulRunTimeCounter, 50u * 180000u);  // idle time in cycles
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
}

// The run-time counter counts the core's cycles at the clock in force over
// idle spans of several seconds (virtual time in nanoseconds beyond 32
// bits), at a core clock below and above 1 GHz alike; the host's busy time
// adds a little on top.
class RunTimeCounter : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RunTimeCounter, CountsTheCoreClockOverLongIdleSpans) {
  const uint32_t clock_hz = GetParam();
  uint64_t cycles = 0, elapsed_ns = 0;
  auto r = device_test::run([&] {
    vcore_set_core_clock_hz(clock_hz);
    const uint64_t t0 = vcore_now_ns();
    const uint64_t c0 = vcore_run_time_cycles();
    vTaskDelay(6000);
    cycles = vcore_run_time_cycles() - c0;
    elapsed_ns = vcore_now_ns() - t0;
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  ASSERT_GT(elapsed_ns, 5000000000ull);
  const uint64_t exact = elapsed_ns / 1000 * clock_hz / 1000000;  // whole microseconds
  EXPECT_GE(cycles, exact);
  EXPECT_LE(cycles, exact + exact / 100);
}

INSTANTIATE_TEST_SUITE_P(Clocks, RunTimeCounter, ::testing::Values(180000000u, 32000000u, 2000000000u));

}  // namespace
