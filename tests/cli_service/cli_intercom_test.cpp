// The command line over channel 4 end to end: the firmware's link and
// command-line service on the virtual chip, the host side's engine behind
// USART0 playing the host's terminal. Spawn, Data both ways, Disconnect
// from either side, a second Spawn, malformed messages, long pastes, a
// lost link, and the cases where the receive thread must not stop.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "cli/args.h"
#include "cli/registry.h"
#include "cli_commands.h"
#include "cli_intercom.h"
#include "firmware_applications/command_table.h"
#include "link_fixture.h"
#include "support/host_cli.h"
#include "task.h"
#include "version/version.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace {

using cli_host_test::HostCli;

const std::vector<uint8_t> kDeviceDisconnect = {0x40};

// "Init"'s part after start-up: finished threads are reclaimed (joins
// wait for it).
StaticTask_t scrubber_tcb;
StackType_t scrubber_stack[1024];

// Starts the link, the command line's hook and its service as the image
// would, and waits until the device has announced channel 4.
void start_command_line() {
  xTaskCreateStatic([](void *) { vuno_thread_scrub(); }, "Init", sizeof scrubber_stack / sizeof scrubber_stack[0],
                    nullptr, 4, scrubber_stack, &scrubber_tcb);
  Intercom *link = link_test::start_link();
  ASSERT_EQ(link_test::wait_until_settled(link), IntercomStatusOk);
  cli_on_system_start();
  VunoThread *service = vuno_thread_alloc_service("CliIntercomSrv", 2048, cli_intercom_srv, nullptr);
  vuno_thread_set_appid(service, "cli_intercom");
  vuno_thread_start(service);
  (void)vuno_record_open("cli_intercom");
  for (int waited = 0; !link_test::engine().device_announced(4) && waited < 1000; waited++) vTaskDelay(1);
  ASSERT_TRUE(link_test::engine().device_announced(4));
}

link_test::HostOptions host() {
  link_test::HostOptions options;
  options.announce = {4};
  return options;
}

void expect_clean(const link_test::Outcome &outcome) {
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  if (::testing::Test::HasFailure()) {
    const size_t tail = outcome.log.size() > 4000 ? outcome.log.size() - 4000 : 0;
    std::cout << "the device's log, last part:\n" << outcome.log.substr(tail) << "\n";
  }
}

// One connection opened and closed, so that what the first connection
// makes once (log buffers, the threads' records) is in place; returns the
// free heap afterwards, the figure every later connection must give back.
size_t heap_after_one_connection(HostCli &cli) {
  cli.spawn();
  EXPECT_TRUE(cli.wait_for("917>: "));
  const int disconnects = cli.disconnects();
  cli.type("exit\r");
  EXPECT_TRUE(cli.wait_for_disconnects(disconnects + 1));
  cli.run_for(50);
  cli.clear_output();
  return link_test::heap_free();
}

// The shell's line: its last screen row.
std::string prompt_line(HostCli &cli) { return cli.screen().cursor_line(); }

// The start hook fills the global registry: "device_info" (ParallelSafe,
// the default stack), then every row of the command table as it stands.
TEST(CliIntercom, TheStartHookRegistersDeviceInfoAndTheCommandTable) {
  const auto outcome = link_test::run(
      [] {
        cli_on_system_start();
        CliRegistry *registry = static_cast<CliRegistry *>(vuno_record_open("cli"));
        auto lookup = [&](const char *name, CliRegistryCommand *command) {
          VunoString *key = vuno_string_alloc_set_str(name);
          const bool found = cli_registry_get_command(registry, key, command);
          vuno_string_free(key);
          return found;
        };
        CliRegistryCommand command = {};
        ASSERT_TRUE(lookup("device_info", &command));
        EXPECT_EQ(command.flags, CliCommandFlagParallelSafe);
        EXPECT_EQ(command.stack_depth, 4096u);
        EXPECT_EQ(command.execute_callback, cli_command_device_info);
        ASSERT_GE(TAVORIN_CLI_COMMANDS_COUNT, 7u);
        for (size_t i = 0; i < TAVORIN_CLI_COMMANDS_COUNT; i++) {
          const TavorinInternalCommandApplication &row = TAVORIN_CLI_COMMANDS[i];
          ASSERT_TRUE(lookup(row.name, &command)) << row.name;
          EXPECT_EQ(command.execute_callback, row.callback) << row.name;
          EXPECT_EQ(command.stack_depth, row.stack_size) << row.name;
          EXPECT_EQ(command.flags, CliCommandFlagDefault) << row.name;
          EXPECT_EQ(command.run_semaphore, nullptr) << row.name;
        }
        for (const char *name : {"top", "uptime", "free", "crash", "log", "echo", "free_blocks"}) {
          ASSERT_TRUE(lookup(name, &command)) << name;
          EXPECT_EQ(command.stack_depth, 2048u) << name;
        }
        cli_registry_lock(registry);
        EXPECT_EQ(cli_command_dict_size(cli_registry_get_commands(registry)), TAVORIN_CLI_COMMANDS_COUNT + 1);
        cli_registry_unlock(registry);
      },
      host());
  expect_clean(outcome);
}

TEST(CliIntercom, ASpawnGivesTheBannerAndThePromptInDataMessages) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        for (const auto &message : cli.messages()) {
          ASSERT_FALSE(message.empty());
          EXPECT_EQ(message[0] & 0xC0, 0x80);
          EXPECT_EQ(message.size(), 1u + (message[0] & 0x3F));
          EXPECT_GE(message.size(), 2u);
          EXPECT_LE(message.size(), 64u);
        }
        const vt100::Screen &screen = cli.screen();
        EXPECT_EQ(screen.line(1), "Welcome to YARO Pad 917 Command Line Interface!");
        EXPECT_EQ(screen.cell(1, 0).attributes.foreground, vt100::Colour::indexed(15));
        EXPECT_EQ(screen.cell(1, 20).attributes.foreground, vt100::Colour::indexed(11));  // "917"
        EXPECT_EQ(screen.line(2), "Run `help` or `?` to list available commands");
        const Version *v = version_get();
        EXPECT_EQ(screen.line(4), std::string("Firmware version: ") + v->git_branch + " " + v->version + " (" +
                                      v->git_hash + (v->build_is_dirty ? "-dirty" : "") + " built on " +
                                      v->build_date + ")");
        EXPECT_EQ(prompt_line(cli), "917>:");
        EXPECT_EQ(screen.cursor_column(), 6);
      },
      host());
  expect_clean(outcome);
  EXPECT_NE(outcome.log.find("[D][CliIntercom] \033[0mProtocolSpawn"), std::string::npos);
  EXPECT_NE(outcome.log.find("[D][CliShell] \033[0mStarted"), std::string::npos);
}

TEST(CliIntercom, OneMessageWithAQuestionMarkAndEnterListsTheCommands) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.send_raw({0x82, '?', '\r'});
        ASSERT_TRUE(cli.wait_for("Available commands:\r\n"));
        ASSERT_TRUE(cli.wait_for("917>: "));
        for (const char *name : {"top", "uptime", "free", "crash", "log", "echo", "free_blocks", "device_info", "help",
                                 "?", "exit"}) {
          EXPECT_NE(cli.output().find(std::string(name) + " "), std::string::npos) << name;
        }
      },
      host());
  expect_clean(outcome);
}

TEST(CliIntercom, MalformedMessagesAreDropped) {
  const std::vector<std::vector<uint8_t>> malformed = {
      {0x85, 'a', 'b', 'c'},  // says 5 bytes, carries 3
      {0x82, 'a', 'b', 'c'},  // says 2 bytes, carries 3
      {0xC1, 'x'},            // type 3
      {0x01, 'y'},            // a Spawn with a payload
      {0x41, 'z'},            // a Disconnect with a payload
      {},                     // no byte at all
  };
  const auto outcome = link_test::run(
      [&] {
        start_command_line();
        HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        for (const auto &message : malformed) cli.send_raw(message);
        cli.type("echo ok\r");
        ASSERT_TRUE(cli.wait_for("ok\r\n"));
        ASSERT_TRUE(cli.wait_for("917>: "));
        EXPECT_EQ(cli.disconnects(), 0);
        const std::vector<std::string> text = cli.screen().text();
        EXPECT_EQ(text[text.size() - 4], "917>: echo ok");
      },
      host());
  expect_clean(outcome);
}

// "exit" ends the shell: the device sends Disconnect and takes the next
// Spawn; everything the connection held is given back.
TEST(CliIntercom, ExitSendsDisconnectAndTheNextSpawnOpensAFreshShell) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        const size_t heap = heap_after_one_connection(cli);
        ASSERT_EQ(cli.disconnects(), 1);
        EXPECT_EQ(cli.messages().back(), kDeviceDisconnect);
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("Welcome to YARO Pad"));
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("exit\r");
        ASSERT_TRUE(cli.wait_for_disconnects(2));
        cli.run_for(50);
        EXPECT_EQ(link_test::heap_free(), heap);
        // Ctrl+D ends it the same way.
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("\x04");
        ASSERT_TRUE(cli.wait_for_disconnects(3));
        cli.run_for(50);
        EXPECT_EQ(link_test::heap_free(), heap);
      },
      host());
  expect_clean(outcome);
}

// The host's Disconnect: the device answers with its own and the shell
// ends, a running "top" through its Ctrl+C check.
TEST(CliIntercom, TheHostsDisconnectEndsTheShellAndARunningCommand) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        const size_t heap = heap_after_one_connection(cli);
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("top\r");
        ASSERT_TRUE(cli.wait_for("%CPU"));
        const TickType_t start = xTaskGetTickCount();
        cli.disconnect();
        ASSERT_TRUE(cli.wait_for_disconnects(2));
        EXPECT_EQ(cli.messages().back(), kDeviceDisconnect);
        // Once the shell has gone (top sees the break within its interval).
        for (int waited = 0; link_test::heap_free() != heap && waited < 2000; waited++) vTaskDelay(1);
        EXPECT_EQ(link_test::heap_free(), heap);
        // Within its interval of 1000 ms, and the snapshot it was printing
        // into the broken pipe (each step that moves nothing waits 100 ms).
        EXPECT_LE(xTaskGetTickCount() - start, 2000u);
      },
      host());
  expect_clean(outcome);
  EXPECT_NE(outcome.log.find("[D][CliIntercom] \033[0mProtocolDisconnect"), std::string::npos);
  EXPECT_NE(outcome.log.find("[D][CliShell] \033[0mStopped"), std::string::npos);
}

TEST(CliIntercom, ASecondSpawnDuringAConnectionIsIgnored) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("ab");
        cli.spawn();
        cli.type("c");
        cli.run_for(100);
        size_t banners = 0;
        for (size_t at = 0; (at = cli.output().find("Welcome", at)) != std::string::npos; at++) banners++;
        EXPECT_EQ(banners, 1u);
        EXPECT_EQ(prompt_line(cli), "917>: abc");
      },
      host());
  expect_clean(outcome);
}

// More than the receive stream holds, pasted at once: the receive thread
// waits until the shell has taken enough, and nothing is lost.
TEST(CliIntercom, APasteLongerThanTheStreamArrivesWhole) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        std::string paste;
        for (int i = 0; i < 700; i++) paste += "echo " + std::to_string(1000 + i) + "\r";
        ASSERT_GT(paste.size(), 6000u);
        cli.type(paste);
        ASSERT_TRUE(cli.wait_for("1699\r\n", 20000));
        size_t at = 0;
        for (int i = 0; i < 700; i++) {
          at = cli.output().find("\r\n" + std::to_string(1000 + i) + "\r\n", at);
          ASSERT_NE(at, std::string::npos) << i;
        }
      },
      host());
  expect_clean(outcome);
}

// Key strokes with no shell to read them are dropped: they do not reach
// the next shell, and more than the stream holds does not block the
// receive thread (the next Spawn is still heard).
TEST(CliIntercom, DataWithoutAConnectionIsDropped) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        cli.type("stale");
        cli.type(std::string(6000, 'x'));
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("echo fresh\r");
        ASSERT_TRUE(cli.wait_for("fresh\r\n"));
        EXPECT_EQ(cli.output().find("stale"), std::string::npos);
        EXPECT_EQ(cli.output().find("xxx"), std::string::npos);
        // After the device ended a connection too.
        cli.type("exit\r");
        ASSERT_TRUE(cli.wait_for_disconnects(1));
        cli.type("late" + std::string(6000, 'y'));
        cli.clear_output();
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.run_for(50);
        EXPECT_EQ(cli.output().find("late"), std::string::npos);
        EXPECT_EQ(prompt_line(cli), "917>:");
      },
      host());
  expect_clean(outcome);
}

// A command that takes its time and reads nothing meanwhile.
void add_slow_command() {
  CliRegistry *registry = static_cast<CliRegistry *>(vuno_record_open("cli"));
  cli_registry_add_command(registry, "slow", 0, [](PipeSide *, VunoString *, void *) { vuno_delay_ms(800); }, nullptr);
}

// The shell ends while the receive thread is blocked writing a paste into
// the full stream (the shell read nothing while "slow" ran): tear-down
// reads the stream away instead of resetting it, so the link goes on.
TEST(CliIntercom, ATearDownWhileTheReceiveThreadWaitsFreesIt) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        add_slow_command();
        HostCli cli;
        const size_t heap = heap_after_one_connection(cli);
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("slow\rexit\r" + std::string(9000, 'q'));
        ASSERT_TRUE(cli.wait_for_disconnects(2));
        cli.clear_output();
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.run_for(50);
        EXPECT_EQ(cli.output().find("qq"), std::string::npos);
        cli.type("exit\r");
        ASSERT_TRUE(cli.wait_for_disconnects(3));
        cli.run_for(50);
        EXPECT_EQ(link_test::heap_free(), heap);
      },
      host());
  expect_clean(outcome);
}

// Events that arrive while a tear-down waits for a slow command: the
// fifth finds the queue full and is dropped with a warning.
TEST(CliIntercom, AnEventThatDoesNotFitTheQueueIsDroppedWithAWarning) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        add_slow_command();
        HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("slow\r");
        cli.run_for(20);
        cli.disconnect();
        for (int i = 0; i < 5; i++) cli.spawn();
        ASSERT_TRUE(cli.wait_for_disconnects(1));
        cli.clear_output();
        ASSERT_TRUE(cli.wait_for("917>: ", 3000));
      },
      host());
  expect_clean(outcome);
  EXPECT_NE(outcome.log.find("[W][CliIntercom] \033[0mEvent queue full, ProtocolSpawn dropped"), std::string::npos);
}

TEST(CliIntercom, ALostLinkEndsTheConnection) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(true, now); });
        cli.type("help\r");  // queued on the host: never reaches the device
        vTaskDelay(3000);
      },
      host());
  expect_clean(outcome);
  EXPECT_NE(outcome.log.find("[W][CliIntercom] \033[0mIntercom lost sync, signaling death"), std::string::npos);
  EXPECT_NE(outcome.log.find("[D][CliShell] \033[0mStopped"), std::string::npos);
}

TEST(CliIntercom, TheCrashCommandStopsTheSystemWithItsReport) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        // The halt abandons this body: what must outlive it is not on its stack.
        static HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("crash\r");
        vTaskDelay(1000);
        ADD_FAILURE() << "still running";
      },
      host());
  EXPECT_TRUE(outcome.result.halted);
  EXPECT_NE(outcome.log.find("\r\n\033[0;31m[CRASH][crash] Crash CLI command invoked\r\n\tr0 : "), std::string::npos);
  EXPECT_NE(outcome.log.find("System halted. Connect debugger for more info"), std::string::npos);
}

// "log" streams into a pipe that nobody empties (the host holds the link
// off): the logging thread goes on, and a crash report, written with
// interrupts masked, reaches the console whole.
TEST(CliIntercom, TheCrashReportReachesTheConsoleWhileLogStreamsIntoAFullPipe) {
  const auto outcome = link_test::run(
      [] {
        start_command_line();
        // The halt abandons this body: what must outlive it is not on its stack.
        static HostCli cli;
        cli.spawn();
        ASSERT_TRUE(cli.wait_for("917>: "));
        cli.type("log\r");
        ASSERT_TRUE(cli.wait_for("Press CTRL+C to stop...\r\n"));
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(true, now); });
        vTaskDelay(20);
        for (int i = 0; i < 200; i++) VUNO_LOG_I("Test", "filler line %d to fill the pipe", i);
        vuno_crash("Test crash");
      },
      host());
  EXPECT_TRUE(outcome.result.halted);
  EXPECT_NE(outcome.log.find("[CRASH][TestMain] Test crash"), std::string::npos);
  EXPECT_NE(outcome.log.find(" heap watermark: "), std::string::npos);
  EXPECT_NE(outcome.log.find("System halted. Connect debugger for more info\r\n"), std::string::npos);
}

}  // namespace
