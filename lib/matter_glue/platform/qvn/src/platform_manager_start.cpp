// The stack start, the hourly operational-hours count, the random hook of
// the elliptic-curve code and the entropy check.
#include "matter/core/logging.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/device_layer/system_layer.h"
#include "qvn/clock_impl.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/platform_manager_impl.h"
#include "tinycrypt/ecc.h"
#include "vuno/check.h"
#include "vuno/mutex.h"

namespace chip {
namespace DeviceLayer {
namespace {

// Serialises the random draws of the elliptic-curve code.
VunoMutex *rngMutexHandle = nullptr;

}  // namespace

// Brings the stack up and supplies the hooks that need it running. InitChipStack does its work
// once: success is remembered and makes later calls return at once, while a failure leaves the
// flag clear so that the call can be repeated. _InitChipStack opens storage and clock first, then
// installs the random hook, starts the generic layers and finally arms the operational-hours
// timer, which renews itself from its own callback.
CHIP_ERROR PlatformManager::InitChipStack() {
  if (mInitialized) return CHIP_NO_ERROR;
  const CHIP_ERROR err = Impl()->_InitChipStack();
  mInitialized = err == CHIP_NO_ERROR;
  return err;
}

void PlatformManager::HandleServerStarted() { Impl()->_HandleServerStarted(); }
void PlatformManager::HandleServerShuttingDown() { Impl()->_HandleServerShuttingDown(); }

CHIP_ERROR PlatformManagerImpl::_InitChipStack() {
  ReturnErrorOnFailure(PersistedStorage::KeyValueStoreMgrImpl().Init());
  ReturnErrorOnFailure(System::Clock::InitClock_RealTime());
  // The mutex must exist before the hook is installed, since uECC_RNG_Function acquires it. A
  // repeated start after a failure reuses the first mutex.
  if (rngMutexHandle == nullptr) rngMutexHandle = vuno_mutex_alloc(VunoMutexTypeNormal);
  uECC_set_rng(uECC_RNG_Function);
  ReturnErrorOnFailure(GenericPlatformManagerImpl_Vuno::_InitChipStack());
  ReturnErrorOnFailure(GenericPlatformManagerImpl::_InitChipStack());

  // StartTimer asserts that the calling thread holds the stack lock.
  LockChipStack();
  (void)SystemLayer().StartTimer(System::Clock::Timeout(kOperationalHoursTickMs), UpdateOperationalHours, nullptr);
  UnlockChipStack();
  return CHIP_NO_ERROR;
}

// The count rises at the end of a tick, so a run shorter than one tick adds nothing. The timer is
// armed again even when the read fails, so one bad read does not stop the counting.
void PlatformManagerImpl::UpdateOperationalHours(System::Layer *systemLayer, void *appState) {
  uint32_t totalOperationalHours = 0;
  if (ConfigurationMgr().GetTotalOperationalHours(totalOperationalHours) == CHIP_NO_ERROR) {
    (void)ConfigurationMgr().StoreTotalOperationalHours(totalOperationalHours + 1);
  } else {
    ChipLogError(DeviceLayer, "Failed to get total operational hours of the Node");
  }
  (void)systemLayer->StartTimer(System::Clock::Timeout(kOperationalHoursTickMs), UpdateOperationalHours, appState);
}

// The stack's entropy is the hardware generator itself: a first draw shows
// that it answers.
CHIP_ERROR InitEntropy() {
  uint8_t seed[4];
  const CHIP_ERROR err = Crypto::DRBG_get_bytes(seed, sizeof seed);
  // The drawn bytes serve only as a test and are wiped from the stack whether or not the draw
  // succeeded.
  Crypto::ClearSecretData(seed, sizeof seed);
  return err;
}

// The curve library takes 0 as failure and non-zero as success, so the error code is turned into
// the byte count or 0.
int PlatformManagerImpl::uECC_RNG_Function(uint8_t *dest, unsigned int size) {
  vuno_check(vuno_mutex_acquire(rngMutexHandle, VunoWaitForever) == VunoStatusOk);
  const CHIP_ERROR err = Crypto::DRBG_get_bytes(dest, size);
  vuno_check(vuno_mutex_release(rngMutexHandle) == VunoStatusOk);
  return err == CHIP_NO_ERROR ? static_cast<int>(size) : 0;
}

}  // namespace DeviceLayer
}  // namespace chip
