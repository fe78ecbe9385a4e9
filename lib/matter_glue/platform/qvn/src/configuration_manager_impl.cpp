// The device's configuration manager (see qvn/configuration_manager_impl.h).
#include "qvn/configuration_manager_impl.h"

#include <stdio.h>
#include <string.h>

#include "matter/device_layer/platform_manager.h"
#include "qvn/key_value_store_manager_impl.h"

namespace chip {
namespace DeviceLayer {
namespace {

using Internal::SilabsConfig;

// Kept as an array, not a pointer, because GetCommissionableDeviceName takes its size with sizeof:
// 12 characters and the terminator make 13 bytes. A pointer here would still compile but give the
// size of the pointer.
constexpr char kCommissionableDeviceName[] = "Test Kitchen";
constexpr uint16_t kInitialPairingHint = 0x21;
constexpr uint16_t kSecondaryPairingHint = 0x24;
constexpr uint32_t kDeviceTypeUnspecified = 0xFFFF;
constexpr uint8_t kLocationIndoor = 0;

// Backs both pairing-instruction getters: having no instruction is reported as success with a
// zero-length string, not as an error. A null or zero-sized buffer is refused before the
// terminator is written.
CHIP_ERROR EmptyString(char *buf, size_t bufSize) {
  VerifyOrReturnError(buf != nullptr && bufSize > 0, CHIP_ERROR_BUFFER_TOO_SMALL);
  buf[0] = 0;
  return CHIP_NO_ERROR;
}

}  // namespace

// The instance is built on the first call, so code that runs during static initialisation can use
// it too. Both accessors below return this same object.
ConfigurationManagerImpl &ConfigurationManagerImpl::GetDefaultInstance() {
  static ConfigurationManagerImpl sConfigurationManager;
  return sConfigurationManager;
}

ConfigurationManager &ConfigurationMgr() { return ConfigurationManagerImpl::GetDefaultInstance(); }
ConfigurationManagerImpl &ConfigurationMgrImpl() { return ConfigurationManagerImpl::GetDefaultInstance(); }

// The generic start goes first, and its failure returns before the boot count is touched. Each
// call adds one to the stored count, so Init must run once per boot. Storage errors in the
// counting are dropped on purpose with the void casts: they do not stop the stack start.
CHIP_ERROR ConfigurationManagerImpl::Init() {
  ReturnErrorOnFailure(GenericConfigurationManagerImpl::Init());
  uint32_t count = 0;
  // Without a record the count stays 0, so the first boot stores 1; a stored 41 becomes 42.
  if (SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_BootCount)) {
    (void)SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_BootCount, count);
  }
  (void)SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_BootCount, count + 1);
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::GetSoftwareVersion(uint32_t &softwareVer) {
  softwareVer = kSoftwareVersion;
  return CHIP_NO_ERROR;
}

// snprintf returns the length the whole text needs, without its terminator, so a result equal to
// bufSize already means that the text was cut. A five-digit version needs 6 bytes: with bufSize 5
// the result is 5, the check fails and the buffer is left holding only the first four digits.
CHIP_ERROR ConfigurationManagerImpl::GetSoftwareVersionString(char *buf, size_t bufSize) {
  const int length = snprintf(buf, bufSize, "%zu", static_cast<size_t>(kSoftwareVersion));
  VerifyOrReturnError(length >= 0 && static_cast<size_t>(length) < bufSize, CHIP_ERROR_BUFFER_TOO_SMALL);
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::StoreSoftwareVersion(uint32_t) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }

// The Wi-Fi link belongs to the network processor; no MAC address is offered.
CHIP_ERROR ConfigurationManagerImpl::GetPrimaryWiFiMACAddress(uint8_t *) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }

CHIP_ERROR ConfigurationManagerImpl::GetPrimary802154MACAddress(uint8_t *) {
  return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
}

// The span is passed by value but its bytes are the caller's, so the clearing reaches the caller's
// buffer. A span of the wrong size is refused untouched. As GetPrimaryWiFiMACAddress offers no
// address, a span of the right size ends up all zero with CHIP_ERROR_MAC_UNAVAILABLE; callers must
// check the result and not use the bytes.
CHIP_ERROR ConfigurationManagerImpl::GetPrimaryMACAddress(MutableByteSpan buf) {
  VerifyOrReturnError(buf.size() == kPrimaryMACAddressLength, CHIP_ERROR_INVALID_ARGUMENT);
  memset(buf.data(), 0, buf.size());
  if (GetPrimaryWiFiMACAddress(buf.data()) == CHIP_NO_ERROR) {
    ChipLogDetail(DeviceLayer, "Using WiFi MAC for hostname");
    return CHIP_NO_ERROR;
  }
  return CHIP_ERROR_MAC_UNAVAILABLE;
}

// Reads the record that Init has already raised, so after the stack start the figure includes the
// current boot. StoreRebootCount refuses, which leaves the counting to Init.
CHIP_ERROR ConfigurationManagerImpl::GetRebootCount(uint32_t &rebootCount) {
  return SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_BootCount, rebootCount);
}

CHIP_ERROR ConfigurationManagerImpl::StoreRebootCount(uint32_t) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }

// A missing record counts as zero hours, so the hourly update has a number to start from on a new
// device. A record that exists but cannot be read still gives its error.
CHIP_ERROR ConfigurationManagerImpl::GetTotalOperationalHours(uint32_t &totalOperationalHours) {
  if (!SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_TotalOperationalHours)) {
    totalOperationalHours = 0;
    return CHIP_NO_ERROR;
  }
  return SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_TotalOperationalHours, totalOperationalHours);
}

CHIP_ERROR ConfigurationManagerImpl::StoreTotalOperationalHours(uint32_t totalOperationalHours) {
  return SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_TotalOperationalHours, totalOperationalHours);
}

CHIP_ERROR ConfigurationManagerImpl::GetBootReason(uint32_t &bootReason) {
  bootReason = 0;  // unspecified
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::StoreBootReason(uint32_t) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }

CHIP_ERROR ConfigurationManagerImpl::StoreSerialNumber(const char *serialNum, size_t serialNumLen) {
  return SilabsConfig::WriteConfigValueStr(SilabsConfig::kConfigKey_SerialNum, serialNum, serialNumLen);
}

CHIP_ERROR ConfigurationManagerImpl::StoreManufacturingDate(const char *mfgDate, size_t mfgDateLen) {
  return SilabsConfig::WriteConfigValueStr(SilabsConfig::kConfigKey_ManufacturingDate, mfgDate, mfgDateLen);
}

CHIP_ERROR ConfigurationManagerImpl::StoreHardwareVersion(uint16_t hardwareVer) {
  return SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_HardwareVersion, static_cast<uint32_t>(hardwareVer));
}

// A stored location wins. When the read fails for whatever reason, the capability becomes the
// location and is stored, so that later calls find a record: on an empty store the first call
// returns 0 and writes 0.
CHIP_ERROR ConfigurationManagerImpl::GetRegulatoryLocation(uint8_t &location) {
  uint32_t value = 0;
  if (SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_RegulatoryLocation, value) == CHIP_NO_ERROR) {
    location = static_cast<uint8_t>(value);
    return CHIP_NO_ERROR;
  }
  ReturnErrorOnFailure(GetLocationCapability(location));
  // A failed save is only logged: the caller still gets a valid location, and the next call tries
  // the save again.
  if (StoreRegulatoryLocation(location) != CHIP_NO_ERROR) ChipLogError(DeviceLayer, "Failed to store RegulatoryLocation");
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::StoreRegulatoryLocation(uint8_t location) {
  // Widened to match the 32-bit read in GetRegulatoryLocation; the two must keep the same width.
  return SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_RegulatoryLocation, static_cast<uint32_t>(location));
}

// Also the default of GetRegulatoryLocation. Changing it does not affect devices that have already
// stored a location.
CHIP_ERROR ConfigurationManagerImpl::GetLocationCapability(uint8_t &location) {
  location = kLocationIndoor;
  return CHIP_NO_ERROR;
}

// Unlike the regulatory location, the country code has no default: until one is stored, the caller
// gets the read's error.
CHIP_ERROR ConfigurationManagerImpl::GetCountryCode(char *buf, size_t bufSize, size_t &codeLen) {
  return SilabsConfig::ReadConfigValueStr(SilabsConfig::kConfigKey_CountryCode, buf, bufSize, codeLen);
}

CHIP_ERROR ConfigurationManagerImpl::StoreCountryCode(const char *code, size_t codeLen) {
  return SilabsConfig::WriteConfigValueStr(SilabsConfig::kConfigKey_CountryCode, code, codeLen);
}

CHIP_ERROR ConfigurationManagerImpl::GetFailSafeArmed(bool &val) {
  return SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_FailSafeArmed, val);
}

CHIP_ERROR ConfigurationManagerImpl::SetFailSafeArmed(bool val) {
  return SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_FailSafeArmed, val);
}

CHIP_ERROR ConfigurationManagerImpl::GetDeviceTypeId(uint32_t &deviceType) {
  deviceType = kDeviceTypeUnspecified;
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::GetCommissionableDeviceName(char *buf, size_t bufSize) {
  // The size must exceed 12, so 13 bytes is the smallest buffer accepted; the copy below then
  // takes the terminator along.
  VerifyOrReturnError(buf != nullptr && bufSize > sizeof kCommissionableDeviceName - 1, CHIP_ERROR_BUFFER_TOO_SMALL);
  memcpy(buf, kCommissionableDeviceName, sizeof kCommissionableDeviceName);
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::GetInitialPairingHint(uint16_t &pairingHint) {
  pairingHint = kInitialPairingHint;
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::GetInitialPairingInstruction(char *buf, size_t bufSize) {
  return EmptyString(buf, bufSize);
}

CHIP_ERROR ConfigurationManagerImpl::GetSecondaryPairingHint(uint16_t &pairingHint) {
  pairingHint = kSecondaryPairingHint;
  return CHIP_NO_ERROR;
}

CHIP_ERROR ConfigurationManagerImpl::GetSecondaryPairingInstruction(char *buf, size_t bufSize) {
  return EmptyString(buf, bufSize);
}

// Only queues the work and returns before anything is erased. The erase has to run on the loop
// thread, because ErasePartition needs that thread or the stack lock.
void ConfigurationManagerImpl::InitiateFactoryReset() { (void)PlatformMgr().ScheduleWork(DoFactoryReset); }

// Clears two separate stores: the configuration values, then the key-value records with their key
// map. An error in the first is logged and does not keep the second from being erased.
void ConfigurationManagerImpl::DoFactoryReset(intptr_t) {
  ChipLogProgress(DeviceLayer, "Performing factory reset");
  const CHIP_ERROR err = SilabsConfig::FactoryResetConfig();
  if (err != CHIP_NO_ERROR) ChipLogError(DeviceLayer, "Factory reset failed: %s", ErrorStr(err));
  PersistedStorage::KeyValueStoreMgrImpl().ErasePartition();
}

// Only the low byte of the key selects the counter, so keys must differ there: 0x0102 and 0x0002
// share one record. The store's own not-found error is translated so that callers can tell a
// counter never written from a failed read.
CHIP_ERROR ConfigurationManagerImpl::ReadPersistedStorageValue(Key key, uint32_t &value) {
  const CHIP_ERROR err = SilabsConfig::ReadConfigValueCounter(static_cast<uint8_t>(key & 0xFF), value);
  return err == CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND ? CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND : err;
}

// Uses the same mask as the read above; changing one alone would make stored counters unreachable.
CHIP_ERROR ConfigurationManagerImpl::WritePersistedStorageValue(Key key, uint32_t value) {
  return SilabsConfig::WriteConfigValueCounter(static_cast<uint8_t>(key & 0xFF), value);
}

// This and the following wrappers add no checks and pass the store's errors on unchanged. The type
// of the value picks the store's overload, so a key should be read with the type it was written
// with.
CHIP_ERROR ConfigurationManagerImpl::ReadConfigValue(SilabsConfig::Key key, bool &val) {
  return SilabsConfig::ReadConfigValue(key, val);
}
CHIP_ERROR ConfigurationManagerImpl::ReadConfigValue(SilabsConfig::Key key, uint32_t &val) {
  return SilabsConfig::ReadConfigValue(key, val);
}
CHIP_ERROR ConfigurationManagerImpl::ReadConfigValue(SilabsConfig::Key key, uint64_t &val) {
  return SilabsConfig::ReadConfigValue(key, val);
}
CHIP_ERROR ConfigurationManagerImpl::ReadConfigValueStr(SilabsConfig::Key key, char *buf, size_t bufSize, size_t &outLen) {
  return SilabsConfig::ReadConfigValueStr(key, buf, bufSize, outLen);
}
CHIP_ERROR ConfigurationManagerImpl::ReadConfigValueBin(SilabsConfig::Key key, uint8_t *buf, size_t bufSize,
                                                        size_t &outLen) {
  return SilabsConfig::ReadConfigValueBin(key, buf, bufSize, outLen, 0);
}
CHIP_ERROR ConfigurationManagerImpl::WriteConfigValue(SilabsConfig::Key key, bool val) {
  return SilabsConfig::WriteConfigValue(key, val);
}
CHIP_ERROR ConfigurationManagerImpl::WriteConfigValue(SilabsConfig::Key key, uint32_t val) {
  return SilabsConfig::WriteConfigValue(key, val);
}
CHIP_ERROR ConfigurationManagerImpl::WriteConfigValue(SilabsConfig::Key key, uint64_t val) {
  return SilabsConfig::WriteConfigValue(key, val);
}
// Carries no length, so the text must be zero-terminated; the next overload takes the length from
// the caller.
CHIP_ERROR ConfigurationManagerImpl::WriteConfigValueStr(SilabsConfig::Key key, const char *str) {
  return SilabsConfig::WriteConfigValueStr(key, str);
}
CHIP_ERROR ConfigurationManagerImpl::WriteConfigValueStr(SilabsConfig::Key key, const char *str, size_t strLen) {
  return SilabsConfig::WriteConfigValueStr(key, str, strLen);
}
CHIP_ERROR ConfigurationManagerImpl::WriteConfigValueBin(SilabsConfig::Key key, const uint8_t *data, size_t dataLen) {
  return SilabsConfig::WriteConfigValueBin(key, data, dataLen);
}

}  // namespace DeviceLayer
}  // namespace chip
