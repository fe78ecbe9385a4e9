// "netstat" in a shell on a device whose TCP/IP stack runs (the network
// start hook) with one interface of the test's own that sends nothing
// anywhere: a listener, a bound socket, a connection whose SYN is never
// acknowledged and UDP sockets, as the connection table and the pool table
// show them; the options; the redraw in place.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lwip/memp.h"
#include "lwip/netif.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/tcp.h"
#include "lwip/stats.h"
#include "lwip/tcp.h"
#include "lwip/tcpip.h"
#include "lwip/udp.h"
#include "netstat.h"
#include "network.h"
#include "services_fixture.h"
#include "support/tool_session.h"
#include "vuno/kernel.h"
#include "vuno/record.h"

namespace {

using diag_test::Lines;
using diag_test::run_line_raw;

netif test_netif;
uint32_t frames_dropped = 0;

// The interface's output: every packet is lost, so nothing is ever
// answered.
err_t drop_output(netif *, pbuf *, const ip6_addr_t *) {
  frames_dropped++;
  return ERR_OK;
}

err_t test_netif_init(netif *n) {
  n->name[0] = 't';
  n->name[1] = 'e';
  n->mtu = 1280;
  n->output_ip6 = drop_output;
  return ERR_OK;
}

ip6_addr_t address(const char *text) {
  ip6_addr_t out;
  EXPECT_TRUE(ip6addr_aton(text, &out)) << text;
  return out;
}

// Runs `body` with the stack up, the test interface at fd00::1 and a
// terminal whose shell has "netstat" as the table does.
void with_netstat(const std::function<void(cli_test::Terminal &)> &body) {
  services_test::Setup setup;
  setup.announce = {};
  setup.start_storage = false;
  frames_dropped = 0;
  const services_test::Outcome outcome = services_test::run(
      [&] {
        services_test::start_hook(network_on_system_start, 512);
        (void)vuno_record_open("network");
        LOCK_TCPIP_CORE();
        netif_add_noaddr(&test_netif, nullptr, test_netif_init, tcpip_input);
        const ip6_addr_t own = address("fd00::1");
        netif_ip6_addr_set(&test_netif, 0, &own);
        netif_ip6_addr_set_state(&test_netif, 0, IP6_ADDR_PREFERRED);
        netif_set_up(&test_netif);
        netif_set_link_up(&test_netif);
        UNLOCK_TCPIP_CORE();
        {
          CliRegistry *registry = cli_registry_alloc();
          cli_registry_add_command_ex(registry, "netstat", CliCommandFlagDefault, netstat_cli_command_entry, nullptr,
                                      2048);
          {
            cli_test::Terminal terminal(registry);
            body(terminal);
          }
          cli_registry_free(registry);
        }
        vuno_record_close("network");
      },
      setup);
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
}

// Runs `work` on the caller's thread under the stack's core lock.
void locked(const std::function<void()> &work) {
  LOCK_TCPIP_CORE();
  work();
  UNLOCK_TCPIP_CORE();
}

tcp_pcb *tcp_listener(uint16_t port) {
  tcp_pcb *pcb = tcp_new_ip_type(IPADDR_TYPE_V6);
  EXPECT_EQ(tcp_bind(pcb, IP6_ADDR_ANY, port), ERR_OK);
  tcp_pcb *listener = tcp_listen(pcb);
  if (listener == nullptr) return pcb;  // still the bound block
  return listener;
}

udp_pcb *udp_socket(const char *local, uint16_t port) {
  udp_pcb *pcb = udp_new_ip_type(IPADDR_TYPE_V6);
  const ip6_addr_t bound = address(local);
  EXPECT_EQ(udp_bind(pcb, &bound, port), ERR_OK);
  return pcb;
}

std::string row(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string row(const char *format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

const std::string kConnectionHeader = row("%-6s %-6s %-6s %-22s %-22s %s\033[0K\r\n", "Proto", "Recv-Q", "Send-Q",
                                          "Local Address", "Foreign Address", "State");

std::string tcp_row(unsigned receive, unsigned send, const char *local, const char *foreign, const char *state) {
  return row("TCP    %-6u %-6u %-22s %-22s %s\033[0K\r\n", receive, send, local, foreign, state);
}

std::string udp_row(const char *local, const char *foreign) {
  return row("UDP    %-6u %-6u %-22s %-22s\033[0K\r\n", 0u, 0u, local, foreign);
}

const std::string kHelp =
    "Usage: netstat [options]\r\n"
    "Print network stack state.\r\n"
    "Options:\r\n"
    "  -c, --continuous    Continuous output mode (refresh every 1s)\r\n"
    "  -s, --stats         Show lwIP buffer statistics\r\n"
    "  -h, --help          Show this help message\r\n";

// The default table: every control block, TCP lists first (listening,
// bound, active), then UDP; lwIP puts each new block at the head of its
// list.
TEST(Netstat, TheConnectionTableShowsEveryControlBlock) {
  with_netstat([](cli_test::Terminal &terminal) {
    EXPECT_EQ(run_line_raw(terminal, "netstat", "917"), kConnectionHeader);  // an empty stack
    tcp_pcb *connection = nullptr;
    locked([&] {
      tcp_listener(8080);
      tcp_listener(8443);
      tcp_pcb *bound = tcp_new_ip_type(IPADDR_TYPE_V6);
      EXPECT_EQ(tcp_bind(bound, IP6_ADDR_ANY, 9000), ERR_OK);
      connection = tcp_new_ip_type(IPADDR_TYPE_V6);
      const ip6_addr_t own = address("fd00::1");
      const ip6_addr_t peer = address("fd00::2");
      EXPECT_EQ(tcp_bind(connection, &own, 50000), ERR_OK);
      EXPECT_EQ(tcp_connect(connection, &peer, 443, nullptr), ERR_OK);
      udp_socket("::", 5353);
      udp_pcb *connected = udp_socket("fd00::1", 5000);
      const ip6_addr_t server = address("fd00::53");
      EXPECT_EQ(udp_connect(connected, &server, 53), ERR_OK);
    });
    // The SYN went out and is lost.
    ASSERT_TRUE(services_test::wait_until([] { return frames_dropped > 0; }));
    const std::string expected = kConnectionHeader + tcp_row(0, 0, "*:8443", "*:*", "LISTEN") +
                                 tcp_row(0, 0, "*:8080", "*:*", "LISTEN") +
                                 tcp_row(0, 0, "*:9000", "*:*", "CLOSED") +
                                 // The SYN waits for its acknowledgement: one in Send-Q.
                                 tcp_row(0, 1, "FD00::1:50000", "FD00::2:443", "SYN-SENT") +
                                 udp_row("FD00::1:5000", "FD00::53:53") + udp_row("*:5353", "*:*");
    EXPECT_EQ(run_line_raw(terminal, "netstat", "917"), expected);
    locked([&] { tcp_abort(connection); });
  });
}

// A TCP SYN from fd00::2:40000 to fd00::1:`port`, as the interface would
// receive it (IPv6 header, TCP header, its checksum over the pseudo header).
pbuf *syn_packet(uint16_t port) {
  std::vector<uint8_t> packet = {0x60, 0, 0, 0, 0, 20, 6, 64};
  const ip6_addr_t source = address("fd00::2"), destination = address("fd00::1");
  for (const ip6_addr_t *a : {&source, &destination}) {
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(a->addr);
    packet.insert(packet.end(), bytes, bytes + 16);
  }
  const uint8_t tcp[20] = {0x9c, 0x40, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port), 0, 0, 0x03, 0xe8,
                           0, 0, 0, 0, 0x50, TCP_SYN, 0xff, 0xff, 0, 0, 0, 0};
  packet.insert(packet.end(), tcp, tcp + sizeof tcp);
  // One's complement sum of the pseudo header (addresses, length 20, next
  // header 6) and the TCP header.
  uint32_t sum = 20 + 6;
  for (size_t i = 8; i < packet.size(); i += 2) sum += static_cast<uint32_t>(packet[i] << 8 | packet[i + 1]);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  const uint16_t checksum = static_cast<uint16_t>(~sum);
  packet[40 + 16] = static_cast<uint8_t>(checksum >> 8);
  packet[40 + 17] = static_cast<uint8_t>(checksum);
  pbuf *p = pbuf_alloc(PBUF_RAW, static_cast<u16_t>(packet.size()), PBUF_RAM);
  memcpy(p->payload, packet.data(), packet.size());
  return p;
}

// A connection that arrives at a listener and is not yet established
// counts in the listener's Recv-Q; the new block, whose SYN-ACK is never
// acknowledged, shows SYN-RECEIVED with 1 in Send-Q.
TEST(Netstat, AListenerCountsTheConnectionsNotYetAccepted) {
  with_netstat([](cli_test::Terminal &terminal) {
    locked([] { tcp_listener(8080); });
    ASSERT_EQ(test_netif.input(syn_packet(8080), &test_netif), ERR_OK);
    ASSERT_TRUE(services_test::wait_until([] { return frames_dropped > 0; }));  // the SYN-ACK
    EXPECT_EQ(run_line_raw(terminal, "netstat", "917"),
              kConnectionHeader + tcp_row(1, 0, "*:8080", "*:*", "LISTEN") +
                  tcp_row(0, 1, "FD00::1:8080", "FD00::2:40000", "SYN-RECEIVED"));
  });
}

// Typed before the stack runs, the command waits for it (the stack's lock
// does not exist before), then prints.
TEST(Netstat, WaitsForTheStack) {
  services_test::Setup setup;
  setup.announce = {};
  setup.start_storage = false;
  const services_test::Outcome outcome = services_test::run(
      [&] {
        CliRegistry *registry = cli_registry_alloc();
        cli_registry_add_command_ex(registry, "netstat", CliCommandFlagDefault, netstat_cli_command_entry, nullptr,
                                    2048);
        {
          cli_test::Terminal terminal(registry);
          terminal.clear_output();
          terminal.send("netstat\r");
          terminal.run_for(200);
          EXPECT_EQ(terminal.output(), "netstat\r\n");
          services_test::start_hook(network_on_system_start, 512);
          EXPECT_TRUE(terminal.wait_for(kConnectionHeader + "\r\n917>: ")) << terminal.output();
        }
        cli_registry_free(registry);
      },
      setup);
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
}

// The sequence-space length: data bytes plus one for a SYN or a FIN.
TEST(Netstat, SendQueueCountsDataAndTheSynAndFinFlags) {
  struct Case {
    std::vector<std::pair<uint16_t, uint16_t>> segments;  // (len, flags)
    uint32_t count;
  };
  const Case cases[] = {
      {{}, 0},
      {{{0, TCP_SYN}}, 1},
      {{{100, TCP_ACK}}, 100},
      {{{100, TCP_ACK | TCP_PSH}, {20, TCP_FIN | TCP_ACK}}, 121},
      {{{0, TCP_SYN}, {5, TCP_ACK}, {0, TCP_FIN}}, 7},
  };
  for (const Case &c : cases) {
    std::vector<tcp_hdr> headers(c.segments.size());
    std::vector<tcp_seg> segments(c.segments.size());
    for (size_t i = 0; i < c.segments.size(); i++) {
      headers[i] = tcp_hdr{};
      TCPH_HDRLEN_FLAGS_SET(&headers[i], 5, c.segments[i].second);
      segments[i] = tcp_seg{};
      segments[i].len = c.segments[i].first;
      segments[i].tcphdr = &headers[i];
      segments[i].next = i + 1 < c.segments.size() ? &segments[i + 1] : nullptr;
    }
    EXPECT_EQ(netstat_cli_get_tcp_seg_bytes_count(segments.empty() ? nullptr : &segments[0]), c.count)
        << c.segments.size() << " segments";
  }
}

// Address text: "*" for none and for the all-zero address, "*" for port 0;
// other addresses as lwIP writes them (upper-case hex, zeros compressed).
TEST(Netstat, AddressesAndPortsAsText) {
  struct Case {
    const char *address;  // null: none
    uint16_t port;
    const char *text;
  };
  const Case cases[] = {
      {nullptr, 0, "*:*"},        {"::", 80, "*:80"},
      {"fe80::1", 0, "FE80::1:*"}, {"fd00:0:0:0:0:0:0:2", 65535, "FD00::2:65535"},
      {"2001:db8:1:2:3:4:5:6", 1, "2001:DB8:1:2:3:4:5:6:1"},
  };
  services_test::run([&] {
    VunoString *text = vuno_string_alloc();
    vuno_string_set_str(text, "left over");
    for (const Case &c : cases) {
      const ip6_addr_t parsed = c.address != nullptr ? address(c.address) : ip6_addr_t{};
      netstat_cli_format_ip_port(c.address != nullptr ? &parsed : nullptr, c.port, text);
      EXPECT_STREQ(vuno_string_get_cstr(text), c.text);
    }
    vuno_string_free(text);
  });
}

std::string pool_row(const char *name, unsigned used, unsigned total, unsigned watermark, unsigned errors,
                     unsigned utilisation) {
  return row("%-20s %6u %6u %9u %6u %6u\033[0K\r\n", name, used, total, watermark, errors, utilisation);
}

// The pool rows of a "-s" output by name.
std::map<std::string, std::string> pool_rows(const std::string &output) {
  std::map<std::string, std::string> rows;
  size_t at = output.find("\r\n") + 2;
  while (at < output.size()) {
    const size_t end = output.find("\r\n", at) + 2;
    const std::string line = output.substr(at, end - at);
    rows[line.substr(0, line.find(' '))] = line;
    at = end;
  }
  return rows;
}

// "-s": the 16 pools in the stack's order; used, total, watermark, errors
// and the utilisation rounded down; a pool with no elements shows 0.
TEST(Netstat, ThePoolTableShowsEveryPool) {
  with_netstat([](cli_test::Terminal &terminal) {
    locked([] {
      // Three of the eight UDP blocks.
      for (uint16_t port = 1000; port < 1003; port++) udp_socket("::", port);
      // Four listeners fill their pool; a fifth is refused (one error) and
      // stays a bound block.
      for (uint16_t port = 2000; port < 2005; port++) tcp_listener(port);
      // A pool without elements.
      lwip_stats.memp[MEMP_RAW_PCB]->avail = 0;
    });
    const std::string output = run_line_raw(terminal, "netstat -s", "917");
    EXPECT_EQ(output.substr(0, output.find("\r\n") + 2),
              row("%-20s %6s %6s %9s %6s %6s\033[0K\r\n", "Pool", "Used", "Total", "Watermark", "Errors", "%Util"));
    const std::map<std::string, std::string> rows = pool_rows(output);
    const char *const names[] = {"RAW_PCB",     "UDP_PCB",     "TCP_PCB",       "TCP_PCB_LISTEN",  "TCP_SEG",
                                 "FRAG_PBUF",   "NETBUF",      "NETCONN",       "TCPIP_MSG_API",   "TCPIP_MSG_INPKT",
                                 "SYS_TIMEOUT", "ND6_QUEUE",   "IP6_REASSDATA", "MLD6_GROUP",      "PBUF_REF/ROM",
                                 "PBUF_POOL"};
    // In this order, one row each.
    Lines order;
    for (const std::string &line : diag_test::split_lines(output)) order.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(order, (Lines{"Pool", names[0], names[1], names[2], names[3], names[4], names[5], names[6], names[7],
                            names[8], names[9], names[10], names[11], names[12], names[13], names[14], names[15]}));
    struct Expected {
      const char *name;
      std::string line;
    };
    const Expected expected[] = {
        {"RAW_PCB", pool_row("RAW_PCB", 0, 0, 0, 0, 0)},
        {"UDP_PCB", pool_row("UDP_PCB", 3, 8, 3, 0, 37)},
        // The refused listener's block is the one in use; each listen
        // used it for a moment.
        {"TCP_PCB", pool_row("TCP_PCB", 1, 8, 1, 0, 12)},
        {"TCP_PCB_LISTEN", pool_row("TCP_PCB_LISTEN", 4, 4, 4, 1, 100)},
    };
    for (const Expected &e : expected) {
      ASSERT_EQ(rows.count(e.name), 1u) << e.name;
      EXPECT_EQ(rows.at(e.name), e.line);
    }
    locked([] { lwip_stats.memp[MEMP_RAW_PCB]->avail = MEMP_NUM_RAW_PCB; });
  });
}

// The options: in any order and repeated; an unknown word prints itself
// and the help, and the words after it are not read.
TEST(Netstat, OptionsAndTheirErrors) {
  struct Case {
    const char *line;
    std::string printed;
  };
  const std::string pool_header =
      row("%-20s %6s %6s %9s %6s %6s\033[0K\r\n", "Pool", "Used", "Total", "Watermark", "Errors", "%Util");
  const Case cases[] = {
      {"netstat -h", kHelp},
      {"netstat --help", kHelp},
      {"netstat -s -h", kHelp},
      {"netstat -x", "Unknown argument: -x\r\n" + kHelp},
      {"netstat -x -s", "Unknown argument: -x\r\n" + kHelp},
      {"netstat -s -x", "Unknown argument: -x\r\n" + kHelp},
      // Reading stops at the first unknown word.
      {"netstat -x -y", "Unknown argument: -x\r\n" + kHelp},
      {"netstat connections", "Unknown argument: connections\r\n" + kHelp},
      {"netstat", kConnectionHeader},
      {"netstat -s -s", "pool"},
      {"netstat --stats", "pool"},
  };
  with_netstat([&](cli_test::Terminal &terminal) {
    for (const Case &c : cases) {
      const std::string output = run_line_raw(terminal, c.line, "917");
      if (c.printed == "pool") {
        EXPECT_EQ(output.substr(0, pool_header.size()), pool_header) << c.line;
        EXPECT_EQ(diag_test::split_lines(output).size(), 17u) << c.line;
      } else {
        EXPECT_EQ(output, c.printed) << c.line;
      }
    }
  });
}

size_t redraws_in(const std::string &text) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find("\033[1;1H", at)) != std::string::npos; at++) count++;
  return count;
}

// "-c" redraws from the top left corner every second, each table followed
// by an erase below it, swallows other keys and ends at Ctrl+C.
TEST(Netstat, ContinuousRedrawsUntilCtrlC) {
  with_netstat([](cli_test::Terminal &terminal) {
    locked([] { tcp_listener(8080); });
    terminal.clear_output();
    terminal.send("netstat -c -s\r");
    terminal.run_for(2500);
    EXPECT_EQ(redraws_in(terminal.output()), 3u);  // at 0, 1000 and 2000 ms
    const std::string once = terminal.output().substr(terminal.output().find("\033[1;1H"));
    EXPECT_EQ(once.rfind("\033[1;1H" + row("%-20s", "Pool"), 0), 0u) << once;
    EXPECT_NE(once.find("\033[0K\r\n\033[0J\033[1;1H"), std::string::npos) << once;
    terminal.clear_output();
    terminal.send("q");
    terminal.run_for(1000);
    EXPECT_EQ(redraws_in(terminal.output()), 1u);  // still redrawing
    const uint32_t interrupted = vuno_get_tick();
    terminal.send("\x03");
    ASSERT_TRUE(terminal.wait_for("917>: "));
    EXPECT_LE(vuno_get_tick() - interrupted, 1100u);
    terminal.settle();
    // The swallowed key did not reach the shell's line.
    EXPECT_EQ(run_line_raw(terminal, "netstat", "917"), kConnectionHeader + tcp_row(0, 0, "*:8080", "*:*", "LISTEN"));
  });
}

// A terminal that goes away ends the continuous mode.
TEST(Netstat, ContinuousEndsWhenTheTerminalCloses) {
  with_netstat([](cli_test::Terminal &terminal) {
    terminal.send("netstat -c\r");
    terminal.run_for(1500);
    EXPECT_EQ(redraws_in(terminal.output()), 2u);
    const uint32_t closed = vuno_get_tick();
    terminal.close();  // returns once the shell, and so the command, ended
    EXPECT_LE(vuno_get_tick() - closed, 1100u);
  });
}

}  // namespace
