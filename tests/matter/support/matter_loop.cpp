/*
 * Runs the Matter start and event loop on a thread of its own and lets a test run functions there.
 * start_loop or start_stack creates the thread; loop_body stores the start's result, gives
 * `started`, and enters the event loop only if that result is 0. on_loop needs the loop running:
 * it passes run_work the address of a Work and blocks until the function has returned.
 */
#include "matter_loop.h"

#include <gtest/gtest.h>

#include "matter_fixture.h"
#include "FreeRTOS.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/platform_manager_impl.h"
#include "task.h"
#include "vuno/kernel.h"
#include "qvn/system_layer_impl.h"

namespace matter_test {
namespace {

using chip::DeviceLayer::PlatformMgr;
using chip::DeviceLayer::PlatformMgrImpl;

Thread *loop = nullptr;
Signal *started = nullptr;
unsigned long start_result = 0;

// The new thread reads this to choose its start, so start_stack sets it before loop->start().
bool full_start = false;

void loop_body() {
  if (full_start) {
    start_result = PlatformMgr().InitChipStack().AsInteger();
    // Given after start_result is written, so the waiting thread reads the final value, and before
    // RunEventLoop, which keeps this thread busy from then on.
    started->give();
    if (start_result == 0) PlatformMgr().RunEventLoop();
    return;
  }
  start_result = PlatformMgrImpl().GenericPlatformManagerImpl_Vuno::_InitChipStack().AsInteger();
  if (start_result == 0) start_result = chip::System::SystemLayerImpl().Init().AsInteger();
  started->give();
  if (start_result == 0) PlatformMgr().RunEventLoop();
}

struct Work {
  const std::function<void()> *function;
  Signal *done;
};

void run_work(intptr_t arg) {
  auto *work = reinterpret_cast<Work *>(arg);
  (*work->function)();
  work->done->give();
}

}  // namespace

void start_loop() {
  started = new Signal();
  loop = new Thread("MatterSrv", loop_body, 8192);
  loop->start();
  started->take();
  mark_heap();
}

unsigned long start_stack() {
  // Counted before the thread exists: with 5 tasks here, the wait below ends at 6.
  const unsigned tasks = uxTaskGetNumberOfTasks();
  full_start = true;
  started = new Signal();
  loop = new Thread("MatterSrv", loop_body, 8192);
  loop->start();
  started->take();
  // "MatterSrv" runs for good; the clean-up thread ends.
  wait_for_task_count(tasks + 1);
  mark_heap();
  return start_result;
}

unsigned long stack_start_result() { return start_result; }

VunoThread *loop_thread() { return loop->get(); }

unsigned long start_storage() {
  const unsigned tasks = uxTaskGetNumberOfTasks();
  static unsigned long result;
  on_loop([] { result = chip::DeviceLayer::PersistedStorage::KeyValueStoreMgrImpl().Init().AsInteger(); });
  if (result == 0) wait_for_task_count(tasks);
  mark_heap();
  return result;
}

void wait_for_task_count(unsigned count) {
  while (uxTaskGetNumberOfTasks() > count) vuno_delay_tick(1);
}

void on_loop(const std::function<void()> &function) {
  // Both objects live in this frame; the take() below keeps them alive until run_work has finished
  // with them.
  Signal done;
  Work work{&function, &done};
  ASSERT_EQ(PlatformMgr().ScheduleWork(run_work, reinterpret_cast<intptr_t>(&work)), CHIP_NO_ERROR);
  done.take();
}

}  // namespace matter_test
