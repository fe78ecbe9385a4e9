// "log [level]": the log streamed to the terminal until Ctrl+C.
//
// The log's handlers run on whatever thread logs, under the log's lock,
// and also from interrupts and from the crash report with interrupts
// masked. This handler therefore never blocks: in an interrupt, with
// interrupts masked, with the pipe broken or without room for the piece,
// the line is dropped with the rest of its pieces; the dropped lines are
// counted and one notice tells of them, on a line of its own, when a line
// fits again. The other handlers (the debug console) are
// never held up, and the crash report always reaches the console.
//
// The log's lock makes the handler the pipe's one writer while it is
// installed; the command itself prints only before adding it.
#include <stdio.h>
#include <string.h>

#include "cli/args.h"
#include "cli_commands.h"
#include "vuno/kernel.h"
#include "vuno/log.h"

namespace {

constexpr uint32_t kPollMs = 100;

const char *const kHelpLines[] = {
    "<log> \xe2\x80\x94 start logging using the current level from the system settings",
    "<log error> \xe2\x80\x94 only critical errors and other important messages",
    "<log warn> \xe2\x80\x94 non-critical errors and warnings including <log error>",
    "<log info> \xe2\x80\x94 non-critical information including <log warn>",
    "<log default> \xe2\x80\x94 the default system log level (equivalent to <log info>)",
    "<log debug> \xe2\x80\x94 debug information including <log info> (may impact system performance)",
    "<log trace> \xe2\x80\x94 system traces including <log debug> (may impact system performance)",
};

struct LogStream {
  PipeSide *pipe;
  unsigned long dropped;  // lines lost since the last notice
  bool discarding;        // the rest of a dropped line is dropped too
  bool line_open;         // part of the current line reached the pipe
  bool torn;              // a dropped line had begun on the terminal
};

bool ends_line(const uint8_t *data, size_t size) { return size != 0 && data[size - 1] == '\n'; }

void stream_to_pipe(const uint8_t *data, size_t size, void *context) {
  LogStream *stream = static_cast<LogStream *>(context);
  if (size == 0) return;
  if (stream->discarding) {
    if (ends_line(data, size)) stream->discarding = false;
    return;
  }
  char notice[64];
  size_t notice_size = 0;
  if (stream->dropped != 0 && !stream->line_open) {
    const int length = snprintf(notice, sizeof notice, "%s\033[33m[%lu log lines dropped]\033[0m\r\n",
                                stream->torn ? "\r\n" : "", stream->dropped);
    notice_size = length > 0 ? static_cast<size_t>(length) : 0;
  }
  const bool fits = !vuno_kernel_is_irq_or_masked() && pipe_state(stream->pipe) == PipeStateOpen &&
                    pipe_spaces_available(stream->pipe) >= notice_size + size;
  if (!fits) {
    stream->dropped++;
    stream->torn = stream->torn || stream->line_open;
    stream->line_open = false;
    stream->discarding = !ends_line(data, size);
    return;
  }
  if (notice_size != 0) {
    (void)pipe_send(stream->pipe, notice, notice_size);
    stream->dropped = 0;
    stream->torn = false;
  }
  (void)pipe_send(stream->pipe, data, size);
  stream->line_open = !ends_line(data, size);
}

}  // namespace

extern "C" void cli_command_log(PipeSide *pipe, VunoString *args, void *) {
  const VunoLogLevel previous = vuno_log_get_level();
  const bool level_given = !vuno_string_empty(args);
  if (level_given) {
    VunoLogLevel level;
    if (!vuno_log_level_from_string(vuno_string_get_cstr(args), &level)) {
      for (const char *line : kHelpLines) printf("%s\r\n", line);
      return;
    }
    vuno_log_set_level(level);
  }
  const char *name = "unknown";
  (void)vuno_log_level_to_string(vuno_log_get_level(), &name);
  printf("Current log level: %s\r\n", name);
  printf("Use <log ?> to list available log levels\r\n");
  printf("Press CTRL+C to stop...\r\n");
  fflush(stdout);

  LogStream stream = {pipe, 0, false, false, false};
  const VunoLogHandler handler = {stream_to_pipe, &stream};
  (void)vuno_log_add_handler(handler);
  while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) vuno_delay_ms(kPollMs);
  (void)vuno_log_remove_handler(handler);
  if (level_given) vuno_log_set_level(previous);
}
