// The key store's flash format as the factory writes it: slots of (type, id,
// data) packed back to back into the Main partition of the NWP's user-data
// area, the User partition left erased.
//
// Host-side only. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace provisioning {

struct FactoryRecord {
  uint32_t type;  // VunoHalCryptoKeyType
  uint32_t id;
  std::vector<uint8_t> data;  // at most 996 bytes
};

// The Main partition's bytes: one slot per record, in order, followed by
// nothing (the rest of the partition stays erased). False with `error` when
// a record is too long or the slots do not fit the partition.
bool encode_main_partition(const std::vector<FactoryRecord> &records, std::vector<uint8_t> *out, std::string *error);

// Erases the NWP's user-data area (both partitions) in the chip flash image
// at `path` (created erased when missing) and programs `main_partition` at
// the start of Main.
bool write_key_store_image(const std::string &path, const std::vector<uint8_t> &main_partition, std::string *error);

}  // namespace provisioning
