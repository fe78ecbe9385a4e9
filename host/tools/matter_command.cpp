// The Matter commands (channel 8): init sends the Initialization with a
// certification declaration; commission opens the device's commissioning
// window and shows the pairing codes it answers, as text and as a QR code
// a phone can scan off the terminal; switch, startup and reset send one
// frame each.
#include <fstream>
#include <iterator>
#include <sstream>

#include "host_command.h"
#include "host_intercom/clients/matter.h"
#include "qr_code.h"

namespace host_tools {
namespace {

namespace matter = host_intercom::matter;
using Say = std::function<void(const std::string &)>;

constexpr char kUsage[] =
    "usage: matter init [DECLARATION_FILE] | commission | switch on|off | startup off|on|toggle|last | reset";

// Splits at runs of white space, so " switch  on " gives "switch" and "on", and blank text gives
// an empty list.
std::vector<std::string> words_of(std::string_view text) {
  // The braces matter: with parentheses this would declare a function named in.
  std::istringstream in{std::string(text)};
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// One frame, sent once the device has opened channel 8.
class SendCommand final : public HostCommand {
 public:
  SendCommand(matter::Frame frame, std::string words) : frame_(std::move(frame)), words_(std::move(words)) {}

  Progress step(host_intercom::Engine &engine, const Say &say) override {
    matter::Client client(engine);
    // A refused send changes nothing here, so the same frame is tried again at the next step.
    if (!client.send(frame_)) return Progress::Waiting;
    say("matter: sent " + words_);
    return Progress::Done;
  }

 private:
  matter::Frame frame_;
  std::string words_;
};

// Commission, then the codes once they come.
class CommissionCommand final : public HostCommand {
 public:
  Progress step(host_intercom::Engine &engine, const Say &say) override {
    // sent_ keeps later steps from asking again while the answer is under way.
    if (!sent_) {
      matter::Client client(engine);
      if (!client.send(matter::commission())) return Progress::Waiting;
      sent_ = true;
    }
    if (!codes_) return Progress::Waiting;
    for (const std::string &line : show_pairing_codes(*codes_)) say(line);
    return Progress::Done;
  }

  void on_event(const host_intercom::Event &event) override {
    // Codes that come before the request are not its answer, and after the first answer later ones
    // are ignored, so what is printed does not change.
    if (!sent_ || codes_) return;
    const std::optional<matter::Message> message = matter::from_event(event);
    if (message && std::holds_alternative<matter::PairingCodes>(*message)) codes_ = std::get<matter::PairingCodes>(*message);
  }

 private:
  bool sent_ = false;
  std::optional<matter::PairingCodes> codes_;
};

// A file that cannot be opened leaves bytes untouched; otherwise its content replaces what was
// there, and an empty file gives an empty vector.
bool read_file(const std::string &path, std::vector<uint8_t> *bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::vector<std::string> show_pairing_codes(const matter::PairingCodes &codes) {
  if (!codes.success) return {"matter: the device could not make its pairing codes"};
  std::vector<std::string> lines = {"matter: manual pairing code " + codes.manual_code,
                                    "matter: QR code " + codes.qr_code};
  const std::optional<QrCode> qr = QrCode::encode(codes.qr_code);
  // A text too long for the encoder only loses the drawing; the two text lines are still shown.
  if (!qr) return lines;
  const std::string drawing = draw_for_terminal(*qr);
  // Counts on each line of the drawing ending in '\n'. After a last line without it, end would be
  // npos, end + 1 would wrap to 0 and the loop would start over without end.
  for (size_t at = 0; at < drawing.size();) {
    const size_t end = drawing.find('\n', at);
    lines.push_back(drawing.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Each verb is matched together with its number of words, so "reset now" falls through to the
// usage text instead of being half obeyed.
std::unique_ptr<HostCommand> make_matter_command(std::string_view arguments, std::string *error) {
  const std::vector<std::string> words = words_of(arguments);
  const std::string verb = words.empty() ? std::string() : words[0];
  const std::string second = words.size() > 1 ? words[1] : std::string();
  if (verb == "init" && words.size() <= 2) {
    std::vector<uint8_t> declaration = matter::test_declaration();
    // The file's content replaces the built-in declaration. On failure the comma operator sets
    // *error first and then returns nullptr.
    if (words.size() == 2 && !read_file(second, &declaration)) return *error = "cannot read " + second, nullptr;
    const std::optional<matter::Frame> frame = matter::initialization(1, "1", declaration);
    if (!frame) return *error = "a declaration has at most 512 bytes", nullptr;
    return std::make_unique<SendCommand>(*frame, std::string(arguments));
  }
  if (verb == "commission" && words.size() == 1) return std::make_unique<CommissionCommand>();
  if (verb == "reset" && words.size() == 1) return std::make_unique<SendCommand>(matter::reset(), "reset");
  if (verb == "switch" && words.size() == 2 && (second == "on" || second == "off")) {
    return std::make_unique<SendCommand>(
        matter::switch_state(second == "on" ? matter::SwitchState::On : matter::SwitchState::Off), "switch " + second);
  }
  if (verb == "startup" && words.size() == 2) {
    static const std::pair<const char *, matter::StartupMode> kModes[] = {{"off", matter::StartupMode::Off},
                                                                          {"on", matter::StartupMode::On},
                                                                          {"toggle", matter::StartupMode::Toggle},
                                                                          {"last", matter::StartupMode::Last}};
    // An unknown mode leaves the loop without a return and ends at the usage text below.
    for (const auto &[word, mode] : kModes) {
      if (second == word) return std::make_unique<SendCommand>(matter::startup_mode(mode), "startup " + second);
    }
  }
  *error = kUsage;
  return nullptr;
}

}  // namespace host_tools
