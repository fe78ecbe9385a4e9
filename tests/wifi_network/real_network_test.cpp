// The device on a real Linux network, end to end in real time: the air's
// namespace is the other host on the Wi-Fi network, the host's namespace
// is the host computer behind channel 2. The host model joins the default
// WPA2 network; the Linux IPv6 stack pings the device's link-local
// address; IPv4 pings and a TCP transfer at MTU 1500 cross the relay byte
// for byte; a wrong pass phrase and a vanished access point give their
// answers and states. Needs root and /dev/net/tun: skipped otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>

#include "linux_network.h"

namespace {

using namespace std::chrono_literals;
using wifi_network::LinuxNetwork;

class WifiRealNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = wifi_network::unavailable();
    if (!missing.empty()) GTEST_SKIP() << "the real network is not available here: " << missing;
    network.emplace(VUNO_SIM_PATH);
    ASSERT_TRUE(network->ok()) << network->error();
  }

  void join() {
    ASSERT_TRUE(network->start()) << network->error();
    ASSERT_TRUE(network->wait_note("host: wifi connect: ok", 60s)) << network->notes();
  }

  std::optional<LinuxNetwork> network;
};

TEST_F(WifiRealNetwork, TheAirsStackPingsTheDevicesLinkLocalAddress) {
  join();
  ASSERT_TRUE(network->wait_console("IPv6 link-local addr: FE80::", 10s)) << network->console();
  const std::string address = network->device_link_local();
  EXPECT_EQ(address, "FE80::17:91FF:FE7A:1");
  EXPECT_EQ(wifi_network::shell(network->in_air("ping -6 -q -c 3 -W 5 " + address + "%" + network->air_tap() +
                                                " >/dev/null")),
            0);
}

TEST_F(WifiRealNetwork, Ipv4PingsAndATcpTransferCrossTheRelayByteForByte) {
  join();
  for (const std::string &tap : {network->air_tap()}) {
    std::string mtu;
    ASSERT_EQ(wifi_network::shell_output(network->in_air("cat /sys/class/net/" + tap + "/mtu"), &mtu), 0);
    EXPECT_EQ(mtu, "1500\n");
  }
  EXPECT_EQ(wifi_network::shell(network->in_host(std::string("ping -q -c 3 -W 5 ") + wifi_network::kAirAddress +
                                                 " >/dev/null")),
            0)
      << network->notes();

  std::vector<uint8_t> data(300000);
  std::mt19937 random(14);
  for (uint8_t &byte : data) byte = static_cast<uint8_t>(random());
  constexpr uint16_t kPort = 7714;
  // Both ends paced to 100 kB/s: the transfer checks the relay's frames,
  // not its speed (the benchmark measures that), and a simulated device
  // in real time on a busy host keeps up with about this much.
  constexpr uint32_t kPace = 100000;
  const pid_t server =
      network->spawn_in(true, [] { return wifi_network::tcp_echo_server(wifi_network::kAirAddress, kPort, kPace); });
  std::vector<uint8_t> echoed;
  const pid_t client = network->spawn_in(false, [&] {
    return wifi_network::tcp_echo_client(wifi_network::kAirAddress, kPort, data, kPace, &echoed) && echoed == data;
  });
  EXPECT_EQ(wifi_network::wait_child(client, 90s), 0) << "the echo came back whole and unchanged\n" << network->notes();
  EXPECT_EQ(wifi_network::wait_child(server, 10s), 0);
  // The host link lived through it.
  EXPECT_EQ(network->notes().find("link failed"), std::string::npos) << network->notes();
}

TEST_F(WifiRealNetwork, AWrongPassphraseIsRefusedAndLeavesTheStationDisconnected) {
  ASSERT_TRUE(network->start()) << network->error();
  // Before the host model's join: the access point's pass phrase changes.
  network->send_line("ap set vuno-home passphrase not-the-one");
  ASSERT_TRUE(network->wait_note("host: wifi connect: authentication failed", 60s)) << network->notes();
  EXPECT_EQ(network->notes().find("host: wifi state: connected"), std::string::npos);
  EXPECT_NE(network->console().find("Failed to bring Wifi interface UP: 10008"), std::string::npos)
      << network->console();
}

TEST_F(WifiRealNetwork, AVanishedAccessPointTakesTheStationThroughReconnectingToDisconnected) {
  join();
  ASSERT_TRUE(network->wait_note("host: wifi state: connected", 10s)) << network->notes();
  network->send_line("ap remove vuno-home");
  ASSERT_TRUE(network->wait_note("host: wifi state: reconnecting", 30s)) << network->notes();
  ASSERT_TRUE(network->wait_note("host: wifi state: disconnected", 60s)) << network->notes();
  // The relay is gone with the link: the air's pings find nobody.
  EXPECT_NE(wifi_network::shell(network->in_host(std::string("ping -q -c 1 -W 1 ") + wifi_network::kAirAddress +
                                                 " >/dev/null")),
            0);
}

}  // namespace
