// The frame relay and the device's own IPv6 interface: which frames go to
// the host and which to the device's stack, channel 2's framing both ways,
// refused and oversized frames, the loop-back guard, the wait for the
// link-local address, and calls on the stack's thread.
#include <gtest/gtest.h>

#include <cstring>

#include "lwip/ip6_addr.h"
#include "lwip/pbuf.h"
#include "lwip/stats.h"
#include "lwip/tcpip.h"
#include "vuno/heap.h"
#include "vuno/thread.h"
#include "wifi_fixture.h"

namespace wifi_test {
namespace {

using link_test::Outcome;

constexpr uint8_t kAllNodes[6] = {0x33, 0x33, 0, 0, 0, 1};

void expect_clean(const Outcome &outcome) {
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason << "\n" << outcome.log;
}

// The host sends one frame on channel 2 as a transfer.
void host_sends(const std::vector<uint8_t> &frame) {
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) {
    EXPECT_TRUE(engine.send(2, frame));
    if (frame.size() % 1019 == 0) {
      EXPECT_TRUE(engine.send(2, std::vector<uint8_t>()));
    }
  });
}

// The host's raw channel-2 payloads (or part of them) as sizes.
std::vector<size_t> payload_sizes() {
  std::vector<size_t> sizes;
  for (const auto &payload : host_payloads()) sizes.push_back(payload.size());
  return sizes;
}

uint32_t stack_frames_received() {
  LOCK_TCPIP_CORE();
  const uint32_t received = lwip_stats.ip6.recv;
  UNLOCK_TCPIP_CORE();
  return received;
}

TEST(WifiRelay, AShortFrameReachesTheHostPaddedTo60BytesWithZeros) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    // A longer frame first leaves its bytes in the driver's receive buffer.
    const std::vector<uint8_t> ipv4 = ethernet_frame(kStationMac, kPeerMac, 0x0800, 100, 0xA0);
    const std::vector<uint8_t> arp = ethernet_frame(kBroadcast, kPeerMac, 0x0806, 42, 0x10);
    peer().send(ipv4);
    peer().send(arp);
    ASSERT_TRUE(wait_until([] { return host_payloads().size() == 2; }, 1000));
    EXPECT_EQ(host_payloads()[0], ipv4);
    std::vector<uint8_t> padded = arp;
    padded.resize(60, 0);
    EXPECT_EQ(host_payloads()[1], padded);
  });
  expect_clean(outcome);
}

TEST(WifiRelay, Ipv6GoesToTheDeviceAndEverythingElseToTheHost) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    const uint32_t before = stack_frames_received();
    const std::vector<uint8_t> ipv6 = ethernet_frame(kAllNodes, kPeerMac, 0x86DD, 90);
    const std::vector<uint8_t> ipv4 = ethernet_frame(kStationMac, kPeerMac, 0x0800, 90);
    const std::vector<uint8_t> other = ethernet_frame(kStationMac, kPeerMac, 0x88B5, 90);
    for (const auto *frame : {&ipv6, &ipv4, &other}) peer().send(*frame);
    ASSERT_TRUE(wait_until([] { return host_payloads().size() == 2; }, 1000));
    vTaskDelay(20);
    EXPECT_EQ(host_payloads(), (std::vector<std::vector<uint8_t>>{ipv4, other}));
    EXPECT_EQ(stack_frames_received(), before + 1);
  });
  expect_clean(outcome);
}

TEST(WifiRelay, FramesOf1514And1019BytesCrossBothWaysWhole) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    std::vector<std::vector<uint8_t>> sent;
    for (size_t length : {1514u, 1019u, 1018u, 1518u}) {
      sent.push_back(ethernet_frame(kPeerMac, kStationMac, 0x0800, length, static_cast<uint8_t>(length)));
      host_sends(sent.back());
    }
    ASSERT_TRUE(wait_until([&] { return peer_frames(0x0800).size() == sent.size(); }, 1000));
    EXPECT_EQ(peer_frames(0x0800), sent);

    for (size_t length : {1514u, 1019u, 1018u}) {
      peer().send(ethernet_frame(kStationMac, kPeerMac, 0x0800, length, static_cast<uint8_t>(length)));
    }
    ASSERT_TRUE(wait_until([] { return host_payloads().size() == 5; }, 1000));
    EXPECT_EQ(payload_sizes(), (std::vector<size_t>{1019, 495, 1019, 0, 1018}));
    const std::vector<uint8_t> whole = ethernet_frame(kStationMac, kPeerMac, 0x0800, 1514, 1514 & 0xFF);
    const std::vector<std::vector<uint8_t>> payloads = host_payloads();
    std::vector<uint8_t> joined = payloads[0];
    joined.insert(joined.end(), payloads[1].begin(), payloads[1].end());
    EXPECT_EQ(joined, whole);
  });
  expect_clean(outcome);
}

size_t heartbeats_seen() {
  size_t seen = 0;
  for (const auto &[at, event] : link_test::events()) {
    if (std::holds_alternative<host_intercom::event::HeartbeatSeen>(event)) ++seen;
  }
  return seen;
}

// Right after a heartbeat the air starts sending frames for the host
// faster than the link carries them, for 8 s: the relay waits for the link
// on the SDK's command-engine thread, which runs above the link's
// heartbeat, and still the next heartbeat (due 5 s on) keeps its turn, so
// the host (7 s without one) never gives the link up.
TEST(WifiRelay, AStreamFromTheAirForTheHostLeavesTheLinksHeartbeatItsTurn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "8 s of a full host link take longer than a test may under the address sanitizer; the sim "
                  "preset runs this case";
#endif
  const Outcome outcome = run([] {
    start();
    connect_home();
    const size_t before = heartbeats_seen();
    ASSERT_TRUE(wait_until([before] { return heartbeats_seen() > before; }, 6000));
    const std::vector<uint8_t> frame = ethernet_frame(kStationMac, kPeerMac, 0x0800, 1514);
    const size_t payloads_before = host_payloads().size();
    const uint64_t from = now_ms();
    while (now_ms() - from < 8000) {
      peer().send(frame);  // two link frames a millisecond: the link carries 1.1
      vTaskDelay(1);
    }
    for (const auto &[at, event] : link_test::events()) {
      EXPECT_FALSE(std::holds_alternative<host_intercom::event::HeartbeatMissed>(event));
    }
    EXPECT_GE(heartbeats_seen(), before + 2);
    EXPECT_GT(host_payloads().size() - payloads_before, 7000u) << "the stream filled the link";
  });
  expect_clean(outcome);
}

TEST(WifiRelay, AHostFrameTheNetworkProcessorRefusesIsCountedAndLogged) {
  const Outcome outcome = run([] {
    start();  // not associated: the network processor refuses frames
    for (int n = 0; n < 3; ++n) host_sends(ethernet_frame(kPeerMac, kStationMac, 0x0800, 60));
    ASSERT_TRUE(wait_until([] { return instance()->drop_count == 3; }, 1000));
    EXPECT_TRUE(peer_frames(0x0800).empty());
    vTaskDelay(10);  // the last line
  });
  expect_clean(outcome);
  for (const char *total : {"1", "2", "3"}) {
    EXPECT_NE(find(outcome.log, std::string("[W][Wifi] \033[0mDropped packet (") + total + " total), reason: 0x3"),
              std::string::npos)
        << total << outcome.log;
  }
}

TEST(WifiRelay, AHostFrameLongerThan1518IsDroppedAndTheNextOneGoes) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    const std::vector<uint8_t> full(1019, 0xEE);
    link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) {
      EXPECT_TRUE(engine.send(2, full));
      EXPECT_TRUE(engine.send(2, std::vector<uint8_t>(500, 0xEE)));  // 1519 bytes in all
    });
    const std::vector<uint8_t> next = ethernet_frame(kPeerMac, kStationMac, 0x0800, 1518, 7);
    host_sends(next);
    ASSERT_TRUE(wait_until([] { return peer_frames(0x0800).size() == 1; }, 1000));
    EXPECT_EQ(peer_frames(0x0800)[0], next);
    EXPECT_EQ(instance()->oversize_count, 1u);
  });
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[W][Wifi] \033[0mDropped oversized frame from host (1 total)"), std::string::npos);
}

// The host has not announced channel 2: frames for it are dropped and
// counted, and the command engine goes on with the device's own frames.
TEST(WifiRelay, FramesForAHostThatCannotTakeThemAreDroppedWithoutWaiting) {
  const Outcome outcome = run(
      [] {
        start();
        connect_home();
        for (int n = 0; n < 5; ++n) peer().send(ethernet_frame(kBroadcast, kPeerMac, 0x0806, 42));
        const uint32_t before = stack_frames_received();
        peer().send(ethernet_frame(kAllNodes, kPeerMac, 0x86DD, 90));
        ASSERT_TRUE(wait_until([&] { return stack_frames_received() == before + 1; }, 10));
        EXPECT_EQ(instance()->host_drop_count, 5u);
        EXPECT_TRUE(host_payloads().empty());
      },
      {.announce = {1}});
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[W][Wifi] \033[0mHost not ready, dropped frame (1 total)"), std::string::npos);
}

TEST(WifiNet, TheLinkLocalAddressPassesDuplicateDetectionDespiteTheEcho) {
  const Outcome outcome = run([] {
    start();
    const uint64_t sent = now_ms();
    connect_home();
    // The join (800 ms), then duplicate detection (about a second).
    EXPECT_LT(now_ms() - sent, 800u + 5000u);
    EXPECT_EQ(link_local_state(), IP6_ADDR_PREFERRED);
    // Once preferred, a frame from the device's own MAC to a group passes.
    const uint32_t before = stack_frames_received();
    peer().send(ethernet_frame(kAllNodes, kStationMac, 0x86DD, 90));
    ASSERT_TRUE(wait_until([&] { return stack_frames_received() == before + 1; }, 100));
  });
  expect_clean(outcome);
  const size_t dropped = find(outcome.log, "[W][Wifi] \033[0mDropping packet");
  EXPECT_NE(dropped, std::string::npos);
  const size_t valid = find(outcome.log, "[D][Wifi] \033[0mIPv6 address is valid");
  EXPECT_NE(valid, std::string::npos);
  EXPECT_LT(dropped, valid);
  EXPECT_EQ(find(outcome.log, "Dropping packet", valid), std::string::npos);
  EXPECT_EQ(find(outcome.log, "Duplicate IPv6 address detected"), std::string::npos);
  EXPECT_NE(find(outcome.log, "[I][Wifi] \033[0mIPv6 link-local addr: FE80::17:91FF:FE7A:1"), std::string::npos);
}

// After a loss the address must pass duplicate detection again before the
// state is Connected; the valid state it had must not end the wait early.
TEST(WifiNet, AReassociationWaitsForTheAddressAgain) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    nwp_sim_inject_module_state(0x90, 1);
    ASSERT_TRUE(wait_until([] { return instance()->state == WifiBackendStateReconnecting; }, 1000));
    const uint64_t associated = now_ms();
    nwp_sim_inject_module_state(0x80, 0);
    ASSERT_TRUE(wait_until([] { return instance()->state == WifiBackendStateConnected; }, 10000));
    EXPECT_EQ(link_local_state(), IP6_ADDR_PREFERRED);
    EXPECT_GE(now_ms() - associated, 900u);
  });
  expect_clean(outcome);
  const size_t second = find(outcome.log, "IPv6 link-local addr", find(outcome.log, "IPv6 link-local addr") + 1);
  EXPECT_NE(second, std::string::npos);
  EXPECT_EQ(find(outcome.log, "IPv6 configuration failed"), std::string::npos);
}

TEST(WifiNet, AChainOfTwoBuffersReachesTheNetworkProcessorWhole) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    const std::vector<uint8_t> frame = ethernet_frame(kPeerMac, kStationMac, 0x88B5, 1000, 3);
    LOCK_TCPIP_CORE();
    pbuf *head = pbuf_alloc(PBUF_RAW, 14, PBUF_RAM);
    pbuf *tail = pbuf_alloc(PBUF_RAW, 986, PBUF_RAM);
    std::memcpy(head->payload, frame.data(), 14);
    std::memcpy(tail->payload, frame.data() + 14, 986);
    pbuf_cat(head, tail);
    EXPECT_EQ(instance()->netif.linkoutput(&instance()->netif, head), ERR_OK);
    pbuf_free(head);
    UNLOCK_TCPIP_CORE();
    ASSERT_EQ(peer_frames(0x88B5).size(), 1u);
    EXPECT_EQ(peer_frames(0x88B5)[0], frame);
  });
  expect_clean(outcome);
}

TEST(WifiNet, TheInterfaceHasTheSettingsOfTheWifiLink) {
  const Outcome outcome = run([] {
    start();
    LOCK_TCPIP_CORE();
    const netif &wl = instance()->netif;
    EXPECT_EQ(wl.name[0], 'W');
    EXPECT_EQ(wl.name[1], 'L');
    EXPECT_EQ(wl.mtu, 1500);
    EXPECT_EQ(wl.flags & 0x6A, 0x6A);
    EXPECT_EQ(wl.hwaddr_len, 6);
    EXPECT_EQ(std::memcmp(wl.hwaddr, kStationMac, 6), 0);
    EXPECT_EQ(netif_default, &wl);
    EXPECT_FALSE(netif_is_up(&wl));
    UNLOCK_TCPIP_CORE();
  });
  expect_clean(outcome);
}

// Two threads run calls on the stack's thread at once: each resumes only
// after its own call has run.
TEST(WifiNet, EachCallerOfTheStacksThreadResumesAfterItsOwnCall) {
  static bool ran[2];
  static bool seen[2];
  ran[0] = ran[1] = seen[0] = seen[1] = false;
  const Outcome outcome = run([] {
    start();
    auto caller = [](void *context) -> int32_t {
      const intptr_t which = reinterpret_cast<intptr_t>(context);
      wifi_net_tcpip_callback(
          [](void *call) {
            const intptr_t n = reinterpret_cast<intptr_t>(call);
            if (n == 0) vTaskDelay(5);  // the first call takes its time
            ran[n] = true;
            wifi_net_tcpip_unlock();
          },
          context);
      seen[which] = ran[which];
      return 0;
    };
    VunoThread *low = vuno_thread_alloc_ex("caller low", 1024, caller, reinterpret_cast<void *>(0));
    vuno_thread_set_priority(low, static_cast<VunoThreadPriority>(11));
    VunoThread *high = vuno_thread_alloc_ex("caller high", 1024, caller, reinterpret_cast<void *>(1));
    vuno_thread_set_priority(high, static_cast<VunoThreadPriority>(20));
    vuno_thread_start(low);
    vTaskDelay(1);  // the first call runs
    vuno_thread_start(high);
    ASSERT_TRUE(wait_until([] { return ran[0] && ran[1]; }, 100));
    vTaskDelay(1);
    EXPECT_TRUE(seen[0]);
    EXPECT_TRUE(seen[1]);
  });
  expect_clean(outcome);
}

TEST(WifiNet, WithoutTheStationsMacTheHooksRefuseAndFramesAreDropped) {
  const Outcome outcome = run(
      [] {
        start();
        send(request(WifiRequestTypeInit));
        send(connect_request("home", "correct horse", WifiSecurityModeWpa2));
        ASSERT_TRUE(wait_responses(2, 5000));
        EXPECT_EQ(responses()[0][1], WifiStatusError);
        EXPECT_EQ(responses()[1][1], WifiStatusError);
        // The network processor joined by other means still hands frames on.
        ASSERT_EQ(sl_net_set_credential(SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID, SL_NET_WIFI_PSK, "correct horse", 13),
                  SL_STATUS_OK);
        sl_wifi_client_configuration_t configuration = {};
        std::memcpy(configuration.ssid.value, "home", 4);
        configuration.ssid.length = 4;
        configuration.security = SL_WIFI_WPA2;
        configuration.credential_id = SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID;
        ASSERT_EQ(sl_wifi_connect(SL_WIFI_CLIENT_INTERFACE, &configuration, 5000), SL_STATUS_OK);
        peer().send(ethernet_frame(kStationMac, kPeerMac, 0x86DD, 90));
        peer().send(ethernet_frame(kStationMac, kPeerMac, 0x0800, 90));
        ASSERT_TRUE(wait_until([] { return instance()->rx_drop_count == 2; }, 100));
        EXPECT_TRUE(host_payloads().empty());
      },
      {.before = [] { nwp_sim_inject_fault(NwpCommand::MacAddress, 0x77, kNwpFaultForever); }});
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[E][Wifi] \033[0mFailed to initialise Wifi: 77"), std::string::npos);
  EXPECT_NE(find(outcome.log, "[E][Wifi] \033[0mFailed to bring Wifi interface UP: 11"), std::string::npos);
}

}  // namespace
}  // namespace wifi_test
