// The input service on the virtual chip: buttons and switch through their
// pins and the debounce, the knob through the QEI, every event on
// "input_events" and on channel 0 to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "service_support.h"
#include "task.h"

namespace {

using Button = vchip::siwx917::Board::Button;
using Position = vchip::siwx917::Board::SwitchPosition;
using services_test::EventLog;
using services_test::now_ms;

vchip::siwx917::Board &board() { return link_test::chip().board(); }

link_test::HostOptions host_announcing(std::vector<uint8_t> channels = {IntercomChannelIdInput}) {
  link_test::HostOptions host;
  host.announce = std::move(channels);
  return host;
}

// The link up, the input service running and its start-up events (the
// switch's position, twice) sent; subscribes `log` to "input_events".
Input *boot(EventLog *log) {
  Intercom *intercom = link_test::start_link();
  EXPECT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
  Input *input = services_test::start_input();
  log->subscribe();
  vTaskDelay(20);
  return input;
}

std::vector<std::vector<uint8_t>> bytes_of(const EventLog &log, double from_ms = 0) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto &entry : log.entries) {
    if (entry.at_ms >= from_ms) out.push_back(entry.bytes);
  }
  return out;
}

std::vector<std::vector<uint8_t>> host_bytes(const link_test::Outcome &out, double from_ms = 0) {
  std::vector<std::vector<uint8_t>> frames;
  for (const auto &frame : services_test::timed_frames_on(out, IntercomChannelIdInput)) {
    if (frame.at_ms >= from_ms) frames.push_back(frame.payload);
  }
  return frames;
}

const char *name_of(Button button) {
  switch (button) {
    case Button::Ok: return "Ok";
    case Button::Back: return "Back";
    case Button::Start: return "Start";
  }
  return "?";
}

struct PressCase {
  Button button;
  InputButton id;
  uint32_t hold_ms;
};

void PrintTo(const PressCase &c, std::ostream *os) { *os << name_of(c.button) << " held " << c.hold_ms << " ms"; }

class InputPress : public testing::TestWithParam<PressCase> {};

// A clean press is reported on the eleventh pressed sample of the 2 ms
// debounce, about 22 ms after the edge; the release as long after the
// contact opens. A long hold gives no repeats.
TEST_P(InputPress, PressAndReleaseEachGiveOneEventAndTheAbsoluteState) {
  static PressCase c;
  static EventLog log;
  static double pressed_at, released_at;
  static InputAbsoluteState held, after;
  static size_t heap_before, heap_after;
  c = GetParam();
  log = {};
  auto out = link_test::run(
      [] {
        Input *input = boot(&log);
        heap_before = link_test::heap_free();
        pressed_at = now_ms();
        board().press(c.button);
        vTaskDelay(c.hold_ms);
        held = input_get_absolute_state(input);
        released_at = now_ms();
        board().release(c.button);
        vTaskDelay(60);
        after = input_get_absolute_state(input);
        heap_after = link_test::heap_free();
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const std::vector<std::vector<uint8_t>> expected = {services_test::button_bytes(c.id, InputActionPress),
                                                      services_test::button_bytes(c.id, InputActionRelease)};
  EXPECT_EQ(bytes_of(log, pressed_at), expected);
  EXPECT_EQ(host_bytes(out, pressed_at), expected);
  ASSERT_EQ(bytes_of(log, pressed_at).size(), 2u);
  const auto &entries = log.entries;
  const double press_ms = entries[entries.size() - 2].at_ms - pressed_at;
  const double release_ms = entries.back().at_ms - released_at;
  EXPECT_GE(press_ms, 21.0);
  EXPECT_LE(press_ms, 23.0);
  EXPECT_GE(release_ms, 21.0);
  EXPECT_LE(release_ms, 23.0);
  EXPECT_EQ(held.buttons, 1u << c.id);
  EXPECT_EQ(after.buttons, 0u);
  EXPECT_EQ(after.switch_position, InputSwitchPositionOff);
  EXPECT_EQ(heap_after, heap_before);
}

INSTANTIATE_TEST_SUITE_P(Buttons, InputPress,
                         testing::Values(PressCase{Button::Ok, InputButtonOk, 40},
                                         PressCase{Button::Back, InputButtonBack, 40},
                                         PressCase{Button::Start, InputButtonStart, 40},
                                         PressCase{Button::Ok, InputButtonOk, 2000},
                                         PressCase{Button::Start, InputButtonStart, 2000}),
                         [](const testing::TestParamInfo<PressCase> &info) {
                           return std::string(name_of(info.param.button)) + "Held" +
                                  std::to_string(info.param.hold_ms) + "ms";
                         });

struct BounceCase {
  const char *name;
  std::vector<uint32_t> toggles_ms;  // closed, open, closed, ... durations
  bool reported;
};

void PrintTo(const BounceCase &c, std::ostream *os) { *os << c.name; }

class InputBounce : public testing::TestWithParam<BounceCase> {};

// The count swings up one per pressed sample and down one per released
// one; a contact that never stays closed for 11 samples gives nothing.
TEST_P(InputBounce, ContactShorterThanTheCountsSwingGivesNoEvent) {
  static BounceCase c;
  static EventLog log;
  static double started_at;
  c = GetParam();
  log = {};
  auto out = link_test::run(
      [] {
        boot(&log);
        started_at = now_ms();
        bool closed = true;
        for (uint32_t ms : c.toggles_ms) {
          closed ? board().press(Button::Back) : board().release(Button::Back);
          vTaskDelay(ms);
          closed = !closed;
        }
        board().release(Button::Back);
        vTaskDelay(80);
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const auto events = bytes_of(log, started_at);
  if (c.reported) {
    EXPECT_EQ(events, (std::vector<std::vector<uint8_t>>{services_test::button_bytes(InputButtonBack, InputActionPress),
                                                         services_test::button_bytes(InputButtonBack, InputActionRelease)}));
  } else {
    EXPECT_TRUE(events.empty()) << events.size() << " events";
  }
  EXPECT_EQ(host_bytes(out, started_at), events);
}

INSTANTIATE_TEST_SUITE_P(Contacts, InputBounce,
                         testing::Values(BounceCase{"Blip17ms", {17}, false},
                                         BounceCase{"Chatter5ms", {5, 5, 5, 5, 5, 5, 5}, false},
                                         BounceCase{"ChatterThenShortHold", {3, 3, 3, 3, 15}, false},
                                         BounceCase{"Closed27ms", {27}, true},
                                         BounceCase{"ChatterThenHold", {3, 3, 3, 3, 40}, true}),
                         [](const testing::TestParamInfo<BounceCase> &info) { return info.param.name; });

struct SwitchCase {
  const char *name;
  std::vector<Position> moves;
  std::vector<InputSwitchPosition> entered;
};

void PrintTo(const SwitchCase &c, std::ostream *os) { *os << c.name; }

class InputSwitch : public testing::TestWithParam<SwitchCase> {};

// Only entering a position is an event; leaving one gives none.
TEST_P(InputSwitch, EnteringAPositionIsTheOnlyEvent) {
  static SwitchCase c;
  static EventLog log;
  static double started_at;
  static InputAbsoluteState after;
  c = GetParam();
  log = {};
  auto out = link_test::run(
      [] {
        Input *input = boot(&log);
        started_at = now_ms();
        for (Position position : c.moves) {
          board().set_switch(position);
          vTaskDelay(60);
        }
        after = input_get_absolute_state(input);
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  std::vector<std::vector<uint8_t>> expected;
  for (InputSwitchPosition position : c.entered) expected.push_back(services_test::switch_bytes(position));
  EXPECT_EQ(bytes_of(log, started_at), expected);
  EXPECT_EQ(host_bytes(out, started_at), expected);
  EXPECT_EQ(after.switch_position, c.entered.back());
  EXPECT_EQ(after.buttons, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, InputSwitch,
    testing::Values(SwitchCase{"OffToStatus", {Position::Status}, {InputSwitchPositionStatus}},
                    SwitchCase{"StatusAndBackToOff",
                               {Position::Status, Position::Off},
                               {InputSwitchPositionStatus, InputSwitchPositionOff}},
                    SwitchCase{"EveryPosition",
                               {Position::Yaro, Position::Status, Position::Apps, Position::Settings},
                               {InputSwitchPositionYaro, InputSwitchPositionStatus, InputSwitchPositionApps,
                                InputSwitchPositionSettings}}),
    [](const testing::TestParamInfo<SwitchCase> &info) { return info.param.name; });

struct OrderCase {
  const char *name;
  Button first, second;
  InputButton first_id, second_id;
  // Expected times after the first edge, in the order reported.
  std::vector<InputButton> order;
  std::vector<double> at_ms;
};

void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

class InputDebounceOrder : public testing::TestWithParam<OrderCase> {};

// A key at its bound is reported only while no key before it in the pin
// table is still counting in the same pass: Ok (row 0) holds up Back
// (row 1), Back never holds up Ok.
TEST_P(InputDebounceOrder, AnEarlierRowStillCountingHoldsUpALaterOne) {
  static OrderCase c;
  static EventLog log;
  static double started_at;
  c = GetParam();
  log = {};
  auto out = link_test::run(
      [] {
        boot(&log);
        started_at = now_ms();
        board().press(c.first);
        vTaskDelay(9);
        board().press(c.second);
        vTaskDelay(60);
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  std::vector<EventLog::Entry> events;
  for (const auto &entry : log.entries) {
    if (entry.at_ms >= started_at) events.push_back(entry);
  }
  ASSERT_EQ(events.size(), c.order.size());
  for (size_t n = 0; n < events.size(); ++n) {
    EXPECT_EQ(events[n].bytes, services_test::button_bytes(c.order[n], InputActionPress)) << n;
    EXPECT_NEAR(events[n].at_ms - started_at, c.at_ms[n], 1.0) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InputDebounceOrder,
    testing::Values(OrderCase{"BackCountingDoesNotHoldUpOk", Button::Ok, Button::Back, InputButtonOk, InputButtonBack,
                              {InputButtonOk, InputButtonBack}, {22, 30}},
                    OrderCase{"OkCountingHoldsUpBack", Button::Back, Button::Ok, InputButtonBack, InputButtonOk,
                              {InputButtonOk, InputButtonBack}, {30, 30}}),
    [](const testing::TestParamInfo<OrderCase> &info) { return info.param.name; });

class InputKnob : public testing::TestWithParam<int> {};

// Each movement is reported as the counts moved since the last event (four
// a detent), signed by direction; the absolute state does not change.
TEST_P(InputKnob, DetentsArriveAsSignedDeltasThatSumToTheCountsMoved) {
  static int detents;
  static EventLog log;
  static double started_at;
  static InputAbsoluteState after;
  detents = GetParam();
  log = {};
  auto out = link_test::run(
      [] {
        Input *input = boot(&log);
        started_at = now_ms();
        board().turn_knob(detents);
        vTaskDelay(static_cast<uint32_t>(4 * std::abs(detents)) + 100);
        after = input_get_absolute_state(input);
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const auto events = bytes_of(log, started_at);
  ASSERT_FALSE(events.empty());
  int sum = 0;
  for (const auto &bytes : events) {
    ASSERT_EQ(bytes[0], InputDeviceEncoder);
    EXPECT_EQ(bytes[1], 0);
    const auto delta = static_cast<int16_t>(bytes[2] | bytes[3] << 8);
    EXPECT_NE(delta, 0);
    EXPECT_EQ(delta > 0, detents > 0);
    sum += delta;
  }
  EXPECT_EQ(sum, 4 * detents);
  EXPECT_EQ(host_bytes(out, started_at), events);
  EXPECT_EQ(after.buttons, 0u);
  EXPECT_EQ(after.switch_position, InputSwitchPositionOff);
}

INSTANTIATE_TEST_SUITE_P(Turns, InputKnob, testing::Values(3, -2, 1, -12),
                         [](const testing::TestParamInfo<int> &info) {
                           return (info.param < 0 ? "Back" : "Forward") + std::to_string(std::abs(info.param));
                         });

// A link that has gone down (the host stopped taking frames) still lets
// events reach local subscribers; nothing more goes to the host.
TEST(Input, WithTheLinkDownEventsArePublishedAndNotSent) {
  static EventLog log;
  static double down_at;
  static IntercomStatus status;
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        services_test::start_input();
        log.subscribe();
        vTaskDelay(20);
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(true, now); });
        down_at = now_ms();
        board().press(Button::Ok);
        services_test::wait_until([intercom] { return link_test::status(intercom) != IntercomStatusOk; }, 7000);
        status = link_test::status(intercom);
        board().press(Button::Back);
        vTaskDelay(60);
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(status, IntercomStatusErrorTimeout);
  EXPECT_EQ(bytes_of(log, down_at),
            (std::vector<std::vector<uint8_t>>{services_test::button_bytes(InputButtonOk, InputActionPress),
                                               services_test::button_bytes(InputButtonBack, InputActionPress)}));
  EXPECT_TRUE(host_bytes(out, down_at).empty());
}

// A key held at start shows in the absolute state before the link is up
// (what the update warning reads) and is queued twice: once when read,
// once more when the host can hear it.
TEST(Input, StartHeldAtStartUpIsInTheAbsoluteStateAtOnceAndSentTwice) {
  static EventLog log;
  static InputAbsoluteState before_link;
  auto out = link_test::run(
      [] {
        board().press(Button::Start);
        Input *input = services_test::start_input();
        log.subscribe();
        vTaskDelay(5);
        before_link = input_get_absolute_state(input);
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        vTaskDelay(20);
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(before_link.buttons, InputButtonMaskStart);
  EXPECT_EQ(before_link.switch_position, InputSwitchPositionOff);
  const auto start = services_test::button_bytes(InputButtonStart, InputActionPress);
  const auto off = services_test::switch_bytes(InputSwitchPositionOff);
  const std::vector<std::vector<uint8_t>> expected = {start, off, start, off};
  EXPECT_EQ(bytes_of(log), expected);
  EXPECT_EQ(host_bytes(out), expected);
}

// A key held at start is taken as settled pressed, so its release goes
// through the debounce like any other: one event on the eleventh released
// sample, not at the first sample after the edge.
TEST(Input, AKeyHeldAtStartUpIsReleasedThroughTheDebounce) {
  static EventLog log;
  static double released_at;
  static InputAbsoluteState after;
  auto out = link_test::run(
      [] {
        board().press(Button::Start);
        Input *input = services_test::start_input();
        log.subscribe();
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        vTaskDelay(20);
        released_at = now_ms();
        board().release(Button::Start);
        vTaskDelay(60);
        after = input_get_absolute_state(input);
      },
      host_announcing());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const std::vector<std::vector<uint8_t>> release = {services_test::button_bytes(InputButtonStart, InputActionRelease)};
  EXPECT_EQ(bytes_of(log, released_at), release);
  EXPECT_EQ(host_bytes(out, released_at), release);
  ASSERT_FALSE(log.entries.empty());
  const double release_ms = log.entries.back().at_ms - released_at;
  EXPECT_GE(release_ms, 21.0);
  EXPECT_LE(release_ms, 23.0);
  EXPECT_EQ(after.buttons, 0u);
}

// While the host has not announced channel 0 the loop retries one event
// every 100 ms and the queue fills from the knob's interrupt: a full queue
// drops the new event and counts it, with one Warn for the burst, and the
// service goes on once the host listens.
TEST(Input, AFullQueueDropsAndCountsEventsAndRecoversWhenTheHostListens) {
  static EventLog log;
  static uint32_t dropped_in_burst, dropped_at_end;
  static double second_turn_at;
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        Input *input = services_test::start_input();
        log.subscribe();
        vTaskDelay(20);
        board().turn_knob(20);  // 80 counts, one event each
        vTaskDelay(200);
        dropped_in_burst = input_get_dropped_events(input);
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time) {
          engine.announce(IntercomChannelIdInput);
        });
        vTaskDelay(300);
        second_turn_at = now_ms();
        board().turn_knob(5);
        vTaskDelay(200);
        dropped_at_end = input_get_dropped_events(input);
      },
      host_announcing({IntercomChannelIdStatusLights}));
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_GT(dropped_in_burst, 0u);
  EXPECT_EQ(dropped_at_end, dropped_in_burst);
  // Every count moved either reached the host or was counted as dropped.
  int first_sum = 0, second_sum = 0;
  for (const auto &frame : services_test::timed_frames_on(out, IntercomChannelIdInput)) {
    if (frame.payload[0] != InputDeviceEncoder) continue;
    const int delta = static_cast<int16_t>(frame.payload[2] | frame.payload[3] << 8);
    (frame.at_ms < second_turn_at ? first_sum : second_sum) += delta;
  }
  EXPECT_EQ(first_sum + static_cast<int>(dropped_in_burst), 80);
  EXPECT_EQ(second_sum, 20);
  size_t warns = 0;
  for (size_t at = 0; (at = out.log.find("Event queue full", at)) != std::string::npos; ++at) ++warns;
  EXPECT_EQ(warns, 1u) << out.log;
  EXPECT_NE(out.log.find("[W][Input]"), std::string::npos);
}

}  // namespace

namespace {

TEST(Input, AbsoluteStateOfANullInputStopsTheSystem) {
  auto out = link_test::run([] {
    (void)input_get_absolute_state(nullptr);
    ADD_FAILURE() << "returned";
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_NE(out.log.find("vuno_assert failed"), std::string::npos) << out.log;
}

}  // namespace
