// "netstat" on a device that has joined a network through the air: the
// control blocks on the Wi-Fi interface's own link-local address, as the
// connection table shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lwip/ip6_addr.h"
#include "lwip/ip6_zone.h"
#include "lwip/prot/ip6.h"
#include "lwip/prot/ethernet.h"
#include "lwip/tcp.h"
#include "lwip/tcpip.h"
#include "lwip/udp.h"
#include "netstat.h"
#include "vuno/string.h"
#include "wifi_fixture.h"

namespace wifi_test {
namespace {

using link_test::Outcome;

// One line of the connection table: the columns Proto, Recv-Q and Send-Q
// 6 wide, the two addresses 22 wide (longer ones overflow), one space
// between them, then the state (none for UDP).
std::string table_line(const std::vector<std::string> &columns, const std::string &state) {
  static const size_t kWidths[] = {6, 6, 6, 22, 22};
  std::string line;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i != 0) line += ' ';
    line += columns[i];
    if (columns[i].size() < kWidths[i]) line.append(kWidths[i] - columns[i].size(), ' ');
  }
  if (!state.empty()) line += " " + state;
  return line + "\033[0K\r\n";
}

// What "netstat" (no options) prints, as its command thread would.
std::string netstat() {
  VunoString *args = vuno_string_alloc();
  fflush(stdout);
  testing::internal::CaptureStdout();
  netstat_cli_command_entry(nullptr, args, nullptr);
  fflush(stdout);
  const std::string printed = testing::internal::GetCapturedStdout();
  vuno_string_free(args);
  return printed;
}

// The peer's link-local address, from its MAC as the air's stack forms it.
ip6_addr_t peer_link_local() {
  ip6_addr_t peer;
  EXPECT_TRUE(ip6addr_aton("fe80::50:45ff:fe45:5201", &peer));
  ip6_addr_assign_zone(&peer, IP6_UNICAST, &instance()->netif);
  return peer;
}

// A neighbour solicitation for the peer's address reached the air.
bool asked_for_peer() {
  constexpr size_t kIcmpType = 14 + 40, kTarget = kIcmpType + 8;
  const ip6_addr_t peer = peer_link_local();
  for (const std::vector<uint8_t> &frame : peer_frames(ETHTYPE_IPV6)) {
    if (frame.size() >= kTarget + 16 && frame[14 + 6] == IP6_NEXTH_ICMP6 && frame[kIcmpType] == 135 &&
        memcmp(&frame[kTarget], peer.addr, 16) == 0) {
      return true;
    }
  }
  return false;
}

// A listener, a UDP socket and a connection whose SYN is never answered
// (the peer does not answer the neighbour solicitation), all on the
// station's link-local address.
TEST(WifiNetstat, TheConnectionTableShowsTheBlocksOnTheWifiInterface) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    ASSERT_TRUE(wait_until([] { return ip6_addr_isvalid(link_local_state()); }, 10000));
    peer().clear();
    tcp_pcb *listener = nullptr, *connection = nullptr;
    udp_pcb *udp = nullptr;
    LOCK_TCPIP_CORE();
    const ip6_addr_t own = *netif_ip6_addr(&instance()->netif, 0);
    tcp_pcb *bound = tcp_new_ip_type(IPADDR_TYPE_V6);
    EXPECT_EQ(tcp_bind(bound, &own, 5540), ERR_OK);
    listener = tcp_listen(bound);
    udp = udp_new_ip_type(IPADDR_TYPE_V6);
    EXPECT_EQ(udp_bind(udp, &own, 5353), ERR_OK);
    connection = tcp_new_ip_type(IPADDR_TYPE_V6);
    EXPECT_EQ(tcp_bind(connection, &own, 50000), ERR_OK);
    const ip6_addr_t peer_address = peer_link_local();
    EXPECT_EQ(tcp_connect(connection, &peer_address, 443, nullptr), ERR_OK);
    UNLOCK_TCPIP_CORE();
    // The SYN waits for the peer's link address, which the device asks for.
    ASSERT_TRUE(wait_until([] { return asked_for_peer(); }, 2000));

    const std::string own_text = "FE80::17:91FF:FE7A:1";
    EXPECT_EQ(netstat(),
              table_line({"Proto", "Recv-Q", "Send-Q", "Local Address", "Foreign Address"}, "State") +
                  table_line({"TCP", "0", "0", own_text + ":5540", "*:*"}, "LISTEN") +
                  // The unanswered SYN: one in Send-Q.
                  table_line({"TCP", "0", "1", own_text + ":50000", "FE80::50:45FF:FE45:5201:443"}, "SYN-SENT") +
                  table_line({"UDP", "0", "0", own_text + ":5353", "*:*"}, ""));

    LOCK_TCPIP_CORE();
    tcp_abort(connection);
    EXPECT_EQ(tcp_close(listener), ERR_OK);
    udp_remove(udp);
    UNLOCK_TCPIP_CORE();
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason << "\n" << outcome.log;
}

}  // namespace
}  // namespace wifi_test
