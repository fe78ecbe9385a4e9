// MigrationManager: moves records of older firmware layouts to the current
// keys, once, driven by the stored migration counter: every group above the
// stored counter runs at start, then the counter is raised to the last
// group. A failed step is not retried.
//
// Runs on the loop thread during the stack start (the key-value store's
// Init). NOT thread-safe, NOT interrupt-safe.
#pragma once

#include <stdint.h>

#include "matter/core/error.h"
#include "qvn/silabs_config.h"

namespace chip {
namespace DeviceLayer {
namespace Silabs {

class MigrationManager {
 public:
  using Key = Internal::SilabsConfig::Key;

  // The migration groups in order; the device stores the last one.
  static constexpr uint32_t kLastMigrationGroup = 4;

  static MigrationManager &GetMigrationInstance();
  void applyMigrations();

  // Moves the record of `oldKey` to `newKey` (read typed, written, old one
  // cleared); nothing when the old record does not exist.
  static CHIP_ERROR MigrateUint16(Key oldKey, Key newKey);
  static CHIP_ERROR MigrateUint32(Key oldKey, Key newKey);

 private:
  MigrationManager() = default;
};

// The migration groups' functions.
void MigrateKvsMap();
void MigrateDacProvider();
void MigrateCounterConfigs();
void MigrateHardwareVersion();

}  // namespace Silabs
}  // namespace DeviceLayer
}  // namespace chip
