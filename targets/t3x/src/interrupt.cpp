// The interrupt registry, the kernel exceptions' priorities and the timed
// handlers. On the chip this module's code and data run from RAM.
#include "vuno_hal/interrupt.h"

#include "cm4.h"
#include "vectors.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"
#include "vuno/log.h"
#include "vuno_hal/os.h"

namespace {

constexpr int32_t kPriorityBase = 10;

void dispatch(VunoHalInterruptId id) {
  const uint32_t start = vuno_hal_cpu_get_cycle_count();
  VunoHalInterruptISRPair &slot = vuno_hal_interrupt.isr[id];
  vuno_check(slot.isr != nullptr);
  slot.isr(slot.context);
  vuno_hal_interrupt.counter_time_in_isr_total += vuno_hal_cpu_get_cycle_count() - start;
}

bool priority_valid(int32_t priority) {
  return (priority >= VunoHalInterruptPriorityLowest && priority <= VunoHalInterruptPriorityHighest) ||
         priority == VunoHalInterruptPriorityKamiSama;
}

// The priority byte of a system exception (4..15) in SHPR1..3.
void set_system_priority(unsigned exception, uint32_t register_value) {
  const uint32_t address = CM4_SCB_SHPR1 + ((exception - 4u) & ~3u);
  const unsigned shift = 8u * (exception & 3u);
  mmio_modify32(address, 0xFFu << shift, (register_value & 0xFFu) << shift);
}

}  // namespace

extern "C" {

VunoHalIterrupt vuno_hal_interrupt;
const uint8_t vuno_hal_interrupt_irqn[VunoHalInterruptIdMax] = {2, 3, 4, 5, 49};

uint32_t vuno_hal_interrupt_encode_priority(uint32_t preempt) {
  const uint32_t grouping = (mmio_read32(CM4_SCB_AIRCR) & CM4_SCB_AIRCR_PRIGROUP_MASK) >> CM4_SCB_AIRCR_PRIGROUP_SHIFT;
  const uint32_t preempt_bits = (7u - grouping) > CM4_NVIC_PRIO_BITS ? CM4_NVIC_PRIO_BITS : 7u - grouping;
  const uint32_t sub_bits = (grouping + CM4_NVIC_PRIO_BITS) < 7u ? 0u : grouping - 7u + CM4_NVIC_PRIO_BITS;
  const uint32_t encoded = (preempt & ((1u << preempt_bits) - 1u)) << sub_bits;
  return (encoded << (8 - CM4_NVIC_PRIO_BITS)) & 0xFFu;
}

void vuno_hal_interrupt_init(void) {
  set_system_priority(11, vuno_hal_interrupt_encode_priority(0));   // SVCall
  set_system_priority(14, vuno_hal_interrupt_encode_priority(15));  // PendSV
  mmio_set_bits32(CM4_SCB_SHCSR, CM4_SCB_SHCSR_USGFAULTENA | CM4_SCB_SHCSR_BUSFAULTENA | CM4_SCB_SHCSR_MEMFAULTENA);
  VUNO_LOG_I("VunoHalInterrupt", "Init OK");
}

void vuno_hal_interrupt_set_isr_ex(VunoHalInterruptId index, VunoHalInterruptPriority priority,
                                   VunoHalInterruptISR isr, void *context) {
  vuno_check(static_cast<uint32_t>(index) < VunoHalInterruptIdMax);
  vuno_check(priority_valid(priority));
  const unsigned line = vuno_hal_interrupt_irqn[index];
  VunoHalInterruptISRPair &slot = vuno_hal_interrupt.isr[index];
  if (isr != nullptr) {
    vuno_check(slot.isr == nullptr);
    slot.isr = isr;
    slot.context = context;
    cm4_dmb();
    cm4_nvic_clear_pending(line);
    mmio_write8(CM4_NVIC_IPR(line),
                static_cast<uint8_t>(vuno_hal_interrupt_encode_priority(static_cast<uint32_t>(kPriorityBase - priority))));
    cm4_nvic_enable(line);
  } else {
    cm4_nvic_disable(line);
    cm4_nvic_clear_pending(line);
    slot.isr = nullptr;
    slot.context = context;
  }
}

void vuno_hal_interrupt_set_isr(VunoHalInterruptId index, VunoHalInterruptISR isr, void *context) {
  vuno_hal_interrupt_set_isr_ex(index, VunoHalInterruptPriorityNormal, isr, context);
}

uint32_t vuno_hal_interrupt_get_time_in_isr_total(void) { return vuno_hal_interrupt.counter_time_in_isr_total; }

void VUNO_HAL_VECTOR(002)(void) { dispatch(VunoHalInterruptIdTimer0); }
void VUNO_HAL_VECTOR(003)(void) { dispatch(VunoHalInterruptIdTimer1); }
void VUNO_HAL_VECTOR(004)(void) { dispatch(VunoHalInterruptIdTimer2); }
void VUNO_HAL_VECTOR(005)(void) { dispatch(VunoHalInterruptIdTimer3); }
void VUNO_HAL_VECTOR(049)(void) { dispatch(VunoHalInterruptIdQEI); }

void SysTick_Handler(void) {
  const uint32_t start = vuno_hal_cpu_get_cycle_count();
  vuno_hal_os_tick();
  vuno_hal_interrupt.counter_time_in_isr_total += vuno_hal_cpu_get_cycle_count() - start;
}

void DebugMon_Handler(void) {}

}  // extern "C"
