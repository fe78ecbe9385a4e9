// The system clock on the kernel tick (see qvn/clock_impl.h).
#include "qvn/clock_impl.h"

#include "FreeRTOS.h"
#include "cm4.h"
#include "task.h"
#include "vuno/kernel.h"

namespace chip {
namespace System {
namespace Clock {
namespace {

// The last overflow count seen in thread context (interrupts only read it).
volatile uint32_t sNumOfOverflows = 0;
// Real time minus monotonic time, in microseconds; 0 means "not set".
uint64_t sBootTimeUS = 0;

uint64_t TicksSinceBoot() {
  if (cm4_get_ipsr() != 0) {
    const uint32_t ticks = xTaskGetTickCountFromISR();
    return (static_cast<uint64_t>(sNumOfOverflows) << 32) | ticks;
  }
  TimeOut_t state;
  vTaskSetTimeOutState(&state);
  sNumOfOverflows = static_cast<uint32_t>(state.xOverflowCount);
  return (static_cast<uint64_t>(static_cast<uint32_t>(state.xOverflowCount)) << 32) | state.xTimeOnEntering;
}

}  // namespace

Microseconds64 ClockImpl::GetMonotonicMicroseconds64() {
  return Microseconds64(TicksSinceBoot() * 1000000u / vuno_kernel_get_tick_frequency());
}

Milliseconds64 ClockImpl::GetMonotonicMilliseconds64() {
  return Milliseconds64(TicksSinceBoot() * 1000u / vuno_kernel_get_tick_frequency());
}

CHIP_ERROR ClockImpl::GetClock_RealTime(Microseconds64 &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }

CHIP_ERROR ClockImpl::GetClock_RealTimeMS(Milliseconds64 &aCurTime) {
  if (sBootTimeUS == 0) return CHIP_ERROR_REAL_TIME_NOT_SYNCED;
  aCurTime = Milliseconds64((GetMonotonicMicroseconds64().count() + sBootTimeUS) / 1000u);
  return CHIP_NO_ERROR;
}

CHIP_ERROR ClockImpl::SetClock_RealTime(Microseconds64 aNewCurTime) {
  const uint64_t monotonic = GetMonotonicMicroseconds64().count();
  sBootTimeUS = monotonic < aNewCurTime.count() ? aNewCurTime.count() - monotonic : 0;
  return CHIP_NO_ERROR;
}

uint64_t GetClock_Monotonic() { return Internal::gClockImpl.GetMonotonicMicroseconds64().count(); }

CHIP_ERROR InitClock_RealTime() {
  return Internal::gClockImpl.SetClock_RealTime(Microseconds64(kChipEpochUnixMicroseconds));
}

namespace Internal {
ClockImpl gClockImpl;
ClockBase *gClockBase = &gClockImpl;
}  // namespace Internal

}  // namespace Clock
}  // namespace System
}  // namespace chip
