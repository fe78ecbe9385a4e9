// GPIO: pin levels, interrupt slots and the dispatch of shared lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cm4.h"
#include "hal_fixture.h"
#include "siwx917_regs.h"
#include "vcore.h"
#include "vuno_hal/gpio.h"
#include "vuno_hal/resources.h"

namespace {

using hal_test::chip;
using vchip::siwx917::Board;
using vchip::siwx917::PinBank;

// Lives as long as the process. Tests that compare it whole count on starting with it empty, as
// they do with one test case per process.
std::vector<std::string> calls;
// The context must point to a string by the time the interrupt fires. The test that registers null
// drives no pin, so this never runs there.
void record(void *context) { calls.emplace_back(static_cast<const char *>(context)); }

TEST(HalGpio, InputsAreActiveLow) {
  auto out = hal_test::run([] {
    EXPECT_TRUE(vuno_hal_gpio_read(&gpio_sw_ok));
    chip().board().press(Board::Button::Ok);
    EXPECT_FALSE(vuno_hal_gpio_read(&gpio_sw_ok));
    // The switch starts at Off.
    EXPECT_FALSE(vuno_hal_gpio_read(&gpio_sw_off));
    chip().board().set_switch(Board::SwitchPosition::Settings);
    // Only the selected position reads low: moving from Off to Settings releases the first contact
    // and closes the second, while Apps stays high.
    EXPECT_TRUE(vuno_hal_gpio_read(&gpio_sw_off));
    EXPECT_FALSE(vuno_hal_gpio_read(&gpio_sw_settings));
    EXPECT_TRUE(vuno_hal_gpio_read(&gpio_sw_apps));
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalGpio, SlotsTakeTheFirstFreeOfTheirDomain) {
  auto out = hal_test::run([] {
    vuno_hal_gpio_add_int_callback(&gpio_sw_yaro, GpioConditionFall, record, (void *)"yaro");
    vuno_hal_gpio_add_int_callback(&gpio_sw_status, GpioConditionRiseFall, record, (void *)"status");
    vuno_hal_gpio_add_int_callback(&gpio_sw_settings, GpioConditionRise, record, (void *)"settings");
    // HP 50: pin 2 of pad group 3.
    EXPECT_EQ(mmio_read32(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(0)), (2u << 8) | (3u << 12) | SIWX917_EGPIO_INTR_FALL_EN);
    // HP 51, as 3 * 16 + 3 = 51. It was registered third but gets slot 1, because the status pin
    // before it went to the ULP domain, which counts its own slots.
    EXPECT_EQ(mmio_read32(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(1)), (3u << 8) | (3u << 12) | SIWX917_EGPIO_INTR_RISE_EN);
    // ULP pin 7 carries no pad group bits, and RiseFall sets both edge enables.
    EXPECT_EQ(mmio_read32(SIWX917_ULP_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(0)), (7u << 8) | SIWX917_EGPIO_INTR_RISE_EN | SIWX917_EGPIO_INTR_FALL_EN);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalGpio, ANinthHpInterruptCrashesWhileUlpSlotsCountApart) {
  auto out = hal_test::run([] {
    // A slot belongs to a registration, not to a pin, so one pin can use up all eight.
    for (int n = 0; n < 8; ++n) vuno_hal_gpio_add_int_callback(&gpio_sw_yaro, GpioConditionFall, record, nullptr);
    vuno_hal_gpio_add_int_callback(&gpio_sw_apps, GpioConditionFall, record, nullptr);
    // Shows that the ULP registration returned with the HP slots full. The next call is the ninth
    // HP one and halts.
    calls.emplace_back("ulp accepted");
    vuno_hal_gpio_add_int_callback(&gpio_sw_settings, GpioConditionFall, record, nullptr);
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "Maximum HP/ULP interrupt count exceeded");
  EXPECT_EQ(calls, std::vector<std::string>{"ulp accepted"});
}

TEST(HalGpio, SharedLinesRunTheirSlotsInOrder) {
  auto out = hal_test::run([] {
    vuno_hal_resources_init();
    // ULP: slot 0 watches pin 7, slot 1 pin 6; pin 6 falls first.
    vuno_hal_gpio_add_int_callback(&gpio_sw_status, GpioConditionFall, record, (void *)"ulp7");
    vuno_hal_gpio_add_int_callback(&gpio_sw_apps, GpioConditionFall, record, (void *)"ulp6");
    // UULP: slots are the pin numbers.
    vuno_hal_gpio_add_int_callback(&gpio_sw_back, GpioConditionFall, record, (void *)"uulp3");
    vuno_hal_gpio_add_int_callback(&gpio_sw_ok, GpioConditionFall, record, (void *)"uulp1");
    vuno_hal_gpio_add_int_callback(&gpio_sw_yaro, GpioConditionFall, record, (void *)"hp50");
    // With interrupts masked, all five falls become pending together. Otherwise each would be
    // served as it came, and calls would show the order of the drives.
    cm4_disable_irq();
    chip().ulp_pins().drive(6, PinBank::Drive::Low);
    chip().ulp_pins().drive(7, PinBank::Drive::Low);
    chip().board().press(Board::Button::Back);
    chip().board().press(Board::Button::Ok);
    chip().hp_pins().drive(50, PinBank::Drive::Low);
    // The pending lines run here. Within a line the slot number decides: "ulp7" holds slot 0 and
    // comes before "ulp6" though pin 6 fell first, and "uulp1" comes before "uulp3" though it was
    // registered later.
    cm4_enable_irq();
    // Every status was cleared.
    EXPECT_EQ(chip().ulp_gpio().slot_status(0), 0u);
    EXPECT_EQ(chip().uulp_gpio().status(), 0u);
    EXPECT_EQ(chip().hp_gpio().slot_status(0), 0u);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  // Line 18 (ULP) before 21 (UULP) before 52 (HP slot 0) at equal priority.
  EXPECT_EQ(calls, (std::vector<std::string>{"ulp7", "ulp6", "uulp1", "uulp3", "hp50"}));
}

TEST(HalGpio, ResourcesInitSetsThePinLinesToPriorityFive) {
  auto out = hal_test::run([] {
    vuno_hal_resources_init();
    // 18 serves the ULP pins and 21 the UULP pins; 52 and 59 are the two ends of the eight HP
    // slots.
    for (unsigned line : {18u, 21u, 52u, 59u}) {
      EXPECT_EQ(cm4_nvic_get_priority(line), 5u) << line;
      EXPECT_TRUE(vcore_irq_is_enabled(line)) << line;
    }
    EXPECT_FALSE(vcore_irq_is_enabled(50));
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_NE(out.log.find("[VunoHalResources] \033[0mInit OK\r\n"), std::string::npos);
}

TEST(HalGpio, AUulpPinWithAPullIsFatal) {
  // The OK button is on UULP pin 1, so asking for a pull-up here must halt.
  auto out = hal_test::run([] { vuno_hal_gpio_init(&gpio_sw_ok, GpioModeInput, GpioPullUp, GpioSpeedLow); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

TEST(HalGpio, ANullCallbackIsFatal) {
  auto out = hal_test::run([] { vuno_hal_gpio_add_int_callback(&gpio_sw_ok, GpioConditionFall, nullptr, nullptr); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
  // The check fails in the caller's own context, so the crash line names the task and not an
  // interrupt.
  EXPECT_NE(out.log.find("[CRASH][TestMain] vuno_check failed"), std::string::npos) << out.log;
}

TEST(HalGpio, GroupInterruptsAreNotImplemented) {
  auto out = hal_test::run([] {
    // The line is enabled and pended by hand, without any pin, and the barrier lets the interrupt
    // be taken before the lambda returns.
    cm4_nvic_enable(19);
    vcore_irq_set_pending(19);
    cm4_dsb();
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "Not implemented");
}

}  // namespace
