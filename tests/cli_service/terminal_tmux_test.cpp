// End to end as a person sees it: the launcher runs the firmware in real
// time with its host link on a Unix socket, vuno-term is the host and
// bridges the device's shell to a terminal, and tmux is the terminal that
// a test types into (send-keys) and reads (capture-pane). Needs tmux
// (scripts/setup installs it); skips without it. The tmux server is a
// private one of this test's own. Last, "crash" typed at vuno-term and
// its report on the launcher's debug console.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tmux_screen.h"

namespace {

using namespace std::chrono_literals;
using tmux_screen::have_tmux;
using tmux_screen::Tmux;

TEST(TerminalTmux, APersonOpensTheShellTypesAndLeaves) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  const std::string base = ::testing::TempDir() + "vuno_term_e2e_" + std::to_string(::getpid());
  const std::string socket = base + ".sock", console = base + "_console.txt";
  std::remove(socket.c_str());
  Tmux tmux;
  // The terminal first: it waits for the socket, so it is there when the
  // device looks for its host (the link gives up 2 s after the start).
  tmux.command("new-session -d -s e2e -x 120 -y 50 '" + std::string(VUNO_TERM_PATH) + " --socket " + socket +
               "; echo vuno-term ended with $?'");
  tmux.command("set-option -g remain-on-exit on");  // this server only
  tmux.command("new-window -d -t e2e:1 '" + std::string(VUNO_SIM_PATH) +
               " --time real --no-control --flash memory --host socket:" + socket + " --console file:" + console + "'");
  const std::string shell = "e2e:0";

  // The banner and the prompt.
  ASSERT_TRUE(tmux.wait_for_text(shell, "Welcome to YARO Pad 917 Command Line Interface!")) << tmux.capture(shell);
  ASSERT_TRUE(tmux.wait_for_last_line(shell, "917>:")) << tmux.capture(shell);

  // help lists the commands.
  tmux.keys(shell, "help Enter");
  ASSERT_TRUE(tmux.wait_for_text(shell, "Available commands:")) << tmux.capture(shell);
  ASSERT_TRUE(tmux.wait_for_last_line(shell, "917>:")) << tmux.capture(shell);
  EXPECT_NE(tmux.capture(shell).find("free_blocks"), std::string::npos);

  // A command with arguments.
  tmux.keys(shell, "'echo hello from tmux' Enter");
  ASSERT_TRUE(tmux.wait_for_text(shell, "\nhello from tmux\n")) << tmux.capture(shell);
  ASSERT_TRUE(tmux.wait_for_last_line(shell, "917>:"));

  // History: Up recalls the line, Enter runs it again.
  tmux.keys(shell, "Up");
  ASSERT_TRUE(tmux.wait_for_last_line(shell, "917>: echo hello from tmux")) << tmux.capture(shell);
  tmux.keys(shell, "Enter");
  ASSERT_TRUE(tmux.wait(shell, [](const std::string &screen) {
    size_t count = 0;
    for (size_t at = 0; (at = screen.find("\nhello from tmux\n", at)) != std::string::npos; at++) count++;
    return count == 2;
  })) << tmux.capture(shell);

  // Completion: Tab after "upt" gives "uptime".
  tmux.keys(shell, "upt Tab");
  ASSERT_TRUE(tmux.wait_for_last_line(shell, "917>: uptime")) << tmux.capture(shell);
  tmux.keys(shell, "Enter");
  ASSERT_TRUE(tmux.wait_for_text(shell, "Uptime: 00d 00h 00m ")) << tmux.capture(shell);

  // Ctrl+C reaches the device as its key: it clears the line.
  tmux.keys(shell, "abc C-c");
  ASSERT_TRUE(tmux.wait_for_text(shell, "917>: abc^C")) << tmux.capture(shell);

  // exit: the device closes the shell and the terminal ends.
  tmux.keys(shell, "exit Enter");
  ASSERT_TRUE(tmux.wait_for_text(shell, "[vuno-term] the device closed the shell")) << tmux.capture(shell);
  EXPECT_TRUE(tmux.wait_for_text(shell, "vuno-term ended with 0")) << tmux.capture(shell);
  std::remove(console.c_str());
  std::remove(socket.c_str());
}

}  // namespace

namespace {

std::string read_file(const std::string &path) {
  std::string text;
  if (FILE *file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

// "crash" typed at vuno-term: the launcher's debug console shows the crash
// report and the launcher ends with 1 (the device halted).
TEST(TerminalCrash, TheCrashCommandsReportReachesTheDebugConsole) {
  const std::string base = ::testing::TempDir() + "vuno_term_crash_" + std::to_string(::getpid());
  const std::string socket = base + ".sock", console = base + "_console.txt";
  std::remove(socket.c_str());
  std::remove(console.c_str());
  // The keys wait in the terminal until the shell is open; its input stays
  // open until the launcher has ended.
  const std::string terminal = "(printf 'crash\\r'; while [ ! -e " + base + ".done ]; do sleep 0.05; done) | " +
                               VUNO_TERM_PATH + " --socket " + socket + " >/dev/null 2>&1 &";
  const std::string launcher = std::string(VUNO_SIM_PATH) + " --time real --no-control --flash memory --host socket:" +
                               socket + " --console file:" + console + " --run-for 20000 </dev/null >/dev/null 2>&1";
  // The terminal's pipeline is waited for before the marker goes, so that
  // its loop cannot outlive the test.
  const int status =
      std::system((terminal + " " + launcher + "; code=$?; touch " + base + ".done; wait; exit $code").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = read_file(console);
  EXPECT_NE(text.find("\r\n\033[0;31m[CRASH][crash] Crash CLI command invoked\r\n\tr0 : "), std::string::npos) << text;
  EXPECT_NE(text.find("System halted. Connect debugger for more info"), std::string::npos);
  std::remove(console.c_str());
  std::remove(socket.c_str());
  std::remove((base + ".done").c_str());
}

}  // namespace
