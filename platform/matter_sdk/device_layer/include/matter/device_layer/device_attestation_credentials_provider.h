// DeviceAttestationCredentialsProvider: the attestation credentials the
// commissioner checks (certification declaration, device attestation and
// intermediate certificates) and the signature with the attestation key.
// The device's port supplies the implementation; the Matter service
// installs it.
//
// Called on the loop thread.
#pragma once

#include "matter/core/error.h"
#include "matter/core/span.h"

namespace chip {
namespace Credentials {

class DeviceAttestationCredentialsProvider {
 public:
  virtual ~DeviceAttestationCredentialsProvider() = default;
  virtual CHIP_ERROR GetCertificationDeclaration(MutableByteSpan &out_cd_buffer) = 0;
  virtual CHIP_ERROR GetFirmwareInformation(MutableByteSpan &out_firmware_info_buffer) = 0;
  virtual CHIP_ERROR GetDeviceAttestationCert(MutableByteSpan &out_dac_buffer) = 0;
  virtual CHIP_ERROR GetProductAttestationIntermediateCert(MutableByteSpan &out_pai_buffer) = 0;
  // A raw P-256 signature (r then s) of the message.
  virtual CHIP_ERROR SignWithDeviceAttestationKey(const ByteSpan &message_to_sign,
                                                  MutableByteSpan &out_signature_buffer) = 0;
};

DeviceAttestationCredentialsProvider *GetDeviceAttestationCredentialsProvider();
void SetDeviceAttestationCredentialsProvider(DeviceAttestationCredentialsProvider *provider);

}  // namespace Credentials
}  // namespace chip
