/*
 * Converts the 4-byte records of the input channel to typed events and back, and words them for
 * people. Byte 0 holds the kind and the last two bytes the content, in the same layout for decode
 * and encode.
 */
#include "host_intercom/clients/input.h"

#include <cstdio>

namespace host_intercom::input {
namespace {

enum : uint8_t { kButton = 0, kSwitch = 1, kKnob = 2 };

const char *button_name(Button b) {
  switch (b) {
    case Button::Ok: return "Ok";
    case Button::Back: return "Back";
    case Button::Start: return "Start";
  }
  return "?";
}

const char *position_name(SwitchPosition p) {
  switch (p) {
    case SwitchPosition::Yaro: return "Yaro";
    case SwitchPosition::Status: return "Status";
    case SwitchPosition::Off: return "Off";
    case SwitchPosition::Apps: return "Apps";
    case SwitchPosition::Settings: return "Settings";
  }
  return "?";
}

}  // namespace

// Byte 1 isn't looked at, though encode writes it as 0. A wrong length, an unknown kind or an
// out-of-range value gives nullopt.
std::optional<InputEvent> decode(std::span<const uint8_t> payload) {
  if (payload.size() != kRecordSize) return std::nullopt;
  switch (payload[0]) {
    case kButton:
      // Checked before the casts, so button 3 or action 2 is dropped instead of becoming an enum
      // value without a name.
      if (payload[2] > 2 || payload[3] > 1) return std::nullopt;
      return ButtonEvent{static_cast<Button>(payload[2]), static_cast<Action>(payload[3])};
    case kSwitch:
      if (payload[2] > 4) return std::nullopt;
      return SwitchEvent{static_cast<SwitchPosition>(payload[2])};
    case kKnob:
      // Low byte first. FE FF gives 0xFFFE, which the cast to int16_t turns into -2.
      return KnobEvent{static_cast<int16_t>(payload[2] | payload[3] << 8)};
    default:
      return std::nullopt;
  }
}

std::optional<InputEvent> from_event(const Event &event) {
  const auto *frame = std::get_if<event::FrameReceived>(&event);
  if (frame == nullptr || frame->channel != kChannel) return std::nullopt;
  return decode(frame->payload);
}

std::string describe(const InputEvent &event) {
  char text[48];
  if (const auto *b = std::get_if<ButtonEvent>(&event)) {
    std::snprintf(text, sizeof text, "button %s %s", button_name(b->button),
                  b->action == Action::Press ? "press" : "release");
  } else if (const auto *s = std::get_if<SwitchEvent>(&event)) {
    std::snprintf(text, sizeof text, "switch %s", position_name(s->position));
  } else {
    // The plus flag shows the direction for both signs, as in "knob +3" and "knob -2".
    std::snprintf(text, sizeof text, "knob %+d", std::get<KnobEvent>(event).delta);
  }
  return text;
}

std::array<uint8_t, kRecordSize> encode(const InputEvent &event) {
  if (const auto *b = std::get_if<ButtonEvent>(&event)) {
    return {kButton, 0, static_cast<uint8_t>(b->button), static_cast<uint8_t>(b->action)};
  }
  if (const auto *s = std::get_if<SwitchEvent>(&event)) return {kSwitch, 0, static_cast<uint8_t>(s->position), 0};
  // Going through the unsigned type splits the bit pattern without shifting a negative number: -2
  // is 0xFFFE and goes out as FE FF.
  const auto raw = static_cast<uint16_t>(std::get<KnobEvent>(event).delta);
  return {kKnob, 0, static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8)};
}

}  // namespace host_intercom::input
