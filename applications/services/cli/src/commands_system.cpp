// The system commands: top, uptime, free, free_blocks, echo and crash.
#include <stdio.h>

#include "cli/args.h"
#include "cli_commands.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/thread_list.h"

namespace {

constexpr int32_t kTopDefaultIntervalMs = 1000;

void print_top_snapshot(VunoThreadList *list, bool redraw_in_place) {
  const uint32_t tick = vuno_get_tick();
  (void)vuno_thread_enumerate(list);
  if (redraw_in_place) printf("\033[1;1H");
  const uint32_t frequency = vuno_kernel_get_tick_frequency();
  const unsigned long seconds = frequency != 0 ? tick / frequency : 0;
  printf("Threads: %zu, ISR Time: %0.2f%%, Uptime: %luh%lum%lus\33[0K\r\n", vuno_thread_list_size(list),
         static_cast<double>(vuno_thread_list_get_isr_time(list)) * 100.0, seconds / 3600, seconds / 60 % 60,
         seconds % 60);
  printf("Heap: total %zu, free %zu, minimum %zu, max block %zu\033[0K\r\n\033[0K\r\n", memmgr_get_total_heap(),
         memmgr_get_free_heap(), memmgr_get_minimum_free_heap(), memmgr_heap_get_max_free_block());
  printf("%-17s %-20s %-10s %5s %12s %6s %10s %7s %5s\033[0K\r\n", "AppID", "Name", "State", "Prio", "Stack start",
         "Stack", "Stack Min", "Heap", "%CPU");
  for (size_t i = 0; i < vuno_thread_list_size(list); i++) {
    const VunoThreadListItem *item = vuno_thread_list_get_at(list, i);
    printf("%-17s %-20s %-10s %5d   0x%08lx %6lu %10lu %7zu %5.1f\33[0K\r\n", item->app_id, item->name, item->state,
           static_cast<int>(item->priority), static_cast<unsigned long>(item->stack_address),
           static_cast<unsigned long>(item->stack_size), static_cast<unsigned long>(item->stack_min_free),
           static_cast<size_t>(item->heap), static_cast<double>(item->cpu));
  }
  printf("\033[0J");
  fflush(stdout);
}

}  // namespace

extern "C" {

void cli_command_top(PipeSide *pipe, VunoString *args, void *) {
  int32_t interval = kTopDefaultIntervalMs;
  if (!args_read_int_and_trim(args, &interval)) interval = kTopDefaultIntervalMs;
  VunoThreadList *list = vuno_thread_list_alloc();
  while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
    print_top_snapshot(list, interval != 0);
    if (interval <= 0) break;
    vuno_delay_ms(static_cast<uint32_t>(interval));
  }
  vuno_thread_list_free(list);
}

void cli_command_uptime(PipeSide *, VunoString *, void *) {
  const uint32_t frequency = vuno_kernel_get_tick_frequency();
  const unsigned long seconds = frequency != 0 ? vuno_get_tick() / frequency : 0;
  printf("Uptime: %02lud %02luh %02lum %02lus", seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60,
         seconds % 60);
}

void cli_command_free(PipeSide *, VunoString *, void *) {
  printf("Free heap size: %zu\r\n", memmgr_get_free_heap());
  printf("Total heap size: %zu\r\n", memmgr_get_total_heap());
  printf("Minimum heap size: %zu\r\n", memmgr_get_minimum_free_heap());
  printf("Maximum heap block: %zu\r\n", memmgr_heap_get_max_free_block());
  printf("Pool free: %zu\r\n", memmgr_pool_get_free());
  printf("Maximum pool block: %zu\r\n", memmgr_pool_get_max_block());
}

void cli_command_free_blocks(PipeSide *, VunoString *, void *) { memmgr_heap_printf_free_blocks(); }

void cli_command_echo(PipeSide *, VunoString *args, void *) { printf("%s\r\n", vuno_string_get_cstr(args)); }

void cli_command_crash(PipeSide *, VunoString *, void *) {
  printf("No regrets.");
  fflush(stdout);
  vuno_crash("Crash CLI command invoked");
}

}  // extern "C"
