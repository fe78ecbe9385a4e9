// A one-waiter hand-off flag between host threads: the primitive that lets
// exactly one simulated context run at a time. The waiter spins briefly
// (a hand-back often comes within microseconds), then sleeps on a futex;
// the giver only makes a system call when the waiter sleeps.
#pragma once

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace vcore_sim {

class Baton {
 public:
  static constexpr uint32_t kGo = 1;
  static constexpr uint32_t kKill = 2;
  static constexpr int kSpinsWithCpusToSpare = 4000;

  // Spinning only helps when the giver runs on another CPU; with one CPU
  // it would burn the giver's time slice.
  static int default_spins() {
    static const int spins = [] {
      cpu_set_t set;
      CPU_ZERO(&set);
      if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
      return CPU_COUNT(&set) > 1 ? kSpinsWithCpusToSpare : 0;
    }();
    return spins;
  }

  explicit Baton(int spins = default_spins()) : spins_(spins) {}

  // Blocks until given; returns kGo or kKill. A kill stays set.
  uint32_t wait() {
    for (int i = 0; i < spins_; i++) {
      uint32_t v = word_.load(std::memory_order_acquire);
      if (v == kGo || v == kKill) return take(v);
      __builtin_ia32_pause();
    }
    uint32_t expected = kIdle;
    if (word_.compare_exchange_strong(expected, kAsleep, std::memory_order_acq_rel)) {
      while (word_.load(std::memory_order_acquire) == kAsleep) {
        syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word_), FUTEX_WAIT_PRIVATE, kAsleep, nullptr, nullptr, 0);
      }
    }
    return take(word_.load(std::memory_order_acquire));
  }

  void give(uint32_t value = kGo) {
    if (word_.exchange(value, std::memory_order_acq_rel) == kAsleep) {
      syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
  }

 private:
  static constexpr uint32_t kIdle = 0;
  static constexpr uint32_t kAsleep = 3;

  uint32_t take(uint32_t v) {
    if (v == kGo) word_.store(kIdle, std::memory_order_relaxed);
    return v;
  }

  const int spins_;
  std::atomic<uint32_t> word_{kIdle};
};

}  // namespace vcore_sim
