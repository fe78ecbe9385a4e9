/*
 * Packs records into slots in memory, then programs the packed bytes into a chip flash image.
 * Encoding checks each record and the total size before any flash is touched; writing then erases
 * the whole area and programs from its start. On a failed encode the output may hold some slots
 * already, so it must not be written.
 */
#include "provisioning/key_store_image.h"

#include <algorithm>
#include <cstring>

#include "chip_flash.h"
#include "nor_flash.h"
#include "nwp_sim.h"
#include "toolbox/crc32.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace provisioning {
namespace {

// Main spans NWP addresses 0x0000 up to its bound 0x3FFF, which is never used.
constexpr uint32_t kMainCapacity = 0x3FFF;
constexpr uint32_t kCrcCoveredHeader = 24;

}  // namespace

bool encode_main_partition(const std::vector<FactoryRecord> &records, std::vector<uint8_t> *out, std::string *error) {
  out->clear();
  for (const FactoryRecord &record : records) {
    // Protects the copy into the fixed-size block and the narrowing of the size to 16 bits below.
    if (record.data.size() > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) {
      *error = "record (" + std::to_string(record.type) + ", " + std::to_string(record.id) + ") has " +
               std::to_string(record.data.size()) + " bytes, more than a key holds";
      return false;
    }
    VunoHalCryptoKeySlotHeader header{};
    header.magic_number = VUNO_HAL_CRYPTO_SLOT_MAGIC;
    header.reserved = 0xFFFF;
    header.size = static_cast<uint16_t>(record.data.size());
    header.type = record.type;
    header.flags = VunoHalCryptoKeyFlagNone;
    header.id = record.id;
    header.reserved1 = 0xFFFFFFFFu;
    uint8_t block[VUNO_HAL_CRYPTO_KEY_DATA_SIZE] = {};
    std::copy(record.data.begin(), record.data.end(), block);  // an empty record has no data pointer
    // The CRC runs over the header's first 24 bytes and then the full zero-padded block, although
    // only the real data is stored. A 32-byte key in a 996-byte block is thus followed by 964
    // zeros in the sum, and a reader must pad the same way. Header fields within those 24 bytes
    // must be set before this line.
    header.crc32 = crc32_calc_buffer(crc32_calc_buffer(0, &header, kCrcCoveredHeader), block, sizeof block);
    const auto *header_bytes = reinterpret_cast<const uint8_t *>(&header);
    out->insert(out->end(), header_bytes, header_bytes + sizeof header);
    // No padding follows, so the next slot's place depends on this one's size field.
    out->insert(out->end(), record.data.begin(), record.data.end());
  }
  if (out->size() > kMainCapacity) {
    *error = "the records take " + std::to_string(out->size()) + " bytes, the Main partition holds " +
             std::to_string(kMainCapacity);
    return false;
  }
  return true;
}

bool write_key_store_image(const std::string &path, const std::vector<uint8_t> &main_partition, std::string *error) {
  std::unique_ptr<NorFlash> flash = NorFlash::open(kChipFlashGeometry, path, error);
  if (!flash) return false;
  // NOR programming can only clear bits, so old contents must be erased first. Bytes that are not
  // programmed afterwards stay 0xFF.
  for (uint32_t offset = 0; offset < kNwpUserDataSize; offset += kChipFlashSectorSize) {
    if (flash->erase_sector(kNwpUserDataBase + offset) != FlashStatus::Ok) {
      *error = "cannot erase the key store in " + path;
      return false;
    }
  }
  if (flash->program(kNwpUserDataBase, main_partition.data(), static_cast<uint32_t>(main_partition.size())) !=
      FlashStatus::Ok) {
    *error = "cannot program the key store in " + path;
    return false;
  }
  return true;
}

}  // namespace provisioning
