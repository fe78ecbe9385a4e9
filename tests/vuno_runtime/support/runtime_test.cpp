#include "support/runtime_test.h"

#include <gtest/gtest.h>

#include "FreeRTOS.h"
#include "cm4.h"
#include "support/sim_run.h"
#include "task.h"
#include "vcore.h"
#include "vuno/heap.h"

namespace runtime_test {

namespace {

constexpr unsigned kIrq = 11;
std::function<void()> interrupt_handler;
uint64_t interrupt_period_ns = 0;
vcore_event_id interrupt_event = 0;

void interrupt_tick(void *) {
  vcore_irq_set_pending(kIrq);
  interrupt_event = vcore_event_after(interrupt_period_ns, interrupt_tick, nullptr);
}

}  // namespace

void run_balanced(const std::function<void()> &body, const std::function<void()> &before_scheduler) {
  const sim::Result result = sim::run_in_task(
      [&] {
        const size_t start = memmgr_get_free_heap();
        body();
        EXPECT_EQ(memmgr_get_free_heap(), start);
      },
      before_scheduler);
  EXPECT_FALSE(result.halted) << result.reason;
}

void expect_fatal(const std::function<void()> &body, const char *reason) {
  const sim::Result result = sim::run_in_task(body);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, reason);
}

Worker::Worker(const char *name, std::function<void()> body, VunoThreadPriority priority, uint32_t stack)
    : body_(std::move(body)) {
  thread_ = vuno_thread_alloc_ex(name, stack, [](void *context) -> int32_t {
    static_cast<Worker *>(context)->body_();
    return 0;
  }, this);
  vuno_thread_set_priority(thread_, priority);
}

Worker::~Worker() {
  if (thread_ != nullptr) join();
}

void Worker::start() { vuno_thread_start(thread_); }

void Worker::join() {
  vuno_thread_join(thread_);
  vuno_thread_free(thread_);
  thread_ = nullptr;
}

void interrupt_every(uint32_t period_us, std::function<void()> handler) {
  interrupt_handler = std::move(handler);
  interrupt_period_ns = static_cast<uint64_t>(period_us) * 1000u;
  cm4_nvic_set_priority(kIrq, 8);  // below the kernel's system-call level
  cm4_nvic_enable(kIrq);
  interrupt_event = vcore_event_after(interrupt_period_ns, interrupt_tick, nullptr);
}

void interrupt_stop() {
  cm4_nvic_disable(kIrq);
  if (interrupt_event != 0) vcore_event_cancel(interrupt_event);
  interrupt_event = 0;
}

void set_tick(uint32_t tick) {
  vTaskSuspendAll();
  vTaskStepTick(tick - xTaskGetTickCount());
  (void)xTaskResumeAll();
}

}  // namespace runtime_test

extern "C" void IRQ011_Handler(void) {
  if (runtime_test::interrupt_handler) runtime_test::interrupt_handler();
}
