// The status light's PWM and the knob decoder on the virtual chip.
#include <gtest/gtest.h>

#include <vector>

#include "FreeRTOS.h"
#include "hal_fixture.h"
#include "task.h"
#include "vuno_hal/pwm.h"
#include "vuno_hal/qei.h"

namespace {

using hal_test::chip;
using vchip::siwx917::StatusLight;

TEST(HalPwm, DutiesAreValueTimesPeriodOver65536) {
  auto out = hal_test::run([] {
    vuno_hal_pwm_init();
    EXPECT_EQ(vuno_hal_pwm_period(), 60000u);
    // The arguments of `vuno_hal_pwm_set_rgb` land on channels 0, 2 and 3 in that order, so
    // channel 1 is left out here.
    for (unsigned ch : {0u, 2u, 3u}) EXPECT_EQ(chip().mcpwm().period(ch), 60000u) << ch;
    vuno_hal_pwm_set_rgb(65535, 0, 32768);
    // 65535 * 60000 / 65536 is 59999.08, cut to 59999: the largest value stays one count short of
    // the full period. 32768 gives exactly half, 30000.
    EXPECT_EQ(chip().mcpwm().duty(0), 59999u);
    EXPECT_EQ(chip().mcpwm().duty(2), 0u);
    EXPECT_EQ(chip().mcpwm().duty(3), 30000u);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalPwm, StopDarkensTheLightAndStartRestoresTheLastDuties) {
  static std::vector<StatusLight::Rgb> seen;
  auto out = hal_test::run([] {
    vuno_hal_pwm_init();
    vuno_hal_pwm_set_rgb(0, 32768, 0);
    // Setting a colour stores the duties but does not light anything until the start call.
    EXPECT_EQ(chip().status_light().read(), StatusLight::Rgb{});  // outputs idle after init
    vuno_hal_pwm_start();
    seen.push_back(chip().status_light().read());
    vuno_hal_pwm_stop();
    seen.push_back(chip().status_light().read());
    vuno_hal_pwm_start();
    seen.push_back(chip().status_light().read());
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(seen.size(), 3u);
  // 32768 becomes 30000 of 60000 counts, which is exactly one half.
  EXPECT_DOUBLE_EQ(seen[0].green, 0.5);
  EXPECT_DOUBLE_EQ(seen[0].red, 0.0);
  EXPECT_EQ(seen[1], StatusLight::Rgb{});
  EXPECT_EQ(seen[2], seen[0]);
}

// The vector's address also serves as the callback's context, which lets the callback check that
// it was passed through.
std::vector<int> deltas;
void on_delta(int16_t delta, void *context) {
  EXPECT_EQ(context, &deltas);
  deltas.push_back(delta);
}

// Adds the half-open range [from, to), so the same split index can end one turn and begin the
// next.
int sum(const std::vector<int> &values, size_t from, size_t to) {
  int total = 0;
  for (size_t n = from; n < to; ++n) total += values[n];
  return total;
}

TEST(HalQei, TurnsReportNonZeroDeltasThatSumToTheCountsMoved) {
  static size_t after_first;
  static uint32_t pos_after_stop;
  auto out = hal_test::run([] {
    vuno_hal_qei_init();
    vuno_hal_qei_set_delta_pos_callback(on_delta, &deltas);
    chip().board().turn_knob(3);
    vTaskDelay(100);  // the turn, then the stop time-out
    // Marks where the first turn's reports end; the checks after the run split the list here.
    after_first = deltas.size();
    // Once the stop time-out has passed, the driver is idle and both its position and the hardware
    // counter are back at zero, so the second turn is counted from a fresh start.
    pos_after_stop = vuno_hal_qei.pos;
    EXPECT_EQ(vuno_hal_qei.state, HalQeiStateIDLE);
    EXPECT_EQ(chip().qei().position(), 0u);
    chip().board().turn_knob(-2);
    vTaskDelay(100);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_GT(after_first, 0u);
  // 3 detents * 4 counts = 12, and the later turn of -2 gives -8.
  EXPECT_EQ(sum(deltas, 0, after_first), 12);  // four counts a detent
  EXPECT_EQ(pos_after_stop, 0u);
  EXPECT_EQ(sum(deltas, after_first, deltas.size()), -8);
  for (size_t n = 0; n < deltas.size(); ++n) {
    EXPECT_NE(deltas[n], 0) << n;
    // Reports before the split must be positive and those after it negative, so a stray step
    // backwards fails even when the sums come out right.
    EXPECT_EQ(deltas[n] > 0, n < after_first) << n;
  }
}

TEST(HalQei, ANullCallbackCrashes) {
  auto out = hal_test::run([] { vuno_hal_qei_set_delta_pos_callback(nullptr, nullptr); });
  EXPECT_TRUE(out.result.halted);
  // The driver gives its own message here, not the general check text.
  EXPECT_EQ(out.result.halt_reason, "VunoHalQei callback pointer NULL");
}

}  // namespace
