// GenericConfigurationManagerImpl<ConfigClass>: the configuration
// manager's portable half over a numbered store (ConfigClass: its key
// constants and typed read/write calls). It keeps the unique id (made once,
// from a random 64-bit value), the firmware build time and the start-up
// summary; the device's ConfigurationManagerImpl does the rest.
//
// Called on the loop thread or under the stack lock.
#pragma once

#include <stdio.h>
#include <string.h>

#include "matter/core/logging.h"
#include "matter/core/optional.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/device_layer/commissionable_data_provider.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/device_layer/device_instance_info_provider.h"

namespace chip {
namespace DeviceLayer {
namespace Internal {

template <class ConfigClass>
class GenericConfigurationManagerImpl : public ConfigurationManager {
 public:
  // The firmware's build time when none has been set, in seconds since the
  // Matter epoch.
  static constexpr uint32_t kDefaultFirmwareBuildChipEpochTime = 750270532;

  // Makes and stores the unique id once.
  CHIP_ERROR Init() override {
    char uniqueId[kMaxUniqueIDLength + 1];
    if (GetUniqueId(uniqueId, sizeof uniqueId) == CHIP_NO_ERROR) return CHIP_NO_ERROR;
    ReturnErrorOnFailure(GenerateUniqueId(uniqueId, sizeof uniqueId));
    return StoreUniqueId(uniqueId, strlen(uniqueId));
  }

  CHIP_ERROR GetUniqueId(char *buf, size_t bufSize) override {
    size_t length = 0;
    ReturnErrorOnFailure(ConfigClass::ReadConfigValueStr(ConfigClass::kConfigKey_UniqueId, buf, bufSize, length));
    // The stored text must end where its length says.
    VerifyOrReturnError(strlen(buf) == length, CHIP_ERROR_INVALID_STRING_LENGTH);
    return CHIP_NO_ERROR;
  }

  CHIP_ERROR StoreUniqueId(const char *uniqueId, size_t uniqueIdLen) override {
    return ConfigClass::WriteConfigValueStr(ConfigClass::kConfigKey_UniqueId, uniqueId, uniqueIdLen);
  }

  // 16 upper-case hex digits of a random 64-bit value, terminated.
  CHIP_ERROR GenerateUniqueId(char *buf, size_t bufSize) override {
    VerifyOrReturnError(buf != nullptr && bufSize > 16, CHIP_ERROR_BUFFER_TOO_SMALL);
    static const char kDigits[] = "0123456789ABCDEF";
    const uint64_t value = Crypto::GetRandU64();
    for (int i = 0; i < 16; ++i) buf[i] = kDigits[(value >> (60 - 4 * i)) & 0xF];
    buf[16] = 0;
    return CHIP_NO_ERROR;
  }

  CHIP_ERROR GetFirmwareBuildChipEpochTime(System::Clock::Seconds32 &buildTime) override {
    buildTime = sFirmwareBuildChipEpochTime.HasValue() ? sFirmwareBuildChipEpochTime.Value()
                                                       : System::Clock::Seconds32(kDefaultFirmwareBuildChipEpochTime);
    return CHIP_NO_ERROR;
  }

  CHIP_ERROR SetFirmwareBuildChipEpochTime(System::Clock::Seconds32 buildTime) override {
    sFirmwareBuildChipEpochTime.SetValue(buildTime);
    return CHIP_NO_ERROR;
  }

  // The start-up summary, one line per item at progress level.
  void LogDeviceConfig() override {
    ChipLogProgress(DeviceLayer, "Device Configuration:");
    DeviceInstanceInfoProvider *info = GetDeviceInstanceInfoProvider();
    CommissionableDataProvider *commissionable = GetCommissionableDataProvider();
    char text[kMaxSerialNumberLength + 1];
    if (info == nullptr || info->GetSerialNumber(text, sizeof text) != CHIP_NO_ERROR) strcpy(text, "(not set)");
    ChipLogProgress(DeviceLayer, "  Serial Number: %s", text);
    uint16_t vendorId = 0, productId = 0, hardwareVersion = 0;
    if (info != nullptr) (void)info->GetVendorId(vendorId);
    ChipLogProgress(DeviceLayer, "  Vendor Id: %u (0x%X)", vendorId, vendorId);
    if (info != nullptr) (void)info->GetProductId(productId);
    ChipLogProgress(DeviceLayer, "  Product Id: %u (0x%X)", productId, productId);
    if (info == nullptr || info->GetProductName(text, sizeof text) != CHIP_NO_ERROR) strcpy(text, "(not set)");
    ChipLogProgress(DeviceLayer, "  Product Name: %s", text);
    if (info != nullptr) (void)info->GetHardwareVersion(hardwareVersion);
    ChipLogProgress(DeviceLayer, "  Hardware Version: %u", hardwareVersion);
    uint32_t passcode = 0;
    if (commissionable == nullptr || commissionable->GetSetupPasscode(passcode) != CHIP_NO_ERROR) passcode = 0;
    ChipLogProgress(DeviceLayer, "  Setup Pin Code (0 for UNKNOWN/ERROR): %lu", static_cast<unsigned long>(passcode));
    uint16_t discriminator = 0xFFFF;
    if (commissionable == nullptr || commissionable->GetSetupDiscriminator(discriminator) != CHIP_NO_ERROR) {
      discriminator = 0xFFFF;
    }
    ChipLogProgress(DeviceLayer, "  Setup Discriminator (0xFFFF for UNKNOWN/ERROR): %u (0x%X)", discriminator,
                    discriminator);
    uint16_t year = 0;
    uint8_t month = 0, day = 0;
    if (info != nullptr && info->GetManufacturingDate(year, month, day) == CHIP_NO_ERROR) {
      ChipLogProgress(DeviceLayer, "  Manufacturing Date: %04u-%02u-%02u", year, month, day);
    } else {
      ChipLogProgress(DeviceLayer, "  Manufacturing Date: (not set)");
    }
    uint32_t deviceType = 0;
    (void)GetDeviceTypeId(deviceType);
    ChipLogProgress(DeviceLayer, "  Device Type: %lu (0x%lX)", static_cast<unsigned long>(deviceType),
                    static_cast<unsigned long>(deviceType));
  }

 protected:
  static inline Optional<System::Clock::Seconds32> sFirmwareBuildChipEpochTime;
};

}  // namespace Internal
}  // namespace DeviceLayer
}  // namespace chip
