// ble: the host's side of channel 5 for a person. "ble up" brings BLE up
// (Init, the four services with a few values, Enable); "ble show" prints the
// state and every mirrored value; "ble set SERVICE INDEX TEXT" changes a
// value; "ble enable|disable|forget|status" and "ble rename NAME" are the
// system commands. The host's copy keeps answering the central's writes
// (ble_host(), fed every event by the tool).
#include <cctype>
#include <charconv>
#include <cstdio>
#include <deque>
#include <iterator>
#include <sstream>

#include "host_command.h"
#include "host_intercom/clients/ble.h"
#include "host_intercom/clients/ble_host.h"

namespace host_tools {
namespace {

namespace hb = host_intercom::ble;

// Splits at whitespace; a run of it counts once, and blank text gives an empty list. The braces
// matter: with parentheses the line would declare a function, not a stream.
std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Gives quoted text when every byte is printable, otherwise at most 16 bytes in hexadecimal: the
// bytes 1 and 171 show as 01 AB, and a value of 17 bytes shows 16 of them and then " ...". An
// empty value counts as not printable, so it ends up as "(empty)" and not as a bare pair of
// quotes.
std::string shown(const std::vector<uint8_t> &value) {
  bool printable = !value.empty();
  for (uint8_t b : value) printable = printable && std::isprint(b);
  if (printable) return "\"" + std::string(value.begin(), value.end()) + "\"";
  std::string out;
  // Holds the longest piece exactly: a space, two digits and the terminator.
  char buf[4];
  for (size_t n = 0; n < value.size() && n < 16; ++n) {
    std::snprintf(buf, sizeof buf, n ? " %02X" : "%02X", value[n]);
    out += buf;
  }
  return value.size() > 16 ? out + " ..." : out.empty() ? "(empty)" : out;
}

// Sends its frames once the device has opened channel 5.
class BleCommand final : public HostCommand {
 public:
  BleCommand(std::string verb, std::vector<hb::Frame> frames) : verb_(std::move(verb)), frames_(std::move(frames)) {}

  Progress step(host_intercom::Engine &engine, const std::function<void(const std::string &)> &say) override {
    // Answered from the host's own copy, so it neither needs the channel to be open nor sends
    // anything.
    if (verb_ == "show") {
      say(ble_show());
      return Progress::Done;
    }
    hb::Client client(engine);
    if (!client.ready()) return Progress::Waiting;
    // The start frames are fetched only now that the channel is open; for this verb the
    // constructor was given an empty list.
    if (verb_ == "up") frames_ = ble_host().start();
    for (const hb::Frame &frame : frames_) client.send(frame);
    say("ble: sent " + verb_);
    return Progress::Done;
  }

 private:
  std::string verb_;
  std::vector<hb::Frame> frames_;
};

// Each pair must parse in full, or the whole text is taken literally: "0x0aff" gives the two bytes
// 0A FF, while "0x1g" stays four characters. An odd length, a bare "0x" and a capital X also mean
// text.
std::vector<uint8_t> value_of(const std::string &text) {
  // "0x..." is hexadecimal bytes, anything else the text's bytes.
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x' && text.size() % 2 == 0) {
    std::vector<uint8_t> out;
    for (size_t n = 2; n < text.size(); n += 2) {
      unsigned v = 0;
      const auto [end, ec] = std::from_chars(text.data() + n, text.data() + n + 2, v, 16);
      if (ec != std::errc() || end != text.data() + n + 2) return std::vector<uint8_t>(text.begin(), text.end());
      out.push_back(static_cast<uint8_t>(v));
    }
    return out;
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Replies wait here because the event handler has no engine to send them with: ble_host_on_event()
// appends and ble_host_flush() takes from the front, which keeps their order.
std::deque<hb::Frame> &outbox() {
  static std::deque<hb::Frame> frames;
  return frames;
}

}  // namespace

hb::HostScript &ble_host() {
  static hb::HostScript script;
  return script;
}

void ble_host_on_event(const host_intercom::Event &event) {
  if (const auto frame = hb::from_event(event)) {
    for (hb::Frame &reply : ble_host().on_device_frame(*frame).send) outbox().push_back(std::move(reply));
  }
}

void ble_host_flush(host_intercom::Engine &engine) {
  hb::Client client(engine);
  // Readiness is asked again before each frame; whatever cannot go now keeps its place for a later
  // pass.
  while (!outbox().empty() && client.ready()) {
    client.send(outbox().front());
    outbox().pop_front();
  }
}

std::string ble_show() {
  hb::Mirror &mirror = ble_host().mirror();
  const hb::State &state = mirror.state();
  std::string text = std::string("ble: status ") + hb::status_name(state.status);
  if (!state.central.empty()) text += ", central " + state.central;
  for (size_t s = 0; s < hb::kServiceCount; ++s) {
    const auto service = static_cast<hb::Service>(s);
    text += std::string("\nble: ") + hb::service_name(service) + (mirror.ready(service) ? "" : " (not ready)");
    const auto chars = hb::characteristics(service);
    for (size_t n = 0; n < chars.size(); ++n) {
      text += std::string("\nble:   ") + chars[n].name + " = " + shown(mirror.value(service, n).bytes);
    }
  }
  return text;
}

// Checks the words and, for every verb but "up" and "show", builds the frame here, so a mistake is
// reported when the line is entered and not when its turn comes.
std::unique_ptr<HostCommand> make_ble_command(std::string_view arguments, std::string *error) {
  const std::vector<std::string> words = words_of(arguments);
  const std::string verb = words.empty() ? "" : words[0];
  const auto simple = [&](hb::SystemCommand command) {
    return std::make_unique<BleCommand>(verb, std::vector<hb::Frame>{hb::system_request(command)});
  };
  // These verbs count only when they stand alone; "enable now" falls through to the usage text at
  // the end.
  if (words.size() == 1) {
    if (verb == "up" || verb == "show") return std::make_unique<BleCommand>(verb, std::vector<hb::Frame>{});
    if (verb == "enable") return simple(hb::SystemCommand::Enable);
    if (verb == "disable") return simple(hb::SystemCommand::Disable);
    if (verb == "forget") return simple(hb::SystemCommand::ForgetPairing);
    if (verb == "status") return simple(hb::SystemCommand::GetStatus);
  }
  if (verb == "rename" && words.size() >= 2) {
    const std::string name = std::string(arguments.substr(arguments.find(words[1])));
    return std::make_unique<BleCommand>(verb, std::vector<hb::Frame>{hb::rename_request(name)});
  }
  if (verb == "set" && words.size() >= 4) {
    const auto service = hb::service_from_word(words[1]);
    unsigned index = 0;
    const auto [end, ec] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), index);
    // The parse stops at the first character that is not a digit, so its end must be the word's
    // end: "3x" is refused, not read as 3.
    if (!service || ec != std::errc() || end != words[2].data() + words[2].size()) {
      *error = "set battery|info|nordic|hm10 INDEX VALUE";
      return nullptr;
    }
    std::string text = words[3];
    // The value was split into words, so it is put together again with one space between them,
    // however many were typed.
    for (size_t n = 4; n < words.size(); ++n) text += " " + words[n];
    auto frame = ble_host().mirror().update_frame(*service, static_cast<uint16_t>(index), value_of(text));
    if (!frame) {
      *error = "no such characteristic, or a value it cannot hold";
      return nullptr;
    }
    return std::make_unique<BleCommand>(verb, std::vector<hb::Frame>{*frame});
  }
  *error = "up | show | enable | disable | status | forget | rename NAME | set SERVICE INDEX VALUE";
  return nullptr;
}

}  // namespace host_tools
