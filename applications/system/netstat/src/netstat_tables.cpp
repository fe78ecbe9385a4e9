// The two tables of "netstat": the TCP and UDP control blocks, and the
// memory pools. Rows are formatted into one string under the stack's core
// lock (the lists cannot change while they are walked) and printed after
// the lock is released.
#include <stdio.h>

#include "lwip/memp.h"
#include "lwip/priv/memp_priv.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/stats.h"
#include "lwip/sys.h"
#include "lwip/tcp.h"
#include "lwip/tcpip.h"
#include "lwip/udp.h"
#include "netstat.h"

namespace {

// By lwIP's TCP state value.
const char *const netstat_cli_connection_state_string_map[] = {
    "CLOSED",     "LISTEN",     "SYN-SENT",   "SYN-RECEIVED", "ESTABLISHED", "FIN-WAIT-1",
    "FIN-WAIT-2", "CLOSE-WAIT", "CLOSING",    "LAST-ACK",     "TIME-WAIT",
};
constexpr unsigned kStateCount =
    sizeof netstat_cli_connection_state_string_map / sizeof netstat_cli_connection_state_string_map[0];
static_assert(kStateCount == TIME_WAIT + 1, "one name per TCP state");

// The stack is built with these 16 pools, printed in lwIP's order.
constexpr unsigned kPoolCount = 16;
static_assert(MEMP_MAX == kPoolCount, "the stack's options give 16 memory pools");

const char *state_name(unsigned state) {
  return state < kStateCount ? netstat_cli_connection_state_string_map[state] : "UNKNOWN";
}

}  // namespace

extern "C" {

void netstat_cli_format_ip_port(const ip6_addr_t *address, uint16_t port, VunoString *out) {
  char text[48] = "*";
  if (address != nullptr && !ip6_addr_isany_val(*address)) ip6addr_ntoa_r(address, text, 46);
  if (port != 0) {
    vuno_string_printf(out, "%s:%hu", text, port);
  } else {
    vuno_string_printf(out, "%s:*", text);
  }
}

uint32_t netstat_cli_get_tcp_seg_bytes_count(const struct tcp_seg *segments) {
  uint32_t count = 0;
  for (const struct tcp_seg *segment = segments; segment != nullptr; segment = segment->next) {
    count += segment->len;
    if ((TCPH_FLAGS(segment->tcphdr) & (TCP_SYN | TCP_FIN)) != 0) count++;
  }
  return count;
}

void netstat_cli_print_tcp_pcb_entry(const struct tcp_pcb *pcb, VunoString *out) {
  VunoString *local = vuno_string_alloc();
  VunoString *foreign = vuno_string_alloc();
  unsigned long receive_queue = 0;
  unsigned long send_queue = 0;
  if (pcb->state == CLOSED) {
    netstat_cli_format_ip_port(nullptr, 0, foreign);
  } else if (pcb->state == LISTEN) {
    // A listening block is the smaller tcp_pcb_listen: only its fields.
    const struct tcp_pcb_listen *listener = reinterpret_cast<const struct tcp_pcb_listen *>(pcb);
    netstat_cli_format_ip_port(nullptr, 0, foreign);
    receive_queue = listener->accepts_pending;
  } else {
    netstat_cli_format_ip_port(ip_2_ip6(&pcb->remote_ip), pcb->remote_port, foreign);
    if (pcb->refused_data != nullptr) receive_queue = pcb->refused_data->tot_len;
    send_queue = netstat_cli_get_tcp_seg_bytes_count(pcb->unsent) + netstat_cli_get_tcp_seg_bytes_count(pcb->unacked);
  }
  netstat_cli_format_ip_port(ip_2_ip6(&pcb->local_ip), pcb->local_port, local);
  vuno_string_cat_printf(out, "TCP    %-6lu %-6lu %-22s %-22s %s\033[0K\r\n", receive_queue, send_queue,
                         vuno_string_get_cstr(local), vuno_string_get_cstr(foreign), state_name(pcb->state));
  vuno_string_free(foreign);
  vuno_string_free(local);
}

void netstat_cli_print_udp_pcb_entry(const struct udp_pcb *pcb, VunoString *out) {
  VunoString *local = vuno_string_alloc();
  VunoString *foreign = vuno_string_alloc();
  netstat_cli_format_ip_port(ip_2_ip6(&pcb->remote_ip), pcb->remote_port, foreign);
  netstat_cli_format_ip_port(ip_2_ip6(&pcb->local_ip), pcb->local_port, local);
  vuno_string_cat_printf(out, "UDP    %-6lu %-6lu %-22s %-22s\033[0K\r\n", 0ul, 0ul, vuno_string_get_cstr(local),
                         vuno_string_get_cstr(foreign));
  vuno_string_free(foreign);
  vuno_string_free(local);
}

bool netstat_cli_print_pcb_table(void) {
  printf("%-6s %-6s %-6s %-22s %-22s %s\033[0K\r\n", "Proto", "Recv-Q", "Send-Q", "Local Address", "Foreign Address",
         "State");
  VunoString *rows = vuno_string_alloc();
  sys_mutex_lock(&lock_tcpip_core);
  for (struct tcp_pcb **const list : tcp_pcb_lists) {
    for (const struct tcp_pcb *pcb = *list; pcb != nullptr; pcb = pcb->next) {
      netstat_cli_print_tcp_pcb_entry(pcb, rows);
    }
  }
  for (const struct udp_pcb *pcb = udp_pcbs; pcb != nullptr; pcb = pcb->next) {
    netstat_cli_print_udp_pcb_entry(pcb, rows);
  }
  sys_mutex_unlock(&lock_tcpip_core);
  printf("%s", vuno_string_get_cstr(rows));
  vuno_string_free(rows);
  return true;
}

bool netstat_cli_print_memp_stats(void) {
  printf("%-20s %6s %6s %9s %6s %6s\033[0K\r\n", "Pool", "Used", "Total", "Watermark", "Errors", "%Util");
  VunoString *rows = vuno_string_alloc();
  sys_mutex_lock(&lock_tcpip_core);
  for (unsigned pool = 0; pool < kPoolCount; pool++) {
    const struct stats_mem *stats = lwip_stats.memp[pool];
    const unsigned avail = static_cast<unsigned>(stats->avail);
    const unsigned used = static_cast<unsigned>(stats->used);
    const unsigned long utilisation = avail == 0 ? 0ul : static_cast<unsigned long>(used * 100u / avail);
    vuno_string_cat_printf(rows, "%-20s %6u %6u %9u %6hu %6lu\033[0K\r\n", memp_pools[pool]->desc, used, avail,
                           static_cast<unsigned>(stats->max), static_cast<unsigned short>(stats->err), utilisation);
  }
  sys_mutex_unlock(&lock_tcpip_core);
  printf("%s", vuno_string_get_cstr(rows));
  vuno_string_free(rows);
  return true;
}

}  // extern "C"
