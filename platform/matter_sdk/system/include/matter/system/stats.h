// The system statistics: live counts and high-water marks of the pools the
// stack's objects come from.
//
// Not thread-safe: the pools are used on the loop thread.
#pragma once

#include <stdint.h>

namespace chip {
namespace System {
namespace Stats {

enum Key : uint8_t {
  kSystemLayer_NumTimers = 0,
  kInetLayer_NumUDPEps = 1,
  kNumEntries
};

using count_t = uint16_t;

const count_t *GetResourcesInUse();
const count_t *GetHighWatermarks();
void Increment(Key key);
void Decrement(Key key);
// Zeroes every count and mark.
void ResetAll();

}  // namespace Stats
}  // namespace System
}  // namespace chip
