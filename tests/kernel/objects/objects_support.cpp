#include "objects_support.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "cm4.h"
#include "device_test.h"

namespace objects_test {
namespace {

constexpr unsigned kIsrLine = 77;
constexpr uint32_t kIsrPriority = 10;  // register value 0x28: within the kernel's reach (0x14 and below in urgency)
constexpr size_t kMaxTasks = 8;
constexpr uint32_t kStackWords = 256;

struct TaskSlot {
  StaticTask_t tcb;
  StackType_t stack[kStackWords];
  std::function<void()> fn;
  bool used;
};
std::array<TaskSlot, kMaxTasks> slots;

const std::function<void(BaseType_t *)> *pending_isr;

void task_entry(void *parameter) {
  auto *slot = static_cast<TaskSlot *>(parameter);
  slot->fn();
  vTaskDelete(nullptr);
}

// Every run starts on a reset core, so no helper task of an earlier run is
// alive: their slots are free again.
void free_all_slots() {
  for (TaskSlot &slot : slots) {
    slot.used = false;
    slot.fn = nullptr;
  }
}

}  // namespace

void run(std::function<void()> body) {
  free_all_slots();
  device_test::Result r = device_test::run(std::move(body));
  EXPECT_FALSE(r.halted) << r.halt_reason;
  // Every helper task ran to its end: the kernel is back to the tasks it began with.
  EXPECT_EQ(r.tasks_after, r.tasks_before);
}

std::string run_until_halt(std::function<void()> body) {
  free_all_slots();
  device_test::Result r = device_test::run(std::move(body));
  return r.halted ? r.halt_reason : std::string();
}

TaskHandle_t spawn(const char *name, UBaseType_t priority, std::function<void()> fn) {
  for (TaskSlot &slot : slots) {
    if (slot.used) continue;
    slot.used = true;
    slot.fn = std::move(fn);
    return xTaskCreateStatic(task_entry, name, kStackWords, &slot, priority, slot.stack, &slot.tcb);
  }
  std::fprintf(stderr, "objects_test: more than %zu helper tasks\n", kMaxTasks);
  std::abort();
}

void spin_ticks(TickType_t ticks) {
  // Every cycle-counter read is a simulation point that lets virtual time,
  // and with it the tick interrupt, move on.
  mmio_write32(CM4_DEMCR, mmio_read32(CM4_DEMCR) | CM4_DEMCR_TRCENA);
  mmio_write32(CM4_DWT_CTRL, CM4_DWT_CTRL_CYCCNTENA);
  const TickType_t start = xTaskGetTickCount();
  while (xTaskGetTickCount() - start < ticks) (void)mmio_read32(CM4_DWT_CYCCNT);
}

void in_isr(const std::function<void(BaseType_t *woken)> &fn) {
  pending_isr = &fn;
  cm4_nvic_set_priority(kIsrLine, kIsrPriority);
  cm4_nvic_enable(kIsrLine);
  cm4_nvic_set_pending(kIsrLine);  // taken at this access: the handler has run when it returns
  cm4_dsb();
  cm4_isb();
  pending_isr = nullptr;
}

}  // namespace objects_test

extern "C" void IRQ077_Handler(void) {
  BaseType_t woken = pdFALSE;
  if (objects_test::pending_isr != nullptr) (*objects_test::pending_isr)(&woken);
  portYIELD_FROM_ISR(woken);
}
