// The interrupt registry, the kernel exceptions' priorities, the timed
// handlers and the fault handlers, which print a short diagnosis on the
// log's raw output before the crash report. On the chip this module's code
// and data run from RAM, so that the fault path does not need the flash.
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

namespace {

// CFSR bits.
constexpr uint32_t kMstkErr = 1u << 4;
constexpr uint32_t kMmarValid = 1u << 7;
constexpr uint32_t kIbusErr = 1u << 8;
constexpr uint32_t kPreciseErr = 1u << 9;
constexpr uint32_t kImpreciseErr = 1u << 10;
constexpr uint32_t kUnstkErr = 1u << 11;
constexpr uint32_t kStkErr = 1u << 12;
constexpr uint32_t kLspErr = 1u << 13;
constexpr uint32_t kBfarValid = 1u << 15;
constexpr uint32_t kUndefInstr = 1u << 16;
constexpr uint32_t kInvState = 1u << 17;
constexpr uint32_t kInvPc = 1u << 18;
constexpr uint32_t kNoCp = 1u << 19;
constexpr uint32_t kUnaligned = 1u << 24;
constexpr uint32_t kDivByZero = 1u << 25;

constexpr const char *kRed = "\033[0;31m";
constexpr const char *kReset = "\033[0m";

struct BitLine {
  uint32_t bit;
  const char *text;
};

constexpr BitLine kBusFaultLines[] = {
    {kLspErr, " - lazy stacking for exception entry\r\n"},
    {kStkErr, " - stacking for exception entry\r\n"},
    {kUnstkErr, " - unstacking for exception return\r\n"},
    {kImpreciseErr, " - imprecise data access\r\n"},
    {kPreciseErr, " - precise data access\r\n"},
    {kIbusErr, " - instruction\r\n"},
};

constexpr BitLine kUsageFaultLines[] = {
    {kDivByZero, " - division by zero\r\n"},   {kUnaligned, " - unaligned access\r\n"},
    {kNoCp, " - no coprocessor\r\n"},          {kInvPc, " - invalid PC\r\n"},
    {kInvState, " - invalid state\r\n"},       {kUndefInstr, " - undefined instruction\r\n"},
};

template <unsigned N>
void put_set_bits(uint32_t cfsr, const BitLine (&lines)[N]) {
  for (const BitLine &line : lines) {
    if (cfsr & line.bit) vuno_log_puts(line.text);
  }
}

// Eight hex digits with leading zeros (vuno_log_puthex32 drops them).
void put_hex32_padded(uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  char text[9];
  for (int n = 7; n >= 0; --n) {
    text[n] = kDigits[value & 0xFu];
    value >>= 4;
  }
  text[8] = '\0';
  vuno_log_puts(text);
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


void NMI_Handler(void) { vuno_crash("NMIHandler"); }

void HardFault_Handler(void) { vuno_crash("HardFault"); }

void MemManage_Handler(void) {
  const uint32_t cfsr = mmio_read32(CM4_SCB_CFSR);
  if (cfsr & kMmarValid) {
    const uint32_t address = mmio_read32(CM4_SCB_MMFAR);
    vuno_crash(address < 0x100000u ? "NULL pointer dereference" : "MPU fault, possibly stack overflow");
  }
  if (cfsr & kMstkErr) vuno_crash("MemManage fault, possibly stack overflow");
  vuno_crash("MemManage");
}

void BusFault_Handler(void) {
  const uint32_t cfsr = mmio_read32(CM4_SCB_CFSR);
  vuno_log_puts("\r\n");
  vuno_log_puts(kRed);
  vuno_log_puts("Bus fault:\r\n");
  put_set_bits(cfsr, kBusFaultLines);
  if (cfsr & kBfarValid) {
    const uint32_t address = mmio_read32(CM4_SCB_BFAR);
    vuno_log_puts(" -- at 0x");
    put_hex32_padded(address);
    vuno_log_puts("\r\n");
    if (address == 0) vuno_log_puts(" -- NULL pointer dereference");
  }
  vuno_log_puts(kReset);
  vuno_log_puts("\r\n");
  vuno_crash("BusFault");
}

void UsageFault_Handler(void) {
  const uint32_t cfsr = mmio_read32(CM4_SCB_CFSR);
  vuno_log_puts("\r\n");
  vuno_log_puts(kRed);
  vuno_log_puts("Usage fault\r\n");
  put_set_bits(cfsr, kUsageFaultLines);
  vuno_log_puts("possible stack overflow\r\n");
  vuno_log_puts(kReset);
  vuno_crash("UsageFault");
}

}  // extern "C"
