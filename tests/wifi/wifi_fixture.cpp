/*
 * Runs a test body against the Wi-Fi service on a simulated chip. run() resets the network
 * processor, builds the air and its peer inside the link run, and keeps them with the published
 * states in one RunState, reachable through `state`. start() then brings up the services and
 * subscribes to the state. From there send() puts requests on channel 1, the readers filter the
 * link's recorded events by channel, and the wait functions let virtual time pass. air(), peer()
 * and published() dereference `state` and so need a run in progress.
 */
#include "wifi_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FreeRTOS.h"
#include "lwip/tcpip.h"
#include "network.h"
#include "task.h"
#include "vcore.h"
#include "vuno/pubsub.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace wifi_test {
namespace {

struct RunState {
  std::unique_ptr<world::Air> air;
  std::unique_ptr<world::InProcessPeer> peer;
  std::vector<WifiBackendState> published;
};
RunState *state = nullptr;

void on_published(const void *message, void *) {
  state->published.push_back(*static_cast<const WifiBackendState *>(message));
}

std::vector<std::vector<uint8_t>> payloads_on(uint8_t channel) {
  std::vector<std::vector<uint8_t>> found;
  for (const auto &[at, event] : link_test::events()) {
    if (const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event)) {
      if (frame->channel == channel) found.push_back(frame->payload);
    }
  }
  return found;
}

}  // namespace

link_test::Outcome run(const std::function<void()> &body, const Options &options) {
  nwp_sim_reset();
  // Comes after the reset, so that faults set here last into the run.
  if (options.before) options.before();
  RunState s;
  state = &s;
  link_test::HostOptions host;
  host.announce = options.announce;
  link_test::Outcome outcome = link_test::run(
      [&] {
        s.air = std::make_unique<world::Air>();
        s.peer = std::make_unique<world::InProcessPeer>(*s.air);
        s.air->set_network(s.peer.get());
        s.air->put(world::access_point("home", SL_WIFI_WPA2, "correct horse"));
        body();
      },
      host);
  // The peer was built on the air, so it goes first; `state` is cleared once both are gone.
  s.peer.reset();
  s.air.reset();
  state = nullptr;
  nwp_sim_reset();
  return outcome;
}

world::Air &air() { return *state->air; }
world::InProcessPeer &peer() { return *state->peer; }
const std::vector<WifiBackendState> &published() { return state->published; }
Wifi *instance() { return wifi_instance(); }

void start() {
  VunoThread *hook = vuno_thread_alloc_ex(
      "Hook thread", 512,
      [](void *) -> int32_t {
        network_on_system_start();
        return 0;
      },
      nullptr);
  vuno_thread_start(hook);
  (void)link_test::start_link();
  VunoThread *service = vuno_thread_alloc_service("WifiSrv", 4096, wifi_srv, nullptr);
  vuno_thread_set_appid(service, "wifi");
  vuno_thread_start(service);
  // Waits until the service has created its record. The subscription starts only after that, so
  // states published earlier do not appear in published().
  VunoPubSub *pubsub = static_cast<VunoPubSub *>(vuno_record_open("wifi"));
  (void)vuno_pubsub_subscribe(pubsub, on_published, nullptr);
}

void send(const std::vector<uint8_t> &bytes) {
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) {
    EXPECT_TRUE(engine.send(1, bytes)) << "channel 1 not announced yet";
  });
}

std::vector<uint8_t> request(uint8_t type) {
  std::vector<uint8_t> bytes(WIFI_REQUEST_SIZE, 0);
  bytes[0] = type;
  return bytes;
}

std::vector<uint8_t> connect_request(const std::string &ssid, const std::string &passphrase, uint8_t security) {
  std::vector<uint8_t> bytes = request(WifiRequestTypeConnect);
  // Longer texts are cut to the field, shorter ones stay padded with the zeros from request(). The
  // name takes bytes 1 to 34, the passphrase 35 to 98.
  std::memcpy(bytes.data() + 1, ssid.data(), std::min<size_t>(ssid.size(), 34));
  std::memcpy(bytes.data() + 35, passphrase.data(), std::min<size_t>(passphrase.size(), 64));
  bytes[99] = security;
  return bytes;
}

std::vector<std::vector<uint8_t>> responses() { return payloads_on(1); }
std::vector<std::vector<uint8_t>> host_payloads() { return payloads_on(2); }

std::vector<std::vector<uint8_t>> peer_frames(uint16_t ether_type) {
  std::vector<std::vector<uint8_t>> found;
  for (const std::vector<uint8_t> &frame : peer().received()) {
    if (frame.size() >= 14 && ((frame[12] << 8) | frame[13]) == ether_type) found.push_back(frame);
  }
  return found;
}

bool wait_until(const std::function<bool()> &done, uint32_t limit_ms) {
  // Tests `done` before the limit, so a condition that already holds succeeds even with a limit of
  // 0.
  for (uint32_t waited = 0; !done(); ++waited) {
    if (waited >= limit_ms) return false;
    vTaskDelay(1);
  }
  return true;
}

bool wait_responses(size_t count, uint32_t limit_ms) {
  return wait_until([count] { return responses().size() >= count; }, limit_ms);
}

uint64_t now_ms() { return vcore_now_ns() / 1000000u; }

uint8_t link_local_state() {
  LOCK_TCPIP_CORE();
  const uint8_t state = netif_ip6_addr_state(&instance()->netif, 0);
  UNLOCK_TCPIP_CORE();
  return state;
}

void connect_home() {
  const size_t before = responses().size();
  send(connect_request("home", "correct horse", WifiSecurityModeWpa2));
  // Waits for the Connect answer and the association's report, so that neither is taken for the
  // result of a later step. A failed ASSERT_ leaves only this function; the calling body goes on.
  ASSERT_TRUE(wait_responses(before + 2, 20000));
  ASSERT_EQ(responses()[before][0], WifiRequestTypeConnect);
  ASSERT_EQ(responses()[before][1], WifiStatusOk);
}

std::vector<uint8_t> ethernet_frame(const uint8_t (&destination)[6], const uint8_t (&source)[6],
                                    uint16_t ether_type, size_t length, uint8_t fill) {
  std::vector<uint8_t> frame(length);
  std::memcpy(frame.data(), destination, 6);
  std::memcpy(frame.data() + 6, source, 6);
  frame[12] = static_cast<uint8_t>(ether_type >> 8);
  frame[13] = static_cast<uint8_t>(ether_type);
  // `length` must be at least 14 for the header written above. The cast wraps the count: with fill
  // 255 the payload runs 255, 0, 1.
  for (size_t n = 14; n < length; ++n) frame[n] = static_cast<uint8_t>(fill + n - 14);
  return frame;
}

}  // namespace wifi_test
