// The Wi-Fi commands (channels 1 and 2): scan, join, leave and state each
// send one request and print its answer; tap bridges channel 2 to a Linux
// TAP device, so that the namespace holding it is the host computer on the
// device's Wi-Fi network.
#include <iterator>
#include <optional>
#include <sstream>

#include "host_command.h"
#include "host_intercom/clients/wifi.h"

namespace host_tools {
namespace {

namespace wifi = host_intercom::wifi;
using Say = std::function<void(const std::string &)>;

std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// One request; done once its answer has come (printed as one line).
class RequestCommand final : public HostCommand {
 public:
  RequestCommand(wifi::RequestType type, std::vector<uint8_t> request) : type_(type), request_(std::move(request)) {}

  Progress step(host_intercom::Engine &engine, const Say &say) override {
    if (!sent_) {
      if (!engine.send(wifi::kControlChannel, request_)) return Progress::Waiting;
      sent_ = true;
    }
    if (!answer_) return Progress::Waiting;
    say(wifi::describe(*answer_));
    return Progress::Done;
  }

  void on_event(const host_intercom::Event &event) override {
    if (!sent_ || answer_) return;
    const std::optional<wifi::Response> response = response_of(event);
    if (response && response->type == static_cast<uint8_t>(type_)) answer_ = response;
  }

 private:
  wifi::RequestType type_;
  std::vector<uint8_t> request_;
  bool sent_ = false;
  std::optional<wifi::Response> answer_;
};

// state: the last backend information the device sent, or an answer once
// one comes.
class StateCommand final : public HostCommand {
 public:
  Progress step(host_intercom::Engine &, const Say &say) override {
    const std::optional<wifi::Response> &last = wifi_host().last_state();
    if (!last) return Progress::Waiting;
    say(wifi::describe(*last));
    return Progress::Done;
  }
};

class TapCommand final : public HostCommand {
 public:
  explicit TapCommand(std::string name) : name_(std::move(name)) {}
  Progress step(host_intercom::Engine &, const Say &say) override {
    std::string error;
    if (wifi_host().open_tap(name_, &error)) {
      say("wifi tap: frames of channel 2 on " + name_);
    } else {
      say("wifi tap: " + error);
    }
    return Progress::Done;
  }

 private:
  std::string name_;
};

}  // namespace

std::optional<wifi::Response> response_of(const host_intercom::Event &event) {
  const std::vector<uint8_t> *payload = nullptr;
  if (const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event)) {
    if (frame->channel == wifi::kControlChannel) payload = &frame->payload;
  } else if (const auto *record = std::get_if<host_intercom::event::RecordReceived>(&event)) {
    if (record->channel == wifi::kControlChannel) payload = &record->record;
  }
  if (payload == nullptr) return std::nullopt;
  return wifi::decode_response(*payload);
}

void WifiHost::on_event(const host_intercom::Event &event) {
  const std::optional<wifi::Response> response = response_of(event);
  if (response && response->type == static_cast<uint8_t>(wifi::RequestType::BackendInfo)) last_state_ = response;
  const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event);
  if (frame == nullptr || frame->channel != wifi::kDataChannel) return;
  const std::optional<std::vector<uint8_t>> whole = framer_.add(frame->payload);
  if (whole && tap_.is_open() && !tap_.write(whole->data(), whole->size())) ++dropped_;
}

void WifiHost::step(host_intercom::Engine &engine) {
  if (!tap_.is_open()) return;
  uint8_t buffer[2048];
  // A bounded batch per pass, so the link's own work goes on meanwhile.
  for (int n = 0; n < 16; ++n) {
    const long got = tap_.read(buffer, sizeof buffer, 0);
    if (got <= 0) return;
    wifi::WifiClient client(engine);
    if (!client.send_frame(std::span<const uint8_t>(buffer, static_cast<size_t>(got)))) ++dropped_;
  }
}

bool WifiHost::open_tap(const std::string &name, std::string *error) { return tap_.open(name, error); }

WifiHost &wifi_host() {
  static WifiHost host;
  return host;
}

std::unique_ptr<HostCommand> make_wifi_command(std::string_view arguments, std::string *error) {
  const std::vector<std::string> words = words_of(arguments);
  const std::string verb = words.empty() ? std::string() : words[0];
  if (verb == "scan" && words.size() == 1) {
    return std::make_unique<RequestCommand>(wifi::RequestType::Scan, wifi::encode_request(wifi::RequestType::Scan));
  }
  if (verb == "leave" && words.size() == 1) {
    return std::make_unique<RequestCommand>(wifi::RequestType::Disconnect,
                                            wifi::encode_request(wifi::RequestType::Disconnect));
  }
  if (verb == "init" && words.size() == 1) {
    return std::make_unique<RequestCommand>(wifi::RequestType::Init, wifi::encode_request(wifi::RequestType::Init));
  }
  if (verb == "state" && words.size() == 1) return std::make_unique<StateCommand>();
  if (verb == "tap" && words.size() == 2) return std::make_unique<TapCommand>(words[1]);
  if (verb == "join" && (words.size() == 2 || words.size() == 3 || words.size() == 4)) {
    // join SSID (open), join SSID PASSPHRASE (wpa2), join SSID PASSPHRASE SECURITY
    uint8_t security = static_cast<uint8_t>(words.size() == 2 ? wifi::Security::Open : wifi::Security::Wpa2);
    if (words.size() == 4 && !wifi::parse_security(words[3], &security)) {
      return *error = "unknown security " + words[3], nullptr;
    }
    const std::string passphrase = words.size() >= 3 ? words[2] : std::string();
    return std::make_unique<RequestCommand>(wifi::RequestType::Connect,
                                            wifi::encode_connect(words[1], passphrase, security));
  }
  *error = "usage: wifi init | scan | join SSID [PASSPHRASE [SECURITY]] | leave | state | tap NAME";
  return nullptr;
}

}  // namespace host_tools
