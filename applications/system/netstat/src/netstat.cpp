// "netstat": its arguments, its help and the once or continuous run of one
// of the two tables (src/netstat_tables.cpp).
#include <stdio.h>
#include <string.h>

#include "cli/args.h"
#include "netstat.h"
#include "vuno/kernel.h"
#include "vuno/record.h"

extern "C" {

void netstat_cli_parse_arguments(VunoString *args, NetstatCliArguments *arguments) {
  *arguments = NetstatCliArguments{};
  VunoString *word = vuno_string_alloc();
  while (args_read_string_and_trim(args, word)) {
    const char *text = vuno_string_get_cstr(word);
    if (strcmp(text, "-c") == 0 || strcmp(text, "--continuous") == 0) {
      arguments->continuous = true;
    } else if (strcmp(text, "-s") == 0 || strcmp(text, "--stats") == 0) {
      arguments->stats = true;
    } else if (strcmp(text, "-h") == 0 || strcmp(text, "--help") == 0) {
      arguments->help = true;
    } else {
      printf("Unknown argument: %s\r\n", text);
      arguments->help = true;
      break;
    }
  }
  vuno_string_free(word);
}

void netstat_cli_print_command_usage(void) {
  puts("Usage: netstat [options]\r");
  puts("Print network stack state.\r");
  puts("Options:\r");
  puts("  -c, --continuous    Continuous output mode (refresh every 1s)\r");
  puts("  -s, --stats         Show lwIP buffer statistics\r");
  puts("  -h, --help          Show this help message\r");
}

void netstat_cli_command_entry(PipeSide *pipe, VunoString *args, void *) {
  NetstatCliArguments arguments;
  netstat_cli_parse_arguments(args, &arguments);
  if (arguments.help) {
    netstat_cli_print_command_usage();
    return;
  }
  // The stack's core lock exists once the stack runs: until then wait.
  (void)vuno_record_open("network");
  bool (*const print_table)(void) = arguments.stats ? netstat_cli_print_memp_stats : netstat_cli_print_pcb_table;
  if (!arguments.continuous) {
    (void)print_table();
  } else {
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
      printf("\033[1;1H");
      const bool go_on = print_table();
      printf("\033[0J");
      fflush(stdout);
      if (!go_on) break;
      vuno_delay_ms(1000);
    }
  }
  vuno_record_close("network");
}

}  // extern "C"
