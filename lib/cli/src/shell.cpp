// The shell (see cli/shell.h): its thread, the pipe binding, key dispatch
// to the components, command execution and notifications.
//
// While a command runs in a thread of its own the shell thread is blocked
// in the join, so the pipe is detached from the shell for that time and
// the command owns the terminal. Notifications come from other threads
// through the request queue; a caller waits a bounded time, and the shell
// may still be holding a request when its caller has given up, so each
// request is shared by the two and freed by whichever lets go last.
#include <stdio.h>

#include "cli/shell.h"
#include "shell_internal.h"
#include "vuno/check.h"
#include "vuno/event_flag.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/status.h"

struct CliShellNotification {
  VunoEventFlag *done;  // kPrinted or kDropped
  VunoString *text;
  int holders;  // the caller and the shell
};

namespace {

constexpr const char *kTag = "CliShell";
constexpr uint32_t kShellStackSize = 4096;
constexpr uint32_t kApiQueueLength = 4;
constexpr uint32_t kAnsiTimeoutMs = 10;
constexpr uint32_t kPrinted = 1;
constexpr uint32_t kDropped = 2;

struct CliCommandThreadData {
  CliRegistryCommand *command;
  PipeSide *pipe;
  VunoString *args;
};

CliShellLine *line_of(CliShell *shell) {
  return static_cast<CliShellLine *>(shell->components[CliShellComponentLine]);
}

CliShellCompletions *completions_of(CliShell *shell) {
  return static_cast<CliShellCompletions *>(shell->components[CliShellComponentCompletions]);
}

void notification_release(CliShellNotification *job) {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  const int left = --job->holders;
  __vuno_critical_exit(info);
  if (left != 0) return;
  vuno_event_flag_free(job->done);
  vuno_string_free(job->text);
  memmgr_free(job);
}

void process_result(CliShell *shell, CliAnsiParserResult result) {
  if (!result.is_done || result.result.key == CliKeyUnrecognized) return;
  static const CliShellKeyComboSet *const sets[CliShellComponentCount] = {&cli_shell_completions_key_combo_set,
                                                                          &cli_shell_line_key_combo_set};
  for (size_t c = 0; c < CliShellComponentCount; c++) {
    const CliShellKeyComboSet *set = sets[c];
    void *component = shell->components[c];
    for (size_t i = 0; i < set->count; i++) {
      const CliShellKeyComboRecord &record = set->records[i];
      if (record.combo.modifiers == result.result.modifiers && record.combo.key == result.result.key &&
          record.action(result.result, component)) {
        return;
      }
    }
    if (set->fallback != nullptr && set->fallback(result.result, component)) return;
  }
}

void on_ansi_timeout(void *context) {
  CliShell *shell = static_cast<CliShell *>(context);
  process_result(shell, cli_ansi_parser_feed_timeout(shell->ansi_parser));
}

void on_data_arrived(PipeSide *, void *context) {
  CliShell *shell = static_cast<CliShell *>(context);
  vuno_event_loop_timer_start(shell->ansi_parsing_timer, vuno_ms_to_ticks(kAnsiTimeoutMs));
  const int byte = getchar();
  vuno_assert(byte >= 0);
  process_result(shell, cli_ansi_parser_feed(shell->ansi_parser, static_cast<char>(byte)));
}

void on_pipe_broken(PipeSide *pipe, void *context) {
  CliShell *shell = static_cast<CliShell *>(context);
  // Bytes typed before the break are consumed first; this comes again.
  if (pipe_bytes_available(pipe) != 0) return;
  vuno_event_loop_stop(shell->event_loop);
}

void install_pipe(CliShell *shell) {
  pipe_install_as_stdio(shell->pipe);
  pipe_attach_to_event_loop(shell->pipe, shell->event_loop);
  pipe_set_callback_context(shell->pipe, shell);
  pipe_set_data_arrived_callback(shell->pipe, on_data_arrived, static_cast<VunoEventLoopEvent>(0));
  pipe_set_broken_callback(shell->pipe, on_pipe_broken, static_cast<VunoEventLoopEvent>(0));
}

void detach_pipe(CliShell *shell) {
  pipe_detach_from_event_loop(shell->pipe);
  vuno_thread_set_stdout_callback(nullptr, nullptr);
  vuno_thread_set_stdin_callback(nullptr, nullptr);
}

// Prints every "\r\n"-separated piece of the text with the tag, then
// redraws what the user was editing.
void print_notification(CliShell *shell, const VunoString *text) {
  const char *tag = shell->prompt != nullptr ? shell->prompt : "notification";
  printf("\033[1G");
  VunoString *piece = vuno_string_alloc();
  size_t start = 0;
  for (;;) {
    const size_t end = vuno_string_search_str(text, "\r\n", start);
    const size_t length = (end == VUNO_STRING_NOT_FOUND ? vuno_string_size(text) : end) - start;
    vuno_string_set_n(piece, text, start, length);
    printf("\033[96m[%s]\033[0m %s\033[0m\033[0K\r\n", tag, vuno_string_get_cstr(piece));
    if (end == VUNO_STRING_NOT_FOUND) break;
    start = end + 2;
  }
  vuno_string_free(piece);
  cli_shell_line_full_rerender(line_of(shell));
  cli_shell_completions_full_rerender(completions_of(shell));
  fflush(stdout);
}

void on_api_request(VunoEventLoopObject *, void *context) {
  CliShell *shell = static_cast<CliShell *>(context);
  CliShellNotification *job = nullptr;
  vuno_check(vuno_message_queue_get(shell->api_queue, &job, 0) == VunoStatusOk);
  print_notification(shell, job->text);
  (void)vuno_event_flag_set(job->done, kPrinted);
  notification_release(job);
}

void set_accepting(CliShell *shell, bool accepting) {
  vuno_check(vuno_mutex_acquire(shell->api_mutex, VunoWaitForever) == VunoStatusOk);
  shell->accepting = accepting;
  if (!accepting) {
    // Requests that came too late are answered as dropped.
    CliShellNotification *job = nullptr;
    while (vuno_message_queue_get(shell->api_queue, &job, 0) == VunoStatusOk) {
      (void)vuno_event_flag_set(job->done, kDropped);
      notification_release(job);
    }
  }
  vuno_check(vuno_mutex_release(shell->api_mutex) == VunoStatusOk);
}

int32_t command_thread_body(void *context) {
  CliCommandThreadData *data = static_cast<CliCommandThreadData *>(context);
  if ((data->command->flags & CliCommandFlagDontAttachStdio) == 0) pipe_install_as_stdio(data->pipe);
  data->command->execute_callback(data->pipe, data->args, data->command->context);
  fflush(stdout);
  return 0;
}

void run_in_own_thread(CliShell *shell, const VunoString *name, CliRegistryCommand *command, VunoString *args) {
  detach_pipe(shell);
  CliCommandThreadData data = {command, shell->pipe, args};
  VunoThread *thread = vuno_thread_alloc_ex(vuno_string_get_cstr(name), static_cast<uint32_t>(command->stack_depth),
                                            command_thread_body, &data);
  shell->command_thread = thread;
  vuno_thread_start(thread);
  (void)vuno_thread_join(thread);
  shell->command_thread = nullptr;
  vuno_thread_free(thread);
  install_pipe(shell);
}

int32_t shell_run(void *context) {
  CliShell *shell = static_cast<CliShell *>(context);
  if (pipe_state(shell->pipe) == PipeStateBroken) {
    // Nothing to serve; the side is still ours to free.
    set_accepting(shell, false);
    if (shell->free_pipe_on_exit) pipe_free(shell->pipe);
    return 0;
  }
  shell->registries[CliShellRegistryIdBuiltinCommands] = cli_shell_builtins_alloc(shell);
  CliShellLine *line = cli_shell_line_alloc(shell);
  shell->components[CliShellComponentLine] = line;
  shell->components[CliShellComponentCompletions] = cli_shell_completions_alloc(shell->registries, shell, line);
  shell->ansi_parser = cli_ansi_parser_alloc();
  shell->event_loop = vuno_event_loop_alloc();
  shell->ansi_parsing_timer =
      vuno_event_loop_timer_alloc(shell->event_loop, on_ansi_timeout, VunoEventLoopTimerTypeOnce, shell);
  vuno_event_loop_subscribe_message_queue(shell->event_loop, shell->api_queue, VunoEventLoopEventIn, on_api_request,
                                          shell);
  install_pipe(shell);

  VUNO_LOG_D(kTag, "Started");
  shell->motd(shell->callback_context);
  cli_shell_line_prompt(line);
  fflush(stdout);
  set_accepting(shell, true);

  vuno_event_loop_run(shell->event_loop);

  set_accepting(shell, false);
  VUNO_LOG_D(kTag, "Stopped");
  vuno_event_loop_unsubscribe(shell->event_loop, shell->api_queue);
  cli_shell_completions_free(completions_of(shell));
  cli_shell_line_free(line);
  shell->components[CliShellComponentCompletions] = nullptr;
  shell->components[CliShellComponentLine] = nullptr;
  detach_pipe(shell);
  VunoEventLoopTimer *timer = shell->ansi_parsing_timer;
  VunoEventLoop *loop = shell->event_loop;
  CliAnsiParser *parser = shell->ansi_parser;
  shell->ansi_parsing_timer = nullptr;
  shell->event_loop = nullptr;
  shell->ansi_parser = nullptr;
  vuno_event_loop_timer_free(timer);
  vuno_event_loop_free(loop);
  cli_ansi_parser_free(parser);
  cli_registry_free(shell->registries[CliShellRegistryIdBuiltinCommands]);
  shell->registries[CliShellRegistryIdBuiltinCommands] = nullptr;
  if (shell->free_pipe_on_exit) pipe_free(shell->pipe);
  return 0;
}

void check_stopped(CliShell *shell) {
  vuno_check(shell != nullptr);
  vuno_check(vuno_thread_get_state(shell->thread) == VunoThreadStateStopped);
}

}  // namespace

extern "C" {

CliShell *cli_shell_alloc(CliShellMotd motd, void *context, PipeSide *pipe, CliRegistry *registry,
                          const CliCommandExternalConfig *ext_config) {
  vuno_check(motd != nullptr);
  vuno_check(pipe != nullptr);
  vuno_check(registry != nullptr);
  CliShell *shell = static_cast<CliShell *>(memmgr_malloc(sizeof(CliShell)));
  shell->motd = motd;
  shell->callback_context = context;
  shell->pipe = pipe;
  shell->registries[CliShellRegistryIdGlobal] = registry;
  shell->ext_config = ext_config;
  shell->api_queue = vuno_message_queue_alloc(kApiQueueLength, sizeof(CliShellNotification *));
  shell->api_mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
  shell->thread = vuno_thread_alloc_ex("CliShell", kShellStackSize, shell_run, shell);
  return shell;
}

void cli_shell_free(CliShell *shell) {
  vuno_check(shell != nullptr);
  vuno_message_queue_free(shell->api_queue);
  vuno_mutex_free(shell->api_mutex);
  vuno_thread_free(shell->thread);
  memmgr_free(shell);
}

void cli_shell_set_prompt(CliShell *shell, const char *prompt) {
  check_stopped(shell);
  shell->prompt = prompt;
}

void cli_shell_free_pipe_on_exit(CliShell *shell) {
  check_stopped(shell);
  shell->free_pipe_on_exit = true;
}

void cli_shell_start(CliShell *shell) {
  vuno_check(shell != nullptr);
  // Notifications sent before the shell's thread reaches its loop wait in
  // the queue and are printed after the banner and the prompt.
  set_accepting(shell, true);
  vuno_thread_start(shell->thread);
}

void cli_shell_join(CliShell *shell) {
  vuno_check(shell != nullptr);
  (void)vuno_thread_join(shell->thread);
}

const char *cli_shell_get_prompt(CliShell *shell) {
  vuno_check(shell != nullptr);
  return shell->prompt;
}

bool cli_shell_notification_print(CliShell *shell, const char *text) {
  vuno_check(shell != nullptr);
  vuno_check(text != nullptr);
  VunoThread *caller = vuno_thread_get_current();
  if (caller == shell->thread || (caller != nullptr && caller == shell->command_thread)) return false;

  CliShellNotification *job = static_cast<CliShellNotification *>(memmgr_malloc(sizeof(CliShellNotification)));
  job->done = vuno_event_flag_alloc();
  job->text = vuno_string_alloc_set_str(text);
  job->holders = 2;
  vuno_check(vuno_mutex_acquire(shell->api_mutex, VunoWaitForever) == VunoStatusOk);
  const bool queued = shell->accepting && vuno_message_queue_put(shell->api_queue, &job, 0) == VunoStatusOk;
  vuno_check(vuno_mutex_release(shell->api_mutex) == VunoStatusOk);
  if (!queued) job->holders = 1;

  bool printed = false;
  if (queued) {
    const uint32_t bits = vuno_event_flag_wait(job->done, kPrinted | kDropped, VunoFlagWaitAny,
                                               vuno_ms_to_ticks(CLI_SHELL_NOTIFICATION_TIMEOUT_MS));
    printed = (bits & VunoFlagError) == 0 && (bits & kPrinted) != 0;
  }
  notification_release(job);
  return printed;
}

void cli_shell_execute_command(CliShell *shell, const VunoString *command_line) {
  vuno_check(shell != nullptr && command_line != nullptr);
  VunoString *name = vuno_string_alloc_set(command_line);
  VunoString *args = vuno_string_alloc();
  const size_t space = vuno_string_search_char(command_line, ' ', 0);
  if (space != VUNO_STRING_NOT_FOUND) {
    vuno_string_left(name, space);
    vuno_string_set_n(args, command_line, space + 1, vuno_string_size(command_line));
  }

  CliRegistryCommand command = {};
  const bool found = cli_registry_get_command(shell->registries[CliShellRegistryIdGlobal], name, &command) ||
                     cli_registry_get_command(shell->registries[CliShellRegistryIdBuiltinCommands], name, &command);
  if (!found) {
    printf("\033[31mcould not find command `%s`, try `help`\033[0m", vuno_string_get_cstr(name));
  } else if (command.run_semaphore != nullptr && vuno_semaphore_acquire(command.run_semaphore, 0) != VunoStatusOk) {
    printf("\033[31mcommand `%s` can only be run once, try closing other instances of the CLI shell\033[0m",
           vuno_string_get_cstr(name));
  } else {
    if (command.flags & CliCommandFlagUseShellThread) {
      command.execute_callback(shell->pipe, args, command.context);
    } else {
      run_in_own_thread(shell, name, &command, args);
    }
    if (command.run_semaphore != nullptr) (void)vuno_semaphore_release(command.run_semaphore);
  }
  vuno_string_free(name);
  vuno_string_free(args);
}

}  // extern "C"

void cli_shell_exit(CliShell *shell) {
  cli_shell_line_set_about_to_exit(line_of(shell));
  vuno_event_loop_stop(shell->event_loop);
}
