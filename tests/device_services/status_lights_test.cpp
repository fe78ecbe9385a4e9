// The status-lights service on the virtual chip: commands from the host on
// channel 3 and from local callers, measured from what the status light
// showed (its recorder), not from the service's variables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "service_support.h"
#include "task.h"
#include "toolbox/color.h"
#include "vcore.h"

namespace {

using services_test::host_sends_light;
using services_test::run_preset_bytes;
using services_test::set_brightness_bytes;
using world::LightSample;

constexpr uint32_t kPeriod = 60000;  // PWM timer counts at 180 MHz, 3 kHz
constexpr uint64_t kSettledNs = 100'000;
constexpr uint64_t kMs = 1'000'000;

link_test::HostOptions host_announcing_lights() {
  link_test::HostOptions host;
  host.announce = {IntercomChannelIdStatusLights};
  return host;
}

// The link up and the service running with channel 3 open both ways.
StatusLights *boot() {
  Intercom *intercom = link_test::start_link();
  // ASSERT_EQ cannot stand in a function that returns a value, so a link that fails to come up is
  // recorded as a failure and boot goes on.
  EXPECT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
  StatusLights *lights = services_test::start_status_lights();
  // Lets the service's thread start before the caller sends a frame or takes a heap or time
  // baseline.
  vTaskDelay(10);
  return lights;
}

// The light that 16-bit PWM values show.
LightSample shown(uint16_t red, uint16_t green, uint16_t blue) {
  LightSample sample;
  // Expected values go through the same conversion to timer counts for each channel, so tests can
  // write 16-bit duties and compare them with recorded samples.
  sample.red = world::light_counts(red, kPeriod);
  sample.green = world::light_counts(green, kPeriod);
  sample.blue = world::light_counts(blue, kPeriod);
  return sample;
}

std::string text(const LightSample &s) {
  return "r=" + std::to_string(s.red) + " g=" + std::to_string(s.green) + " b=" + std::to_string(s.blue);
}

// Settled changes of the light from `from_ns` on.
std::vector<LightSample> settled_from(const link_test::Outcome &out, uint64_t from_ns) {
  std::vector<LightSample> kept;
  // Settling works on the whole record and the cut comes after it, so changes just before from_ns
  // are still taken into account.
  for (const LightSample &s : world::settled(out.light, kSettledNs)) {
    if (s.at_ns >= from_ns) kept.push_back(s);
  }
  return kept;
}

uint64_t now_ns() { return vcore_now_ns(); }

// One preset from the host on a freshly booted service, run for `run_ms`:
// when the frame was sent and the light's settled changes from then on.
struct PresetRun {
  uint64_t sent_at = 0;
  std::vector<LightSample> changes;
};

PresetRun run_host_preset(StatusLightsPreset preset, uint8_t red, uint8_t green, uint8_t blue, TickType_t run_ms) {
  PresetRun run;
  const link_test::Outcome out = link_test::run(
      [&] {
        boot();
        // Taken before the frame is sent, so every change the preset causes lies at or after this
        // time and survives the cut in settled_from.
        run.sent_at = now_ns();
        host_sends_light(run_preset_bytes(preset, red, green, blue));
        vTaskDelay(run_ms);
      },
      host_announcing_lights());
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  // After a halt the list stays empty, and the size assertions in the callers then stop the test
  // before anything is indexed.
  if (!out.result.halted) run.changes = settled_from(out, run.sent_at);
  return run;
}

size_t count(const std::string &text, const std::string &needle) {
  size_t n = 0;
  // The search moves on by one character after a match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(StatusLights, BlinkShowsTheColourAtOnceThenBlack500msLaterAndTheColourAgainAfter1000ms) {
  // 2100 ms hold the five changes at 0, 500, 1000, 1500 and 2000 ms, with 100 ms to spare.
  const auto [sent_at, changes] = run_host_preset(StatusLightsPresetBlink, 255, 0, 0, 2100);
  ASSERT_GE(changes.size(), 5u);
  const LightSample red = shown(65535, 0, 0);
  EXPECT_TRUE(changes[0].same_light(red)) << text(changes[0]);
  EXPECT_LT(changes[0].at_ns - sent_at, 3 * kMs) << "at once: the frame's time and one loop pass";
  for (size_t n = 1; n < 5; ++n) {
    // Odd changes are black and even ones red. Each time is measured from the first change rather
    // than the previous one, so drift that adds up over four half periods must still stay within 1
    // ms.
    EXPECT_TRUE(changes[n].same_light(n % 2 ? LightSample{} : red)) << n << ": " << text(changes[n]);
    EXPECT_NEAR(static_cast<double>(changes[n].at_ns - changes[0].at_ns) / kMs, 500.0 * n, 1.0) << n;
  }
}

// One expected point of the curve: an 8-bit colour component at a brightness in percent, and the
// 16-bit duty it must give.
struct BrightnessCell {
  uint8_t component;
  uint8_t percent;
  uint16_t value;
};

class StatusLightsCurve : public testing::TestWithParam<BrightnessCell> {};

void PrintTo(const BrightnessCell &c, std::ostream *os) {
  *os << "c=" << int(c.component) << " at " << int(c.percent) << "%";
}

// Values computed apart, in single precision step by step:
// p = 1.85th power of b, times 257; x = c * p; x + 4; x + 0.5; truncated.
// The cells from (76, 34) on are those where the summary formula
// trunc(c * 257 * b^1.85 + 4.5) computed at once is one count off.
TEST_P(StatusLightsCurve, ScaleFollowsTheStepsOfTheFormula) {
  const BrightnessCell c = GetParam();
  EXPECT_EQ(status_lights_scale_component(c.component, status_lights_normalize_brightness(c.percent)), c.value);
}

// Component 1 at 100% gives 1 * 257 + 4 + 0.5 = 261.5, cut to 261. Two cases leave the plain
// formula: component 0 stays 0 instead of becoming 4, and 255 at 100% would reach 65539 but is
// held at 65535. At 0% the power is 0, so any other component ends at 4.
INSTANTIATE_TEST_SUITE_P(
    Cells, StatusLightsCurve,
    testing::Values(BrightnessCell{0, 100, 0}, BrightnessCell{0, 0, 0}, BrightnessCell{255, 100, 65535},
                    BrightnessCell{1, 100, 261}, BrightnessCell{255, 50, 18183}, BrightnessCell{200, 50, 14262},
                    BrightnessCell{255, 0, 4}, BrightnessCell{1, 0, 4}, BrightnessCell{128, 75, 19324},
                    BrightnessCell{17, 33, 566}, BrightnessCell{100, 1, 9}, BrightnessCell{76, 34, 2659},
                    BrightnessCell{228, 34, 7968}, BrightnessCell{116, 46, 7092}, BrightnessCell{235, 48, 15539},
                    BrightnessCell{154, 54, 12663}, BrightnessCell{144, 59, 13947}, BrightnessCell{244, 64, 27468},
                    BrightnessCell{251, 72, 35134}, BrightnessCell{103, 78, 16721}, BrightnessCell{139, 87, 27613},
                    BrightnessCell{218, 88, 44231}, BrightnessCell{229, 89, 47443}, BrightnessCell{153, 98, 37883}));

TEST(StatusLightsCurve, BrightnessOutsideZeroToOneIsClamped) {
  EXPECT_EQ(status_lights_normalize_brightness(100), 1.0f);
  EXPECT_EQ(status_lights_scale_component(255, 1.5f), 65535);
  EXPECT_EQ(status_lights_scale_component(10, -0.5f), 4);
  // NaN compares false with both bounds, so a plain pair of comparisons could let it through. The
  // expected 4 is the result for brightness 0.
  EXPECT_EQ(status_lights_scale_component(10, __builtin_nanf("")), 4);
}

// Brightness applies at once to a running preset, is kept while nothing
// runs (nothing is written then) and applies to the next preset.
TEST(StatusLights, BrightnessChangesTheRunningColourAtOnceAndWaitsWhileNothingRuns) {
  // Static locals can be used in a lambda without being captured, which is how the body hands its
  // times to the checks after the run.
  static uint64_t dimmed_at, off_at, bright_while_off_at, green_at;
  auto out = link_test::run(
      [] {
        boot();
        host_sends_light(run_preset_bytes(StatusLightsPresetStaticColor, 255, 0, 0));
        vTaskDelay(100);
        dimmed_at = now_ns();
        host_sends_light(set_brightness_bytes(50));
        vTaskDelay(100);
        off_at = now_ns();
        host_sends_light(run_preset_bytes(StatusLightsPresetOff, 0, 0, 0));
        vTaskDelay(100);
        bright_while_off_at = now_ns();
        // Sent while no preset runs: it must write nothing now, yet still decide the duties of the
        // next colour.
        host_sends_light(set_brightness_bytes(34));
        vTaskDelay(100);
        green_at = now_ns();
        host_sends_light(run_preset_bytes(StatusLightsPresetStaticColor, 0, 76, 228));
        vTaskDelay(100);
      },
      host_announcing_lights());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const auto changes = settled_from(out, dimmed_at);
  // Exactly three: the dimmed red, the dark after Off and the new colour. The red shown at full
  // brightness came before dimmed_at and is cut off.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0].same_light(shown(18183, 0, 0))) << text(changes[0]);
  EXPECT_LT(changes[0].at_ns - dimmed_at, 3 * kMs);
  EXPECT_TRUE(changes[1].dark()) << text(changes[1]);
  EXPECT_LT(changes[1].at_ns - off_at, 3 * kMs);
  // 76 and 228 at 34% are two cells of the curve table, 2659 and 7968. At the earlier 50% they
  // would be higher, so this shows that the value sent during the pause was kept.
  EXPECT_TRUE(changes[2].same_light(shown(0, 2659, 7968))) << text(changes[2]);
  EXPECT_GT(changes[2].at_ns, green_at);
  // Goes through the raw record instead of the settled one, so that even a brief write between the
  // two times is caught.
  for (const LightSample &s : out.light) {
    EXPECT_FALSE(s.at_ns > bright_while_off_at && s.at_ns < green_at) << "written while no preset ran";
  }
}

TEST(StatusLights, BrightnessZeroLeavesNonZeroComponentsAtDuty4) {
  static uint64_t sent_at;
  auto out = link_test::run(
      [] {
        boot();
        host_sends_light(set_brightness_bytes(0));
        // The brightness must have been taken in before the colour arrives; otherwise the colour
        // could first show at full brightness and add a second change.
        vTaskDelay(20);
        sent_at = now_ns();
        host_sends_light(run_preset_bytes(StatusLightsPresetStaticColor, 255, 0, 1));
        vTaskDelay(50);
      },
      host_announcing_lights());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const auto changes = settled_from(out, sent_at);
  ASSERT_EQ(changes.size(), 1u);
  // 255 and 1 both end at 4 because only the added constant is left, while the zero component
  // stays fully off.
  EXPECT_TRUE(changes[0].same_light(shown(4, 0, 4))) << text(changes[0]);
}

TEST(StatusLights, OffWithNothingRunningLeavesTheLightDark) {
  auto out = link_test::run(
      [] {
        boot();
        // Off is sent with full white, so a service that showed the colour bytes of this command
        // would be noticed.
        host_sends_light(run_preset_bytes(StatusLightsPresetOff, 255, 255, 255));
        vTaskDelay(50);
      },
      host_announcing_lights());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  // The message is built only when the check fails, which means the record is not empty and
  // front() is valid.
  EXPECT_TRUE(out.light.empty()) << text(out.light.front());
}

// The triangle level 1..128, 127..0 over 256 steps of 10 ms; red (200) and
// blue (255) follow it, green (100, under 128) stays dark.
TEST(StatusLights, FadeFollowsTheTriangleOnComponentsOf128AndMore) {
  // 2600 ms give about 260 steps of 10 ms, enough for the 258 that are checked.
  const std::vector<LightSample> changes = run_host_preset(StatusLightsPresetFade, 200, 100, 255, 2600).changes;
  ASSERT_GE(changes.size(), 258u);
  // Two steps beyond the 256 of one cycle check the wrap: step 256 is step 0 again with level 1.
  // Neighbouring levels differ even there, so each step makes one change and the index equals the
  // step number.
  for (unsigned t = 0; t < 258; ++t) {
    const unsigned step = t % 256;
    // The peak is 128 at step 127; step 128 already gives 127, and step 255 gives 0, which is
    // dark.
    const uint8_t level = step < 128 ? static_cast<uint8_t>(step + 1) : static_cast<uint8_t>(255 - step);
    const uint16_t value = status_lights_scale_component(level, 1.0f);
    // Red 200 and blue 255 are expected at the same level: a component only decides whether its
    // channel takes part, not how bright it gets.
    const LightSample expected = shown(value, 0, value);
    ASSERT_TRUE(changes[t].same_light(expected)) << "step " << t << ": " << text(changes[t]);
    EXPECT_NEAR(static_cast<double>(changes[t].at_ns - changes[0].at_ns) / kMs, 10.0 * t, 1.0) << t;
  }
}

TEST(StatusLights, RainbowStartsAtHue1AndStepsEvery16ms) {
  // The colour 1, 2, 3 in the command plays no part in the expected result, which comes from the
  // hue alone.
  const std::vector<LightSample> changes = run_host_preset(StatusLightsPresetRainbowGradient, 1, 2, 3, 300).changes;
  ASSERT_GE(changes.size(), 2u);
  const Color first = color_hsv_to_rgb({1, 255, 16, 0});
  EXPECT_TRUE(changes[0].same_light(shown(status_lights_scale_component(first.r, 1.0f),
                                          status_lights_scale_component(first.g, 1.0f),
                                          status_lights_scale_component(first.b, 1.0f))))
      << text(changes[0]);
  // The hue changes every step; the converted colour only every few.
  for (size_t n = 1; n < changes.size(); ++n) {
    const double gap = static_cast<double>(changes[n].at_ns - changes[n - 1].at_ns) / kMs;
    // A gap must be close to a whole number of 16 ms steps, with 1/16 of a step, or 1 ms, allowed:
    // 48 ms gives 3.0 and passes, 40 ms gives 2.5 and fails.
    EXPECT_NEAR(gap / 16.0, std::round(gap / 16.0), 1.0 / 16) << n;
  }
}

// A new preset replaces the running one at once (its own period from then
// on); Off ends it; every preset instance is freed again.
TEST(StatusLights, ANewPresetReplacesTheRunningOneAndOffFreesIt) {
  static uint64_t green_at, off_at;
  static size_t heap_before, heap_after;
  auto out = link_test::run(
      [] {
        StatusLights *lights = boot();
        // Measured after boot, so the service's own memory is part of the baseline and only what
        // the presets leave behind can make a difference.
        heap_before = link_test::heap_free();
        status_lights_run_preset(lights, StatusLightsPresetBlink, {0, 0, 255, 255});
        // Shorter than the blink's first 500 ms phase, so green replaces blue while blue is still
        // lit.
        vTaskDelay(200);
        green_at = now_ns();
        status_lights_run_preset(lights, StatusLightsPresetStaticColor, {0, 255, 0, 255});
        // Long enough for four blink phases; if the old preset were still running, its writes
        // would add to the two changes expected below.
        vTaskDelay(2000);
        off_at = now_ns();
        status_lights_run_preset(lights, StatusLightsPresetOff, {0, 0, 0, 0});
        // Gives the service time to handle Off and free the preset before the heap is read again.
        vTaskDelay(20);
        heap_after = link_test::heap_free();
      },
      host_announcing_lights());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const auto changes = settled_from(out, green_at);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].same_light(shown(0, 65535, 0))) << text(changes[0]);
  EXPECT_LT(changes[0].at_ns - green_at, 2 * kMs);
  EXPECT_TRUE(changes[1].dark());
  EXPECT_GE(changes[1].at_ns, off_at);
  EXPECT_EQ(heap_after, heap_before);
}

// A link error ends the running preset and darkens the light for good.
TEST(StatusLights, ALinkErrorStopsThePresetAndThePwm) {
  static uint64_t failed_at;
  static std::vector<uint16_t> red_duties;
  static IntercomStatus status;
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        services_test::start_status_lights();
        vTaskDelay(10);
        host_sends_light(run_preset_bytes(StatusLightsPresetBlink, 255, 0, 255));
        vTaskDelay(100);
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(true, now); });
        // The link needs time to notice that the host has gone quiet, so the status is polled for
        // up to 7000 ms. The blink is left running meanwhile.
        services_test::wait_until([intercom] { return link_test::status(intercom) != IntercomStatusOk; }, 7000);
        status = link_test::status(intercom);
        failed_at = now_ns();
        vTaskDelay(5);
        // A preset still running would go on writing the red duty.
        for (int n = 0; n < 12; ++n) {
          // Twelve readings 100 ms apart span more than one full blink period of 1000 ms, so a
          // running blink would show both of its duties. The duty is read directly because the
          // light can stay dark with the PWM stopped while duties are still written.
          red_duties.push_back(link_test::chip().mcpwm().duty(0));
          vTaskDelay(100);
        }
      },
      host_announcing_lights());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(status, IntercomStatusErrorTimeout);
  ASSERT_FALSE(out.light.empty());
  EXPECT_TRUE(out.light.back().dark());
  EXPECT_LT(out.light.back().at_ns, failed_at + 3 * kMs) << "the blink went on after the error";
  ASSERT_EQ(red_duties.size(), 12u);
  // Compared with the first reading and not with 0: the duty may keep its last value, it just must
  // not change.
  for (uint16_t duty : red_duties) EXPECT_EQ(duty, red_duties.front());
}

struct BadFrame {
  const char *name;
  std::vector<uint8_t> payload;
};

void PrintTo(const BadFrame &f, std::ostream *os) { *os << f.name; }

class StatusLightsHostLimits : public testing::TestWithParam<BadFrame> {};

// A host frame outside the command's limits is dropped with a Warn; the
// device goes on and the next valid command runs.
TEST_P(StatusLightsHostLimits, AFrameOutsideTheLimitsIsNotActedOn) {
  static BadFrame frame;
  static uint64_t valid_at;
  // A static's initialiser runs only once, but this body runs for each parameter, so the frame is
  // assigned separately every time.
  frame = GetParam();
  auto out = link_test::run(
      [] {
        boot();
        host_sends_light(frame.payload);
        vTaskDelay(50);
        valid_at = now_ns();
        host_sends_light(run_preset_bytes(StatusLightsPresetStaticColor, 0, 0, 255));
        vTaskDelay(50);
      },
      host_announcing_lights());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  // Exactly one warning, so the bad frame was reported and the valid one after it was not.
  EXPECT_EQ(count(out.log, "[W][StatusLights]"), 1u) << out.log;
  // Starts at 0 to take in the whole run, so light caused by the bad frame would appear as an
  // additional or too early change.
  const auto changes = settled_from(out, 0);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_GT(changes[0].at_ns, valid_at);
  EXPECT_TRUE(changes[0].same_light(shown(0, 0, 65535))) << text(changes[0]);
}

// Each frame breaks one limit: the length (0, 5 or 7 bytes instead of 6), the command id (2 and
// 0xFF, above 0 and 1), the preset (5) or the brightness (101, just over 100).
INSTANTIATE_TEST_SUITE_P(
    Frames, StatusLightsHostLimits,
    testing::Values(BadFrame{"Empty", {}}, BadFrame{"FiveBytes", {0, 1, 0, 0, 255}},
                    BadFrame{"SevenBytes", {0, 1, 0, 0, 255, 255, 0}}, BadFrame{"IdTwo", {2, 1, 0, 0, 255, 255}},
                    BadFrame{"IdFF", {0xFF, 1, 0, 0, 255, 255}}, BadFrame{"PresetFive", {0, 5, 0, 0, 255, 255}},
                    BadFrame{"Brightness101", {1, 101, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<BadFrame> &info) { return info.param.name; });

}  // namespace

namespace {

// One wrong local call and the text that the log must contain after the halt. The call is a plain
// function pointer, so its lambdas cannot capture and get the service as an argument.
struct Misuse {
  const char *name;
  void (*call)(StatusLights *lights);
  const char *reason;
};

void PrintTo(const Misuse &m, std::ostream *os) { *os << m.name; }

class StatusLightsMisuse : public testing::TestWithParam<Misuse> {};

// The local call's preconditions are the firmware's own invariants: fatal.
TEST_P(StatusLightsMisuse, StopsTheSystem) {
  static Misuse misuse;
  misuse = GetParam();
  auto out = link_test::run(
      [] {
        StatusLights *lights = boot();
        misuse.call(lights);
        // Reached only if the call came back; a fatal check ends the run before this line.
        ADD_FAILURE() << "returned";
      },
      host_announcing_lights());
  EXPECT_TRUE(out.result.halted);
  EXPECT_NE(out.log.find(misuse.reason), std::string::npos) << out.log;
}

// Each call has one fault only: the null instance comes with a valid preset, and preset 5 with a
// valid instance. The same preset number from the host is merely dropped with a warning.
INSTANTIATE_TEST_SUITE_P(
    Calls, StatusLightsMisuse,
    testing::Values(Misuse{"NullInstance",
                           [](StatusLights *) { status_lights_run_preset(nullptr, StatusLightsPresetOff, {}); },
                           "vuno_check failed"},
                    Misuse{"PresetFive", [](StatusLights *l) { status_lights_run_preset(l, 5, {}); },
                           "vuno_check failed"}),
    [](const testing::TestParamInfo<Misuse> &info) { return info.param.name; });

}  // namespace
