// The order of the hardware layer's two initialisation lists. Every
// initialiser is wrapped at link time (this binary's --wrap flags): the
// wrapper notes its name and runs the real one, so the lists run in full
// on the virtual chip while their order is recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal_fixture.h"
#include "vuno_hal/init.h"

namespace {

std::vector<std::string> order;

}  // namespace

#define RECORDED(name)            \
  extern "C" void __real_##name(void); \
  extern "C" void __wrap_##name(void) { \
    order.emplace_back(#name);    \
    __real_##name();              \
  }

RECORDED(vuno_hal_cortex_init_early)
RECORDED(vuno_hal_clock_init_early)
RECORDED(vuno_hal_bus_init_early)
RECORDED(vuno_hal_dma_init_early)
RECORDED(vuno_hal_resources_init_early)
RECORDED(vuno_hal_os_init)
RECORDED(vuno_hal_memory_init)
RECORDED(vuno_hal_clock_init)
RECORDED(vuno_hal_random_init)
RECORDED(vuno_hal_serial_control_init)
RECORDED(vuno_hal_interrupt_init)
RECORDED(vuno_hal_resources_init)
RECORDED(vuno_hal_pwm_init)

namespace {

TEST(HalInit, EarlyListRunsInItsOrder) {
  order.clear();
  auto out = hal_test::run([] {}, {.init_early = true, .clock_init = false});
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(order, (std::vector<std::string>{"vuno_hal_cortex_init_early", "vuno_hal_clock_init_early",
                                             "vuno_hal_bus_init_early", "vuno_hal_dma_init_early",
                                             "vuno_hal_resources_init_early", "vuno_hal_os_init"}));
}

TEST(HalInit, LateListRunsInItsOrder) {
  auto out = hal_test::run([] {
    order.clear();
    vuno_hal_init();
  }, {.init_early = true, .clock_init = false});
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(order, (std::vector<std::string>{"vuno_hal_memory_init", "vuno_hal_clock_init", "vuno_hal_random_init",
                                             "vuno_hal_serial_control_init", "vuno_hal_interrupt_init",
                                             "vuno_hal_resources_init", "vuno_hal_pwm_init"}));
}

}  // namespace
