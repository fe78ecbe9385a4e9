// The commissioning fail-safe.
#include "matter/server/fail_safe_context.h"

#include "matter/app/interaction_model.h"
#include "matter/core/logging.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/device_layer/system_layer.h"
#include "matter/server/fabric_table.h"
#include "matter/server/server.h"

namespace chip {

// Runs the fail-safe as one armed state with two timers: an expiry timer that a further arming
// restarts, and a cumulative timer that only the first arming starts. Arming for 0 seconds expires
// an armed fail-safe at once. Either timer, or a forced expiry, ends in OnExpiry, which reverts
// the pending fabric data and clears the state through Reset. DisarmFailSafe clears the state
// without reverting, so the caller has to commit pending data first.
CHIP_ERROR FailSafeContext::ArmFailSafe(FabricIndex accessingFabric, uint16_t expirySeconds) {
  if (expirySeconds == 0) {
    if (mArmed) ForceFailSafeTimerExpiry();
    return CHIP_NO_ERROR;
  }
  if (!mArmed) {
    // The cumulative limit runs from this first arming on; re-arming
    // does not move it.
    ReturnErrorOnFailure(DeviceLayer::SystemLayer().StartTimer(
        System::Clock::Milliseconds32(uint32_t{kMaxCumulativeFailsafeSeconds} * 1000), OnCumulativeLimit, this));
  }
  // A re-arm replaces the running deadline rather than adding to it: 60 s, then 120 s requested 50
  // s later, expires 170 s after the first arming unless the cumulative limit comes first.
  DeviceLayer::SystemLayer().CancelTimer(OnExpiry, this);
  const CHIP_ERROR err = DeviceLayer::SystemLayer().StartTimer(
      System::Clock::Milliseconds32(uint32_t{expirySeconds} * 1000), OnExpiry, this);
  if (err != CHIP_NO_ERROR) {
    // The cumulative timer is undone only if this call started it; after a failed re-arm it still
    // bounds the arming in force.
    if (!mArmed) DeviceLayer::SystemLayer().CancelTimer(OnCumulativeLimit, this);
    return err;
  }
  // A re-arm keeps the recorded fabric, even when another one sent it.
  if (!mArmed) mFabricIndex = accessingFabric;
  mArmed = true;
  return CHIP_NO_ERROR;
}

void FailSafeContext::DisarmFailSafe() {
  DeviceLayer::SystemLayer().CancelTimer(OnExpiry, this);
  Reset();
}

void FailSafeContext::ForceFailSafeTimerExpiry() {
  // The timer is cancelled and the expiry runs in the caller's stack, so the pending data is
  // already reverted on return.
  DeviceLayer::SystemLayer().CancelTimer(OnExpiry, this);
  OnExpiry(&DeviceLayer::SystemLayer(), this);
}

void FailSafeContext::OnCumulativeLimit(System::Layer *layer, void *context) {
  auto *self = static_cast<FailSafeContext *>(context);
  if (!self->mArmed) return;
  ChipLogProgress(AppServer, "Fail-safe armed for %u s in all: it expires", kMaxCumulativeFailsafeSeconds);
  DeviceLayer::SystemLayer().CancelTimer(OnExpiry, self);
  OnExpiry(layer, self);
}

void FailSafeContext::Reset() {
  DeviceLayer::SystemLayer().CancelTimer(OnCumulativeLimit, this);
  mArmed = false;
  mAddNocInvoked = false;
  mUpdateNocInvoked = false;
  mAddRootInvoked = false;
  mCsrForUpdate = false;
  mFabricIndex = kUndefinedFabricIndex;
}

void FailSafeContext::OnExpiry(System::Layer *, void *context) {
  auto *self = static_cast<FailSafeContext *>(context);
  if (!self->mArmed) return;
  ChipLogProgress(AppServer, "Fail-safe timer expired");
  DeviceLayer::ChipDeviceEvent event{};
  event.Type = DeviceLayer::DeviceEventType::kFailSafeTimerExpired;
  // The index and flags are copied before Reset clears them.
  event.FailSafeTimerExpired.fabricIndex = self->mFabricIndex;
  event.FailSafeTimerExpired.addNocCommandHasBeenInvoked = self->mAddNocInvoked;
  event.FailSafeTimerExpired.updateNocCommandHasBeenInvoked = self->mUpdateNocInvoked;
  if (self->mFabrics != nullptr) self->mFabrics->RevertPendingFabricData();
  // After an update the index is that of a committed fabric, whose data must survive the expiry.
  if (self->mAddNocInvoked) {
    ForgetFabricData(self->mFabricIndex);
  }
  self->Reset();
  // A full queue drops the event rather than stopping the device: the
  // revert above is what matters.
  if (DeviceLayer::PlatformMgr().PostEvent(&event) != CHIP_NO_ERROR) {
    ChipLogError(AppServer, "Fail-safe expiry not posted");
  }
}

}  // namespace chip
