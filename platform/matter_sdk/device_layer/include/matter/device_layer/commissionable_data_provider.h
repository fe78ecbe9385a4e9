// CommissionableDataProvider: the commissioning secrets the stack asks for
// (discriminator, SPAKE2+ iteration count, salt and verifier, passcode).
// The device's port supplies the implementation; the Matter service
// installs it before the server starts.
//
// Called on the loop thread.
#pragma once

#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/span.h"

namespace chip {
namespace DeviceLayer {

class CommissionableDataProvider {
 public:
  virtual ~CommissionableDataProvider() = default;
  virtual CHIP_ERROR GetSetupDiscriminator(uint16_t &setupDiscriminator) = 0;
  virtual CHIP_ERROR SetSetupDiscriminator(uint16_t setupDiscriminator) = 0;
  virtual CHIP_ERROR GetSpake2pIterationCount(uint32_t &iterationCount) = 0;
  virtual CHIP_ERROR GetSpake2pSalt(MutableByteSpan &saltBuf) = 0;
  virtual CHIP_ERROR GetSpake2pVerifier(MutableByteSpan &verifierBuf, size_t &outVerifierLen) = 0;
  virtual CHIP_ERROR GetSetupPasscode(uint32_t &setupPasscode) = 0;
  virtual CHIP_ERROR SetSetupPasscode(uint32_t setupPasscode) = 0;
};

// The installed provider (null until installed). Not thread-safe: set once
// at start.
CommissionableDataProvider *GetCommissionableDataProvider();
void SetCommissionableDataProvider(CommissionableDataProvider *provider);

}  // namespace DeviceLayer
}  // namespace chip
