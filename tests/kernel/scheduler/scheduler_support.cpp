/*
 * Runs test callables as FreeRTOS tasks and as interrupt handlers. A task receives its slot's
 * address as argument, so slots sit behind unique_ptr and stay put when the vector grows. The
 * interrupt handlers find their body by line number, so set_irq stores the body before it enables
 * the line.
 */
#include "scheduler_support.h"

namespace sched_test {
namespace {

void run_slot(void *arg) {
  auto *slot = static_cast<Tasks::Slot *>(arg);
  slot->fn();
  // A FreeRTOS task function must not return, so the task ends by deleting itself.
  vTaskDelete(nullptr);
}

std::function<void()> irq_body[2];

void dispatch(unsigned irq) {
  auto &body = irq_body[irq - kIrqA];
  if (body) body();
}

}  // namespace

Tasks::Slot &Tasks::slot(size_t i) {
  while (slots_.size() <= i) slots_.push_back(std::make_unique<Slot>());
  return *slots_[i];
}

TaskHandle_t Tasks::create_in(Slot &slot, const char *name, UBaseType_t priority) {
  return xTaskCreateStatic(run_slot, name, (uint32_t)slot.stack.size(), &slot, priority, slot.stack.data(), &slot.tcb);
}

TaskHandle_t Tasks::spawn(const char *name, UBaseType_t priority, std::function<void()> fn, uint32_t stack_words) {
  // The index is one past the end, which makes slot() append exactly one new slot.
  Slot &s = slot(slots_.size());
  s.stack.assign(stack_words, 0);
  s.fn = std::move(fn);
  return create_in(s, name, priority);
}

void set_irq(unsigned irq, unsigned level, std::function<void()> body) {
  irq_body[irq - kIrqA] = std::move(body);
  cm4_nvic_set_priority(irq, level);
  cm4_nvic_enable(irq);
}

void raise_irq(unsigned irq) {
  vcore_irq_set_pending(irq);
  cm4_dsb();
}

void spin_ns(uint64_t ns) {
  mmio_write32(CM4_DEMCR, mmio_read32(CM4_DEMCR) | CM4_DEMCR_TRCENA);
  mmio_write32(CM4_DWT_CTRL, CM4_DWT_CTRL_CYCCNTENA);
  const uint64_t end = vcore_now_ns() + ns;
  while (vcore_now_ns() < end) (void)mmio_read32(CM4_DWT_CYCCNT);
}

}  // namespace sched_test

extern "C" void IRQ020_Handler(void) { sched_test::dispatch(sched_test::kIrqA); }
extern "C" void IRQ021_Handler(void) { sched_test::dispatch(sched_test::kIrqB); }
