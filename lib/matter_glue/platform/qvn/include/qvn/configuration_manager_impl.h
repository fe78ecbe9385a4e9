// ConfigurationManagerImpl: the device's configuration manager over the
// numbered configuration store: software version 3, no MAC address to
// offer, the boot count (raised at every stack start), the operational
// hours, the unique id, regulatory location and country code, fail-safe
// flag, persisted counters and the factory reset. One instance, a
// function-local static (GetDefaultInstance, ConfigurationMgr()).
//
// Called on the loop thread or under the stack lock. NOT interrupt-safe.
#pragma once

#include "matter/device_layer/generic_configuration_manager.h"
#include "qvn/silabs_config.h"

namespace chip {
namespace DeviceLayer {

class ConfigurationManagerImpl final : public Internal::GenericConfigurationManagerImpl<Internal::SilabsConfig> {
 public:
  static constexpr uint32_t kSoftwareVersion = 3;

  static ConfigurationManagerImpl &GetDefaultInstance();

  // The unique id (made once), then the boot count raised by one.
  CHIP_ERROR Init() override;

  CHIP_ERROR GetSoftwareVersion(uint32_t &softwareVer) override;
  CHIP_ERROR GetSoftwareVersionString(char *buf, size_t bufSize) override;
  CHIP_ERROR StoreSoftwareVersion(uint32_t softwareVer) override;
  CHIP_ERROR GetPrimaryWiFiMACAddress(uint8_t *buf) override;
  CHIP_ERROR GetPrimary802154MACAddress(uint8_t *buf) override;
  CHIP_ERROR GetPrimaryMACAddress(MutableByteSpan buf) override;
  CHIP_ERROR GetRebootCount(uint32_t &rebootCount) override;
  CHIP_ERROR StoreRebootCount(uint32_t rebootCount) override;
  // 0 with no error while nothing is stored.
  CHIP_ERROR GetTotalOperationalHours(uint32_t &totalOperationalHours) override;
  CHIP_ERROR StoreTotalOperationalHours(uint32_t totalOperationalHours) override;
  CHIP_ERROR GetBootReason(uint32_t &bootReason) override;
  CHIP_ERROR StoreBootReason(uint32_t bootReason) override;
  CHIP_ERROR StoreSerialNumber(const char *serialNum, size_t serialNumLen) override;
  CHIP_ERROR StoreManufacturingDate(const char *mfgDate, size_t mfgDateLen) override;
  CHIP_ERROR StoreHardwareVersion(uint16_t hardwareVer) override;
  // Absent: the location capability (indoor), stored and returned.
  CHIP_ERROR GetRegulatoryLocation(uint8_t &location) override;
  CHIP_ERROR StoreRegulatoryLocation(uint8_t location) override;
  CHIP_ERROR GetLocationCapability(uint8_t &location) override;
  CHIP_ERROR GetCountryCode(char *buf, size_t bufSize, size_t &codeLen) override;
  CHIP_ERROR StoreCountryCode(const char *code, size_t codeLen) override;
  CHIP_ERROR GetFailSafeArmed(bool &val) override;
  CHIP_ERROR SetFailSafeArmed(bool val) override;
  CHIP_ERROR GetDeviceTypeId(uint32_t &deviceType) override;
  bool IsCommissionableDeviceTypeEnabled() override { return false; }
  bool IsCommissionableDeviceNameEnabled() override { return false; }
  CHIP_ERROR GetCommissionableDeviceName(char *buf, size_t bufSize) override;
  CHIP_ERROR GetInitialPairingHint(uint16_t &pairingHint) override;
  CHIP_ERROR GetInitialPairingInstruction(char *buf, size_t bufSize) override;
  CHIP_ERROR GetSecondaryPairingHint(uint16_t &pairingHint) override;
  CHIP_ERROR GetSecondaryPairingInstruction(char *buf, size_t bufSize) override;
  bool IsFullyProvisioned() override { return true; }
  bool CanFactoryReset() override { return true; }
  // Schedules the factory reset on the loop.
  void InitiateFactoryReset() override;
  // The counter of the key's low 8 bits; a missing one is 0xA0.
  CHIP_ERROR ReadPersistedStorageValue(Key key, uint32_t &value) override;
  CHIP_ERROR WritePersistedStorageValue(Key key, uint32_t value) override;
  void RunConfigUnitTest() override {}

  // The store's typed calls.
  CHIP_ERROR ReadConfigValue(Internal::SilabsConfig::Key key, bool &val);
  CHIP_ERROR ReadConfigValue(Internal::SilabsConfig::Key key, uint32_t &val);
  CHIP_ERROR ReadConfigValue(Internal::SilabsConfig::Key key, uint64_t &val);
  CHIP_ERROR ReadConfigValueStr(Internal::SilabsConfig::Key key, char *buf, size_t bufSize, size_t &outLen);
  CHIP_ERROR ReadConfigValueBin(Internal::SilabsConfig::Key key, uint8_t *buf, size_t bufSize, size_t &outLen);
  CHIP_ERROR WriteConfigValue(Internal::SilabsConfig::Key key, bool val);
  CHIP_ERROR WriteConfigValue(Internal::SilabsConfig::Key key, uint32_t val);
  CHIP_ERROR WriteConfigValue(Internal::SilabsConfig::Key key, uint64_t val);
  CHIP_ERROR WriteConfigValueStr(Internal::SilabsConfig::Key key, const char *str);
  CHIP_ERROR WriteConfigValueStr(Internal::SilabsConfig::Key key, const char *str, size_t strLen);
  CHIP_ERROR WriteConfigValueBin(Internal::SilabsConfig::Key key, const uint8_t *data, size_t dataLen);

  // The factory reset's work: clears the configuration range and the
  // key-value store (factory data and counters stay). Loop thread.
  static void DoFactoryReset(intptr_t arg);

 private:
  ConfigurationManagerImpl() = default;
};

ConfigurationManagerImpl &ConfigurationMgrImpl();

}  // namespace DeviceLayer
}  // namespace chip
