// Channels 1 and 2, the Wi-Fi service: the input is a sequence of host
// frames (see frame_stream.h); an odd channel byte sends the payload on
// channel 1 (requests), an even one on channel 2 (Ethernet frames, 1019-byte
// payloads continuing a frame). The service runs on the Wi-Fi fixture with
// the station joined to the air's network "home" before the first input.
//
// Each channel-1 request of the request's size must be answered with its
// type (a scan and a join at their end); any other size is dropped. After
// each input the service must still serve: an Init request is answered
// with the station's MAC, and while the station is joined a probe frame the
// host sends on channel 2 (after an empty payload that ends any frame the
// input left open) reaches the access point's network unchanged. An input
// that left the network is followed by a join that must succeed.
#include <algorithm>
#include <cstring>
#include <string>

#include "frame_stream.h"
#include "fuzz_device.h"
#include "intercom.h"
#include "vuno/record.h"
#include "vuno/state.h"
#include "wifi_fixture.h"

namespace {

// A join that the network processor times out ends within 20 s.
constexpr uint32_t kAnswerLimitMs = 25000;
Intercom *intercom = nullptr;
size_t heap_idle = 0;

size_t answers_of(uint8_t type) {
  size_t count = 0;
  for (const std::vector<uint8_t> &response : wifi_test::responses()) count += response[0] == type ? 1 : 0;
  return count;
}

void send_on(uint8_t channel, const std::vector<uint8_t> &payload) {
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) {
    if (!engine.send(channel, payload)) fuzz_device::fault("the engine refused");
  });
}

void setup() {
  wifi_test::start();
  intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  if (!wifi_test::wait_until(
          [] {
            return link_test::engine().device_announced(IntercomChannelIdWifiControl) &&
                   link_test::engine().device_announced(IntercomChannelIdWifiData);
          },
          5000)) {
    fuzz_device::fault("channels 1 and 2 were not opened");
  }
  wifi_test::connect_home();
  if (!wifi_test::wait_until([] { return wifi_test::instance()->state == WifiBackendStateConnected; }, 5000)) {
    fuzz_device::fault("the station did not join");
  }
  fuzz_device::settle(100);
  heap_idle = link_test::heap_free();
}

bool joined() { return wifi_test::instance()->state == WifiBackendStateConnected; }

void probe() {
  const size_t inits = answers_of(WifiRequestTypeInit);
  send_on(IntercomChannelIdWifiControl, wifi_test::request(WifiRequestTypeInit));
  if (!wifi_test::wait_until([&] { return answers_of(WifiRequestTypeInit) > inits; }, kAnswerLimitMs)) {
    fuzz_device::fault("the probe Init was not answered");
  }
  for (const std::vector<uint8_t> &response : wifi_test::responses()) {
    if (response[0] != WifiRequestTypeInit) continue;
    if (response.size() != WIFI_RESPONSE_SIZE || response[1] != WifiStatusOk ||
        memcmp(&response[4], wifi_test::kStationMac, 6) != 0) {
      fuzz_device::fault("the probe Init's answer");
    }
  }
  if (!joined()) return;
  wifi_test::peer().clear();
  const std::vector<uint8_t> frame =
      wifi_test::ethernet_frame(wifi_test::kPeerMac, wifi_test::kStationMac, 0x88B5, 80, 0x5C);
  send_on(IntercomChannelIdWifiData, {});
  send_on(IntercomChannelIdWifiData, frame);
  const bool arrived = wifi_test::wait_until(
      [&] {
        const auto &received = wifi_test::peer().received();
        return std::find(received.begin(), received.end(), frame) != received.end();
      },
      1000);
  // A frame may find the station leaving; only a joined station must relay.
  if (!arrived && joined()) fuzz_device::fault("the probe frame did not reach the network");
}

// An input that left the network is followed by a join, so that the next
// one meets a station that relays; the network is still there, so the
// join must succeed.
void rejoin() {
  if (joined()) return;
  const size_t joins = answers_of(WifiRequestTypeConnect);
  send_on(IntercomChannelIdWifiControl, wifi_test::connect_request("home", "correct horse", WifiSecurityModeWpa2));
  if (!wifi_test::wait_until([&] { return answers_of(WifiRequestTypeConnect) > joins && joined(); }, kAnswerLimitMs)) {
    fuzz_device::fault("the station does not join its network again");
  }
}

void one_input(const uint8_t *data, size_t size) {
  rejoin();
  for (const fuzz_device::HostFrame &frame : fuzz_device::cut_frames(data, size, 8)) {
    const uint8_t channel = frame.channel % 2 == 1 ? IntercomChannelIdWifiControl : IntercomChannelIdWifiData;
    const bool request = channel == IntercomChannelIdWifiControl && frame.payload.size() == WIFI_REQUEST_SIZE;
    const uint8_t type = request ? frame.payload[0] : 0;
    const size_t answers = request ? answers_of(type) : 0;
    send_on(channel, frame.payload);
    if (request && !wifi_test::wait_until([&] { return answers_of(type) > answers; }, kAnswerLimitMs)) {
      fuzz_device::fault("a request was not answered");
    }
  }
  probe();
  IntercomStatus status;
  vuno_state_get(intercom_get_state(intercom), &status);
  if (status != IntercomStatusOk) fuzz_device::fault("the host link left Ok");
  // Frames of the network and the device's own stack settle in their time.
  if (!wifi_test::wait_until([] { return link_test::heap_free() == heap_idle; }, 2000)) {
    fuzz_device::fault("firmware heap not back: " + std::to_string(heap_idle) + " free before, " +
                       std::to_string(link_test::heap_free()) + " after");
  }
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.link = false;  // the fixture's start() brings the link up
  target.check_heap = false;
  target.setup = setup;
  target.one_input = one_input;
  target.run = [](const std::function<void()> &body) { return wifi_test::run(body); };
  return fuzz_device::main(argc, argv, target);
}
