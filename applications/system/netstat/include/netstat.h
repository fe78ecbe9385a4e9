// "netstat": prints the state of the TCP/IP stack. By default a table of
// the TCP control blocks (listening, bound, active, TIME-WAIT) and the UDP
// control blocks; with -s a table of the stack's 16 memory pools; with -c
// the chosen table redrawn in place once a second until Ctrl+C or until
// the terminal goes away. It only reads the stack's structures, under the
// stack's core lock, and formats every row before it lets the lock go, so
// a slow terminal never holds up the stack.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "cli/registry.h"
#include "lwip/ip6_addr.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tcp_pcb;
struct udp_pcb;
struct tcp_seg;

typedef struct {
  bool continuous;  // -c, --continuous
  bool help;        // -h, --help
  bool stats;       // -s, --stats
} NetstatCliArguments;

// The command-table entry; the context is not used. Runs in its own
// command thread with the pipe as stdio; waits for the record "network"
// (the stack runs) before it reads the stack. Thread-safe; NOT
// interrupt-safe.
void netstat_cli_command_entry(PipeSide *pipe, VunoString *args, void *context);

// Clears the flags, then reads the words of `args` (consuming them). An
// unknown word prints "Unknown argument: WORD" and sets `help`; the words
// after it are not read. Thread-safe; NOT interrupt-safe.
void netstat_cli_parse_arguments(VunoString *args, NetstatCliArguments *arguments);

// The six help lines. Thread-safe; NOT interrupt-safe.
void netstat_cli_print_command_usage(void);

// The connection table and the pool table: the header, then the rows
// gathered under the stack's core lock. Both return true. Take the core
// lock, so never call them with it held. Thread-safe; NOT interrupt-safe.
bool netstat_cli_print_pcb_table(void);
bool netstat_cli_print_memp_stats(void);

// Append one row for the block to `out`. Call under the stack's core lock.
// Not thread-safe; NOT interrupt-safe.
void netstat_cli_print_tcp_pcb_entry(const struct tcp_pcb *pcb, VunoString *out);
void netstat_cli_print_udp_pcb_entry(const struct udp_pcb *pcb, VunoString *out);

// Sets `out` to "ADDRESS:PORT": "*" for no address or the all-zero one,
// "*" for port 0. Thread-safe; NOT interrupt-safe.
void netstat_cli_format_ip_port(const ip6_addr_t *address, uint16_t port, VunoString *out);

// The sequence-space length of a segment list: the segments' lengths plus
// one for each SYN or FIN. Call under the stack's core lock. Not
// thread-safe; interrupt-safe.
uint32_t netstat_cli_get_tcp_seg_bytes_count(const struct tcp_seg *segments);

#ifdef __cplusplus
}
#endif
