#include "toolbox/precise_timer.h"

#include "vuno/check.h"
#include "vuno/hal_calls.h"

extern "C" {

PreciseTimer precise_timer_create(uint32_t timeout_us) {
  const uint32_t cycles_per_us = vuno_hal_cpu_get_cycles_per_us();
  vuno_check(cycles_per_us != 0);
  vuno_check(timeout_us < 0xFFFFFFFFu / cycles_per_us);
  PreciseTimer timer;
  timer.start = vuno_hal_cpu_get_cycle_count();
  timer.timeout = timeout_us * cycles_per_us;
  return timer;
}

bool precise_timer_is_expired(PreciseTimer timer) {
  return vuno_hal_cpu_get_cycle_count() - timer.start >= timer.timeout;
}

bool precise_timer_wait_for(PreciseTimer timer, PreciseTimerCondition condition, void* context) {
  vuno_check(condition != nullptr);
  for (;;) {
    const bool met = condition(context);
    if (precise_timer_is_expired(timer)) return false;
    if (met) return true;
  }
}

}  // extern "C"
