// The provisioning tool's key-store image read by the device: the input is
// a list of factory records (a type byte, an id byte, a little-endian
// 16-bit length taken modulo 1100, then that many data bytes), which the
// tool's encoder packs into the Main partition. When the tool accepts
// them, the partition goes into the key area of the running device, whose
// key store must give every record back: the iterator each slot in order
// with its type, id and data, and a read of (type, id) the first record of
// that pair.
//
// Faults, besides every halt and sanitizer report: an image the tool
// writes that the device reads otherwise.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_device.h"
#include "fuzz_services.h"
#include "nwp_sim.h"
#include "provisioning/key_store_image.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace {

using Bytes = services_test::Bytes;

std::vector<provisioning::FactoryRecord> records_of(const uint8_t *data, size_t size) {
  std::vector<provisioning::FactoryRecord> records;
  size_t at = 0;
  while (at + 4 <= size) {
    provisioning::FactoryRecord record;
    record.type = data[at];
    record.id = data[at + 1];
    const size_t length = (data[at + 2] | (data[at + 3] << 8)) % 1100;
    at += 4;
    const size_t n = std::min(length, size - at);
    record.data.assign(data + at, data + at + n);
    at += n;
    records.push_back(std::move(record));
  }
  return records;
}

std::string describe(const provisioning::FactoryRecord &r) {
  return "(" + std::to_string(r.type) + ", " + std::to_string(r.id) + ", " + std::to_string(r.data.size()) + " bytes)";
}

void one_input(const uint8_t *data, size_t size) {
  const std::vector<provisioning::FactoryRecord> records = records_of(data, size);
  Bytes main_partition;
  std::string error;
  if (!provisioning::encode_main_partition(records, &main_partition, &error)) return;
  Bytes area(kNwpUserDataSize, 0xFF);
  std::copy(main_partition.begin(), main_partition.end(), area.begin());
  fuzz_device::put_key_area(services_test::flash(), area);

  VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(VunoHalCryptoPartitionMain);
  for (const provisioning::FactoryRecord &record : records) {
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot slot{};
    const VunoHalCryptoStatus status = vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot);
    if (status != VunoHalCryptoStatusOk) {
      fuzz_device::fault("the device does not read the record " + describe(record) + " (status " +
                         std::to_string(status) + ")");
    }
    const bool same = key->type == record.type && slot.header.id == record.id &&
                      Bytes(key->data, key->data + key->length) == record.data;
    vuno_hal_crypto_key_free(key);
    if (!same) fuzz_device::fault("the device reads the record " + describe(record) + " otherwise");
  }
  VunoHalCryptoKey *extra = nullptr;
  VunoHalCryptoKeySlot slot{};
  const VunoHalCryptoStatus end = vuno_hal_crypto_key_iter_get_and_advance(&iter, &extra, &slot);
  if (end == VunoHalCryptoStatusOk) {
    vuno_hal_crypto_key_free(extra);
    fuzz_device::fault("the device reads a record the tool did not write");
  }

  std::map<std::pair<uint32_t, uint32_t>, const provisioning::FactoryRecord *> first;
  for (const provisioning::FactoryRecord &record : records) first.emplace(std::make_pair(record.type, record.id), &record);
  for (const auto &[pair, record] : first) {
    VunoHalCryptoKey *key = nullptr;
    if (vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, pair.first, pair.second) != VunoHalCryptoStatusOk) {
      fuzz_device::fault("a read of the record " + describe(*record) + " fails");
    }
    const bool same = Bytes(key->data, key->data + key->length) == record->data;
    vuno_hal_crypto_key_free(key);
    if (!same) fuzz_device::fault("a read of the record " + describe(*record) + " gives other data");
  }
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.one_input = one_input;
  target.run = fuzz_device::on_services();
  return fuzz_device::main(argc, argv, target);
}
