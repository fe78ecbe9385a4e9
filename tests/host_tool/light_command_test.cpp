// The host tool's light command as a person types it, against the
// status-lights service on a virtual device: the light shows what the
// words asked for (read from the light's recorder), and the tool says what
// it sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "host_command.h"
#include "link_fixture.h"
#include "services_fixture.h"
#include "status_lights.h"
#include "task.h"
#include "vcore.h"

namespace {

struct Step {
  std::string line;
  bool red, green, blue;  // which colours are lit afterwards
};

TEST(HostToolLightCommand, TheLightShowsWhatThePersonAsked) {
  static const std::vector<Step> kSteps = {
      {"light static FF0000", true, false, false},
      {"light static 00FF00", false, true, false},
      {"light off", false, false, false},
  };
  static std::vector<std::string> said;
  static std::vector<world::LightSample> after;
  services_test::Setup setup;
  setup.announce = {IntercomChannelIdStatusLights};
  auto out = services_test::run(
      [] {
        ASSERT_TRUE(services_test::start_link());
        services_test::start_service("StatusLightsSrv", "status_lights", 1024, status_lights_srv);
        host_tools::HostCommandRunner runner([](const std::string &line) { said.push_back(line); });
        for (const Step &step : kSteps) {
          runner.add(step.line);
          for (int round = 0; round < 5000 && !runner.idle(); ++round) {
            services_test::pump(
                [&](host_intercom::Engine &, const host_intercom::Event &event, host_intercom::Time) {
                  runner.on_event(event);
                  return false;
                },
                0);
            services_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { runner.step(engine); });
            vTaskDelay(1);
          }
          ASSERT_TRUE(runner.idle()) << step.line;
          vTaskDelay(50);  // the command crosses the link and the light settles
          after.push_back(link_test::light().at(vcore_now_ns()));
        }
      },
      setup);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(after.size(), kSteps.size());
  for (size_t n = 0; n < kSteps.size(); ++n) {
    SCOPED_TRACE(kSteps[n].line);
    EXPECT_EQ(after[n].red != 0, kSteps[n].red);
    EXPECT_EQ(after[n].green != 0, kSteps[n].green);
    EXPECT_EQ(after[n].blue != 0, kSteps[n].blue);
    EXPECT_NE(std::find(said.begin(), said.end(), "light: sent " + kSteps[n].line.substr(6)), said.end());
  }
}

}  // namespace
