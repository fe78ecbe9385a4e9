// The typed clients of channels 0 (input events) and 3 (status-light
// commands): records decoded and encoded byte for byte, a person's light
// words parsed, and everything outside the records refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host_intercom/clients/input.h"
#include "host_intercom/clients/status_lights.h"

namespace {

namespace input = host_intercom::input;
namespace lights = host_intercom::status_lights;

struct InputCase {
  std::vector<uint8_t> bytes;
  std::optional<input::InputEvent> event;
  const char *text;  // describe(), for a decodable record
};

void PrintTo(const InputCase &c, std::ostream *os) {
  for (uint8_t b : c.bytes) *os << int(b) << ' ';
}

class InputRecords : public testing::TestWithParam<InputCase> {};

TEST_P(InputRecords, DecodeDescribeAndEncode) {
  const InputCase &c = GetParam();
  const auto event = input::decode(c.bytes);
  ASSERT_EQ(event.has_value(), c.event.has_value());
  if (!event) return;
  EXPECT_EQ(*event, *c.event);
  EXPECT_EQ(input::describe(*event), c.text);
  const auto encoded = input::encode(*event);
  // The reserved byte (and byte 3 of a switch event) comes back as 0.
  std::vector<uint8_t> expected = c.bytes;
  expected[1] = 0;
  if (expected[0] == 1) expected[3] = 0;
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, InputRecords,
    testing::Values(
        InputCase{{0, 0, 0, 0}, input::ButtonEvent{input::Button::Ok, input::Action::Press}, "button Ok press"},
        InputCase{{0, 0, 2, 1}, input::ButtonEvent{input::Button::Start, input::Action::Release}, "button Start release"},
        InputCase{{0, 9, 1, 0}, input::ButtonEvent{input::Button::Back, input::Action::Press}, "button Back press"},
        InputCase{{1, 0, 2, 0}, input::SwitchEvent{input::SwitchPosition::Off}, "switch Off"},
        InputCase{{1, 0, 4, 7}, input::SwitchEvent{input::SwitchPosition::Settings}, "switch Settings"},
        InputCase{{2, 0, 4, 0}, input::KnobEvent{4}, "knob +4"},
        InputCase{{2, 0, 0xFC, 0xFF}, input::KnobEvent{-4}, "knob -4"},
        InputCase{{2, 0, 0x00, 0x80}, input::KnobEvent{-32768}, "knob -32768"},
        InputCase{{0, 0, 3, 0}, std::nullopt, ""},     // no such button
        InputCase{{0, 0, 0, 2}, std::nullopt, ""},     // no such action
        InputCase{{1, 0, 5, 0}, std::nullopt, ""},     // no such position
        InputCase{{3, 0, 0, 0}, std::nullopt, ""},     // no such device
        InputCase{{0, 0, 0}, std::nullopt, ""},        // short
        InputCase{{0, 0, 0, 0, 0}, std::nullopt, ""},  // long
        InputCase{{}, std::nullopt, ""}));

TEST(InputClient, OnlyFramesOnChannel0AreEvents) {
  const host_intercom::Event on0 = host_intercom::event::FrameReceived{0, {2, 0, 1, 0}};
  const host_intercom::Event on3 = host_intercom::event::FrameReceived{3, {2, 0, 1, 0}};
  const host_intercom::Event other = host_intercom::event::ChannelAnnounced{0};
  ASSERT_TRUE(input::from_event(on0).has_value());
  EXPECT_EQ(*input::from_event(on0), input::InputEvent{input::KnobEvent{1}});
  EXPECT_FALSE(input::from_event(on3).has_value());
  EXPECT_FALSE(input::from_event(other).has_value());
}

struct WordsCase {
  const char *words;
  std::optional<lights::Command> command;
};

void PrintTo(const WordsCase &c, std::ostream *os) { *os << '"' << c.words << '"'; }

class LightWords : public testing::TestWithParam<WordsCase> {};

TEST_P(LightWords, ParseGivesTheCommandBytesOrAnError) {
  const WordsCase &c = GetParam();
  std::string error;
  const auto command = lights::parse(c.words, &error);
  ASSERT_EQ(command.has_value(), c.command.has_value()) << error;
  if (command) {
    EXPECT_EQ(*command, *c.command);
    EXPECT_TRUE(error.empty());
  } else {
    EXPECT_NE(error.find(lights::grammar()), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, LightWords,
    testing::Values(WordsCase{"off", lights::Command{0, 0, 0, 0, 0, 0xFF}},
                    WordsCase{"static ff8000", lights::Command{0, 1, 0x00, 0x80, 0xFF, 0xFF}},
                    WordsCase{"  static   #0000FF ", lights::Command{0, 1, 0xFF, 0x00, 0x00, 0xFF}},
                    WordsCase{"fade c864ff", lights::Command{0, 2, 0xFF, 0x64, 0xC8, 0xFF}},
                    WordsCase{"rainbow", lights::Command{0, 3, 0, 0, 0, 0xFF}},
                    WordsCase{"blink ff0000", lights::Command{0, 4, 0x00, 0x00, 0xFF, 0xFF}},
                    WordsCase{"brightness 0", lights::Command{1, 0, 0, 0, 0, 0}},
                    WordsCase{"brightness 100", lights::Command{1, 100, 0, 0, 0, 0}},
                    WordsCase{"brightness 101", std::nullopt}, WordsCase{"brightness -1", std::nullopt},
                    WordsCase{"brightness 5x", std::nullopt}, WordsCase{"blink", std::nullopt},
                    WordsCase{"blink ff00", std::nullopt}, WordsCase{"blink gg0000", std::nullopt},
                    WordsCase{"static ff0000 00ff00", std::nullopt}, WordsCase{"off now", std::nullopt},
                    WordsCase{"", std::nullopt}, WordsCase{"purple", std::nullopt}));

TEST(StatusLightsClient, CommandsAreSixBytesWithinTheDevicesLimits) {
  EXPECT_EQ(lights::run_preset(lights::Preset::Blink, {1, 2, 3}), (lights::Command{0, 4, 3, 2, 1, 0xFF}));
  EXPECT_EQ(lights::set_brightness(50), (lights::Command{1, 50, 0, 0, 0, 0}));
  EXPECT_FALSE(lights::set_brightness(101).has_value());
  EXPECT_FALSE(lights::set_brightness(1000).has_value());
}

TEST(StatusLightsClient, SendsOnlyOnceTheLinkIsUpAndTheDeviceOpenedChannel3) {
  host_intercom::Engine engine({.control_string = "ab"});
  lights::Client client(engine);
  EXPECT_FALSE(client.ready());
  EXPECT_FALSE(client.send(lights::run_preset(lights::Preset::Off, {})));
  EXPECT_EQ(engine.stats().frames_queued, 0u);
}

}  // namespace
