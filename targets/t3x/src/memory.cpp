// Flash and memory queries, the boot mode and the debug hook.
#include "vuno_hal/memory.h"

#include "vuno/check.h"

namespace {

#if defined(VUNO_TARGET_CHIP)
// The linker script places the heap after the image's RAM.
const VunoHalMemoryRegion memory_regions[] = {
    {reinterpret_cast<void *>(0x0001D964u), 0x3209Cu},
};
#else
// The same region size, in the simulation's memory, starting 4 bytes past an
// 8-byte boundary as on the chip.
alignas(8) uint8_t heap_storage[0x3209Cu + 8u];
const VunoHalMemoryRegion memory_regions[] = {
    {heap_storage + 4, 0x3209Cu},
};
#endif

}  // namespace

extern "C" {

void vuno_hal_memory_init(void) {}

const VunoHalMemoryRegion *vuno_hal_memory_get_region(VunoHalMemoryRegionId id) {
  vuno_check(id == VunoHalMemoryRegionIdHeap);
  return &memory_regions[id];
}

void *vuno_hal_memory_alloc(size_t size) {
  (void)size;
  return nullptr;
}
size_t vuno_hal_memory_get_free(void) { return 0; }
size_t vuno_hal_memory_max_pool_block(void) { return 0; }
size_t vuno_hal_memory_pool_get_free(void) { return vuno_hal_memory_get_free(); }
size_t vuno_hal_memory_pool_get_max_block(void) { return vuno_hal_memory_max_pool_block(); }
VunoHalMemoryHeapTrackMode vuno_hal_memory_get_heap_track_mode(void) { return VunoHalMemoryHeapTrackModeNone; }

VunoHalNvmBootMode vuno_hal_nvm_get_boot_mode(void) { return VunoHalRtcBootModeDummy; }
void vuno_hal_nvm_set_fault_data(const char *fault) { (void)fault; }

void vuno_hal_debug_enable(void) {}
uint32_t vuno_hal_flash_get_base(void) { return 0x08000000u; }
uint32_t vuno_hal_flash_get_free_end_address(void) { return 0x082CFF58u; }

}  // extern "C"
