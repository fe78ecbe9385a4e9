/*
 * Brings the BLE services up in order: an Init request, an Init frame for each service once that
 * succeeds, then Enable when the mirror reports them all ready. HostScript only returns frames;
 * the caller sends them and passes the device's frames to on_device_frame.
 */
#include "host_intercom/clients/ble_host.h"

namespace host_intercom::ble {
namespace {

std::vector<uint8_t> text(const char *value) {
  std::vector<uint8_t> out;
  for (; *value != '\0'; ++value) out.push_back(static_cast<uint8_t>(*value));
  return out;
}

}  // namespace

// The UART services have no start values but must be listed, because only listed services get an
// Init frame and count in ready().
std::vector<ServiceValues> default_values() {
  return {
      {Service::DeviceInfo, {{0, text("VUNO-0001")}, {1, text("rev B")}, {2, text("1.0.0")}}},
      {Service::Battery, {{0, {87}}, {1, {0x01, 0x00, 0x00}}}},
      {Service::NordicUart, {}},
      {Service::Hm10Uart, {}},
  };
}

bool HostScript::ready() const {
  for (const ServiceValues &s : values_) {
    if (!mirror_.ready(s.service)) return false;
  }
  return true;
}

std::vector<Frame> HostScript::start() {
  enable_sent_ = false;
  return {system_request(SystemCommand::Init)};
}

HostScript::Step HostScript::on_device_frame(const Frame &frame) {
  Step step;
  const Header &h = frame.header;
  const Mirror::Outcome outcome = mirror_.on_device_frame(frame);
  step.written = outcome.written;
  if (outcome.reply) step.send.push_back(*outcome.reply);
  if (h.source == Source::System && h.frame_type == FrameType::Response) {
    const auto command = static_cast<SystemCommand>(h.command);
    if (command == SystemCommand::Init && h.result) {
      for (const ServiceValues &s : values_) step.send.push_back(mirror_.init_frame(s.service, s.values));
    } else if (command == SystemCommand::Enable) {
      step.enabled = true;
    }
  }
  // Tested after the mirror took the frame, so the last service's Init answer yields Enable in the
  // same step. The flag stops later frames from repeating it.
  if (ready() && !enable_sent_) {
    enable_sent_ = true;
    step.send.push_back(system_request(SystemCommand::Enable));
  }
  return step;
}

}  // namespace host_intercom::ble
