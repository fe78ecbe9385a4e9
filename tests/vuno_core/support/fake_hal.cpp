/*
 * Answers the runtime's hardware calls from a handful of file-level variables that tests change
 * through the setters. Calls made while crashing go the other way: they record what they were
 * given for a test to read afterwards. The two groups are reset separately, so observations
 * survive the end of a run while settings do not.
 */
#include "fake_hal.h"

#include <cstring>

#include "cm4.h"
#include "vcore.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"

namespace {

// The region starts 4 bytes into this aligned array, and the 8 extra bytes keep its end inside the
// storage.
alignas(8) uint8_t heap_storage[fake_hal::kHeapRegionBytes + 8];
const VunoHalMemoryRegion heap_region = {heap_storage + 4, fake_hal::kHeapRegionBytes};
// One entry for each value of a uint8_t, so no exception number can index outside it.
const char *interrupt_names[256];
int heap_track_mode = VunoHalMemoryHeapTrackModeNone;
bool crash_reboots = false;
bool crash_called = false;
std::string fault;
uint32_t flash_base = 0;
uint32_t flash_free_end = 0;

}  // namespace

namespace fake_hal {

void clear_observations() {
  crash_called = false;
  fault.clear();
}

void reset_settings() {
  for (const char *&name : interrupt_names) name = nullptr;
  heap_track_mode = VunoHalMemoryHeapTrackModeNone;
  crash_reboots = false;
  flash_base = 0;
  flash_free_end = 0;
}

uintptr_t heap_region_start() { return reinterpret_cast<uintptr_t>(heap_region.start); }
void set_interrupt_name(uint8_t exception_number, const char *name) { interrupt_names[exception_number] = name; }
void set_heap_track_mode(int mode) { heap_track_mode = mode; }
void set_crash_reboots(bool reboot) { crash_reboots = reboot; }
void set_flash_range(uint32_t base, uint32_t free_end) {
  flash_base = base;
  flash_free_end = free_end;
}
std::string fault_data() { return fault; }
bool crash_handler_called() { return crash_called; }

}  // namespace fake_hal

extern "C" {

const VunoHalMemoryRegion *vuno_hal_memory_get_region(VunoHalMemoryRegionId id) {
  return id == VunoHalMemoryRegionIdHeap ? &heap_region : nullptr;
}
// The pool is presented as empty: nothing can be allocated and both size queries answer 0.
void *vuno_hal_memory_alloc(size_t) { return nullptr; }
size_t vuno_hal_memory_pool_get_free(void) { return 0; }
size_t vuno_hal_memory_pool_get_max_block(void) { return 0; }
VunoHalMemoryHeapTrackMode vuno_hal_memory_get_heap_track_mode(void) {
  return static_cast<VunoHalMemoryHeapTrackMode>(heap_track_mode);
}

const char *vuno_hal_interrupt_get_name(uint8_t exception_number) { return interrupt_names[exception_number]; }

uint32_t vuno_hal_cpu_get_cycles_per_us(void) { return vcore_core_clock_hz() / 1000000u; }
uint32_t vuno_hal_cpu_get_cycle_count(void) {
  // The cycle counter runs once trace and the counter are enabled.
  if ((mmio_read32(CM4_DWT_CTRL) & CM4_DWT_CTRL_CYCCNTENA) == 0) {
    mmio_set_bits32(CM4_DEMCR, CM4_DEMCR_TRCENA);
    mmio_set_bits32(CM4_DWT_CTRL, CM4_DWT_CTRL_CYCCNTENA);
  }
  return mmio_read32(CM4_DWT_CYCCNT);
}

void vuno_hal_debug_enable(void) {}
uint32_t vuno_hal_flash_get_base(void) { return flash_base; }
uint32_t vuno_hal_flash_get_free_end_address(void) { return flash_free_end; }
// Keeps a copy, so the caller's text need not outlive the call. The pointer must not be null.
void vuno_hal_nvm_set_fault_data(const char *data) { fault = data; }
void vuno_hal_power_reset(void) {
  vcore_halt("power reset");
  // Keeps the function from ever returning to its caller.
  for (;;) {
  }
}

bool vuno_crash_handler(bool dap_debug) {
  (void)dap_debug;
  crash_called = true;
  return crash_reboots;
}

}  // extern "C"
