// Time for the stack: durations as small value types (milliseconds and
// microseconds of 32 or 64 bits) and the system clock, a ClockBase that the
// device's port supplies (monotonic time since boot and real time).
//
// Durations: plain values. The clock: its reads are thread-safe and
// interrupt-safe where the port's are; SetClock_RealTime runs on the loop
// thread.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "matter/core/error.h"

namespace chip {
namespace System {
namespace Clock {

// `Rep` counts of 1/PerSecond s.
template <class Rep, uint32_t PerSecond>
class Duration {
 public:
  constexpr Duration() : mCount(0) {}
  explicit constexpr Duration(Rep count) : mCount(count) {}
  // Widening between counts of the same unit.
  template <class Other, typename = typename std::enable_if<(sizeof(Other) < sizeof(Rep))>::type>
  constexpr Duration(const Duration<Other, PerSecond> &other) : mCount(other.count()) {}

  constexpr Rep count() const { return mCount; }
  static constexpr Duration zero() { return Duration(0); }

  constexpr Duration operator+(const Duration &other) const { return Duration(static_cast<Rep>(mCount + other.mCount)); }
  constexpr Duration operator-(const Duration &other) const { return Duration(static_cast<Rep>(mCount - other.mCount)); }
  constexpr bool operator==(const Duration &other) const { return mCount == other.mCount; }
  constexpr bool operator!=(const Duration &other) const { return mCount != other.mCount; }
  constexpr bool operator<(const Duration &other) const { return mCount < other.mCount; }
  constexpr bool operator<=(const Duration &other) const { return mCount <= other.mCount; }
  constexpr bool operator>(const Duration &other) const { return mCount > other.mCount; }
  constexpr bool operator>=(const Duration &other) const { return mCount >= other.mCount; }

 private:
  Rep mCount;
};

using Milliseconds32 = Duration<uint32_t, 1000>;
using Milliseconds64 = Duration<uint64_t, 1000>;
using Microseconds64 = Duration<uint64_t, 1000000>;
using Seconds32 = Duration<uint32_t, 1>;
using Seconds64 = Duration<uint64_t, 1>;

// A time-out of the system layer and a point of monotonic time.
using Timeout = Milliseconds32;
using Timestamp = Milliseconds64;

constexpr Microseconds64 ToMicroseconds(Milliseconds64 ms) { return Microseconds64(ms.count() * 1000u); }
constexpr Milliseconds64 ToMilliseconds(Microseconds64 us) { return Milliseconds64(us.count() / 1000u); }
constexpr Milliseconds32 ToMilliseconds32(Seconds32 s) { return Milliseconds32(s.count() * 1000u); }

class ClockBase {
 public:
  virtual ~ClockBase() = default;
  // The monotonic time in milliseconds.
  virtual Timestamp GetMonotonicTimestamp() { return GetMonotonicMilliseconds64(); }
  virtual Microseconds64 GetMonotonicMicroseconds64() = 0;
  virtual Milliseconds64 GetMonotonicMilliseconds64() = 0;
  virtual CHIP_ERROR GetClock_RealTime(Microseconds64 &aCurTime) = 0;
  virtual CHIP_ERROR GetClock_RealTimeMS(Milliseconds64 &aCurTime) = 0;
  virtual CHIP_ERROR SetClock_RealTime(Microseconds64 aNewCurTime) = 0;
};

namespace Internal {
// The installed clock; the port defines it, pointing at its own clock.
extern ClockBase *gClockBase;
}  // namespace Internal

}  // namespace Clock

inline Clock::ClockBase &SystemClock() { return *Clock::Internal::gClockBase; }

}  // namespace System
}  // namespace chip
