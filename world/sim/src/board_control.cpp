/*
 * Carries operator input to the simulated board and reports its light back. Typed lines go through
 * command, which parses them and calls the input methods; each of those wraps a board call in a
 * closure that post hands to the vcore inbox. In the other direction, the status light's listener
 * stores the newest colour under mutex_, then calls the replaceable listener and the added
 * observers.
 */
#include "world/board_control.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "vcore.h"

namespace world {
namespace {

// The line as the answer shows it: printable ASCII as it is, every other
// byte as \xNN, so that an answer stays one line and sends the person's
// terminal no control sequence of the typist's.
std::string printable(const std::string &line) {
  std::string out;
  for (const char c : line) {
    // Without the cast a byte such as 0xE9 is negative where char is signed, and %02X would format
    // it as FFFFFFE9.
    const unsigned char byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so a typed \x41 can't be mistaken for an escaped
    // byte.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out.push_back(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

bool parse_button(const std::string &word, BoardControl::Button *button) {
  if (word == "ok") *button = BoardControl::Button::Ok;
  else if (word == "back") *button = BoardControl::Button::Back;
  else if (word == "start") *button = BoardControl::Button::Start;
  else return false;
  return true;
}

bool parse_position(const std::string &word, BoardControl::Position *position) {
  if (word == "yaro") *position = BoardControl::Position::Yaro;
  else if (word == "status") *position = BoardControl::Position::Status;
  else if (word == "off") *position = BoardControl::Position::Off;
  else if (word == "apps") *position = BoardControl::Position::Apps;
  else if (word == "settings") *position = BoardControl::Position::Settings;
  else return false;
  return true;
}

void run_action(void *context) {
  auto *action = static_cast<std::function<void()> *>(context);
  (*action)();
  // Frees the closure allocated in post, so the inbox must run each posted action exactly once.
  delete action;
}

}  // namespace

BoardControl::BoardControl(vchip::siwx917::Chip &chip) : chip_(chip) {
  chip_.status_light().set_listener([this](const Rgb &rgb) {
    std::function<void(const Rgb &)> listener;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      light_ = rgb;
      // Copied under the lock and called after its release, so a listener may itself call light or
      // set_light_listener without deadlocking.
      listener = listener_;
    }
    if (listener) listener(rgb);
    for (const auto &observer : observers_) observer(rgb);
  });
}

void BoardControl::add_light_listener(std::function<void(const Rgb &)> listener) {
  observers_.push_back(std::move(listener));
}

void BoardControl::post(std::function<void()> action) {
  vcore_inbox_post(run_action, new std::function<void()>(std::move(action)));
}

void BoardControl::press(Button button) {
  post([this, button] { chip_.board().press(button); });
}
void BoardControl::release(Button button) {
  post([this, button] { chip_.board().release(button); });
}
void BoardControl::set_switch(Position position) {
  post([this, position] { chip_.board().set_switch(position); });
}
void BoardControl::turn_knob(int detents) {
  post([this, detents] { chip_.board().turn_knob(detents); });
}

BoardControl::Rgb BoardControl::light() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return light_;
}

void BoardControl::set_light_listener(std::function<void(const Rgb &)> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

// Only the first two words count, and ok means that the action was posted, not that the board has
// already carried it out.
std::string BoardControl::command(const std::string &line) {
  std::istringstream in(line);
  std::string verb, argument;
  in >> verb >> argument;
  Button button;
  Position position;
  if (verb == "press" && parse_button(argument, &button)) {
    press(button);
    return "ok";
  }
  if (verb == "release" && parse_button(argument, &button)) {
    release(button);
    return "ok";
  }
  if (verb == "switch" && parse_position(argument, &position)) {
    set_switch(position);
    return "ok";
  }
  if (verb == "knob" && !argument.empty()) {
    char *end = nullptr;
    // Trailing characters leave end short of the terminator, so 12x is refused; a number too big
    // for long comes back clamped and fails the range test. Refused values, zero included, fall
    // through to the unknown command answer.
    const long detents = std::strtol(argument.c_str(), &end, 10);
    if (*end == '\0' && detents != 0 && detents >= -1000 && detents <= 1000) {
      turn_knob(static_cast<int>(detents));
      return "ok";
    }
  }
  if (verb == "light") return light_mark(light());
  if (verb == "help" || verb.empty()) {
    return "commands: press|release ok|back|start; switch yaro|status|off|apps|settings; knob N; light";
  }
  return "unknown command: " + printable(line);
}

std::string light_mark(const BoardControl::Rgb &rgb) {
  // Adding 0.5 before the truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  auto level = [](double v) { return static_cast<int>(v * 255.0 + 0.5); };
  char text[96];
  std::snprintf(text, sizeof text, "\033[38;2;%d;%d;%dm\u25CF\033[0m light r=%d g=%d b=%d", level(rgb.red),
                level(rgb.green), level(rgb.blue), level(rgb.red), level(rgb.green), level(rgb.blue));
  return text;
}

}  // namespace world
