#include "fuzz_device.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "FreeRTOS.h"
#include "task.h"
#include "vcore.h"
#include "vuno/heap.h"
#include "vuno_hal/serial_control.h"

extern "C" int LLVMFuzzerRunDriver(int *argc, char ***argv, int (*callback)(const uint8_t *data, size_t size));

namespace fuzz_device {
namespace {

const Target *target = nullptr;
Intercom *intercom = nullptr;
size_t heap_before = 0;
int driver_argc = 0;
char **driver_argv = nullptr;

// libFuzzer's own time-out is taken only on its thread, while a device
// that hangs spins on another (an event loop in virtual time that never
// moves on): a host thread watches each input's wall time instead, with
// libFuzzer's -timeout (its default 1200 s), and aborts, which libFuzzer
// turns into a crash file holding the input.
using Clock = std::chrono::steady_clock;
std::atomic<int64_t> input_started_ms{-1};  // -1: between inputs

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

void start_watchdog(int argc, char **argv) {
  long timeout_s = 1200;
  for (int n = 1; n < argc; ++n) {
    if (strncmp(argv[n], "-timeout=", 9) == 0) timeout_s = strtol(argv[n] + 9, nullptr, 10);
  }
  if (timeout_s <= 0) return;
  std::thread([timeout_s] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const int64_t started = input_started_ms.load();
      if (started >= 0 && now_ms() - started > timeout_s * 1000) {
        fprintf(stderr, "fault: the input ran for more than %ld s (a hang)\n", timeout_s);
        abort();
      }
    }
  }).detach();
}

// The firmware's log is kept only from the current input on.
void print_log_tail() {
  if (!target->link_fixture) return;
  const std::string &log = link_test::log();
  constexpr size_t kTail = 4000;
  fprintf(stderr, "--- firmware log of the input%s:\n%s\n---\n", log.size() > kTail ? " (tail)" : "",
          log.size() > kTail ? log.c_str() + log.size() - kTail : log.c_str());
}

int one_input(const uint8_t *data, size_t size) {
  input_started_ms.store(now_ms());
  if (target->link_fixture) link_test::forget_history();
  target->one_input(data, size);
  if (intercom != nullptr && link_test::status(intercom) != IntercomStatusOk) {
    fault("the host link left Ok (status " + std::to_string(link_test::status(intercom)) + ")");
  }
  if (target->check_heap && link_test::heap_free() != heap_before) {
    fault("firmware heap not back: " + std::to_string(heap_before) + " free before, " +
          std::to_string(link_test::heap_free()) + " after");
  }
  input_started_ms.store(-1);
  return 0;
}

void body() {
  // libFuzzer's own work between inputs reaches no simulation point; a
  // firmware loop that never ends is libFuzzer's time-out instead.
  vcore_set_livelock_timeout_ms(0);
  // The log still reaches the run's capture, but not the debug console:
  // its polled output byte by byte would take most of the host's time.
  vuno_hal_serial_control_set_logging_config(VunoHalSerialIdMax, 115200);
  if (target->link) {
    intercom = link_test::start_link();
    if (link_test::wait_until_settled(intercom) != IntercomStatusOk) fault("the host link did not come up");
  }
  if (target->setup) target->setup();
  settle(10);
  heap_before = link_test::heap_free();
  start_watchdog(driver_argc, driver_argv);
  // libFuzzer ends a timed run with exit(): the handler registered last
  // runs first and ends the process before the destructors of firmware
  // objects that still run on the device (the Matter stack's).
  std::atexit([] {
    fflush(nullptr);
    _Exit(0);
  });
  LLVMFuzzerRunDriver(&driver_argc, &driver_argv, one_input);
  fflush(nullptr);
  _Exit(0);
}

}  // namespace

int main(int argc, char **argv, const Target &t) {
  target = &t;
  driver_argc = argc;
  driver_argv = argv;
  link_test::Outcome outcome;
  if (t.run) {
    outcome = t.run(body);
  } else {
    link_test::HostOptions host;
    host.attached = t.link;
    outcome = link_test::run(body, host);
  }
  // Only a halt comes back here: the body ends the process itself.
  fprintf(stderr, "device halted: %s\n", outcome.result.halt_reason.c_str());
  const std::string &log = outcome.log;
  fprintf(stderr, "--- firmware log (tail):\n%s\n---\n", log.size() > 4000 ? log.c_str() + log.size() - 4000 : log.c_str());
  abort();
}

Intercom *link() { return intercom; }

void fault(const std::string &what) {
  fprintf(stderr, "fault: %s\n", what.c_str());
  print_log_tail();
  abort();
}

void settle(uint32_t ms) { vTaskDelay(pdMS_TO_TICKS(ms)); }

void heap_steady(const std::function<void()> &input, uint32_t limit_ms) {
  input();
  size_t before = 0;
  for (int repeat = 0; repeat < 3; ++repeat) {
    before = link_test::heap_free();
    input();
    for (uint32_t waited = 0; link_test::heap_free() < before && waited < limit_ms; ++waited) settle(1);
    if (link_test::heap_free() >= before) return;
  }
  fault("firmware heap drops with every repeat of the input: " + std::to_string(before) + " free before, " +
        std::to_string(link_test::heap_free()) + " after");
}

}  // namespace fuzz_device
