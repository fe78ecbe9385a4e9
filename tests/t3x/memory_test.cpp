// Memory and flash queries of this target.
#include <gtest/gtest.h>

#include "hal_fixture.h"
#include "vuno_hal/memory.h"

namespace {

TEST(HalMemory, HeapRegionFlashAndBootMode) {
  const VunoHalMemoryRegion *heap = vuno_hal_memory_get_region(VunoHalMemoryRegionIdHeap);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->size_bytes, 204956u);
  // The start lies 4 bytes past an 8-byte boundary and 204956 % 8 is also 4, so the region ends
  // exactly on a boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(heap->start) % 8u, 4u);
  // The three pool queries have to agree: no block is handed out, none is free and the largest is
  // zero bytes.
  EXPECT_EQ(vuno_hal_memory_alloc(16), nullptr);
  EXPECT_EQ(vuno_hal_memory_get_free(), 0u);
  EXPECT_EQ(vuno_hal_memory_max_pool_block(), 0u);
  EXPECT_EQ(vuno_hal_memory_get_heap_track_mode(), VunoHalMemoryHeapTrackModeNone);
  EXPECT_EQ(vuno_hal_flash_get_base(), 0x08000000u);
  EXPECT_EQ(vuno_hal_flash_get_free_end_address(), 0x082CFF58u);
  EXPECT_EQ(vuno_hal_nvm_get_boot_mode(), VunoHalRtcBootModeDummy);
}

TEST(HalMemory, ARegionOtherThanTheHeapIsFatal) {
  // The cast is needed to pass an id that is not the heap's.
  auto out = hal_test::run([] { (void)vuno_hal_memory_get_region(static_cast<VunoHalMemoryRegionId>(1)); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

}  // namespace
