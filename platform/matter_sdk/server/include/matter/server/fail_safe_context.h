// The commissioning fail-safe: armed by ArmFailSafe for a number of
// seconds, it guards the pending fabric or the pending update of a
// fabric's certificate. When it expires before CommissioningComplete, the
// pending fabric data are reverted and kFailSafeTimerExpired is posted
// (fabric index, whether AddNOC or UpdateNOC ran). Re-arming moves the
// expiry, but never past kMaxCumulativeFailsafeSeconds after the arming
// that found it disarmed: the fail-safe expires there whatever the last
// ArmFailSafe asked for.
//
// Loop thread only (its timer runs on the system layer); NOT thread-safe,
// NOT interrupt-safe.
#pragma once

#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/ids.h"
#include "matter/system/layer.h"

namespace chip {

class FabricTable;

class FailSafeContext {
 public:
  // What BasicCommissioningInfo announces: the default expiry length and
  // the longest a fail-safe stays armed through its re-armings.
  static constexpr uint16_t kDefaultExpiryLengthSeconds = 60;
  static constexpr uint16_t kMaxCumulativeFailsafeSeconds = 900;

  void Init(FabricTable *fabrics) { mFabrics = fabrics; }

  // Arms (or re-arms) for `expirySeconds`; 0 disarms at once as an
  // expiry does.
  CHIP_ERROR ArmFailSafe(FabricIndex accessingFabric, uint16_t expirySeconds);
  // Stops the timer without reverting (CommissioningComplete).
  void DisarmFailSafe();
  // Expires now: reverts and posts the event.
  void ForceFailSafeTimerExpiry();

  bool IsFailSafeArmed() const { return mArmed; }
  // Armed, and by the accessing fabric `fabric`.
  bool IsFailSafeArmed(FabricIndex fabric) const { return mArmed && mFabricIndex == fabric; }
  FabricIndex GetFabricIndex() const { return mFabricIndex; }
  void SetAddNocCommandInvoked(FabricIndex fabric) {
    mAddNocInvoked = true;
    mFabricIndex = fabric;
  }
  bool AddNocCommandHasBeenInvoked() const { return mAddNocInvoked; }
  void SetUpdateNocCommandInvoked() { mUpdateNocInvoked = true; }
  bool UpdateNocCommandHasBeenInvoked() const { return mUpdateNocInvoked; }
  bool NocCommandHasBeenInvoked() const { return mAddNocInvoked || mUpdateNocInvoked; }
  void SetAddTrustedRootCertInvoked() { mAddRootInvoked = true; }
  bool AddTrustedRootCertHasBeenInvoked() const { return mAddRootInvoked; }
  // Whether the last CSRRequest of this fail-safe was for UpdateNOC.
  void SetCsrRequestForUpdateNoc(bool update) { mCsrForUpdate = update; }
  bool IsCsrRequestForUpdateNoc() const { return mCsrForUpdate; }

 private:
  static void OnExpiry(System::Layer *layer, void *context);
  static void OnCumulativeLimit(System::Layer *layer, void *context);
  void Reset();

  FabricTable *mFabrics = nullptr;
  bool mArmed = false;
  bool mAddNocInvoked = false;
  bool mUpdateNocInvoked = false;
  bool mAddRootInvoked = false;
  bool mCsrForUpdate = false;
  FabricIndex mFabricIndex = kUndefinedFabricIndex;
};

}  // namespace chip
