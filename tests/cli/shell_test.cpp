// The shell: help, unknown commands, command threads and their flags,
// exclusive commands across shells, nested shells, a pipe that breaks
// while a command runs, Ctrl+C polling, notifications and their limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "cli/args.h"
#include "shell_internal.h"
#include "support/runtime_test.h"
#include "support/terminal.h"
#include "task.h"
#include "vuno/kernel.h"
#include "vuno/semaphore.h"
#include "vuno/thread.h"

namespace {

using cli_test::flush;
using cli_test::out;
using cli_test::Terminal;
using runtime_test::run_balanced;
using runtime_test::Worker;

const vt100::Colour kRed = vt100::Colour::indexed(1);
const vt100::Colour kGreen = vt100::Colour::indexed(2);
const vt100::Colour kCyan = vt100::Colour::indexed(14);

// What a command saw of the thread it ran in.
struct Seen {
  std::string thread;
  uint32_t stack = 0;
  std::string args;
  bool on_pipe = false;
  int runs = 0;
};
// Commands fill this in and the test reads it after the shell has settled or ended. It keeps its
// values from one test to the next unless a test resets it.
Seen seen;

void record(PipeSide *, VunoString *args, void *) {
  seen.runs++;
  seen.thread = pcTaskGetName(nullptr);
  seen.args = vuno_string_get_cstr(args);
  // uxTaskGetSystemState() fills in nothing and returns 0 when the array is too small, so four
  // spare entries allow for tasks created after the count. The resize then cuts the vector to the
  // entries really filled.
  std::vector<TaskStatus_t> tasks(uxTaskGetNumberOfTasks() + 4);
  tasks.resize(uxTaskGetSystemState(tasks.data(), tasks.size(), nullptr));
  for (const TaskStatus_t &task : tasks) {
    if (task.xHandle == xTaskGetCurrentTaskHandle()) {
      seen.stack = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task.pxEndOfStack) -
                                         reinterpret_cast<uintptr_t>(task.pxStackBase) + sizeof(StackType_t));
      // pxEndOfStack points at the last stack word, hence the word added above. With four-byte
      // words a 2048-byte stack on an aligned base has its last word at 2044, aligned down to
      // 2040; adding the word gives 2044, and rounding up to a multiple of 8 gives 2048 again.
      seen.stack = (seen.stack + 7) & ~7u;  // the kernel aligns the top of the stack to 8 bytes
    }
  }
  out("ran %s\r\n", vuno_string_get_cstr(args));
}

// The flush puts the buffered stdout text into the pipe before the direct bytes; without it
// `pipe|` could overtake `stdout|` and the expected order would not hold.
void print_and_send(PipeSide *pipe, VunoString *, void *) {
  out("stdout|");
  flush();
  pipe_send(pipe, "pipe|", 5);
}

// Builds the expected help output byte for byte: green is switched on once before the names, each
// name is padded to 30 columns, and a line end follows every third cell. With 22 names that is
// seven full rows and one row with a single name, which the closing reset and line end finish.
std::string help_text(const std::vector<std::string> &names) {
  std::string text = "Available commands:\r\n\033[32m";
  for (size_t i = 0; i < names.size(); i++) {
    char cell[64];
    snprintf(cell, sizeof cell, "%-30s", names[i].c_str());
    text += cell;
    if ((i + 1) % 3 == 0) text += "\r\n";
  }
  return text + "\033[0m\r\n";
}

// Reads the order from the registry itself, so the help test need not spell out where the
// dictionary places each registered name. The lock is held for the whole walk, and the names are
// copied so that they stay valid after the unlock.
std::vector<std::string> dictionary_order(CliRegistry *registry) {
  std::vector<std::string> names;
  cli_registry_lock(registry);
  const CliCommandDict *dict = cli_registry_get_commands(registry);
  for (const CliCommandDictEntry *e = cli_command_dict_first(dict); e != nullptr; e = cli_command_dict_next(dict, e)) {
    names.push_back(vuno_string_get_cstr(cli_command_dict_entry_name(e)));
  }
  cli_registry_unlock(registry);
  return names;
}

TEST(CliShell, HelpListsTheGlobalNamesThenTheBuiltInOnesThreeToARowInGreen) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    for (const char *name : {"device_info", "top", "netstat", "wifi_rf_test", "uptime", "free", "crypto_test",
                             "wifi_cli_test", "crash", "log", "echo", "nvm_test", "free_blocks", "crypto",
                             "ble_ibeacon", "ble_usart_echo", "wifi_calibration", "ble_test", "ble_per_test"}) {
      cli_registry_add_command(registry, name, 0, record, nullptr);
    }
    {
      // The scope ends the shell before the registry it uses is freed. Terminal frees only a
      // registry it made itself, so a test that passes one in frees it after this block.
      Terminal terminal(registry);
      terminal.clear_output();
      terminal.type("help\r");
      std::vector<std::string> names = dictionary_order(registry);
      ASSERT_EQ(names.size(), 19u);
      // The built-in registry's dictionary order (buckets 3, 5 and 13).
      for (const char *builtin : {"help", "exit", "?"}) names.push_back(builtin);
      EXPECT_EQ(terminal.output(), "help\r\n" + help_text(names) + "\r\n917>: ");
      // "?" is the same command.
      terminal.clear_output();
      terminal.type("?\r");
      EXPECT_EQ(terminal.output(), "?\r\n" + help_text(names) + "\r\n917>: ");
      // Names are green on the screen.
      const int first_row = terminal.screen().cursor_row() - 9;
      EXPECT_EQ(terminal.screen().line(first_row - 1), "Available commands:");
      EXPECT_EQ(terminal.screen().cell(first_row, 0).attributes.foreground, kGreen);
    }
    cli_registry_free(registry);
  });
}

TEST(CliShell, AnUnknownCommandIsReportedByItsNameAlone) {
  run_balanced([] {
    Terminal terminal;
    terminal.type("nosuch arg1 arg2\r");
    const int row = terminal.screen().cursor_row() - 1;
    EXPECT_EQ(terminal.screen().line(row), "could not find command `nosuch`, try `help`");
    EXPECT_EQ(terminal.screen().cell(row, 0).attributes.foreground, kRed);
    // The prompt ends in a blank, which the screen leaves out of a line's text.
    EXPECT_EQ(terminal.screen().cursor_line(), "917>:");
  });
}

// "top 500" runs "top" with the text "500" in a thread named "top" with
// the stack it was registered with.
TEST(CliShell, ACommandRunsInAThreadNamedAfterItWithItsStack) {
  run_balanced([] {
    seen = {};
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command_ex(registry, "top", 0, record, nullptr, 2048);
    cli_registry_add_command(registry, "echo", 0, record, nullptr);
    {
      Terminal terminal(registry);
      terminal.type("top 500\r");
      EXPECT_EQ(seen.thread, "top");
      EXPECT_EQ(seen.stack, 2048u);
      EXPECT_EQ(seen.args, "500");
      // The output ends its line; the prompt begins a line of its own.
      EXPECT_EQ(terminal.screen().line(terminal.screen().cursor_row() - 2), "ran 500");
      terminal.type("echo\r");
      EXPECT_EQ(seen.thread, "echo");
      EXPECT_EQ(seen.stack, CLI_REGISTRY_DEFAULT_STACK_SIZE);
      EXPECT_EQ(seen.args, "");
      terminal.type("echo  two  words\r");
      // Only the one space after the name is taken as the separator; the second leading space and
      // the double space between the words reach the command.
      EXPECT_EQ(seen.args, " two  words");
    }
    cli_registry_free(registry);
  });
}

TEST(CliShell, TheFlagsDecideWhereACommandRunsAndWhatItsStdoutIs) {
  struct Case {
    CliCommandFlag flags;
    const char *thread;
    const char *terminal_sees;
  };
  // The first two rows expect the same, because those three flags change neither the thread nor
  // stdout. Under CliCommandFlagDontAttachStdio the bytes sent straight to the pipe still arrive,
  // and under CliCommandFlagUseShellThread the command reports the shell's own thread name.
  const Case cases[] = {
      {CliCommandFlagDefault, "cmd", "stdout|pipe|"},
      {CliCommandFlagParallelSafe | CliCommandFlagInsomniaSafe | CliCommandFlagExternal, "cmd", "stdout|pipe|"},
      {CliCommandFlagDontAttachStdio, "cmd", "pipe|"},  // its stdout goes to the log
      {CliCommandFlagUseShellThread, "CliShell", "stdout|pipe|"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    static const Case *current;
    // The lambdas below capture nothing, so the loop's case reaches them through a static pointer,
    // set anew for each round.
    current = &c;
    run_balanced([] {
      CliRegistry *registry = cli_registry_alloc();
      cli_registry_add_command(registry, "cmd", current->flags,
                               [](PipeSide *pipe, VunoString *args, void *context) {
                                 seen.thread = pcTaskGetName(nullptr);
                                 print_and_send(pipe, args, context);
                               },
                               nullptr);
      {
        Terminal terminal(registry);
        terminal.type("cmd\r");
        EXPECT_EQ(seen.thread, current->thread);
        EXPECT_EQ(terminal.screen().line(terminal.screen().cursor_row() - 1), current->terminal_sees);
      }
      cli_registry_free(registry);
    });
  }
}

// An exclusive command runs once at a time across shells: a second shell
// is told at once instead of waiting.
TEST(CliShell, AnExclusiveCommandRunsOnceAcrossShells) {
  run_balanced([] {
    static VunoSemaphore *go;
    // Created with a count of 0 out of 1, so the command blocks in its acquire until the test
    // releases it, which keeps `solo` running for as long as the test needs.
    go = vuno_semaphore_alloc(1, 0);
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "solo", CliCommandFlagExclusive,
                             [](PipeSide *, VunoString *, void *) {
                               out("solo started\r\n");
                               // The text must leave the stdout buffer before the command blocks,
                               // or the test's wait for it could run out.
                               flush();
                               EXPECT_EQ(vuno_semaphore_acquire(go, VunoWaitForever), VunoStatusOk);
                               out("solo done\r\n");
                             },
                             nullptr);
    {
      Terminal first(registry);
      Terminal second(registry);
      // send() and not type(): idle() stays false while a command thread exists, so settling would
      // run into its limit.
      first.send("solo\r");
      ASSERT_TRUE(first.wait_for("solo started"));
      second.type("solo\r");
      EXPECT_NE(second.all_text().find("command `solo` can only be run once, try closing other instances of the "
                                       "CLI shell"),
                std::string::npos);
      EXPECT_EQ(vuno_semaphore_release(go), VunoStatusOk);
      ASSERT_TRUE(first.wait_for("solo done"));
      // Seeing the text does not show that the first shell has finished with the command; settling
      // waits until it has no command thread and is waiting for input again.
      first.settle();
      // Released: the second shell may run it now.
      second.send("solo\r");
      ASSERT_TRUE(second.wait_for("solo started"));
      EXPECT_EQ(vuno_semaphore_release(go), VunoStatusOk);
      ASSERT_TRUE(second.wait_for("solo done"));
      second.settle();
    }
    cli_registry_free(registry);
    vuno_semaphore_free(go);
  });
}

// A tool's command opens a nested shell on the same pipe with its own
// registry; "exit" (or Ctrl+D) there returns to the outer shell.
void sub_banner(void *) { out("sub tool\r\n"); }

// Runs as a command of the outer shell, and the join keeps it running until the nested shell ends.
// cli_shell_free_pipe_on_exit() is not called, because the pipe belongs to the outer shell, which
// goes on using it. The nested shell is freed before the registry it was given.
void open_nested(PipeSide *pipe, VunoString *, void *) {
  CliRegistry *tool = cli_registry_alloc();
  cli_registry_add_command(tool, "ping", 0, [](PipeSide *, VunoString *, void *) { out("pong"); }, nullptr);
  CliShell *nested = cli_shell_alloc(sub_banner, nullptr, pipe, tool, nullptr);
  cli_shell_set_prompt(nested, "sub");
  cli_shell_start(nested);
  cli_shell_join(nested);
  cli_shell_free(nested);
  cli_registry_free(tool);
  out("tool closed");
}

TEST(CliShell, ANestedShellRunsItsOwnCommandsAndExitReturnsToTheOuterShell) {
  for (const char *leave : {"exit\r", "\x04"}) {
    SCOPED_TRACE(leave);
    static const char *current;
    current = leave;
    run_balanced([] {
      CliRegistry *registry = cli_registry_alloc();
      cli_registry_add_command(registry, "tool", 0, open_nested, nullptr);
      {
        Terminal terminal(registry);
        terminal.send("tool\r");
        // The outer shell counts as busy for as long as the nested one runs, so this test waits
        // for text until the tool has closed and settles only then.
        ASSERT_TRUE(terminal.wait_for("sub>: "));
        EXPECT_NE(terminal.output().find("sub tool\r\n"), std::string::npos);
        terminal.send("ping\r");
        ASSERT_TRUE(terminal.wait_for("pong\r\nsub>: "));
        // The outer shell's commands are not the nested shell's.
        terminal.send("tool\r");
        ASSERT_TRUE(terminal.wait_for("could not find command `tool`, try `help`"));
        terminal.send(current);
        ASSERT_TRUE(terminal.wait_for("tool closed"));
        terminal.settle();
        EXPECT_EQ(terminal.screen().cursor_line(), "917>:");
        // Leaving the nested shell by exit or Ctrl+D must not end the outer one, and opening the
        // tool again shows that the shared pipe still works.
        EXPECT_EQ(vuno_thread_get_state(terminal.shell()->thread), VunoThreadStateRunning);
        terminal.send("tool\r");
        ASSERT_TRUE(terminal.wait_for("sub>: "));
        terminal.send("exit\r");
        ASSERT_TRUE(terminal.wait_for("tool closed"));
        terminal.settle();
      }
      cli_registry_free(registry);
    });
  }
}

// Closing the terminal while a command runs: the command sees the break
// through its Ctrl+C check; when it returns the shell re-attaches the
// pipe, sees the break and ends.
TEST(CliShell, APipeBrokenWhileACommandRunsEndsTheCommandAndThenTheShell) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    static int polls;
    polls = 0;
    cli_registry_add_command(registry, "spin",
                             0, [](PipeSide *pipe, VunoString *, void *) {
                               out("spinning\r\n");
                               flush();
                               while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
                                 polls++;
                                 vuno_delay_tick(10);
                               }
                               seen.runs = -1;
                             },
                             nullptr);
    // Clears what an earlier test left, so that -1 can only come from this command leaving its
    // loop.
    seen = {};
    {
      Terminal terminal(registry);
      terminal.send("spin\r");
      ASSERT_TRUE(terminal.wait_for("spinning"));
      // The values below are read after close() has joined the shell, so the command has returned
      // by then. A command that did not poll the pipe would keep that join waiting.
      terminal.close();  // waits for the shell to end
      EXPECT_EQ(seen.runs, -1);
      EXPECT_GT(polls, 0);
    }
    cli_registry_free(registry);
  });
}

// The Ctrl+C check swallows whatever key it reads; only Ctrl+C ends the
// command.
TEST(CliShell, TheCtrlCCheckEndsACommandAndSwallowsOtherKeys) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "spin", 0,
                             [](PipeSide *pipe, VunoString *, void *) {
                               out("spinning\r\n");
                               flush();
                               while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) vuno_delay_tick(10);
                               out("stopped");
                             },
                             nullptr);
    {
      Terminal terminal(registry);
      terminal.send("spin\r");
      ASSERT_TRUE(terminal.wait_for("spinning"));
      terminal.send("xy");
      // About five polls pass, enough for `x` and `y` to be read before the Ctrl+C byte follows.
      vuno_delay_tick(50);  // the command polls every 10 ms
      terminal.send("\x03");
      ASSERT_TRUE(terminal.wait_for("stopped"));
      terminal.settle();
      // Had the check left `x` and `y` in the pipe, the shell would have read them as typed text
      // and shown them after the prompt.
      EXPECT_EQ(terminal.screen().cursor_line(), "917>:");
    }
    cli_registry_free(registry);
  });
}

TEST(CliShell, UsageIsPrintedWithAndWithoutAnIllegalArgument) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "use", 0,
                             [](PipeSide *, VunoString *args, void *) {
                               cli_print_usage("use", "<n>", vuno_string_empty(args) ? nullptr
                                                                                    : vuno_string_get_cstr(args));
                             },
                             nullptr);
    {
      Terminal terminal(registry);
      terminal.clear_output();
      terminal.type("use\r");
      EXPECT_EQ(terminal.output(), "use\r\nusage: use <n>\r\n917>: ");
      terminal.clear_output();
      terminal.type("use -q\r");
      EXPECT_EQ(terminal.output(), "use -q\r\nuse: illegal option -- -q\r\nusage: use <n>\r\n917>: ");
    }
    cli_registry_free(registry);
  });
}

// A notification prints above the edited line, each piece led by the
// cyan prompt word, and the edited line comes back unchanged.
TEST(CliShell, ANotificationPrintsAboveTheEditedLine) {
  run_balanced([] {
    Terminal terminal;
    terminal.type("abc");
    static CliShell *shell;
    shell = terminal.shell();
    static bool printed;
    printed = false;
    Worker notifier("Notifier", [] { printed = cli_shell_notification_print(shell, "first\r\nsecond"); });
    notifier.start();
    notifier.join();
    terminal.settle();
    EXPECT_TRUE(printed);
    const vt100::Screen &screen = terminal.screen();
    const int row = screen.cursor_row();
    EXPECT_EQ(screen.line(row - 2), "[917] first");
    EXPECT_EQ(screen.line(row - 1), "[917] second");
    EXPECT_EQ(screen.cell(row - 2, 0).attributes.foreground, kCyan);
    // `[917] ` takes columns 0 to 5, so column 6 is the first letter of the text and already has
    // the default colour.
    EXPECT_EQ(screen.cell(row - 2, 6).attributes.foreground, vt100::Colour{});
    EXPECT_EQ(screen.cursor_line(), "917>: abc");
    EXPECT_EQ(screen.cursor_column(), 9);
    // Editing goes on where it was.
    terminal.type("d\r");
    // The name `abcd` shows that the shell kept the edited text itself, and did not merely draw it
    // again.
    EXPECT_EQ(screen.line(screen.cursor_row() - 1), "could not find command `abcd`, try `help`");
  });
}

// A tool notifies right after it started its nested shell, before the
// shell's thread has run: the notification waits and follows the prompt.
TEST(CliShell, ANotificationSentBeforeTheLoopRunsFollowsThePrompt) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    const PipeSideBundle bundle = pipe_alloc(1024, 1);
    CliShell *shell = cli_shell_alloc(cli_test::no_motd, nullptr, bundle.bobs_side, registry, nullptr);
    cli_shell_set_prompt(shell, "tool");
    cli_shell_start(shell);
    EXPECT_TRUE(cli_shell_notification_print(shell, "started"));
    // A true result means the shell has already printed, so the pipe is read without waiting. The
    // string is sized to what is available and then cut to what was received.
    std::string text(pipe_bytes_available(bundle.alices_side), '\0');
    text.resize(pipe_receive(bundle.alices_side, text.data(), text.size()));
    EXPECT_EQ(text.find("\r\ntool>: "), 0u) << text;
    EXPECT_NE(text.find("\033[96m[tool]\033[0m started"), std::string::npos) << text;
    // Freeing this side breaks the pipe and so ends the shell's loop; the join would wait on
    // without it. The shell was not told to free its own side, so the test does that once the
    // shell is gone.
    pipe_free(bundle.alices_side);
    cli_shell_join(shell);
    cli_shell_free(shell);
    pipe_free(bundle.bobs_side);
    cli_registry_free(registry);
  });
}

TEST(CliShell, ANotificationEndingInALineEndGivesALastEmptyPiece) {
  run_balanced([] {
    Terminal terminal(nullptr, nullptr);
    static CliShell *shell;
    shell = terminal.shell();
    Worker notifier("Notifier", [] { EXPECT_TRUE(cli_shell_notification_print(shell, "done\r\n")); });
    notifier.start();
    notifier.join();
    terminal.settle();
    const int row = terminal.screen().cursor_row();
    EXPECT_EQ(terminal.screen().line(row - 2), "[notification] done");
    // `done\r\n` splits into `done` and an empty piece, and that piece still gets its label.
    EXPECT_EQ(terminal.screen().line(row - 1), "[notification]");
    EXPECT_EQ(terminal.screen().cursor_line(), ">:");
  });
}

// A notification that can never be printed returns false instead of
// waiting for ever: the shell's loop is not running, the caller is the
// command the shell waits for, or the shell stays busy in a command.
TEST(CliShell, ANotificationThatCannotBePrintedReturnsFalse) {
  run_balanced([] {
    // Before the start and after the end of the loop.
    CliRegistry *registry = cli_registry_alloc();
    const PipeSideBundle bundle = pipe_alloc(64, 1);
    CliShell *unstarted = cli_shell_alloc(cli_test::no_motd, nullptr, bundle.bobs_side, registry, nullptr);
    const uint32_t before = vuno_get_tick();
    EXPECT_FALSE(cli_shell_notification_print(unstarted, "nobody"));
    EXPECT_EQ(vuno_get_tick(), before);
    // A shell that was not started has no loop to join and does not free its pipe, so the test
    // frees the shell and then both sides.
    cli_shell_free(unstarted);
    pipe_free(bundle.alices_side);
    pipe_free(bundle.bobs_side);

    static CliShell *shell;
    static bool from_command;
    cli_registry_add_command(registry, "self",
                             0, [](PipeSide *, VunoString *, void *) {
                               const uint32_t start = vuno_get_tick();
                               from_command = cli_shell_notification_print(shell, "to my own shell");
                               EXPECT_EQ(vuno_get_tick(), start) << "returns at once";
                             },
                             nullptr);
    cli_registry_add_command(registry, "busy", 0,
                             [](PipeSide *pipe, VunoString *, void *) {
                               out("busy\r\n");
                               flush();
                               while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) vuno_delay_tick(10);
                             },
                             nullptr);
    {
      Terminal terminal(registry);
      shell = terminal.shell();
      // Set to the opposite of the expected result, so the check also fails if the command did not
      // run.
      from_command = true;
      terminal.type("self\r");
      EXPECT_FALSE(from_command);

      terminal.send("busy\r");
      ASSERT_TRUE(terminal.wait_for("busy"));
      static bool printed;
      static uint32_t waited;
      printed = true;
      Worker notifier("Notifier", [] {
        const uint32_t start = vuno_get_tick();
        printed = cli_shell_notification_print(shell, "late");
        waited = vuno_get_tick() - start;
      });
      notifier.start();
      notifier.join();
      EXPECT_FALSE(printed);
      EXPECT_GE(waited, CLI_SHELL_NOTIFICATION_TIMEOUT_MS);
      EXPECT_LE(waited, CLI_SHELL_NOTIFICATION_TIMEOUT_MS + 10);
      // Ctrl+C lets `busy` return, and type() then waits until the shell is idle again before the
      // screen is read.
      terminal.type("\x03");
      // The abandoned request is printed once the shell is back; nothing
      // is left behind (the heap balances at the end).
      EXPECT_NE(terminal.all_text().find("[917] late"), std::string::npos);

      terminal.close();
      EXPECT_FALSE(cli_shell_notification_print(shell, "after the end"));
    }
    cli_registry_free(registry);
  });
}

TEST(CliShell, CtrlDEndsTheShell) {
  run_balanced([] {
    Terminal terminal;
    // Settling works although the shell ends, because idle() also accepts a thread that is
    // stopping or stopped.
    terminal.type("\x04");
    EXPECT_EQ(terminal.screen().cursor_line(), "917>: ^D");
    EXPECT_EQ(pipe_state(terminal.pipe()), PipeStateBroken);  // the shell freed its side
    // The shell has ended, but its object and this side of the pipe are still to be freed; the
    // destructor's own close() then does nothing.
    terminal.close();
  });
}

// Its owner may tear the connection down before the shell's thread runs:
// the shell still frees the side it was given.
TEST(CliShell, AShellStartedOnABrokenPipeEndsAndStillFreesItsSide) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    const PipeSideBundle bundle = pipe_alloc(64, 1);
    pipe_free(bundle.alices_side);
    CliShell *shell = cli_shell_alloc(cli_test::no_motd, nullptr, bundle.bobs_side, registry, nullptr);
    // The test frees only alices_side. If the shell did not free the other one, the heap would not
    // balance at the end of run_balanced().
    cli_shell_free_pipe_on_exit(shell);
    cli_shell_start(shell);
    cli_shell_join(shell);
    cli_shell_free(shell);
    cli_registry_free(registry);
  });
}

TEST(CliShell, MisuseStopsTheSystem) {
  struct Case {
    const char *what;
    void (*body)();
  };
  // Each body is expected to halt in its last call, so what it allocates on the way is not freed.
  const Case cases[] = {
      {"a null banner", [] { (void)cli_shell_alloc(nullptr, nullptr, pipe_alloc(8, 1).bobs_side, cli_registry_alloc(), nullptr); }},
      {"a null pipe", [] { (void)cli_shell_alloc(cli_test::no_motd, nullptr, nullptr, cli_registry_alloc(), nullptr); }},
      {"a null registry", [] { (void)cli_shell_alloc(cli_test::no_motd, nullptr, pipe_alloc(8, 1).bobs_side, nullptr, nullptr); }},
      {"a prompt after the start",
       [] {
         CliShell *shell = cli_shell_alloc(cli_test::no_motd, nullptr, pipe_alloc(8, 1).bobs_side, cli_registry_alloc(),
                                           nullptr);
         cli_shell_start(shell);
         cli_shell_set_prompt(shell, "late");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    runtime_test::expect_fatal(c.body, "vuno_check failed");
  }
}

}  // namespace
