// The system layer's shared parts: lambdas through the platform, the lwIP
// error texts and the statistics.
#include "matter/system/layer.h"

#include "matter/system/stats.h"

namespace chip {
namespace System {

CHIP_ERROR Layer::ScheduleLambdaBridge(LambdaBridge &&bridge) {
  return PlatformEventing::ScheduleLambdaBridge(*this, std::move(bridge));
}

namespace {

bool FormatLwIPError(char *buf, size_t size, CHIP_ERROR error) {
  if (!error.IsRange(ChipError::Range::kLwIP)) return false;
  FormatError(buf, size, "LwIP", error, nullptr);
  return true;
}

ErrorFormatter sLwIPFormatter = {FormatLwIPError, nullptr};

}  // namespace

void RegisterLwIPErrorFormatter() { RegisterErrorFormatter(&sLwIPFormatter); }

namespace Stats {
namespace {
count_t sInUse[kNumEntries];
count_t sHighWatermarks[kNumEntries];
}  // namespace

const count_t *GetResourcesInUse() { return sInUse; }
const count_t *GetHighWatermarks() { return sHighWatermarks; }
void Increment(Key key) {
  if (key >= kNumEntries) return;
  ++sInUse[key];
  if (sInUse[key] > sHighWatermarks[key]) sHighWatermarks[key] = sInUse[key];
}
void Decrement(Key key) {
  if (key >= kNumEntries || sInUse[key] == 0) return;
  --sInUse[key];
}
void ResetAll() {
  for (size_t i = 0; i < kNumEntries; ++i) sInUse[i] = sHighWatermarks[i] = 0;
}
}  // namespace Stats

}  // namespace System
}  // namespace chip
