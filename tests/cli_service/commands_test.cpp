// The command line's own commands, each run in a shell as the command
// table registers it, their output read from the screen: top, uptime,
// free, free_blocks, echo and log (with its handler that never blocks).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "support/runtime_test.h"
#include "support/sim_run.h"
#include "support/terminal.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"

// The thread list asks the hardware layer for the interrupt time; the
// runtime's fake hardware layer has none to count.
extern "C" __attribute__((weak)) uint32_t vuno_hal_interrupt_get_time_in_isr_total(void) { return 0; }

namespace {

using cli_test::Terminal;
using runtime_test::run_balanced;

// Builds a new registry for each run; the caller frees it. The closing 2048 is the stack size that
// the top test later looks for in the thread's row.
CliRegistry *commands() {
  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command_ex(registry, "top", 0, cli_command_top, nullptr, 2048);
  cli_registry_add_command_ex(registry, "uptime", 0, cli_command_uptime, nullptr, 2048);
  cli_registry_add_command_ex(registry, "free", 0, cli_command_free, nullptr, 2048);
  cli_registry_add_command_ex(registry, "log", 0, cli_command_log, nullptr, 2048);
  cli_registry_add_command_ex(registry, "echo", 0, cli_command_echo, nullptr, 2048);
  cli_registry_add_command_ex(registry, "free_blocks", 0, cli_command_free_blocks, nullptr, 2048);
  return registry;
}

// The lines a command printed: between the line typed and the next prompt.
std::vector<std::string> printed(Terminal &terminal, const std::string &typed) {
  // Joins the scrollback and the screen rows down to the cursor, then looks for the typed line
  // from the bottom up, so an earlier run of the same command is passed over. Blank lines inside
  // the output are kept, those at its end are removed.
  std::vector<std::string> all;
  for (const std::string &line : terminal.screen().scrollback()) all.push_back(line);
  for (int row = 0; row <= terminal.screen().cursor_row(); row++) all.push_back(terminal.screen().line(row));
  std::vector<std::string> lines;
  // Stays at the end when the typed line is not found; the copying loop then does not run and the
  // result is empty.
  size_t at = all.size();
  for (size_t i = all.size(); i-- > 0;) {
    if (all[i] == "917>: " + typed) {
      at = i;
      break;
    }
  }
  // The bound leaves out the last row, where the cursor stands on the new prompt.
  for (size_t i = at + 1; i + 1 < all.size(); i++) lines.push_back(all[i]);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Runs the body with a terminal on a fresh registry. The inner scope destroys the terminal first,
// because its shell uses the registry that is freed after it.
void with_commands(const std::function<void(Terminal &)> &body) {
  run_balanced([&] {
    CliRegistry *registry = commands();
    {
      Terminal terminal(registry);
      body(terminal);
    }
    cli_registry_free(registry);
  });
}

TEST(CliCommands, EchoPrintsItsArgumentsAndALineEnd) {
  with_commands([](Terminal &terminal) {
    // The two spaces between the words must survive: echo gets the rest of the line as typed, not
    // split into words.
    terminal.type("echo hello  world\r");
    EXPECT_EQ(printed(terminal, "echo hello  world"), std::vector<std::string>{"hello  world"});
    terminal.clear_output();
    terminal.type("echo\r");
    // Three line ends: one closes the typed line, one is echo's own, and one comes from the shell
    // before its prompt.
    EXPECT_EQ(terminal.output(), "echo\r\n\r\n\r\n917>: ");
  });
}

// One day, one hour, one minute and one second after start.
TEST(CliCommands, UptimePrintsTwoDigitFieldsWithoutALineEnd) {
  struct Case {
    uint32_t tick;
    const char *text;
  };
  // The first case is 90061 s and 999 ms, which must be cut down to 01s and not rounded up. The
  // products are computed as int: 12 days are 1036800000 ms, but 25 days would overflow.
  const Case cases[] = {
      {(86400 + 3600 + 60 + 1) * 1000 + 999, "Uptime: 01d 01h 01m 01s"},
      {(23 * 3600 + 59 * 60 + 59) * 1000, "Uptime: 00d 23h 59m 59s"},
      {(12 * 86400) * 1000, "Uptime: 12d 00h 00m 00s"},
  };
  for (const Case &c : cases) {
    // Static, so that the lambda can name it without a capture. It is assigned in a statement of
    // its own because a static's initializer would run for the first case only.
    static const Case *current;
    current = &c;
    run_balanced([] {
      CliRegistry *registry = commands();
      {
        Terminal terminal(registry);
        // Set once the terminal is up and just before typing: in the first case a single further
        // tick before the command reads the clock would already give 02s.
        runtime_test::set_tick(current->tick);
        terminal.clear_output();
        terminal.type("uptime\r");
        // The whole output is compared, so the line end before the prompt can only appear once;
        // uptime adds none of its own.
        EXPECT_EQ(terminal.output(), std::string("uptime\r\n") + current->text + "\r\n917>: ");
      }
      cli_registry_free(registry);
    });
  }
}

TEST(CliCommands, FreePrintsTheHeapAndPoolFigures) {
  with_commands([](Terminal &terminal) {
    terminal.type("free\r");
    const std::vector<std::string> lines = printed(terminal, "free");
    ASSERT_EQ(lines.size(), 6u);
    const char *const labels[] = {"Free heap size: ", "Total heap size: ", "Minimum heap size: ",
                                  "Maximum heap block: ", "Pool free: ", "Maximum pool block: "};
    std::vector<unsigned long> values;
    for (size_t i = 0; i < 6; i++) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix; the number is then read from behind the label.
      ASSERT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i];
      values.push_back(std::stoul(lines[i].substr(strlen(labels[i]))));
    }
    EXPECT_EQ(values[1], memmgr_get_total_heap());
    // These figures change from run to run, so only their relations are checked: neither the
    // lowest free size so far nor the largest single block can exceed what is free now.
    EXPECT_LE(values[2], values[0]);
    EXPECT_LE(values[3], values[0]);
    EXPECT_GT(values[3], 0u);
    EXPECT_EQ(values[4], 0u);  // the fake hardware layer has no pool
  });
}

TEST(CliCommands, FreeBlocksListsEveryFreeBlock) {
  with_commands([](Terminal &terminal) {
    terminal.type("free_blocks\r");
    const std::vector<std::string> lines = printed(terminal, "free_blocks");
    ASSERT_FALSE(lines.empty());
    const std::regex block("A 0x[0-9a-f]+ S [0-9]+");
    unsigned long largest = 0;
    for (const std::string &line : lines) {
      EXPECT_TRUE(std::regex_match(line, block)) << line;
      // Skips the three characters of " S " to reach the size: "A 0x20001000 S 5120" gives 5120.
      largest = std::max(largest, std::stoul(line.substr(line.find(" S ") + 3)));
    }
    EXPECT_GE(largest, 4096u);
  });
}

// "top 0": one snapshot, without moving the cursor home.
TEST(CliCommands, TopWithZeroPrintsOneSnapshot) {
  with_commands([](Terminal &terminal) {
    terminal.clear_output();
    terminal.type("top 0\r");
    // This sequence moves the cursor to the top left corner; the repeating form of top sends it
    // before each redraw.
    EXPECT_EQ(terminal.output().find("\033[1;1H"), std::string::npos);
    const std::vector<std::string> lines = printed(terminal, "top 0");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Threads: [0-9]+, ISR Time: 0\\.00%, Uptime: 0h0m0s")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Heap: total [0-9]+, free [0-9]+, minimum [0-9]+, max block [0-9]+")))
        << lines[1];
    EXPECT_EQ(lines[2], "");
    char header[128];
    // Builds the header from the column widths, 100 characters with the separators, so it fits the
    // buffer. "%CPU" is an argument, not part of the format, and needs no doubled percent sign.
    snprintf(header, sizeof header, "%-17s %-20s %-10s %5s %12s %6s %10s %7s %5s", "AppID", "Name", "State", "Prio",
             "Stack start", "Stack", "Stack Min", "Heap", "%CPU");
    std::string expected_header = header;
    while (expected_header.back() == ' ') expected_header.pop_back();
    EXPECT_EQ(lines[3], expected_header);
    // Nine characters is the length of "Threads: "; the conversion stops at the comma. Two summary
    // lines, a blank one and the header come before the rows, so 6 threads make 10 lines.
    const int threads = std::stoi(lines[0].substr(9));
    ASSERT_EQ(static_cast<int>(lines.size()), 4 + threads);
    bool saw_top = false, saw_shell = false;
    // The groups follow the header's columns, so 2 is the name, 4 the priority and 6 the stack
    // size. The three spaces before the address are the separator plus the padding of 10
    // characters in a column of 12.
    const std::regex row("(\\S+) +(\\S+) +(\\S+) +([0-9]+)   0x([0-9a-f]{8}) +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+\\.[0-9])");
    for (int i = 0; i < threads; i++) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[4 + i], m, row)) << lines[4 + i];
      if (m[2] == "top") {
        saw_top = true;
        EXPECT_EQ(m[4], "16");
        // The size shown may be up to 7 below the 2048 asked for: 2041 passes, 2040 does not.
        EXPECT_EQ(std::stoul(m[6]) + 8 > 2048, true) << lines[4 + i];
      }
      if (m[2] == "CliShell") saw_shell = true;
    }
    EXPECT_TRUE(saw_top);
    EXPECT_TRUE(saw_shell);
  });
}

// "top" alone redraws every second until Ctrl+C.
TEST(CliCommands, TopRedrawsInPlaceUntilCtrlC) {
  with_commands([](Terminal &terminal) {
    terminal.clear_output();
    terminal.send("top\r");
    const uint32_t start = vuno_get_tick();
    // Ends halfway between the redraws at 2000 and 3000 ms, so small delays do not change the
    // count.
    terminal.run_for(2500);
    size_t redraws = 0;
    for (size_t at = 0; (at = terminal.output().find("\033[1;1H", at)) != std::string::npos; at++) redraws++;
    EXPECT_EQ(redraws, 3u);  // at 0, 1000 and 2000 ms
    EXPECT_EQ(terminal.screen().line(0).rfind("Threads: ", 0), 0u) << terminal.screen().line(0);
    EXPECT_NE(terminal.screen().line(0).find("Uptime: 0h0m2s"), std::string::npos) << terminal.screen().line(0);
    terminal.send("\x03");
    ASSERT_TRUE(terminal.wait_for("917>: "));
    // The check comes once per interval.
    EXPECT_LE(vuno_get_tick() - start, 2500u + 1100u);
    terminal.settle();
  });
}

TEST(CliCommands, TopEndsWithinOneIntervalWhenTheTerminalCloses) {
  with_commands([](Terminal &terminal) {
    terminal.send("top 300\r");
    // The header on the screen shows that top is running before the terminal is closed.
    ASSERT_TRUE(terminal.wait_for("%CPU"));
    const uint32_t start = vuno_get_tick();
    terminal.close();
    // One interval of 300 ms, plus 100 ms for the command to end.
    EXPECT_LE(vuno_get_tick() - start, 300u + 100u);
  });
}

TEST(CliCommands, LogWithAnUnknownWordPrintsTheSevenHelpLines) {
  with_commands([](Terminal &terminal) {
    const VunoLogLevel before = vuno_log_get_level();
    terminal.type("log ?\r");
    const std::vector<std::string> lines = printed(terminal, "log ?");
    ASSERT_EQ(lines.size(), 7u);
    // The three escaped bytes are a dash in UTF-8.
    EXPECT_EQ(lines[0], "<log> \xe2\x80\x94 start logging using the current level from the system settings");
    EXPECT_EQ(lines[6], "<log trace> \xe2\x80\x94 system traces including <log debug> (may impact system performance)");
    EXPECT_EQ(vuno_log_get_level(), before);
  });
}

TEST(CliCommands, LogStreamsAtTheGivenLevelAndRestoresTheOld) {
  with_commands([](Terminal &terminal) {
    // Starts from a level other than debug, so that both the change and the restoring can be seen.
    vuno_log_set_level(VunoLogLevelInfo);
    terminal.send("log debug\r");
    ASSERT_TRUE(terminal.wait_for("Press CTRL+C to stop...\r\n"));
    EXPECT_NE(terminal.output().find("Current log level: debug\r\nUse <log ?> to list available log levels\r\n"),
              std::string::npos);
    EXPECT_EQ(vuno_log_get_level(), VunoLogLevelDebug);
    VUNO_LOG_D("Test", "a debug line %d", 42);
    ASSERT_TRUE(terminal.wait_for("[D][Test] \033[0ma debug line 42\r\n"));
    terminal.send("\x03");
    ASSERT_TRUE(terminal.wait_for("917>: "));
    terminal.settle();
    EXPECT_EQ(vuno_log_get_level(), VunoLogLevelInfo);
    // The handler is gone.
    terminal.clear_output();
    // An info line passes the restored level, so silence here means that the handler was removed
    // and not that the level filtered the line.
    VUNO_LOG_I("Test", "after");
    terminal.settle();
    EXPECT_EQ(terminal.output(), "");
  });
}

TEST(CliCommands, LogAloneStreamsAtTheCurrentLevel) {
  with_commands([](Terminal &terminal) {
    vuno_log_set_level(VunoLogLevelWarn);
    terminal.send("log\r");
    ASSERT_TRUE(terminal.wait_for("Press CTRL+C to stop...\r\n"));
    EXPECT_NE(terminal.output().find("Current log level: warn\r\n"), std::string::npos);
    // Logged before the visible line: once "shown" has arrived, "hidden" would have arrived too.
    VUNO_LOG_I("Test", "hidden");
    VUNO_LOG_W("Test", "shown");
    ASSERT_TRUE(terminal.wait_for("shown\r\n"));
    EXPECT_EQ(terminal.output().find("hidden"), std::string::npos);
    terminal.send("\x03");
    ASSERT_TRUE(terminal.wait_for("917>: "));
    terminal.settle();
    EXPECT_EQ(vuno_log_get_level(), VunoLogLevelWarn);
  });
}

// A terminal that does not read: the logging thread is never held up; the
// lines that do not fit are dropped whole and counted, and one notice
// tells of them when a line fits again.
TEST(CliCommands, LogDropsWhatDoesNotFitAndSaysSoOnce) {
  with_commands([](Terminal &terminal) {
    terminal.send("log\r");
    ASSERT_TRUE(terminal.wait_for("Press CTRL+C to stop...\r\n"));
    const uint32_t start = vuno_get_tick();
    // Nothing reads the terminal during this loop, so the lines pile up until no more fit.
    for (int i = 0; i < 100; i++) VUNO_LOG_I("Test", "line %03d padded to some length", i);
    EXPECT_LE(vuno_get_tick() - start, 1u) << "the logging thread never waits";
    terminal.clear_output();
    terminal.drain();
    const std::string burst = terminal.output();
    int whole = 0;
    for (size_t at = 0; (at = burst.find("padded to some length\r\n", at)) != std::string::npos; at++) whole++;
    // Both bounds are needed: some lines must have fitted and some must have been dropped, or the
    // test would show nothing.
    EXPECT_GT(whole, 5);
    EXPECT_LT(whole, 100);
    // At most the last line that fitted is cut short; the notice then
    // begins on a new line.
    int starts = 0;
    for (size_t at = 0; (at = burst.find("[I][Test]", at)) != std::string::npos; at++) starts++;
    EXPECT_LE(starts - whole, 1);
    terminal.clear_output();
    VUNO_LOG_I("Test", "next");
    terminal.drain();
    // A line cut short counts as dropped: with 40 whole lines the notice says 60, and it starts
    // with a line end if a 41st had begun.
    const std::string notice = std::string(starts > whole ? "\r\n" : "") + "\033[33m[" +
                               std::to_string(100 - whole) + " log lines dropped]\033[0m\r\n";
    EXPECT_EQ(terminal.output().rfind(notice, 0), 0u) << terminal.output();
    EXPECT_NE(terminal.output().find("next\r\n"), std::string::npos);
    terminal.clear_output();
    // The notice has reset the count, so this line must come without one.
    VUNO_LOG_I("Test", "again");
    terminal.drain();
    EXPECT_EQ(terminal.output().find("dropped"), std::string::npos);
    terminal.send("\x03");
    ASSERT_TRUE(terminal.wait_for("917>: "));
    terminal.settle();
  });
}

// From an interrupt the log's handlers are called without the lock; this
// one drops the text instead of writing into the pipe there.
TEST(CliCommands, LogDropsOutputFromAnInterrupt) {
  with_commands([](Terminal &terminal) {
    terminal.send("log\r");
    ASSERT_TRUE(terminal.wait_for("Press CTRL+C to stop...\r\n"));
    terminal.clear_output();
    sim::run_in_interrupt([] { vuno_log_puts("from an interrupt\r\n"); });
    terminal.drain();
    // Even the notice has to wait: it is written only when a thread logs next, ahead of that
    // thread's line.
    EXPECT_EQ(terminal.output(), "");
    VUNO_LOG_I("Test", "from a thread");
    terminal.drain();
    EXPECT_EQ(terminal.output().rfind("\033[33m[1 log lines dropped]\033[0m\r\n", 0), 0u) << terminal.output();
    terminal.send("\x03");
    ASSERT_TRUE(terminal.wait_for("917>: "));
    terminal.settle();
  });
}

}  // namespace
