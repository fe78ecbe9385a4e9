// The key store as the device finds it in flash: a valid key area (keys
// in both partitions, as the factory and later writes leave them)
// corrupted by the input, then read as the services read it at boot and
// written once, on the running device with the network processor serving
// the flash.
//
// Input: patch records over the 20 KiB area (flash_patches.h).
//
// Faults, besides every halt and sanitizer report: an iteration that ends
// before the partition's last slot without saying why in the log (a slot
// that fails its check, a header that is neither a slot nor erased); a key
// the iterator gives that a read of its (type, id) does not give back; a
// write that
// changes a byte that was not erased, or changes anything when refused;
// a key readable before a write that is not the same after it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "flash_patches.h"
#include "fuzz_device.h"
#include "fuzz_services.h"
#include "services_fixture.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace {

using Bytes = services_test::Bytes;
using Pair = std::pair<uint32_t, uint32_t>;  // type, id
using Keys = std::map<Pair, Bytes>;          // the first slot of each pair

Bytes valid_area;
uint32_t round_number = 0;

Bytes pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

void write_key(uint32_t type, uint32_t id, const Bytes &data, VunoHalCryptoPartition partition) {
  VunoHalCryptoKey *key = nullptr;
  if (vuno_hal_crypto_key_init_raw(&key, type, data.data(), data.size()) != VunoHalCryptoStatusOk) {
    fuzz_device::fault("no key");
  }
  if (vuno_hal_crypto_storage_write_ex(key, partition, id, nullptr) != VunoHalCryptoStatusOk) {
    fuzz_device::fault("the valid area could not be written");
  }
  vuno_hal_crypto_key_free(key);
}

constexpr uint32_t kPartitionStart[VunoHalCryptoPartitionMax] = {0x0000, 0x4000};
constexpr uint32_t kSlotHeaderSize = 28;

bool logged(const std::string &line) { return link_test::log().find(line) != std::string::npos; }

// An iteration that stopped at `offset` with `status` must have said why,
// unless it stopped at an erased header (the end of the slots) or at the
// partition's bound.
void check_stop(VunoHalCryptoPartition partition, uint32_t offset, VunoHalCryptoStatus status, const Bytes &area) {
  if (status == VunoHalCryptoStatusErrorCrc) {
    if (!logged("Key CRC32 mismatch for read key")) {
      fuzz_device::fault("a slot that fails its check is passed over silently");
    }
    return;
  }
  if (status != VunoHalCryptoStatusNotFound) return;
  const uint32_t position = kPartitionStart[partition] + offset;
  const auto header = area.begin() + position;
  if (std::all_of(header, header + kSlotHeaderSize, [](uint8_t b) { return b == 0xFF; })) return;
  char line[96];
  snprintf(line, sizeof line, "Slot at 0x%05lx is neither a key nor erased", static_cast<unsigned long>(position));
  if (!logged(line)) {
    fuzz_device::fault(std::string("the keys behind a header that is not a slot are hidden silently: ") + line);
  }
}

// What the iterator gives of a partition, the first slot of each pair;
// `whole`: it reached the end of the written slots or the partition's
// bound, with no damaged slot on the way.
Keys iterate(VunoHalCryptoPartition partition, bool *whole, const Bytes &area) {
  Keys keys;
  VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(partition);
  for (int slots = 0; slots < 1024; ++slots) {
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot slot{};
    const VunoHalCryptoStatus status = vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot);
    if (status != VunoHalCryptoStatusOk) {
      *whole = status == VunoHalCryptoStatusNotFound || status == VunoHalCryptoStatusStorageFull;
      check_stop(partition, iter.address.offset, status, area);
      return keys;
    }
    if (key->length > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) fuzz_device::fault("a key longer than its data");
    keys.emplace(Pair{key->type, slot.header.id}, Bytes(key->data, key->data + key->length));
    vuno_hal_crypto_key_free(key);
  }
  fuzz_device::fault("the iterator does not end");
}

// Keys that a read by (type, id) gives back as the iterator gave them.
Keys readable(VunoHalCryptoPartition partition, const Keys &listed) {
  Keys keys;
  for (const auto &[pair, data] : listed) {
    VunoHalCryptoKey *key = nullptr;
    if (vuno_hal_crypto_storage_read(&key, partition, pair.first, pair.second) != VunoHalCryptoStatusOk) continue;
    Bytes got(key->data, key->data + key->length);
    vuno_hal_crypto_key_free(key);
    if (got != data) fuzz_device::fault("a read gives another key than the iterator");
    keys.emplace(pair, got);
  }
  return keys;
}

void setup() {
  for (int p = 0; p < VunoHalCryptoPartitionMax; ++p) {
    if (vuno_hal_crypto_storage_wipe(static_cast<VunoHalCryptoPartition>(p)) != VunoHalCryptoStatusOk) {
      fuzz_device::fault("cannot wipe");
    }
  }
  write_key(VunoHalCryptoKeyTypeAes128, 0, pattern(16, 1), VunoHalCryptoPartitionMain);
  write_key(VunoHalCryptoKeyTypeAes256, 1, pattern(32, 2), VunoHalCryptoPartitionMain);
  write_key(VunoHalCryptoKeyTypeCrtDerEcdsa256, 16, pattern(800, 3), VunoHalCryptoPartitionMain);
  write_key(VunoHalCryptoKeyTypeHmacSha256, 17, pattern(64, 4), VunoHalCryptoPartitionMain);
  write_key(VunoHalCryptoKeyTypeAes128, 5, pattern(16, 5), VunoHalCryptoPartitionUser);
  write_key(VunoHalCryptoKeyTypeCrtDerEcdsa256, 6, pattern(996, 6), VunoHalCryptoPartitionUser);
  valid_area = services_test::key_area();
}

void one_input(const uint8_t *data, size_t size) {
  const Bytes area = fuzz_device::patched(valid_area, data, size);
  fuzz_device::put_key_area(services_test::flash(), area);
  const auto partition = static_cast<VunoHalCryptoPartition>(round_number++ % VunoHalCryptoPartitionMax);
  Keys before[VunoHalCryptoPartitionMax];
  bool whole[VunoHalCryptoPartitionMax] = {};
  for (int p = 0; p < VunoHalCryptoPartitionMax; ++p) {
    const auto part = static_cast<VunoHalCryptoPartition>(p);
    before[p] = readable(part, iterate(part, &whole[p], area));
  }

  // One write, as a service's would be after such a boot.
  const Bytes area_before = services_test::key_area();
  const Bytes fresh = pattern(16, 0x77);
  VunoHalCryptoKey *key = nullptr;
  if (vuno_hal_crypto_key_init_raw(&key, VunoHalCryptoKeyTypeAes128, fresh.data(), fresh.size()) != VunoHalCryptoStatusOk) {
    fuzz_device::fault("no key");
  }
  const VunoHalCryptoStatus wrote = vuno_hal_crypto_storage_write_ex(key, partition, 99, nullptr);
  vuno_hal_crypto_key_free(key);
  const Bytes area_after = services_test::key_area();
  for (size_t i = 0; i < area_after.size(); ++i) {
    if (area_after[i] == area_before[i]) continue;
    if (area_before[i] != 0xFF) fuzz_device::fault("a write changed a byte that was not erased");
    if (wrote != VunoHalCryptoStatusOk && wrote != VunoHalCryptoStatusFailWrite) {
      fuzz_device::fault("a refused write changed the area (status " + std::to_string(wrote) + ")");
    }
  }
  // A damaged slot hides the slots after it from reads, so a key written
  // behind one is expected back only from a partition without damage.
  if (wrote == VunoHalCryptoStatusOk && whole[partition]) {
    before[partition].emplace(Pair{VunoHalCryptoKeyTypeAes128, 99}, fresh);
  }

  for (int p = 0; p < VunoHalCryptoPartitionMax; ++p) {
    const auto part = static_cast<VunoHalCryptoPartition>(p);
    for (const auto &[pair, data] : before[p]) {
      VunoHalCryptoKey *got = nullptr;
      if (vuno_hal_crypto_storage_read(&got, part, pair.first, pair.second) != VunoHalCryptoStatusOk) {
        fuzz_device::fault("a key readable before the write is lost");
      }
      const bool same = Bytes(got->data, got->data + got->length) == data;
      vuno_hal_crypto_key_free(got);
      if (!same) fuzz_device::fault("a key readable before the write has changed");
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.setup = setup;
  target.one_input = one_input;
  target.run = fuzz_device::on_services();
  return fuzz_device::main(argc, argv, target);
}
