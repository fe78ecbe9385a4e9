// Migrations of older record layouts (see qvn/migration_manager.h).
#include "qvn/migration_manager.h"

#include "qvn/key_value_store_manager_impl.h"

namespace chip {
namespace DeviceLayer {
namespace Silabs {
namespace {

using Internal::SilabsConfig;

// Moves stored values from older key numbers to their present ones, once per group.
// applyMigrations reads the last group done from the store, runs the table rows above it in table
// order, and then records the highest group reached. Most rows end in the Migrate template, which
// moves one value through SilabsConfig, so the store must be open before migrations run.
struct MigrationRow {
  uint32_t group;
  void (*migrate)();
};

// The order matters: group 2 empties 0x87321-0x87328 before group 3 writes
// the boot count into 0x87321.
constexpr MigrationRow kMigrationTable[] = {
    {1, MigrateKvsMap},
    {2, MigrateDacProvider},
    {3, MigrateCounterConfigs},
    {4, MigrateHardwareVersion},
};

// An absent old key counts as success, since there is nothing to move. The new record is written
// before the old one is cleared, so a failed write leaves the old value in place. T must match the
// stored size, because ReadConfigValue rejects a record of another length.
template <class T>
CHIP_ERROR Migrate(MigrationManager::Key oldKey, MigrationManager::Key newKey) {
  if (!SilabsConfig::ConfigValueExists(oldKey)) return CHIP_NO_ERROR;
  T value = 0;
  ReturnErrorOnFailure(SilabsConfig::ReadConfigValue(oldKey, value));
  ReturnErrorOnFailure(SilabsConfig::WriteConfigValue(newKey, value));
  return SilabsConfig::ClearConfigValue(oldKey);
}

}  // namespace

MigrationManager &MigrationManager::GetMigrationInstance() {
  static MigrationManager sMigrationManager;
  return sMigrationManager;
}

void MigrationManager::applyMigrations() {
  uint32_t stored = 0;
  // An unreadable counter counts as 0, which makes all the groups run.
  if (SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_MigrationCounter, stored) != CHIP_NO_ERROR) stored = 0;
  uint32_t last = stored;
  for (const MigrationRow &row : kMigrationTable) {
    // The comparison uses the value read at the start, not `last`: with 2 stored, groups 3 and 4
    // run and 4 is written back.
    if (row.group > stored) {
      row.migrate();
      if (row.group > last) last = row.group;
    }
  }
  (void)SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_MigrationCounter, last);
}

CHIP_ERROR MigrationManager::MigrateUint16(Key oldKey, Key newKey) { return Migrate<uint16_t>(oldKey, newKey); }
CHIP_ERROR MigrationManager::MigrateUint32(Key oldKey, Key newKey) { return Migrate<uint32_t>(oldKey, newKey); }

void MigrateKvsMap() { PersistedStorage::KeyValueStoreManagerImpl::KvsMapMigration(); }

// The eight credential-location values move from the configuration range
// to the factory range.
void MigrateDacProvider() {
  // The old range starts at the number now used for the boot count, so this must run before
  // MigrateCounterConfigs fills that key.
  constexpr SilabsConfig::Key kOldBase = SilabsConfig::kConfigKey_BootCount;
  for (uint32_t i = 0; i < 8; ++i) {
    (void)MigrationManager::MigrateUint32(kOldBase + i, SilabsConfig::kConfigKey_Creds_KeyId + i);
  }
}

void MigrateCounterConfigs() {
  (void)MigrationManager::MigrateUint32(SilabsConfig::kMinConfigKey_MatterCounter, SilabsConfig::kConfigKey_BootCount);
  (void)MigrationManager::MigrateUint32(SilabsConfig::kMinConfigKey_MatterCounter + 1,
                                        SilabsConfig::kConfigKey_TotalOperationalHours);
}

void MigrateHardwareVersion() {
  (void)MigrationManager::MigrateUint16(SilabsConfig::kMinConfigKey_MatterConfig + 0x08,
                                        SilabsConfig::kConfigKey_HardwareVersion);
}

}  // namespace Silabs
}  // namespace DeviceLayer
}  // namespace chip
