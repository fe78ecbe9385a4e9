// EndPointManager<EndPoint>: where the stack's transports get their network
// end points from, and EndPointManagerImplPool, the manager over a fixed
// pool of one end-point implementation.
//
// Init, Shutdown and every end-point call run on the loop thread (or under
// the stack lock).
#pragma once

#include <stddef.h>

#include "matter/core/error.h"
#include "matter/core/verify.h"
#include "matter/system/layer.h"
#include "matter/system/object_lifecycle.h"
#include "matter/system/object_pool.h"

#define CHIP_ERROR_ENDPOINT_POOL_FULL CHIP_CORE_ERROR(0xC1)

namespace chip {
namespace Inet {

// The Inet part's error texts.
void RegisterLayerErrorFormatter();

template <class EndPointType>
class EndPointManager {
 public:
  EndPointManager() = default;
  virtual ~EndPointManager() = default;
  EndPointManager(const EndPointManager &) = delete;
  EndPointManager &operator=(const EndPointManager &) = delete;

  // 0x03 when already initialised or when the system layer is not.
  CHIP_ERROR Init(System::Layer &systemLayer) {
    VerifyOrReturnError(systemLayer.IsInitialized(), CHIP_ERROR_INCORRECT_STATE);
    VerifyOrReturnError(mLayerState.SetInitializing(), CHIP_ERROR_INCORRECT_STATE);
    RegisterLayerErrorFormatter();
    mSystemLayer = &systemLayer;
    mLayerState.SetInitialized();
    return CHIP_NO_ERROR;
  }

  // Back to uninitialised (live end points stay live).
  CHIP_ERROR Shutdown() {
    VerifyOrReturnError(mLayerState.SetShuttingDown(), CHIP_ERROR_INCORRECT_STATE);
    mLayerState.SetShutdown();
    mLayerState.Reset();
    mSystemLayer = nullptr;
    return CHIP_NO_ERROR;
  }

  bool IsInitialized() const { return mLayerState.IsInitialized(); }
  System::Layer &SystemLayer() const { return *mSystemLayer; }

  // A new end point; 0x03 before Init, CHIP_ERROR_ENDPOINT_POOL_FULL when
  // the pool is exhausted.
  CHIP_ERROR NewEndPoint(EndPointType **retEndPoint) {
    *retEndPoint = nullptr;
    VerifyOrReturnError(mLayerState.IsInitialized(), CHIP_ERROR_INCORRECT_STATE);
    *retEndPoint = CreateEndPoint();
    VerifyOrReturnError(*retEndPoint != nullptr, CHIP_ERROR_ENDPOINT_POOL_FULL);
    return CHIP_NO_ERROR;
  }

  // A new end point from the pool, or null when none is free.
  virtual EndPointType *CreateEndPoint() = 0;
  // Gives an end point back to the pool.
  virtual void ReleaseEndPoint(EndPointType *endPoint) = 0;
  virtual size_t LiveEndPoints() const = 0;

 protected:
  ObjectLifeCycle mLayerState;
  System::Layer *mSystemLayer = nullptr;
};

template <class EndPointImpl, size_t N = 64>
class EndPointManagerImplPool : public EndPointManager<typename EndPointImpl::EndPoint> {
 public:
  using Manager = EndPointManager<typename EndPointImpl::EndPoint>;
  using EndPoint = typename EndPointImpl::EndPoint;

  // A manager still initialised is a programming error (its end points
  // would outlive it); the pool checks that none is live.
  ~EndPointManagerImplPool() override { VerifyOrDie(this->mLayerState.Destroy()); }

  EndPoint *CreateEndPoint() override { return mEndPointPool.CreateObject(*this); }
  void ReleaseEndPoint(EndPoint *endPoint) override { mEndPointPool.ReleaseObject(static_cast<EndPointImpl *>(endPoint)); }
  size_t LiveEndPoints() const override { return mEndPointPool.Allocated(); }

 private:
  BitMapObjectPool<EndPointImpl, N> mEndPointPool{System::Stats::kInetLayer_NumUDPEps};
};

}  // namespace Inet
}  // namespace chip
