// Bus gates: each id's register and bit, and fatal double switching.
#include <gtest/gtest.h>

#include "hal_fixture.h"
#include "vuno_hal/bus.h"

namespace {

using hal_test::chip;

// The ids meet at the register borders: 28 and 29, 55 and 56, 78 and 79 are neighbours, so a
// border misplaced by one id touches a tested gate.
TEST(HalBus, EnableAndDisableSwitchTheGateOfEachRange) {
  // First and last id of each of the four registers.
  static constexpr VunoHalBus kIds[] = {static_cast<VunoHalBus>(0),   static_cast<VunoHalBus>(28),
                                        static_cast<VunoHalBus>(29),  static_cast<VunoHalBus>(55),
                                        static_cast<VunoHalBus>(56),  static_cast<VunoHalBus>(78),
                                        static_cast<VunoHalBus>(79),  static_cast<VunoHalBus>(106)};
  // Both init steps are left out so that the gates start off; the loop needs that, as switching a
  // gate to the state it already has is fatal.
  auto out = hal_test::run(
      [] {
        for (VunoHalBus id : kIds) {
          SCOPED_TRACE(static_cast<int>(id));
          EXPECT_FALSE(chip().gates().on(id));
          vuno_hal_bus_enable(id);
          EXPECT_TRUE(chip().gates().on(id));
          vuno_hal_bus_disable(id);
          EXPECT_FALSE(chip().gates().on(id));
        }
      },
      {.init_early = false, .clock_init = false});
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalBus, EveryGateIsControllable) {
  // Reads the mask table without running a device. A zero entry would select no bit in its
  // register.
  for (unsigned id = 0; id < VunoHalBusMax; ++id) EXPECT_NE(vuno_hal_bus_masks[id], 0u) << id;
}

TEST(HalBus, EnablingTheRandomGeneratorTwiceIsFatal) {
  auto out = hal_test::run(
      [] {
        vuno_hal_bus_enable(VunoHalBusHWRNG_PCLK);
        // The second call finds the gate on and halts, so the lambda never returns.
        vuno_hal_bus_enable(VunoHalBusHWRNG_PCLK);
      },
      {.init_early = false, .clock_init = false});
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

TEST(HalBus, DisablingAGateThatIsOffIsFatal) {
  // With no init, nothing has switched this gate on, so a single call is enough.
  auto out = hal_test::run([] { vuno_hal_bus_disable(VunoHalBusUlpSCLK_UART); },
                           {.init_early = false, .clock_init = false});
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

TEST(HalBus, AnIdOutOfRangeIsFatal) {
  // One past the last valid id, the same bound as in the mask loop above.
  auto out = hal_test::run([] { vuno_hal_bus_enable(VunoHalBusMax); }, {.init_early = false, .clock_init = false});
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

}  // namespace
