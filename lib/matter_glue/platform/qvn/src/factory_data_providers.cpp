// The factory-data providers on the key store (see qvn/factory_data_providers.h).
#include "qvn/factory_data_providers.h"

#include <string.h>

#include "matter/core/logging.h"
#include "matter/core/memory.h"
#include "matter/crypto/crypto_pal.h"
#include "vuno/check.h"
#include "vuno_hal/crypto_storage.h"

namespace chip {
namespace DeviceLayer {
namespace QVN {
namespace {

constexpr uint32_t kSetup = VunoHalCryptoKeyTypeMatterSetup;
constexpr uint32_t kAttestation = VunoHalCryptoKeyTypeMatterAttestation;
constexpr uint32_t kInfo = VunoHalCryptoKeyTypeMatterDeviceInfo;

// A value record copied into the value through a span of its width.
template <class T>
CHIP_ERROR LoadValue(uint32_t type, uint32_t id, T &value) {
  T loaded = 0;
  MutableByteSpan span(reinterpret_cast<uint8_t *>(&loaded), sizeof loaded);
  ReturnErrorOnFailure(LoadCryptoStorageKey(type, id, span));
  value = loaded;
  return CHIP_NO_ERROR;
}

// A text record holds its terminator; one that does not is given one when
// there is room, so that callers never read past the text.
CHIP_ERROR LoadText(uint32_t id, char *buf, size_t bufSize) {
  VerifyOrReturnError(buf != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  MutableByteSpan span(reinterpret_cast<uint8_t *>(buf), bufSize);
  ReturnErrorOnFailure(LoadCryptoStorageKey(kInfo, id, span));
  if (memchr(buf, 0, span.size()) != nullptr) return CHIP_NO_ERROR;
  VerifyOrReturnError(span.size() < bufSize, CHIP_ERROR_BUFFER_TOO_SMALL);
  buf[span.size()] = 0;
  return CHIP_NO_ERROR;
}

}  // namespace

CHIP_ERROR TranslateVunoHalCryptoStatus(VunoHalCryptoStatus status) {
  switch (status) {
    case VunoHalCryptoStatusOk:
      return CHIP_NO_ERROR;
    case VunoHalCryptoStatusFail:
    case VunoHalCryptoStatusUnavailable:
      return CHIP_ERROR_PERSISTED_STORAGE_FAILED;
    case VunoHalCryptoStatusFailWrite:
      return CHIP_ERROR_WRITE_FAILED;
    case VunoHalCryptoStatusStorageFull:
      return CHIP_ERROR_NO_MEMORY;
    case VunoHalCryptoStatusDuplicate:
      return CHIP_ERROR_DUPLICATE_KEY_ID;
    case VunoHalCryptoStatusNotFound:
      return CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND;
    case VunoHalCryptoStatusErrorCrc:
      return CHIP_ERROR_INTEGRITY_CHECK_FAILED;
    case VunoHalCryptoStatusInvalidParameter:
      return CHIP_ERROR_INVALID_ARGUMENT;
    default:
      return CHIP_ERROR_INTERNAL;
  }
}

CHIP_ERROR LoadCryptoStorageKey(uint32_t type, uint32_t id, MutableByteSpan &out) {
  VunoHalCryptoKey *key = nullptr;
  ReturnErrorOnFailure(
      TranslateVunoHalCryptoStatus(vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, type, id)));
  const CHIP_ERROR err = CopySpanToMutableSpan(ByteSpan(key->data, key->length), out);
  vuno_hal_crypto_key_free(key);
  return err;
}

CHIP_ERROR SignWithECDSA256Key(uint32_t type, uint32_t id, const ByteSpan &message, MutableByteSpan &out_signature) {
  VunoHalCryptoKey *key = nullptr;
  ReturnErrorOnFailure(
      TranslateVunoHalCryptoStatus(vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, type, id)));
  if (key->length != Crypto::kP256_PrivateKey_Length) {
    ChipLogError(DeviceLayer, "Wrong ECDSA-256 private key length");
    vuno_hal_crypto_key_free(key);
    return CHIP_ERROR_WRONG_KEY_TYPE;
  }
  key->type = VunoHalCryptoKeyTypeEcdsaPriv256;
  if (!vuno_hal_crypto_key_is_wrapped(key)) ChipLogDetail(DeviceLayer, "WARNING: Using unwrapped private key");

  VunoHalCryptoEcdsaSign *handle = nullptr;
  VunoHalCryptoStatus status = vuno_hal_crypto_ecdsa_sign_init(&handle, VunoHalCryptoEcdsaModeSha256, key);
  if (status != VunoHalCryptoStatusOk) {
    vuno_hal_crypto_key_free(key);
    return TranslateVunoHalCryptoStatus(status);
  }
  uint8_t der[Crypto::kMax_ECDSA_Signature_Length_Der];
  size_t der_length = sizeof der;
  status = vuno_hal_crypto_ecdsa_sign(handle, message.data(), static_cast<uint16_t>(message.size()), der, &der_length);
  vuno_hal_crypto_ecdsa_sign_deinit(handle);
  CHIP_ERROR err;
  if (status != VunoHalCryptoStatusOk) {
    ChipLogError(DeviceLayer, "Failed to sign message with device private key");
    err = TranslateVunoHalCryptoStatus(status);
  } else {
    err = Crypto::EcdsaAsn1SignatureToRaw(Crypto::kP256_FE_Length, ByteSpan(der, der_length), out_signature);
  }
  vuno_hal_crypto_key_free(key);
  return err;
}

// --- Product identity --------------------------------------------------------

CHIP_ERROR DeviceInstanceInfoProviderImpl::GetVendorName(char *buf, size_t bufSize) {
  return LoadText(kInfoVendorName, buf, bufSize);
}
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetVendorId(uint16_t &vendorId) {
  return LoadValue(kInfo, kInfoVendorId, vendorId);
}
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetProductName(char *buf, size_t bufSize) {
  return LoadText(kInfoProductName, buf, bufSize);
}
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetProductId(uint16_t &productId) {
  return LoadValue(kInfo, kInfoProductId, productId);
}
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetPartNumber(char *buf, size_t bufSize) {
  return LoadText(kInfoPartNumber, buf, bufSize);
}
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetProductURL(char *buf, size_t bufSize) {
  return LoadText(kInfoProductURL, buf, bufSize);
}
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetProductLabel(char *buf, size_t bufSize) {
  return LoadText(kInfoProductLabel, buf, bufSize);
}
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetSerialNumber(char *buf, size_t bufSize) {
  return LoadText(kInfoSerialNumber, buf, bufSize);
}

CHIP_ERROR DeviceInstanceInfoProviderImpl::GetManufacturingDate(uint16_t &year, uint8_t &month, uint8_t &day) {
  uint8_t date[4];
  MutableByteSpan span(date);
  ReturnErrorOnFailure(LoadCryptoStorageKey(kInfo, kInfoManufacturingDate, span));
  // Year (little-endian), month, day: a shorter record is no date.
  VerifyOrReturnError(span.size() == sizeof date, CHIP_ERROR_INVALID_ARGUMENT);
  year = static_cast<uint16_t>(date[0] | date[1] << 8);
  month = date[2];
  day = date[3];
  return CHIP_NO_ERROR;
}

CHIP_ERROR DeviceInstanceInfoProviderImpl::GetHardwareVersion(uint16_t &hardwareVersion) {
  VerifyOrReturnError(m_hw_version_str[0] != 0, CHIP_ERROR_INCORRECT_STATE);
  hardwareVersion = m_hw_version;
  return CHIP_NO_ERROR;
}

CHIP_ERROR DeviceInstanceInfoProviderImpl::GetHardwareVersionString(char *buf, size_t bufSize) {
  VerifyOrReturnError(m_hw_version_str[0] != 0, CHIP_ERROR_INCORRECT_STATE);
  VerifyOrReturnError(buf != nullptr && bufSize > 0, CHIP_ERROR_BUFFER_TOO_SMALL);
  size_t length = strlen(m_hw_version_str);
  if (length > bufSize - 1) length = bufSize - 1;
  memcpy(buf, m_hw_version_str, length);
  buf[length] = 0;
  return CHIP_NO_ERROR;
}

CHIP_ERROR DeviceInstanceInfoProviderImpl::GetRotatingDeviceIdUniqueId(MutableByteSpan &uniqueIdSpan) {
  uniqueIdSpan.reduce_size(0);
  return CHIP_NO_ERROR;
}

CHIP_ERROR DeviceInstanceInfoProviderImpl::GetProductFinish(ProductFinishEnum *) { return CHIP_ERROR_NOT_IMPLEMENTED; }
CHIP_ERROR DeviceInstanceInfoProviderImpl::GetProductPrimaryColor(ColorEnum *) { return CHIP_ERROR_NOT_IMPLEMENTED; }

void DeviceInstanceInfoProviderImpl::SetHardwareVersion(uint16_t number, const char *text) {
  m_hw_version = number;
  memset(m_hw_version_str, 0, sizeof m_hw_version_str);
  if (text == nullptr) return;
  for (size_t i = 0; i + 1 < sizeof m_hw_version_str && text[i] != 0; ++i) m_hw_version_str[i] = text[i];
}

// --- Commissioning secrets -----------------------------------------------------

CHIP_ERROR CommissionableDataProviderImpl::GetSetupDiscriminator(uint16_t &setupDiscriminator) {
  return LoadValue(kSetup, kSetupDiscriminator, setupDiscriminator);
}
CHIP_ERROR CommissionableDataProviderImpl::SetSetupDiscriminator(uint16_t) { return CHIP_ERROR_NOT_IMPLEMENTED; }
CHIP_ERROR CommissionableDataProviderImpl::GetSpake2pIterationCount(uint32_t &iterationCount) {
  return LoadValue(kSetup, kSetupSpake2pIterationCount, iterationCount);
}
CHIP_ERROR CommissionableDataProviderImpl::GetSpake2pSalt(MutableByteSpan &saltBuf) {
  return LoadCryptoStorageKey(kSetup, kSetupSpake2pSalt, saltBuf);
}
CHIP_ERROR CommissionableDataProviderImpl::GetSpake2pVerifier(MutableByteSpan &verifierBuf, size_t &outVerifierLen) {
  ReturnErrorOnFailure(LoadCryptoStorageKey(kSetup, kSetupSpake2pVerifier, verifierBuf));
  outVerifierLen = verifierBuf.size();
  return CHIP_NO_ERROR;
}
CHIP_ERROR CommissionableDataProviderImpl::GetSetupPasscode(uint32_t &setupPasscode) {
  return LoadValue(kSetup, kSetupPasscode, setupPasscode);
}
CHIP_ERROR CommissionableDataProviderImpl::SetSetupPasscode(uint32_t) { return CHIP_ERROR_NOT_IMPLEMENTED; }

CommissionableDataProviderImpl &GetCommissionableDataProvider() {
  static CommissionableDataProviderImpl sProvider;
  return sProvider;
}

DeviceInstanceInfoProviderImpl &GetDeviceInstanceInfoProvider() {
  static DeviceInstanceInfoProviderImpl sProvider;
  return sProvider;
}

}  // namespace QVN
}  // namespace DeviceLayer

namespace Credentials {
namespace QVN {

using DeviceLayer::QVN::kAttestationDeviceCert;
using DeviceLayer::QVN::kAttestationIntermediateCert;
using DeviceLayer::QVN::kAttestationPrivateKey;
using DeviceLayer::QVN::LoadCryptoStorageKey;

QVNDACProvider::~QVNDACProvider() { Platform::MemoryFree(m_cd_buffer); }

CHIP_ERROR QVNDACProvider::GetCertificationDeclaration(MutableByteSpan &out_cd_buffer) {
  VerifyOrReturnError(m_cd_buffer != nullptr, CHIP_ERROR_CERT_NOT_FOUND);
  return CopySpanToMutableSpan(ByteSpan(m_cd_buffer, m_cd_size), out_cd_buffer);
}

CHIP_ERROR QVNDACProvider::GetFirmwareInformation(MutableByteSpan &out_firmware_info_buffer) {
  out_firmware_info_buffer.reduce_size(0);
  return CHIP_NO_ERROR;
}

CHIP_ERROR QVNDACProvider::GetDeviceAttestationCert(MutableByteSpan &out_dac_buffer) {
  return LoadCryptoStorageKey(VunoHalCryptoKeyTypeMatterAttestation, kAttestationDeviceCert, out_dac_buffer);
}

CHIP_ERROR QVNDACProvider::GetProductAttestationIntermediateCert(MutableByteSpan &out_pai_buffer) {
  return LoadCryptoStorageKey(VunoHalCryptoKeyTypeMatterAttestation, kAttestationIntermediateCert, out_pai_buffer);
}

CHIP_ERROR QVNDACProvider::SignWithDeviceAttestationKey(const ByteSpan &message_to_sign,
                                                        MutableByteSpan &out_signature_buffer) {
  return DeviceLayer::QVN::SignWithECDSA256Key(VunoHalCryptoKeyTypeMatterAttestation, kAttestationPrivateKey,
                                               message_to_sign, out_signature_buffer);
}

void QVNDACProvider::SetCertificationDeclaration(const uint8_t *data, size_t size) {
  vuno_check(data != nullptr);
  vuno_check(m_cd_buffer == nullptr);
  if (size == 0) return;
  m_cd_buffer = static_cast<uint8_t *>(Platform::MemoryAlloc(size));
  memcpy(m_cd_buffer, data, size);
  m_cd_size = size;
}

QVNDACProvider &GetDeviceAttestationCredentialsProvider() {
  static QVNDACProvider sProvider;
  return sProvider;
}

}  // namespace QVN
}  // namespace Credentials
}  // namespace chip
