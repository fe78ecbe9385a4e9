// Typed client of channel 0: the device's input events (buttons, the
// five-position switch, the knob), one 4-byte record per frame, device to
// host.
//
//   byte 0: device (0 button, 1 switch, 2 knob); byte 1: reserved
//   button: byte 2 the button (0 Ok, 1 Back, 2 Start), byte 3 the action
//           (0 press, 1 release)
//   switch: byte 2 the position entered (0 Yaro, 1 Status, 2 Off, 3 Apps,
//           4 Settings); byte 3 carries nothing
//   knob:   bytes 2-3 the counts moved since the last event, signed
//           16-bit little-endian (four counts a detent)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "host_intercom/engine.h"

namespace host_intercom::input {

inline constexpr uint8_t kChannel = 0;
inline constexpr size_t kRecordSize = 4;

enum class Button : uint8_t { Ok = 0, Back = 1, Start = 2 };
enum class Action : uint8_t { Press = 0, Release = 1 };
enum class SwitchPosition : uint8_t { Yaro = 0, Status = 1, Off = 2, Apps = 3, Settings = 4 };

struct ButtonEvent {
  Button button;
  Action action;
  bool operator==(const ButtonEvent &) const = default;
};
struct SwitchEvent {
  SwitchPosition position;
  bool operator==(const SwitchEvent &) const = default;
};
struct KnobEvent {
  int16_t delta;  // positive: clockwise
  bool operator==(const KnobEvent &) const = default;
};
using InputEvent = std::variant<ButtonEvent, SwitchEvent, KnobEvent>;

// One channel-0 payload as an event; none when it is not a record (another
// size, an unknown device or value). Thread-safe.
std::optional<InputEvent> decode(std::span<const uint8_t> payload);

// The event of an engine event: a frame on channel 0 that decodes.
// Thread-safe.
std::optional<InputEvent> from_event(const Event &event);

// "button Ok press", "switch Off", "knob +4". Thread-safe.
std::string describe(const InputEvent &event);

// The 4 bytes the device sends for `event` (for tests and tools).
// Thread-safe.
std::array<uint8_t, kRecordSize> encode(const InputEvent &event);

}  // namespace host_intercom::input
