// Typed client of channel 3: status-light commands, 6 bytes each, host to
// device. The device never answers on this channel.
//
//   byte 0: command (0 run a preset, 1 set the brightness)
//   run a preset:       byte 1 the preset (0 off, 1 static colour, 2 fade,
//                       3 rainbow, 4 blink); bytes 2-5 blue, green, red,
//                       alpha (alpha is carried, never shown)
//   set the brightness: byte 1 percent, 0..100; bytes 2-5 carry nothing
//
// The device drops a command outside these limits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host_intercom/engine.h"

namespace host_intercom::status_lights {

inline constexpr uint8_t kChannel = 3;
inline constexpr size_t kCommandSize = 6;
inline constexpr uint8_t kMaxBrightness = 100;

enum class Preset : uint8_t { Off = 0, StaticColor = 1, Fade = 2, RainbowGradient = 3, Blink = 4 };

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb &) const = default;
};

using Command = std::array<uint8_t, kCommandSize>;

// Thread-safe.
Command run_preset(Preset preset, Rgb color);
// None for a percentage above 100. Thread-safe.
std::optional<Command> set_brightness(unsigned percent);

// A command from a person's words: "off", "static RRGGBB", "fade RRGGBB",
// "rainbow", "blink RRGGBB", "brightness PERCENT". None, with `error` set,
// for anything else. Thread-safe.
std::optional<Command> parse(std::string_view words, std::string *error);

// The words' grammar, for a usage line. Thread-safe.
const char *grammar();

// Sends commands over an engine. Not thread-safe (one engine, one thread).
class Client {
 public:
  explicit Client(Engine &engine) : engine_(engine) {}
  // True once the device has opened channel 3 and the link is up.
  bool ready() const;
  // Queues the command; false when the link cannot carry it yet.
  bool send(const Command &command);

 private:
  Engine &engine_;
};

}  // namespace host_intercom::status_lights
