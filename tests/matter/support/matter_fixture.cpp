#include "matter_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "FreeRTOS.h"
#include "chip_flash.h"
#include "cm4.h"
#include "hal_fixture.h"
#include "network.h"
#include "nvm.h"
#include "nwp_sim.h"
#include "psa/crypto.h"
#include "sl_wifi.h"
#include "task.h"
#include "vcore.h"
#include "vuno/heap.h"
#include "vuno/record.h"
#include "vuno/semaphore.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/interrupt.h"
#include "vuno_hal/random.h"

namespace matter_test {
namespace {

VunoPubSub *wifi_pubsub = nullptr;
size_t heap_mark = 0;
std::function<void()> interrupt_body;

// "Init"'s part for the test's threads: finished threads are deleted and
// marked Stopped, so that join returns.
StaticTask_t init_tcb;
StackType_t init_stack[1024];
void init_entry(void *) { vuno_thread_scrub(); }

int32_t thread_body(void *context) {
  (*static_cast<std::function<void()> *>(context))();
  return 0;
}

}  // namespace

Outcome run(const std::function<void()> &body, const Setup &setup) {
  std::shared_ptr<NorFlash> flash = setup.flash ? setup.flash : std::make_shared<NorFlash>(kChipFlashGeometry);
  flash->restore_power();
  nwp_sim_reset();
  chip_flash_install(flash.get());
  nwp_sim_configure(nwp_sim_default_config());
  sl_wifi_device_configuration_t boot{};
  boot.boot_option = LOAD_NWP_FW;
  boot.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  boot.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
  EXPECT_EQ(sl_wifi_init(&boot, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
  if (setup.prepare_flash) setup.prepare_flash(*flash);

  static long leak;
  leak = 0;
  hal_test::Setup hal_setup;
  hal_setup.seed = setup.seed;
  auto out = hal_test::run(
      [&] {
        xTaskCreateStatic(init_entry, "Init", sizeof(init_stack) / sizeof(init_stack[0]), nullptr, 4, init_stack,
                          &init_tcb);
        vuno_hal_random_init();
        vuno_record_init();
        wifi_pubsub = vuno_pubsub_alloc();
        vuno_record_create("wifi", wifi_pubsub);
        if (setup.start_network) {
          network_on_system_start();
        } else if (setup.create_network_record) {
          vuno_record_create("network", nullptr);
        }
        sl_mbedtls_init();
        vuno_hal_crypto_mbedtls_lock();
        psa_crypto_init();
        vuno_hal_crypto_mbedtls_unlock();
        if (setup.start_nvm) nvm_on_system_start();
        heap_mark = memmgr_get_free_heap();
        body();
        leak = static_cast<long>(heap_mark) - static_cast<long>(memmgr_get_free_heap());
      },
      hal_setup);
  Outcome outcome;
  outcome.halted = out.result.halted;
  outcome.reason = out.result.halt_reason;
  outcome.log = out.log;
  outcome.heap_leak = leak;
  outcome.flash = flash;
  chip_flash_install(nullptr);
  nwp_sim_reset();
  wifi_pubsub = nullptr;
  return outcome;
}

void mark_heap() { heap_mark = memmgr_get_free_heap(); }

VunoPubSub *wifi() { return wifi_pubsub; }

void publish_wifi(uint8_t state) {
  static uint8_t message;
  message = state;
  vuno_pubsub_publish(wifi_pubsub, &message);
}

void run_in_interrupt(const std::function<void()> &handler) {
  interrupt_body = handler;
  vuno_hal_interrupt_set_isr(VunoHalInterruptIdTimer3, [](void *) { interrupt_body(); }, nullptr);
  vcore_irq_set_pending(vuno_hal_interrupt_irqn[VunoHalInterruptIdTimer3]);
  cm4_dsb();  // a simulation point: the interrupt is taken here
  vuno_hal_interrupt_set_isr(VunoHalInterruptIdTimer3, nullptr, nullptr);
}

Thread::Thread(const char *name, std::function<void()> body, uint32_t stack, VunoThreadPriority priority)
    : body_(std::move(body)), thread_(vuno_thread_alloc_ex(name, stack, thread_body, &body_)) {
  vuno_thread_set_priority(thread_, priority);
}

Thread::~Thread() {
  if (!joined_) join();
}

void Thread::start() { vuno_thread_start(thread_); }

void Thread::join() {
  if (joined_) return;
  vuno_thread_join(thread_);
  vuno_thread_free(thread_);
  joined_ = true;
}

Signal::Signal() : semaphore_(vuno_semaphore_alloc(1000, 0)) {}
Signal::~Signal() { vuno_semaphore_free(static_cast<VunoSemaphore *>(semaphore_)); }
void Signal::give() { EXPECT_EQ(vuno_semaphore_release(static_cast<VunoSemaphore *>(semaphore_)), VunoStatusOk); }
void Signal::take() {
  EXPECT_EQ(vuno_semaphore_acquire(static_cast<VunoSemaphore *>(semaphore_), VunoWaitForever), VunoStatusOk);
}
bool Signal::try_take() { return vuno_semaphore_acquire(static_cast<VunoSemaphore *>(semaphore_), 0) == VunoStatusOk; }

}  // namespace matter_test

