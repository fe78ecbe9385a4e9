// ConfigurationManager: the device's identity and counters as the stack
// asks for them (Basic Information, General Diagnostics and Commissioning,
// DNS-SD). A virtual interface; the device's port supplies the one
// implementation, reached through ConfigurationMgr().
//
// Called on the loop thread or under the stack lock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/span.h"
#include "matter/system/clock.h"

namespace chip {
namespace DeviceLayer {

// GenericConfigurationManagerImpl overrides Init, the unique id calls, the build time pair and
// LogDeviceConfig; the other operations stay pure there. A new pure virtual here therefore stops a
// port from compiling until it defines it.
class ConfigurationManager {
 public:
  // The key of a persisted 32-bit counter (its low 8 bits select it).
  using Key = uint32_t;

  // Text limits leave out the terminator: the generic half sizes its id buffer as
  // kMaxUniqueIDLength + 1, 33 bytes for 32 characters.
  enum {
    kMaxVendorNameLength = 32,
    kMaxProductNameLength = 32,
    // LogDeviceConfig reads the serial number and then the product name into one buffer of this
    // length plus 1, so keep this at least as large as kMaxProductNameLength.
    kMaxSerialNumberLength = 32,
    kMaxUniqueIDLength = 32,
    kPrimaryMACAddressLength = 6,
    kMaxMACAddressLength = 8,
    kMaxLanguageTagLength = 5,
  };

  virtual ~ConfigurationManager() = default;

  // _InitChipStack calls this once the system layer is up and before UDP and connectivity; an
  // error ends the stack start.
  virtual CHIP_ERROR Init() = 0;

  // _HandleServerStarted calls the delegate's OnStartup only if this succeeds.
  virtual CHIP_ERROR GetSoftwareVersion(uint32_t &softwareVer) = 0;
  virtual CHIP_ERROR GetSoftwareVersionString(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR StoreSoftwareVersion(uint32_t softwareVer) = 0;
  virtual CHIP_ERROR GetPrimaryWiFiMACAddress(uint8_t *buf) = 0;
  virtual CHIP_ERROR GetPrimary802154MACAddress(uint8_t *buf) = 0;
  virtual CHIP_ERROR GetPrimaryMACAddress(MutableByteSpan buf) = 0;
  virtual CHIP_ERROR GetRebootCount(uint32_t &rebootCount) = 0;
  virtual CHIP_ERROR StoreRebootCount(uint32_t rebootCount) = 0;
  virtual CHIP_ERROR GetTotalOperationalHours(uint32_t &totalOperationalHours) = 0;
  virtual CHIP_ERROR StoreTotalOperationalHours(uint32_t totalOperationalHours) = 0;
  virtual CHIP_ERROR GetBootReason(uint32_t &bootReason) = 0;
  virtual CHIP_ERROR StoreBootReason(uint32_t bootReason) = 0;
  // The generic Init takes any error from this as a missing id, then generates and stores a new
  // one.
  virtual CHIP_ERROR GetUniqueId(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR StoreUniqueId(const char *uniqueId, size_t uniqueIdLen) = 0;
  // Only fills the buffer; Init does the storing. The generic version needs 17 bytes, for 16 hex
  // digits and the terminator.
  virtual CHIP_ERROR GenerateUniqueId(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR StoreSerialNumber(const char *serialNum, size_t serialNumLen) = 0;
  virtual CHIP_ERROR StoreManufacturingDate(const char *mfgDate, size_t mfgDateLen) = 0;
  virtual CHIP_ERROR StoreHardwareVersion(uint16_t hardwareVer) = 0;
  virtual CHIP_ERROR GetRegulatoryLocation(uint8_t &location) = 0;
  virtual CHIP_ERROR StoreRegulatoryLocation(uint8_t location) = 0;
  virtual CHIP_ERROR GetLocationCapability(uint8_t &location) = 0;
  virtual CHIP_ERROR GetCountryCode(char *buf, size_t bufSize, size_t &codeLen) = 0;
  virtual CHIP_ERROR StoreCountryCode(const char *code, size_t codeLen) = 0;
  virtual CHIP_ERROR GetFailSafeArmed(bool &val) = 0;
  virtual CHIP_ERROR SetFailSafeArmed(bool val) = 0;
  virtual CHIP_ERROR GetFirmwareBuildChipEpochTime(System::Clock::Seconds32 &buildTime) = 0;
  // The generic version keeps the value in a static variable, not in the numbered store, so it
  // lasts only until a restart.
  virtual CHIP_ERROR SetFirmwareBuildChipEpochTime(System::Clock::Seconds32 buildTime) = 0;
  virtual CHIP_ERROR GetDeviceTypeId(uint32_t &deviceType) = 0;
  virtual bool IsCommissionableDeviceTypeEnabled() = 0;
  virtual bool IsCommissionableDeviceNameEnabled() = 0;
  virtual CHIP_ERROR GetCommissionableDeviceName(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetInitialPairingHint(uint16_t &pairingHint) = 0;
  virtual CHIP_ERROR GetInitialPairingInstruction(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetSecondaryPairingHint(uint16_t &pairingHint) = 0;
  virtual CHIP_ERROR GetSecondaryPairingInstruction(char *buf, size_t bufSize) = 0;
  virtual bool IsFullyProvisioned() = 0;
  virtual bool CanFactoryReset() = 0;
  virtual void InitiateFactoryReset() = 0;
  virtual CHIP_ERROR ReadPersistedStorageValue(Key key, uint32_t &value) = 0;
  virtual CHIP_ERROR WritePersistedStorageValue(Key key, uint32_t value) = 0;
  virtual void RunConfigUnitTest() = 0;
  // The generic version also runs with no providers installed, printing "(not set)", 0 or 0xFFFF
  // for what it cannot read.
  virtual void LogDeviceConfig() = 0;
};

// The device's configuration manager.
ConfigurationManager &ConfigurationMgr();

}  // namespace DeviceLayer
}  // namespace chip
