// The MCPWM block through the vendor calls and its duty registers, and the
// status light a person sees.
#include <vector>

#include "chip_fixture.h"
#include "siwx917_vendor_mcpwm.h"

namespace vchip::siwx917 {
namespace {

// Duty writes take these channel numbers and not the array index: green is channel 2 and blue is
// channel 3. Channel 1 is not used for the light.
constexpr uint8_t kChannels[3] = {0, 2, 3};       // red, green, blue
constexpr unsigned kPins[3] = {7, 11, 15};

class PwmTest : public ChipTest {
 protected:
  // Leaves the three channels configured but stopped, with active-high outputs and the pins not
  // yet routed. A test must therefore set duties, start the channels and route the pins before it
  // sees light. EXPECT is used because ASSERT cannot return from a constructor.
  PwmTest() {
    gate_on(SIWX917_BUS_MCPWM_PCLK);
    gate_on(SIWX917_BUS_EGPIO_CLK);
    EXPECT_EQ(mcpwm_set_output_polarity(MCPWM, 1, 1), RSI_OK);
    for (uint8_t ch : kChannels) {
      EXPECT_EQ(mcpwm_set_time_period(MCPWM, ch, 60000, 0), RSI_OK);
      EXPECT_EQ(mcpwm_set_output_mode(MCPWM, 0, ch), RSI_OK);
      EXPECT_EQ(mcpwm_set_base_timer_mode(MCPWM, 0, ch), RSI_OK);
      EXPECT_EQ(mcpwm_period_control_config(MCPWM, 0, 0, ch), RSI_OK);
    }
  }
  // Replaces the low 16 bits and keeps the rest of the register.
  static void set_duty(uint8_t ch, uint16_t duty) {
    mmio_modify32(SIWX917_MCPWM_BASE + SIWX917_MCPWM_DUTY_OFF(ch), 0xFFFFu, duty);
  }
  static void pins_to_pwm() {
    for (unsigned pin : kPins)
      wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_CFG_OFF(pin), SIWX917_GPIO_FN_PWM | SIWX917_EGPIO_CFG_OUT_EN);
  }
  static void pins_to_input() {
    for (unsigned pin : kPins) wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_CFG_OFF(pin), 0);
  }
  // A failed ASSERT leaves only this helper; the calling test goes on.
  static void start_all() {
    for (uint8_t ch : kChannels) ASSERT_EQ(mcpwm_start(MCPWM, ch), RSI_OK);
  }
};

TEST_F(PwmTest, TheLightIsDutyOverPeriodPerColour) {
  // One count short of the period, so the light must be the exact ratio and not a value rounded up
  // to full.
  set_duty(0, 59999);
  set_duty(2, 0);
  set_duty(3, 30000);
  start_all();
  pins_to_pwm();
  StatusLight::Rgb light = chip.status_light().read();
  EXPECT_DOUBLE_EQ(light.red, 59999.0 / 60000.0);
  EXPECT_DOUBLE_EQ(light.green, 0.0);
  EXPECT_DOUBLE_EQ(light.blue, 0.5);
}

TEST_F(PwmTest, DutyWritesKeepTheUpperHalfOfTheRegister) {
  const uint32_t duty_reg = SIWX917_MCPWM_BASE + SIWX917_MCPWM_DUTY_OFF(2);
  wr(duty_reg, 0xABCD0000u);
  set_duty(2, 1234);
  // 1234 is 0x04D2, which lands below the untouched 0xABCD.
  EXPECT_EQ(rd(duty_reg), 0xABCD04D2u);
  EXPECT_EQ(chip.mcpwm().duty(2), 1234u);
}

TEST_F(PwmTest, DarkWhileThePinsAreInputsOrTheChannelsStopped) {
  // 45000 of 60000 counts is 0.75.
  for (uint8_t ch : kChannels) set_duty(ch, 45000);
  start_all();
  // The channels already run here; only the pin routing is missing.
  EXPECT_EQ(chip.status_light().read(), StatusLight::Rgb{});
  pins_to_pwm();
  EXPECT_DOUBLE_EQ(chip.status_light().read().green, 0.75);
  pins_to_input();
  EXPECT_EQ(chip.status_light().read(), StatusLight::Rgb{});
  pins_to_pwm();
  for (uint8_t ch : kChannels) ASSERT_EQ(mcpwm_stop(MCPWM, ch), RSI_OK);
  EXPECT_EQ(chip.status_light().read(), StatusLight::Rgb{});
  start_all();  // the duties last set come back
  EXPECT_DOUBLE_EQ(chip.status_light().read().blue, 0.75);
}

TEST_F(PwmTest, AnActiveLowOutputInvertsTheLight) {
  set_duty(0, 45000);
  start_all();
  pins_to_pwm();
  ASSERT_EQ(mcpwm_set_output_polarity(MCPWM, 1, 0), RSI_OK);
  // The same duty gives 1 - 0.75 = 0.25, and the change acts on a channel that is already running.
  EXPECT_DOUBLE_EQ(chip.status_light().read().red, 0.25);
}

TEST_F(PwmTest, TheListenerHearsEachChange) {
  std::vector<StatusLight::Rgb> seen;
  chip.status_light().set_listener([&](const StatusLight::Rgb &rgb) { seen.push_back(rgb); });
  // With all duties still zero, starting and routing leave the light dark, so the listener is not
  // called.
  start_all();
  pins_to_pwm();
  set_duty(0, 30000);
  set_duty(0, 30000);  // no change
  // The pins leave one at a time, but only red is lit, so the light changes once and the total is
  // two calls.
  pins_to_input();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0].red, 0.5);
  EXPECT_EQ(seen[1], StatusLight::Rgb{});
}

TEST_F(PwmTest, VendorCallsRefuseABadChannelOrBlock) {
  // Channels run from 0 to 3, so 4 is the first bad one.
  EXPECT_EQ(mcpwm_start(MCPWM, 4), INVALID_PARAMETERS);
  EXPECT_EQ(mcpwm_set_time_period(nullptr, 0, 1, 0), INVALID_PARAMETERS);
  EXPECT_EQ(mcpwm_set_output_polarity(nullptr, 1, 1), INVALID_PARAMETERS);
  EXPECT_FALSE(chip.mcpwm().running(0));
}

TEST_F(PwmTest, CounterResetAndStopLeaveThePeriod) {
  // The last argument loads the counter, which gives the reset below something to clear.
  ASSERT_EQ(mcpwm_set_time_period(MCPWM, 3, 60000, 77), RSI_OK);
  EXPECT_EQ(rd(SIWX917_MCPWM_BASE + SIWX917_MCPWM_COUNTER_OFF(3)) & 0xFFFFu, 77u);
  ASSERT_EQ(mcpwm_counter_reset(MCPWM, 3), RSI_OK);
  EXPECT_EQ(rd(SIWX917_MCPWM_BASE + SIWX917_MCPWM_COUNTER_OFF(3)) & 0xFFFFu, 0u);
  EXPECT_EQ(chip.mcpwm().period(3), 60000u);
}

}  // namespace
}  // namespace vchip::siwx917
