// The status light's recorder (what tests read) and its display (what a
// person sees) on the real PWM driver and the virtual chip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "hal_fixture.h"
#include "task.h"
#include "vcore.h"
#include "vuno_hal/pwm.h"
#include "world/board_control.h"
#include "world/light_display.h"
#include "world/light_recorder.h"

namespace {

using world::LightSample;

// Sets colours through the PWM driver and follows them along two paths from one BoardControl: a
// recorder that keeps timed samples and a display that emits text marks. attach() builds these
// inside the running simulation, in the World that `w` points to. Results are kept in statics, so
// they can be checked once the run is over.
constexpr uint64_t kMs = 1'000'000;

// Members are destroyed in reverse order, so `board` has to stay first: the recorder and the
// display are built on a reference to it.
struct World {
  std::unique_ptr<world::BoardControl> board;
  std::unique_ptr<world::LightRecorder> recorder;
  std::unique_ptr<world::LightDisplay> display;
  std::vector<std::pair<uint64_t, std::string>> marks;
};
// Must be set before the run starts, as attach() and the display's callback go through it.
World *w = nullptr;

void attach() {
  w->board = std::make_unique<world::BoardControl>(hal_test::chip());
  w->recorder = std::make_unique<world::LightRecorder>(*w->board);
  w->display = std::make_unique<world::LightDisplay>(
      *w->board, [](const std::string &mark) { w->marks.emplace_back(vcore_now_ns(), mark); });
}

TEST(LightRecorder, OneColourChangeSettlesOnTheDutiesInTimerCounts) {
  static World world;
  static uint64_t lit_at, before_lit, stopped_at;
  static std::vector<LightSample> settled;
  static LightSample at_before, at_lit;
  w = &world;
  auto out = hal_test::run([] {
    attach();
    vuno_hal_pwm_init();
    vuno_hal_pwm_set_rgb(65535, 0, 32768);
    before_lit = vcore_now_ns();
    vuno_hal_pwm_start();  // three pins, one after the other
    lit_at = vcore_now_ns();
    vTaskDelay(10);
    vuno_hal_pwm_set_rgb(1000, 2000, 3000);
    // Neither this short change nor the mixtures while the pins start one by one may count as
    // settled, which leaves two entries: the colour and the dark after the stop.
    vuno_hal_pwm_set_rgb(65535, 0, 32768);  // back at once: a transient only
    vTaskDelay(10);
    stopped_at = vcore_now_ns();
    vuno_hal_pwm_stop();
    vTaskDelay(10);
    settled = w->recorder->settled(100'000);
    at_before = w->recorder->at(before_lit);
    // 5 ms in lies within the first 10 ms wait, before the short change.
    at_lit = w->recorder->at(lit_at + 5 * kMs);
  });
  w = nullptr;
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(settled.size(), 2u);
  // The counts fit level * 60000 / 65536, rounded down: 65535 gives 59999 and 32768 gives 30000.
  EXPECT_EQ(settled[0].red, 59999u);
  EXPECT_EQ(settled[0].green, 0u);
  EXPECT_EQ(settled[0].blue, 30000u);
  EXPECT_EQ(settled[0].blue, world::light_counts(32768, 60000));
  EXPECT_LE(settled[0].at_ns, lit_at);
  EXPECT_TRUE(settled[1].dark());
  EXPECT_GE(settled[1].at_ns, stopped_at);
  EXPECT_TRUE(at_before.dark());
  EXPECT_TRUE(at_lit.same_light(settled[0]));
  EXPECT_GT(world.recorder->samples().size(), settled.size()) << "the mixtures were recorded too";
}

TEST(LightDisplay, AMarkPerSettledColourAtTheLightsTimingAndAtMostEvery40ms) {
  static World world;
  static std::vector<uint64_t> blink_at;
  static uint64_t fade_from, fade_to;
  w = &world;
  auto out = hal_test::run([] {
    attach();
    vuno_hal_pwm_init();
    vuno_hal_pwm_start();
    // A blink: 500 ms on, 500 ms off.
    for (int n = 0; n < 4; ++n) {
      blink_at.push_back(vcore_now_ns());
      vuno_hal_pwm_set_rgb(n % 2 ? 0 : 65535, 0, n % 2 ? 0 : 65535);
      vTaskDelay(500);
    }
    // A fade: a new colour every 5 ms for 400 ms.
    fade_from = vcore_now_ns();
    // The last level is 80 * 800 = 64000, which still fits 16 bits.
    for (uint16_t level = 1; level <= 80; ++level) {
      vuno_hal_pwm_set_rgb(static_cast<uint16_t>(level * 800), 0, 0);
      vTaskDelay(5);
    }
    fade_to = vcore_now_ns();
    // Leaves time for a last mark that the minimum gap has held back.
    vTaskDelay(100);
  });
  w = nullptr;
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  std::vector<std::pair<uint64_t, std::string>> blink, fade;
  for (const auto &mark : world.marks) (mark.first < fade_from ? blink : fade).push_back(mark);
  ASSERT_EQ(blink.size(), 4u);
  for (size_t n = 0; n < blink.size(); ++n) {
    // A mark is due 1 ms after its colour was set, within 0.1 ms.
    EXPECT_NEAR(static_cast<double>(blink[n].first - blink_at[n]) / kMs, 1.0, 0.1) << n;
    EXPECT_EQ(blink[n].second, world::light_mark(n % 2 ? world::BoardControl::Rgb{}
                                                       : world::BoardControl::Rgb{59999.0 / 60000, 0, 59999.0 / 60000}))
        << n;
  }
  ASSERT_FALSE(fade.empty());
  // With a 40 ms gap, a fade of 400 ms may give at most 400 / 40 + 2 = 12 marks for its 80
  // colours.
  EXPECT_LE(fade.size(), (fade_to - fade_from) / world::LightDisplay::kMinGapNs + 2);
  for (size_t n = 1; n < fade.size(); ++n) EXPECT_GE(fade[n].first - fade[n - 1].first, world::LightDisplay::kMinGapNs);
  // The fade has to end on its final colour, even if colours in between got no mark.
  EXPECT_EQ(fade.back().second, world::light_mark({world::light_counts(64000, 60000) / 60000.0, 0, 0}));
}

}  // namespace
