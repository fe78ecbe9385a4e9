// Runs Matter port code on a fresh virtual chip: the core runtime and the
// hardware layer as at boot, the records, the mbedTLS platform set-up, a
// simulated NWP over an in-memory chip flash, the NVM wrapper started on it
// (record "nvm"), the record "network" as the network hook leaves it and
// the record "wifi" as a pubsub that tests publish on in place of the Wi-Fi
// service.
//
// The body runs as the task "TestMain". Threads it makes run beside it;
// the run ends when the body returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nor_flash.h"
#include "vuno/pubsub.h"
#include "vuno/thread.h"

namespace matter_test {

struct Setup {
  bool start_nvm = true;               // run the NVM start hook
  bool create_network_record = true;   // as the network hook does once lwIP runs
  bool start_network = false;          // run the network hook itself (lwIP's thread)
  // The chip flash to use (a restart on the same flash); null: a fresh one.
  std::shared_ptr<NorFlash> flash;
  // Runs on the test thread once the flash is set up.
  std::function<void(NorFlash &)> prepare_flash;
  uint64_t seed = 1;
};

struct Outcome {
  bool halted = false;
  std::string reason;
  std::string log;
  long heap_leak = 0;  // bytes not given back since the last mark_heap (or the body's start)
  std::shared_ptr<NorFlash> flash;
};

Outcome run(const std::function<void()> &body, const Setup &setup = {});

// Sets the heap baseline the run's leak is measured from (after objects
// that live for the system's life have been made).
void mark_heap();

// The record "wifi" of the running test.
VunoPubSub *wifi();
// Publishes a Wi-Fi state byte on "wifi" from the calling thread.
void publish_wifi(uint8_t state);

// Runs `handler` in an interrupt routine, taken at once.
void run_in_interrupt(const std::function<void()> &handler);

// A thread running `body` once; join() waits for it and frees it.
class Thread {
 public:
  Thread(const char *name, std::function<void()> body, uint32_t stack = 8192,
         VunoThreadPriority priority = VunoThreadPriorityNormal);
  ~Thread();
  void start();
  void join();
  VunoThread *get() const { return thread_; }

 private:
  std::function<void()> body_;
  VunoThread *thread_;
  bool joined_ = false;
};

// A counting semaphore for handing results between threads.
class Signal {
 public:
  Signal();
  ~Signal();
  void give();
  // Waits without limit.
  void take();
  // Whether it can be taken now.
  bool try_take();

 private:
  void *semaphore_;
};

}  // namespace matter_test
