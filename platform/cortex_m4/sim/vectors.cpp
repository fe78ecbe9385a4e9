// The vector table and the weak default handlers. Firmware defines the
// handlers it uses under the same names; the defaults keep an unclaimed
// device line harmless and let the kernel tick without the hardware layer.
#include <cstdio>

#include "vcore.h"

extern "C" {

// Defined in the kernel port when the kernel is linked (weak reference: the
// core also runs without a kernel, in model tests).
void xPortSysTickHandler(void) __attribute__((weak));

// The weak body gives way at link time to a strong definition of the same name, so the table below
// picks up the firmware's handler without an edit. The names have C linkage here: a C++ handler
// defined without extern "C" gets a mangled name, and the empty body stays in use. The macro
// expands to a whole function, so its uses take no semicolon.
#define WEAK_DEVICE_HANDLER(name) \
  __attribute__((weak)) void name(void) {}

// The five fault defaults stop the run instead of returning to the code that faulted. vcore_halt
// stores the string as the halt reason, makes vcore_run return VCORE_RUN_HALTED and, when called
// in a context on the core thread, parks that context for good. Only the first halt's reason is
// kept, so a later fault doesn't overwrite the one that ended the run.
__attribute__((weak)) void NMI_Handler(void) { vcore_halt("NMI"); }
__attribute__((weak)) void HardFault_Handler(void) { vcore_halt("HardFault"); }
__attribute__((weak)) void MemManage_Handler(void) { vcore_halt("MemManage"); }
__attribute__((weak)) void BusFault_Handler(void) { vcore_halt("BusFault"); }
__attribute__((weak)) void UsageFault_Handler(void) { vcore_halt("UsageFault"); }
// Unlike the faults, these three return at once: a run without a kernel can take the exception and
// go on.
__attribute__((weak)) void SVC_Handler(void) {}
__attribute__((weak)) void DebugMon_Handler(void) {}
// With this default a pended PendSV switches no context. A kernel's own handler that switches to a
// new context doesn't return first: first_switch_in ends the PendSV on the new context's side.
__attribute__((weak)) void PendSV_Handler(void) {}
// Reached when systick_fire has pended the exception, which it does only while TICKINT is set.
// Ticks passed over by vcore_skip_ticks don't come through here; that call returns their number to
// its caller instead. Firmware that defines its own SysTick_Handler replaces this forwarding too.
__attribute__((weak)) void SysTick_Handler(void) {
  // An undefined weak reference links as address zero, so the test is what keeps a build without
  // the kernel from calling a null pointer.
  if (xPortSysTickHandler) xPortSysTickHandler();
}

// One default for each device line, 0 to 98. A new line needs both a default here and an entry at
// the matching place in the table.
WEAK_DEVICE_HANDLER(IRQ000_Handler)
WEAK_DEVICE_HANDLER(IRQ001_Handler)
WEAK_DEVICE_HANDLER(IRQ002_Handler)
WEAK_DEVICE_HANDLER(IRQ003_Handler)
WEAK_DEVICE_HANDLER(IRQ004_Handler)
WEAK_DEVICE_HANDLER(IRQ005_Handler)
WEAK_DEVICE_HANDLER(IRQ006_Handler)
WEAK_DEVICE_HANDLER(IRQ007_Handler)
WEAK_DEVICE_HANDLER(IRQ008_Handler)
WEAK_DEVICE_HANDLER(IRQ009_Handler)
WEAK_DEVICE_HANDLER(IRQ010_Handler)
WEAK_DEVICE_HANDLER(IRQ011_Handler)
WEAK_DEVICE_HANDLER(IRQ012_Handler)
WEAK_DEVICE_HANDLER(IRQ013_Handler)
WEAK_DEVICE_HANDLER(IRQ014_Handler)
WEAK_DEVICE_HANDLER(IRQ015_Handler)
WEAK_DEVICE_HANDLER(IRQ016_Handler)
WEAK_DEVICE_HANDLER(IRQ017_Handler)
WEAK_DEVICE_HANDLER(IRQ018_Handler)
WEAK_DEVICE_HANDLER(IRQ019_Handler)
WEAK_DEVICE_HANDLER(IRQ020_Handler)
WEAK_DEVICE_HANDLER(IRQ021_Handler)
WEAK_DEVICE_HANDLER(IRQ022_Handler)
WEAK_DEVICE_HANDLER(IRQ023_Handler)
WEAK_DEVICE_HANDLER(IRQ024_Handler)
WEAK_DEVICE_HANDLER(IRQ025_Handler)
WEAK_DEVICE_HANDLER(IRQ026_Handler)
WEAK_DEVICE_HANDLER(IRQ027_Handler)
WEAK_DEVICE_HANDLER(IRQ028_Handler)
WEAK_DEVICE_HANDLER(IRQ029_Handler)
WEAK_DEVICE_HANDLER(IRQ030_Handler)
WEAK_DEVICE_HANDLER(IRQ031_Handler)
WEAK_DEVICE_HANDLER(IRQ032_Handler)
WEAK_DEVICE_HANDLER(IRQ033_Handler)
WEAK_DEVICE_HANDLER(IRQ034_Handler)
WEAK_DEVICE_HANDLER(IRQ035_Handler)
WEAK_DEVICE_HANDLER(IRQ036_Handler)
WEAK_DEVICE_HANDLER(IRQ037_Handler)
WEAK_DEVICE_HANDLER(IRQ038_Handler)
WEAK_DEVICE_HANDLER(IRQ039_Handler)
WEAK_DEVICE_HANDLER(IRQ040_Handler)
WEAK_DEVICE_HANDLER(IRQ041_Handler)
WEAK_DEVICE_HANDLER(IRQ042_Handler)
WEAK_DEVICE_HANDLER(IRQ043_Handler)
WEAK_DEVICE_HANDLER(IRQ044_Handler)
WEAK_DEVICE_HANDLER(IRQ045_Handler)
WEAK_DEVICE_HANDLER(IRQ046_Handler)
WEAK_DEVICE_HANDLER(IRQ047_Handler)
WEAK_DEVICE_HANDLER(IRQ048_Handler)
WEAK_DEVICE_HANDLER(IRQ049_Handler)
WEAK_DEVICE_HANDLER(IRQ050_Handler)
WEAK_DEVICE_HANDLER(IRQ051_Handler)
WEAK_DEVICE_HANDLER(IRQ052_Handler)
WEAK_DEVICE_HANDLER(IRQ053_Handler)
WEAK_DEVICE_HANDLER(IRQ054_Handler)
WEAK_DEVICE_HANDLER(IRQ055_Handler)
WEAK_DEVICE_HANDLER(IRQ056_Handler)
WEAK_DEVICE_HANDLER(IRQ057_Handler)
WEAK_DEVICE_HANDLER(IRQ058_Handler)
WEAK_DEVICE_HANDLER(IRQ059_Handler)
WEAK_DEVICE_HANDLER(IRQ060_Handler)
WEAK_DEVICE_HANDLER(IRQ061_Handler)
WEAK_DEVICE_HANDLER(IRQ062_Handler)
WEAK_DEVICE_HANDLER(IRQ063_Handler)
WEAK_DEVICE_HANDLER(IRQ064_Handler)
WEAK_DEVICE_HANDLER(IRQ065_Handler)
WEAK_DEVICE_HANDLER(IRQ066_Handler)
WEAK_DEVICE_HANDLER(IRQ067_Handler)
WEAK_DEVICE_HANDLER(IRQ068_Handler)
WEAK_DEVICE_HANDLER(IRQ069_Handler)
WEAK_DEVICE_HANDLER(IRQ070_Handler)
WEAK_DEVICE_HANDLER(IRQ071_Handler)
WEAK_DEVICE_HANDLER(IRQ072_Handler)
WEAK_DEVICE_HANDLER(IRQ073_Handler)
WEAK_DEVICE_HANDLER(IRQ074_Handler)
WEAK_DEVICE_HANDLER(IRQ075_Handler)
WEAK_DEVICE_HANDLER(IRQ076_Handler)
WEAK_DEVICE_HANDLER(IRQ077_Handler)
WEAK_DEVICE_HANDLER(IRQ078_Handler)
WEAK_DEVICE_HANDLER(IRQ079_Handler)
WEAK_DEVICE_HANDLER(IRQ080_Handler)
WEAK_DEVICE_HANDLER(IRQ081_Handler)
WEAK_DEVICE_HANDLER(IRQ082_Handler)
WEAK_DEVICE_HANDLER(IRQ083_Handler)
WEAK_DEVICE_HANDLER(IRQ084_Handler)
WEAK_DEVICE_HANDLER(IRQ085_Handler)
WEAK_DEVICE_HANDLER(IRQ086_Handler)
WEAK_DEVICE_HANDLER(IRQ087_Handler)
WEAK_DEVICE_HANDLER(IRQ088_Handler)
WEAK_DEVICE_HANDLER(IRQ089_Handler)
WEAK_DEVICE_HANDLER(IRQ090_Handler)
WEAK_DEVICE_HANDLER(IRQ091_Handler)
WEAK_DEVICE_HANDLER(IRQ092_Handler)
WEAK_DEVICE_HANDLER(IRQ093_Handler)
WEAK_DEVICE_HANDLER(IRQ094_Handler)
WEAK_DEVICE_HANDLER(IRQ095_Handler)
WEAK_DEVICE_HANDLER(IRQ096_Handler)
WEAK_DEVICE_HANDLER(IRQ097_Handler)
WEAK_DEVICE_HANDLER(IRQ098_Handler)

}  // extern "C"

namespace {

// Stands in the slots that have no handler to call: 0 and 1, which on the chip hold the initial
// stack pointer and the reset vector, then 7 to 10 and 13. Also the answer for numbers past the
// table.
void reserved_handler(void) { vcore_halt("reserved exception"); }

// The index is the exception number, so the order is fixed: system exceptions fill 0 to 15 and
// device line n sits at 16 + n. IRQ037_Handler, for example, is entry 53 and IRQ098_Handler entry
// 114. An entry left out in the middle would shift every later line to its neighbour's handler,
// and one missing at the end would leave a null pointer there.
const vcore_handler vector_table[VCORE_EXC_COUNT] = {
    reserved_handler, reserved_handler, NMI_Handler, HardFault_Handler,
    MemManage_Handler, BusFault_Handler, UsageFault_Handler, reserved_handler,
    reserved_handler, reserved_handler, reserved_handler, SVC_Handler,
    DebugMon_Handler, reserved_handler, PendSV_Handler, SysTick_Handler,
    IRQ000_Handler,
    IRQ001_Handler,
    IRQ002_Handler,
    IRQ003_Handler,
    IRQ004_Handler,
    IRQ005_Handler,
    IRQ006_Handler,
    IRQ007_Handler,
    IRQ008_Handler,
    IRQ009_Handler,
    IRQ010_Handler,
    IRQ011_Handler,
    IRQ012_Handler,
    IRQ013_Handler,
    IRQ014_Handler,
    IRQ015_Handler,
    IRQ016_Handler,
    IRQ017_Handler,
    IRQ018_Handler,
    IRQ019_Handler,
    IRQ020_Handler,
    IRQ021_Handler,
    IRQ022_Handler,
    IRQ023_Handler,
    IRQ024_Handler,
    IRQ025_Handler,
    IRQ026_Handler,
    IRQ027_Handler,
    IRQ028_Handler,
    IRQ029_Handler,
    IRQ030_Handler,
    IRQ031_Handler,
    IRQ032_Handler,
    IRQ033_Handler,
    IRQ034_Handler,
    IRQ035_Handler,
    IRQ036_Handler,
    IRQ037_Handler,
    IRQ038_Handler,
    IRQ039_Handler,
    IRQ040_Handler,
    IRQ041_Handler,
    IRQ042_Handler,
    IRQ043_Handler,
    IRQ044_Handler,
    IRQ045_Handler,
    IRQ046_Handler,
    IRQ047_Handler,
    IRQ048_Handler,
    IRQ049_Handler,
    IRQ050_Handler,
    IRQ051_Handler,
    IRQ052_Handler,
    IRQ053_Handler,
    IRQ054_Handler,
    IRQ055_Handler,
    IRQ056_Handler,
    IRQ057_Handler,
    IRQ058_Handler,
    IRQ059_Handler,
    IRQ060_Handler,
    IRQ061_Handler,
    IRQ062_Handler,
    IRQ063_Handler,
    IRQ064_Handler,
    IRQ065_Handler,
    IRQ066_Handler,
    IRQ067_Handler,
    IRQ068_Handler,
    IRQ069_Handler,
    IRQ070_Handler,
    IRQ071_Handler,
    IRQ072_Handler,
    IRQ073_Handler,
    IRQ074_Handler,
    IRQ075_Handler,
    IRQ076_Handler,
    IRQ077_Handler,
    IRQ078_Handler,
    IRQ079_Handler,
    IRQ080_Handler,
    IRQ081_Handler,
    IRQ082_Handler,
    IRQ083_Handler,
    IRQ084_Handler,
    IRQ085_Handler,
    IRQ086_Handler,
    IRQ087_Handler,
    IRQ088_Handler,
    IRQ089_Handler,
    IRQ090_Handler,
    IRQ091_Handler,
    IRQ092_Handler,
    IRQ093_Handler,
    IRQ094_Handler,
    IRQ095_Handler,
    IRQ096_Handler,
    IRQ097_Handler,
    IRQ098_Handler};

}  // namespace

// Only looks the handler up; running it is up to the caller. Exception 15 gives SysTick_Handler,
// and 20 gives IRQ004_Handler (20 - 16 = 4).
extern "C" vcore_handler vcore_vector(unsigned exception) {
  // The parameter is unsigned, so a negative number converted to it becomes a huge one and fails
  // this single test too. A bad number thus ends in a halt with a reason when the handler is
  // called, not in a read past the table.
  return exception < VCORE_EXC_COUNT ? vector_table[exception] : reserved_handler;
}
