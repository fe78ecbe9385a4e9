/*
 * Drives the Wi-Fi client one request at a time: an announcement or answer seen in on_event()
 * schedules the next request through later_, and data frames go to the sink or become a report
 * line.
 */
#include "world_hostlink/host_wifi.h"

#include <cstdio>

namespace world::hostlink {

using host_intercom::Engine;
using host_intercom::wifi::RequestType;

HostWifi::HostWifi(Engine &engine, HostWifiOptions options, Later later)
    : options_(std::move(options)), later_(std::move(later)), client_(engine) {}

bool HostWifi::on_event(const host_intercom::Event &event, std::string *line) {
  line->clear();
  if (const auto *announced = std::get_if<host_intercom::event::ChannelAnnounced>(&event)) {
    if (announced->channel == host_intercom::wifi::kControlChannel) {
      later_([this](Engine &) { (void)client_.init(); });
    }
    // Not claimed, so the caller still reports the announcement.
    return false;
  }
  const host_intercom::wifi::WifiClient::Seen seen = client_.on_event(event);
  if (seen.response) {
    *line = host_intercom::wifi::describe(*seen.response);
    next(static_cast<RequestType>(seen.response->type));
    return true;
  }
  if (seen.malformed) {
    *line = "wifi: a channel-1 frame that is no response";
    return true;
  }
  const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event);
  // A data-channel payload is claimed even when it completes no frame; line then stays empty.
  if (frame == nullptr || frame->channel != host_intercom::wifi::kDataChannel) return false;
  if (seen.frame) {
    if (options_.frame_sink) {
      options_.frame_sink(*seen.frame);
    } else {
      char text[64];
      const std::vector<uint8_t> &bytes = *seen.frame;
      // Bytes 12 and 13 are the EtherType: 08 00 prints as 0x0800. A frame under 14 bytes prints
      // 0x0000.
      std::snprintf(text, sizeof text, "wifi frame: %zu bytes, type 0x%02X%02X", bytes.size(),
                    bytes.size() > 13 ? bytes[12] : 0, bytes.size() > 13 ? bytes[13] : 0);
      *line = text;
    }
  }
  return true;
}

// Looks only at the type of the answer, not its status. Connect has no successor, so the chain
// ends there, or after Scan without an SSID.
void HostWifi::next(RequestType answered) {
  switch (answered) {
    case RequestType::Init:
      later_([this](Engine &) { (void)client_.scan(); });
      return;
    case RequestType::Scan:
      if (options_.ssid.empty()) return;
      later_([this](Engine &) { (void)client_.connect(options_.ssid, options_.passphrase, options_.security); });
      return;
    default:
      return;
  }
}

}  // namespace world::hostlink
