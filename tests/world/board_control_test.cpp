// Board control in-process: inputs reach the pins at the simulation's next
// point, the light is read back, commands are parsed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FreeRTOS.h"
#include "hal_fixture.h"
#include "task.h"
#include "vuno_hal/gpio.h"
#include "vuno_hal/pwm.h"
#include "vuno_hal/resources.h"
#include "world/board_control.h"

namespace {

std::unique_ptr<world::BoardControl> board;

TEST(BoardControl, CommandsDriveTheBoardAndTheLightIsReported) {
  static std::string answers[8];
  static bool ok_level[2], settings_level;
  static int marks;
  auto out = hal_test::run([] {
    board = std::make_unique<world::BoardControl>(hal_test::chip());
    board->set_light_listener([](const world::BoardControl::Rgb &) { ++marks; });
    answers[0] = board->command("press ok");
    vTaskDelay(1);
    ok_level[0] = vuno_hal_gpio_read(&gpio_sw_ok);
    answers[1] = board->command("release ok");
    answers[2] = board->command("switch settings");
    vTaskDelay(1);
    ok_level[1] = vuno_hal_gpio_read(&gpio_sw_ok);
    settings_level = vuno_hal_gpio_read(&gpio_sw_settings);
    vuno_hal_pwm_init();
    vuno_hal_pwm_set_rgb(65535, 0, 0);
    vuno_hal_pwm_start();
    answers[3] = board->command("light");
    answers[4] = board->command("knob 0");
    answers[5] = board->command("press nothing");
    answers[6] = board->command("knob 3");
    vTaskDelay(1);
  });
  board.reset();
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(answers[0], "ok");
  EXPECT_FALSE(ok_level[0]);
  EXPECT_TRUE(ok_level[1]);
  EXPECT_FALSE(settings_level);
  EXPECT_EQ(answers[3], "\033[38;2;255;0;0m\u25CF\033[0m light r=255 g=0 b=0");
  EXPECT_GT(marks, 0);
  EXPECT_EQ(answers[4], "unknown command: knob 0");
  EXPECT_EQ(answers[5], "unknown command: press nothing");
  EXPECT_EQ(answers[6], "ok");
}

// An unknown line is answered on one line, its bytes outside printable
// ASCII (and the backslash that marks them) shown as \xNN: a line break or
// an escape sequence typed or pasted at the console never reaches the
// person's terminal as such.
TEST(BoardControl, AnUnknownLineIsEchoedOnOneLineWithoutControlBytes) {
  struct Case {
    std::string line, answer;
  };
  static const Case cases[] = {
      {"help\xFF\rch", "unknown command: help\\xFF\\x0Dch"},
      {"knob x\r\nlight", "unknown command: knob x\\x0D\\x0Alight"},
      {"press \033[2J", "unknown command: press \\x1B[2J"},
      {"a\\b", "unknown command: a\\x5Cb"},
      {std::string("x\0y", 3), "unknown command: x\\x00y"},
  };
  static std::string answers[std::size(cases)];
  auto out = hal_test::run([] {
    board = std::make_unique<world::BoardControl>(hal_test::chip());
    for (size_t i = 0; i < std::size(cases); ++i) answers[i] = board->command(cases[i].line);
  });
  board.reset();
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(answers[i], cases[i].answer) << i;
}

}  // namespace
