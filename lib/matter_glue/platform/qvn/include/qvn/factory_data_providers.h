// The factory-data providers: commissioning secrets, attestation
// credentials and product identity, read from the key store in the NWP's
// flash (partition Main; record types MatterSetup 14, MatterAttestation 13,
// MatterDeviceInfo 15). The certification declaration and the hardware
// version come from the host instead (its Initialization frame). The
// attestation key never leaves the crypto layer's signing path.
//
// Each provider is a function-local static made on first use. Getters run
// on the loop thread; SetCertificationDeclaration and SetHardwareVersion
// also on the host-link receive thread during the start-up wait (before
// the server reads them). The key store serialises its own access. NOT
// interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/span.h"
#include "matter/device_layer/commissionable_data_provider.h"
#include "matter/device_layer/device_attestation_credentials_provider.h"
#include "matter/device_layer/device_instance_info_provider.h"
#include "vuno_hal/crypto.h"

namespace chip {
namespace DeviceLayer {
namespace QVN {

// The key store's status as a CHIP error.
CHIP_ERROR TranslateVunoHalCryptoStatus(VunoHalCryptoStatus status);
// Copies the first key of (type, id) in the main partition into `out`
// (cut to the bytes copied; 0x19 when `out` is smaller).
CHIP_ERROR LoadCryptoStorageKey(uint32_t type, uint32_t id, MutableByteSpan &out);
// A raw P-256 signature (r then s) of `message` with the 32-byte private
// key stored as (type, id); 0x0F for a key of another length.
CHIP_ERROR SignWithECDSA256Key(uint32_t type, uint32_t id, const ByteSpan &message, MutableByteSpan &out_signature);

// The record ids.
enum MatterSetupId : uint32_t {
  kSetupSpake2pSalt = 0,
  kSetupSpake2pVerifier = 1,
  kSetupSpake2pIterationCount = 2,
  kSetupDiscriminator = 3,
  kSetupPasscode = 4,
};
enum MatterAttestationId : uint32_t {
  kAttestationPrivateKey = 0,
  kAttestationDeviceCert = 1,
  kAttestationIntermediateCert = 2,
};
enum MatterDeviceInfoId : uint32_t {
  kInfoVendorId = 0,
  kInfoProductId = 1,
  kInfoVendorName = 2,
  kInfoProductName = 3,
  kInfoPartNumber = 4,
  kInfoProductURL = 5,
  kInfoProductLabel = 6,
  kInfoSerialNumber = 7,
  kInfoManufacturingDate = 8,
};

class DeviceInstanceInfoProviderImpl final : public DeviceInstanceInfoProvider {
 public:
  static constexpr size_t kHardwareVersionStringSize = 20;

  CHIP_ERROR GetVendorName(char *buf, size_t bufSize) override;
  CHIP_ERROR GetVendorId(uint16_t &vendorId) override;
  CHIP_ERROR GetProductName(char *buf, size_t bufSize) override;
  CHIP_ERROR GetProductId(uint16_t &productId) override;
  CHIP_ERROR GetPartNumber(char *buf, size_t bufSize) override;
  CHIP_ERROR GetProductURL(char *buf, size_t bufSize) override;
  CHIP_ERROR GetProductLabel(char *buf, size_t bufSize) override;
  CHIP_ERROR GetSerialNumber(char *buf, size_t bufSize) override;
  CHIP_ERROR GetManufacturingDate(uint16_t &year, uint8_t &month, uint8_t &day) override;
  // 0x03 until the host has given the hardware version.
  CHIP_ERROR GetHardwareVersion(uint16_t &hardwareVersion) override;
  CHIP_ERROR GetHardwareVersionString(char *buf, size_t bufSize) override;
  CHIP_ERROR GetRotatingDeviceIdUniqueId(MutableByteSpan &uniqueIdSpan) override;
  CHIP_ERROR GetProductFinish(ProductFinishEnum *finish) override;
  CHIP_ERROR GetProductPrimaryColor(ColorEnum *primaryColor) override;

  // The host's hardware version: the number and at most 19 characters of
  // the text.
  void SetHardwareVersion(uint16_t number, const char *text);

 private:
  uint16_t m_hw_version = 0;
  char m_hw_version_str[kHardwareVersionStringSize] = {0};
};

class CommissionableDataProviderImpl final : public CommissionableDataProvider {
 public:
  CHIP_ERROR GetSetupDiscriminator(uint16_t &setupDiscriminator) override;
  CHIP_ERROR SetSetupDiscriminator(uint16_t setupDiscriminator) override;
  CHIP_ERROR GetSpake2pIterationCount(uint32_t &iterationCount) override;
  CHIP_ERROR GetSpake2pSalt(MutableByteSpan &saltBuf) override;
  CHIP_ERROR GetSpake2pVerifier(MutableByteSpan &verifierBuf, size_t &outVerifierLen) override;
  CHIP_ERROR GetSetupPasscode(uint32_t &setupPasscode) override;
  CHIP_ERROR SetSetupPasscode(uint32_t setupPasscode) override;
};

CommissionableDataProviderImpl &GetCommissionableDataProvider();
DeviceInstanceInfoProviderImpl &GetDeviceInstanceInfoProvider();

}  // namespace QVN
}  // namespace DeviceLayer

namespace Credentials {
namespace QVN {

class QVNDACProvider final : public DeviceAttestationCredentialsProvider {
 public:
  ~QVNDACProvider() override;

  // 0x53 until the host has given the declaration.
  CHIP_ERROR GetCertificationDeclaration(MutableByteSpan &out_cd_buffer) override;
  CHIP_ERROR GetFirmwareInformation(MutableByteSpan &out_firmware_info_buffer) override;
  CHIP_ERROR GetDeviceAttestationCert(MutableByteSpan &out_dac_buffer) override;
  CHIP_ERROR GetProductAttestationIntermediateCert(MutableByteSpan &out_pai_buffer) override;
  CHIP_ERROR SignWithDeviceAttestationKey(const ByteSpan &message_to_sign, MutableByteSpan &out_signature_buffer) override;

  // Keeps a copy of the host's declaration. `data` must not be null and no
  // declaration may be set yet (both fatal); size 0 keeps nothing.
  void SetCertificationDeclaration(const uint8_t *data, size_t size);

 private:
  uint8_t *m_cd_buffer = nullptr;
  size_t m_cd_size = 0;
};

QVNDACProvider &GetDeviceAttestationCredentialsProvider();

}  // namespace QVN
}  // namespace Credentials
}  // namespace chip
