// The firmware-update warning hook with the input and status-lights
// services on the virtual chip, measured from what the status light showed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "service_support.h"
#include "startup_dfu_hook.h"
#include "task.h"
#include "vcore.h"
#include "vuno/pubsub.h"
#include "vuno/record.h"

namespace {

using world::LightSample;

constexpr uint32_t kPeriod = 60000;
constexpr uint64_t kMs = 1'000'000;
constexpr uint32_t kHookStack = 1024;

LightSample shown(uint8_t r, uint8_t g, uint8_t b) {
  LightSample sample;
  sample.red = world::light_counts(status_lights_scale_component(r, 1.0f), kPeriod);
  sample.green = world::light_counts(status_lights_scale_component(g, 1.0f), kPeriod);
  sample.blue = world::light_counts(status_lights_scale_component(b, 1.0f), kPeriod);
  return sample;
}

const LightSample kOrange = shown(255, 165, 0);
const LightSample kRed = shown(255, 0, 0);
const LightSample kDark = {};

std::string text(const LightSample &s) {
  return "r=" + std::to_string(s.red) + " g=" + std::to_string(s.green) + " b=" + std::to_string(s.blue);
}

// The services as the tables start them, Start held or not; the hook last.
VunoThread *boot(bool start_held) {
  services_test::start_scrubber();
  if (start_held) link_test::chip().board().press(vchip::siwx917::Board::Button::Start);
  link_test::start_link();
  services_test::start_input();
  services_test::start_status_lights();
  return services_test::start_hook(startup_dfu_hook_on_system_start, kHookStack);
}

LightSample light_at(const link_test::Outcome &out, uint64_t at_ns) {
  LightSample now;
  for (const LightSample &s : out.light) {
    if (s.at_ns > at_ns) break;
    now = s;
  }
  return now;
}

TEST(StartupDfuHook, WithoutStartHeldTheLightIsNotTouchedAndTheHookEnds) {
  static size_t heap_before, heap_after;
  auto out = link_test::run(
      [] {
        services_test::start_scrubber();
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        services_test::start_input();
        services_test::start_status_lights();
        vTaskDelay(20);
        heap_before = link_test::heap_free();
        services_test::join_hook(services_test::start_hook(startup_dfu_hook_on_system_start, kHookStack));
        vTaskDelay(10);
        heap_after = link_test::heap_free();
      },
      link_test::HostOptions{});
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_TRUE(out.light.empty());
  EXPECT_EQ(heap_after, heap_before);
}

// The subscription to the link's state tells the hook at once that the
// link is up: the warning starts and is switched off straight away.
TEST(StartupDfuHook, StartHeldWithTheLinkAlreadyUpBlinksAndIsAtOnceSwitchedOff) {
  static uint64_t hook_at;
  auto out = link_test::run(
      [] {
        services_test::start_scrubber();
        link_test::chip().board().press(vchip::siwx917::Board::Button::Start);
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        services_test::start_input();
        services_test::start_status_lights();
        vTaskDelay(20);
        hook_at = vcore_now_ns();
        services_test::join_hook(services_test::start_hook(startup_dfu_hook_on_system_start, kHookStack));
        vTaskDelay(1200);
      },
      link_test::HostOptions{});
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_FALSE(out.light.empty());
  bool orange = false;
  for (const LightSample &s : out.light) orange |= s.same_light(kOrange);
  EXPECT_TRUE(orange);
  EXPECT_TRUE(out.light.back().dark()) << text(out.light.back());
  EXPECT_LT(out.light.back().at_ns - hook_at, 5 * kMs);
}

struct TraceCase {
  const char *name;
  link_test::HostOptions host;
  uint32_t host_listens_after_ms;  // 0: from the start
  std::vector<std::pair<uint32_t, LightSample>> expected;  // ms after the first orange
  bool hook_ends;
};

void PrintTo(const TraceCase &c, std::ostream *os) { *os << c.name; }

link_test::HostOptions no_host() {
  link_test::HostOptions host;
  host.attached = false;
  return host;
}

class StartupDfuHookTrace : public testing::TestWithParam<TraceCase> {};

// Start held at boot. Without a host the link fails its synchronisation
// 2000 ms after it started, which ends the blinking preset (dark); at
// 3000 ms the warning enters its red stage and keeps it. A host that comes
// within the 3000 ms ends the warning when the link is up.
TEST_P(StartupDfuHookTrace, TheLightFollowsTheWarningsSteps) {
  static TraceCase c;
  static bool ended;
  c = GetParam();
  auto out = link_test::run(
      [] {
        if (c.host_listens_after_ms != 0) {
          link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(true, now); });
        }
        VunoThread *hook = boot(true);
        if (c.host_listens_after_ms != 0) {
          vTaskDelay(c.host_listens_after_ms);
          link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(false, now); });
        }
        vTaskDelay(8000);
        ended = vuno_thread_get_state(hook) == VunoThreadStateStopped;
        if (ended) vuno_thread_free(hook);
      },
      c.host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_FALSE(out.light.empty());
  const LightSample first = world::settled(out.light, 100'000).front();
  ASSERT_TRUE(first.same_light(kOrange)) << text(first);
  for (const auto &[ms, expected] : c.expected) {
    const LightSample seen = light_at(out, first.at_ns + ms * kMs);
    EXPECT_TRUE(seen.same_light(expected)) << ms << " ms: " << text(seen) << ", expected " << text(expected);
  }
  EXPECT_EQ(ended, c.hook_ends);
}

INSTANTIATE_TEST_SUITE_P(
    Boots, StartupDfuHookTrace,
    testing::Values(TraceCase{"NoHost",
                              no_host(),
                              0,
                              {{250, kOrange},
                               {750, kDark},
                               {1250, kOrange},
                               {1750, kDark},
                               {2500, kDark},
                               {3250, kRed},
                               {7500, kRed}},
                              false},
                    TraceCase{"HostAfter1500ms",
                              link_test::HostOptions{},
                              1500,
                              {{250, kOrange}, {750, kDark}, {1250, kOrange}, {1700, kDark}, {3250, kDark},
                               {7500, kDark}},
                              true}),
    [](const testing::TestParamInfo<TraceCase> &info) { return info.param.name; });

}  // namespace

namespace {

struct Publisher {
  VunoPubSub *events;
  void publish(std::vector<uint8_t> bytes) {
    InputCommonEvent event;
    memcpy(&event, bytes.data(), sizeof event);
    vuno_pubsub_publish(events, &event);
  }
};

// Only Start's release ends the warning; any other input event on
// "input_events" leaves it blinking. (In a boot the service publishes only
// once the link is up, which ends the warning first; here the test
// publishes itself while the link is still down.)
TEST(StartupDfuHook, OnlyTheReleaseOfStartEndsTheWarning) {
  static uint64_t others_at, release_at;
  static bool ended;
  auto out = link_test::run(
      [] {
        VunoThread *hook = boot(true);
        Publisher publisher{static_cast<VunoPubSub *>(vuno_record_open("input_events"))};
        vTaskDelay(600);
        others_at = vcore_now_ns();
        publisher.publish(services_test::button_bytes(InputButtonOk, InputActionRelease));
        publisher.publish(services_test::button_bytes(InputButtonBack, InputActionRelease));
        publisher.publish(services_test::button_bytes(InputButtonStart, InputActionPress));
        publisher.publish(services_test::switch_bytes(InputSwitchPositionStatus));
        publisher.publish(services_test::knob_bytes(4));
        vTaskDelay(700);
        release_at = vcore_now_ns();
        publisher.publish(services_test::button_bytes(InputButtonStart, InputActionRelease));
        vTaskDelay(3000);
        ended = vuno_thread_get_state(hook) == VunoThreadStateStopped;
        if (ended) vuno_thread_free(hook);
      },
      no_host());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const LightSample first = world::settled(out.light, 100'000).front();
  ASSERT_TRUE(first.same_light(kOrange)) << text(first);
  // Still blinking after the other events: orange again at 1000 ms.
  EXPECT_TRUE(light_at(out, first.at_ns + 1250 * kMs).same_light(kOrange));
  for (const LightSample &s : out.light) {
    if (s.at_ns > release_at + 5 * kMs) ADD_FAILURE() << "changed after the warning ended: " << text(s);
  }
  EXPECT_TRUE(light_at(out, release_at + 5 * kMs).dark());
  EXPECT_TRUE(ended);
  EXPECT_LT(others_at, release_at);
}

}  // namespace
