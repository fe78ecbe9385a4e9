// A person at a shell: a shell on a fresh pipe, the far side's bytes fed
// into a VT100 screen model, and keys typed into the pipe. Inside a
// runtime_test::run_balanced body (the shell's thread and the test's task
// share the virtual core).
//
// type() waits until the shell has taken every key and is idle again
// (its thread waiting, no escape time-out pending, no command running,
// its output drained into the screen), so what a test reads is what the
// person sees once the shell has reacted.
#pragma once

#include <string>
#include <string_view>

#include "cli/registry.h"
#include "cli/shell.h"
#include "vt100/screen.h"
#include "vuno/pipe.h"

namespace cli_test {

class Terminal {
 public:
  // Starts a shell on `registry` (a new empty one when null, freed at the
  // end) with `prompt`; waits for its banner and prompt.
  explicit Terminal(CliRegistry *registry = nullptr, const char *prompt = "917", int columns = 120);
  ~Terminal();
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  // Types `keys` and waits until the shell is idle.
  void type(std::string_view keys);
  // Types without waiting.
  void send(std::string_view keys);
  // Waits until the shell is idle (and its output is on the screen).
  void settle();
  // Waits until the shell's output since the last send() holds `text`;
  // false after `limit_ms` of virtual time. For shells that are not idle
  // (a nested shell, a command that runs on).
  bool wait_for(std::string_view text, uint32_t limit_ms = 5000);
  // Lets `ms` of virtual time pass, taking the shell's output meanwhile.
  void run_for(uint32_t ms);
  // Moves whatever the shell has written onto the screen.
  void drain();

  // Closes the terminal (frees this side of the pipe) and waits for the
  // shell to end.
  void close();

  vt100::Screen &screen() { return screen_; }
  // Every byte the shell wrote.
  const std::string &output() const { return output_; }
  void clear_output() { output_.clear(); }
  // Scroll-back and screen rows, joined by "\n".
  std::string all_text() const;
  CliShell *shell() { return shell_; }
  PipeSide *pipe() { return alice_; }
  // The shell's own side of the pipe.
  PipeSide *shell_pipe() { return bob_; }

  // Whether the shell is idle now (see above).
  bool idle();

 private:
  CliRegistry *registry_;
  bool own_registry_;
  PipeSide *alice_;
  PipeSide *bob_;
  CliShell *shell_;
  vt100::Screen screen_;
  std::string output_;
  size_t mark_ = 0;  // output_ size at the last send
  bool closed_ = false;
};

// A banner that prints nothing.
void no_motd(void *context);

// For commands written in tests (test code is not bound to the print
// glue): formatted output to the calling thread's stdout, and its flush.
void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void flush();

}  // namespace cli_test
