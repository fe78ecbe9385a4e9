// ClockImpl: the system clock on the kernel tick. Monotonic time is the
// 64-bit tick count since boot (overflows tracked); real time is kept as
// the real time at boot, 0 meaning "not set".
//
// Reads are thread-safe and interrupt-safe; SetClock_RealTime and
// InitClock_RealTime run on the loop thread.
#pragma once

#include "matter/system/clock.h"

namespace chip {
namespace System {
namespace Clock {

class ClockImpl : public ClockBase {
 public:
  Microseconds64 GetMonotonicMicroseconds64() override;
  Milliseconds64 GetMonotonicMilliseconds64() override;
  // Always 0x6C: only the millisecond real time is offered.
  CHIP_ERROR GetClock_RealTime(Microseconds64 &aCurTime) override;
  // 0xBF while real time is unset.
  CHIP_ERROR GetClock_RealTimeMS(Milliseconds64 &aCurTime) override;
  // A time not later than the uptime makes real time unset again.
  CHIP_ERROR SetClock_RealTime(Microseconds64 aNewCurTime) override;
};

namespace Internal {
extern ClockImpl gClockImpl;
}  // namespace Internal

// 2000-01-01 00:00:00 UTC in Unix microseconds: the Matter epoch.
constexpr uint64_t kChipEpochUnixMicroseconds = 946684800000000ull;

// Microseconds since boot.
uint64_t GetClock_Monotonic();
// Sets real time to the Matter epoch (stack start).
CHIP_ERROR InitClock_RealTime();

}  // namespace Clock
}  // namespace System
}  // namespace chip
