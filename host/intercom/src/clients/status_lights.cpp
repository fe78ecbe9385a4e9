/*
 * Turns a typed light command into a six-value message and sends it over the engine. parse splits
 * the text into words, checks the verb and its argument, and builds the message through run_preset
 * or set_brightness. Bad input gives nullopt plus, if the caller passed a string for it, a reason
 * followed by the grammar. Client::send then needs a synchronised link and a device that has
 * announced the channel.
 */
#include "host_intercom/clients/status_lights.h"

#include <charconv>
#include <string>
#include <vector>

namespace host_intercom::status_lights {
namespace {

enum : uint8_t { kRunPreset = 0, kSetBrightness = 1 };

// The returned views point into `text`, so its characters must outlive them.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // For the last word find_first_of gives npos, the largest size_t, and min turns that into the
    // end of the text.
    const size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::optional<Rgb> parse_rgb(std::string_view hex) {
  // Only a seven-character word loses its '#'. "#FF800" has the right length but still fails,
  // because from_chars stops at the '#'.
  if (hex.size() == 7 && hex[0] == '#') hex.remove_prefix(1);
  if (hex.size() != 6) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  return Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

}  // namespace

Command run_preset(Preset preset, Rgb color) {
  return {kRunPreset, static_cast<uint8_t>(preset), color.b, color.g, color.r, 0xFF};
}

std::optional<Command> set_brightness(unsigned percent) {
  // Tested before the cast to one byte, which would turn 256 into 0.
  if (percent > kMaxBrightness) return std::nullopt;
  return Command{kSetBrightness, static_cast<uint8_t>(percent), 0, 0, 0, 0};
}

const char *grammar() {
  return "off | static RRGGBB | fade RRGGBB | rainbow | blink RRGGBB | brightness 0..100";
}

std::optional<Command> parse(std::string_view text, std::string *error) {
  const std::vector<std::string_view> words = split_words(text);
  auto fail = [&](const std::string &why) -> std::optional<Command> {
    if (error) *error = why + " (" + grammar() + ")";
    return std::nullopt;
  };
  if (words.empty()) return fail("no light command");
  const std::string_view verb = words[0];
  // Extra words skip this branch, so "off now" ends as an unknown command.
  if ((verb == "off" || verb == "rainbow") && words.size() == 1) {
    return run_preset(verb == "off" ? Preset::Off : Preset::RainbowGradient, {});
  }
  if (verb == "static" || verb == "fade" || verb == "blink") {
    if (words.size() != 2) return fail("'" + std::string(verb) + "' takes one colour");
    const std::optional<Rgb> color = parse_rgb(words[1]);
    if (!color) return fail("not a colour: " + std::string(words[1]));
    const Preset preset = verb == "static" ? Preset::StaticColor : verb == "fade" ? Preset::Fade : Preset::Blink;
    return run_preset(preset, *color);
  }
  if (verb == "brightness" && words.size() == 2) {
    unsigned percent = 0;
    const std::string_view n = words[1];
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), percent);
    if (ec == std::errc() && end == n.data() + n.size()) {
      // A number above the limit falls through to the same error as text that is no number.
      if (auto command = set_brightness(percent)) return command;
    }
    return fail("not a brightness: " + std::string(n));
  }
  return fail("unknown light command: " + std::string(text));
}

bool Client::ready() const {
  return engine_.state() == LinkState::Synchronised && engine_.device_announced(kChannel);
}

bool Client::send(const Command &command) { return ready() && engine_.send(kChannel, command); }

}  // namespace host_intercom::status_lights
