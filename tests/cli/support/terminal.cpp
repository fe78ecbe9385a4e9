/*
 * Runs a shell on one side of a pipe and plays its user on the other. drain() moves what the shell
 * writes into both the byte log and the screen model, and the polling waits call it once a tick,
 * so that a full pipe does not hold the shell up. send() marks where the log ends, and wait_for()
 * searches from that mark. settle() instead repeats until idle() finds nothing left to happen.
 */
#include "support/terminal.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "FreeRTOS.h"
#include "shell_internal.h"
#include "task.h"
#include "vuno/event_loop_timer.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"

namespace cli_test {

namespace {

constexpr size_t kPipeCapacity = 1024;
constexpr uint32_t kSettleLimitTicks = 20000;

}  // namespace

void no_motd(void *) {}

void out(const char *format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf() returns the untruncated length, so a result of 600 characters is written as its
  // first 511 bytes; an error or empty text writes nothing.
  if (length > 0) vuno_thread_stdout_write(text, static_cast<size_t>(length) < sizeof text ? length : sizeof text - 1);
}

void flush() { vuno_thread_stdout_flush(); }

Terminal::Terminal(CliRegistry *registry, const char *prompt, int columns)
    : registry_(registry != nullptr ? registry : cli_registry_alloc()),
      own_registry_(registry == nullptr),
      screen_(columns, 40) {
  const PipeSideBundle bundle = pipe_alloc(kPipeCapacity, 1);
  alice_ = bundle.alices_side;
  bob_ = bundle.bobs_side;
  shell_ = cli_shell_alloc(no_motd, nullptr, bob_, registry_, nullptr);
  // The prompt must be set before the start; setting it later stops the system.
  if (prompt != nullptr) cli_shell_set_prompt(shell_, prompt);
  cli_shell_free_pipe_on_exit(shell_);
  cli_shell_start(shell_);
  settle();
}

Terminal::~Terminal() {
  close();
  if (own_registry_) cli_registry_free(registry_);
}

void Terminal::close() {
  if (closed_) return;
  closed_ = true;
  // Breaking the pipe is what makes the shell end, so this comes before the join. The shell frees
  // bob_ itself.
  pipe_free(alice_);
  cli_shell_join(shell_);
  cli_shell_free(shell_);
}

void Terminal::send(std::string_view keys) {
  drain();
  mark_ = output_.size();
  ASSERT_EQ(pipe_send(alice_, keys.data(), keys.size()), keys.size());
}

void Terminal::type(std::string_view keys) {
  send(keys);
  settle();
}

void Terminal::drain() {
  char buffer[256];
  while (size_t available = pipe_bytes_available(alice_)) {
    const size_t got = pipe_receive(alice_, buffer, available < sizeof buffer ? available : sizeof buffer);
    output_.append(buffer, got);
    screen_.feed(std::string_view(buffer, got));
  }
}

bool Terminal::idle() {
  // Full free space means the shell has taken all the keys sent.
  if (pipe_bytes_available(alice_) != 0 || pipe_spaces_available(alice_) != kPipeCapacity) return false;
  const VunoThreadState state = vuno_thread_get_state(shell_->thread);
  if (state == VunoThreadStateStopping || state == VunoThreadStateStopped) return true;  // ended
  if (state == VunoThreadStateStarting) return false;
  if (shell_->command_thread != nullptr) return false;
  if (shell_->ansi_parsing_timer != nullptr && vuno_event_loop_timer_is_running(shell_->ansi_parsing_timer)) {
    return false;
  }
  const eTaskState task = eTaskGetState(static_cast<TaskHandle_t>(vuno_thread_get_id(shell_->thread)));
  return task == eBlocked || task == eSuspended;
}

void Terminal::settle() {
  for (uint32_t waited = 0; waited < kSettleLimitTicks; waited++) {
    drain();
    if (idle()) {
      // The shell may have written between idle()'s first check and its last.
      drain();
      return;
    }
    vuno_delay_tick(1);
  }
  ADD_FAILURE() << "the shell did not settle";
}

void Terminal::run_for(uint32_t ms) {
  const uint32_t start = vuno_get_tick();
  while (vuno_get_tick() - start < ms) {
    drain();
    vuno_delay_tick(1);
  }
  drain();
}

std::string Terminal::all_text() const {
  std::string text;
  for (const std::string &line : screen_.scrollback()) text += line + "\n";
  for (const std::string &line : screen_.text()) text += line + "\n";
  return text;
}

bool Terminal::wait_for(std::string_view text, uint32_t limit_ms) {
  for (uint32_t waited = 0; waited <= limit_ms; waited++) {
    drain();
    if (output_.find(text, mark_) != std::string::npos) return true;
    vuno_delay_tick(1);
  }
  return false;
}

}  // namespace cli_test
