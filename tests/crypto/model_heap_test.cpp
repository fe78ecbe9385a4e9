// The models of the chip's surroundings share mbedTLS with the firmware.
// What a model allocates in a device event comes from the host's heap: the
// M4's heap figures stay as they are, and an event that runs at a
// simulation point inside an interrupt handler is not refused by the
// firmware's heap (which stops the device when asked from an interrupt).
#include <gtest/gtest.h>

#include "cm4.h"
#include "crypto_fixture.h"
#include "mbedtls/platform.h"
#include "vcore.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

namespace {

struct Seen {
  bool ran = false;
  bool allocated = false;
  size_t free_before = 0;
  size_t free_during = 0;
};
Seen seen;

void model_work(void *) {
  seen.ran = true;
  seen.free_before = memmgr_get_free_heap();
  void *block = mbedtls_calloc(1, 512);
  seen.allocated = block != nullptr;
  seen.free_during = memmgr_get_free_heap();
  mbedtls_free(block);
}

// A device line no part of the chip uses, raised by the test; its handler
// reaches a simulation point while the model's event is due, as SysTick's
// does when it reads the cycle counter.
constexpr unsigned kLine = 70;

struct Case {
  const char *name;
  bool inside_a_handler;
};

class ModelHeap : public ::testing::TestWithParam<Case> {};

TEST_P(ModelHeap, AModelsAllocationInADeviceEventLeavesTheFirmwareHeapAlone) {
  static bool inside_a_handler;
  inside_a_handler = GetParam().inside_a_handler;
  seen = Seen{};
  const auto out = crypto_test::run([] {
    // The firmware's own allocations still come from its heap.
    const size_t before = memmgr_get_free_heap();
    void *firmware_block = mbedtls_calloc(1, 512);
    EXPECT_LT(memmgr_get_free_heap(), before);
    mbedtls_free(firmware_block);

    if (inside_a_handler) {
      cm4_nvic_set_priority(kLine, 10);
      cm4_nvic_enable(kLine);
      vcore_event_at(vcore_now_ns(), model_work, nullptr);
      vcore_irq_set_pending(kLine);
    } else {
      vcore_event_after(1000, model_work, nullptr);
    }
    vuno_delay_tick(1);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_TRUE(seen.ran);
  EXPECT_TRUE(seen.allocated);
  EXPECT_EQ(seen.free_during, seen.free_before);
}

INSTANTIATE_TEST_SUITE_P(Where, ModelHeap,
                         ::testing::Values(Case{"InThreadMode", false}, Case{"InsideAnInterruptHandler", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

extern "C" void IRQ070_Handler(void) { vcore_sim_point(); }
