/*
 * Runs a test body as a kernel task on a newly built virtual chip and returns the result with the
 * text it logged and sent. `run` keeps its state on its own stack and publishes it through one
 * file-wide pointer, which the boot step, the body's task, the log handler and `chip` read. The
 * setup step builds the chip; the main step boots the runtime, creates the task and starts the
 * scheduler. The pointer is null outside `run`, so `chip` belongs inside a body and runs must not
 * nest.
 */
#include "hal_fixture.h"

#include <memory>

#include "FreeRTOS.h"
#include "task.h"
#include "vchip_siwx917/virtual_chip.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/thread.h"
#include "vuno_hal/clock.h"
#include "vuno_hal/init.h"

namespace hal_test {
namespace {

struct RunState {
  std::function<void()> body;
  Setup setup;
  Outcome outcome;
  std::unique_ptr<vchip::siwx917::VirtualChip> chip;
};
RunState *state = nullptr;

StaticTask_t body_tcb;
StackType_t body_stack[4096];

void capture(const uint8_t *data, size_t size, void *) {
  state->outcome.log.append(reinterpret_cast<const char *>(data), size);
}

void body_task(void *) {
  if (state->setup.clock_init) vuno_hal_clock_init();
  state->body();
  device_test::finish();
  vTaskSuspend(nullptr);
}

void boot() {
  vuno_crash_install_kernel_assert_hook();
  vuno_thread_init();
  vuno_log_init();
  vuno_log_set_level(VunoLogLevelDebug);
  // Added before the early initialisation, so the capture also holds what that step logs.
  if (state->setup.capture_log) vuno_log_add_handler({capture, nullptr});
  if (state->setup.init_early) vuno_hal_init_early();
  xTaskCreateStatic(body_task, "TestMain", sizeof body_stack / sizeof body_stack[0], nullptr, 16, body_stack,
                    &body_tcb);
  vTaskStartScheduler();
}

}  // namespace

Outcome run(const std::function<void()> &body, const Setup &setup) {
  RunState s;
  s.body = body;
  s.setup = setup;
  state = &s;
  device_test::Options options;
  options.setup = [&s] {
    s.chip = std::make_unique<vchip::siwx917::VirtualChip>(s.setup.seed);
    s.chip->chip().uart_line(vchip::siwx917::Chip::kUlpUart).set_tx_sink([&s](uint8_t byte) {
      s.outcome.console.push_back(static_cast<char>(byte));
    });
  };
  options.main = boot;
  s.outcome.result = device_test::run(options);
  // After a halt the debug console's line still sends what it holds.
  s.chip->chip().uart_line(vchip::siwx917::Chip::kUlpUart).drain_after_halt();
  // Destroyed while `s` is still alive, because the transmit sink holds a reference to it.
  s.chip.reset();
  state = nullptr;
  return s.outcome;
}

vchip::siwx917::Chip &chip() { return state->chip->chip(); }

size_t heap_free() { return memmgr_get_free_heap(); }

}  // namespace hal_test
