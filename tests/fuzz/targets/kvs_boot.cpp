// The Matter key-value store's records as boot finds them: the key map
// and the slot records in the configuration store, written from the
// input, then the store's Init (migrations, the key map, its clean-up
// thread) as at the stack's start, on the Matter fixture's running loop.
//
// Input: byte 0 bit 0 set: the migration counter says this firmware wrote
// the records (today's layout); clear: no counter (the older layout's map
// is migrated). Then records of a slot byte (255: the key map), a
// little-endian 16-bit length and that many bytes.
//
// Init must succeed whatever the records hold, leave every record outside
// the store's range as it was, and then serve: a new key put is got back,
// also after the store is opened again, and deleted. What Init does to the
// records must be one of its documented steps, each with its log line:
//   - today's layout: nothing changes in flash; a key map of another size
//     than the store writes is discarded with "Kvs key map record of N
//     bytes discarded" (it stays until the next save); the clean-up may
//     save the map less the entries whose slot holds no record;
//   - the older layout: a map that cannot be read is logged ("Migration
//     failed ! ...") and every record of the store is erased; otherwise a
//     slot record is kept, or rewritten as its key name (from the old map,
//     at most 33 bytes, no NUL) followed by what it held.
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "fuzz_device.h"
#include "matter/device_layer/system_layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "nvm3_default.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/silabs_config.h"
#include "task.h"
#include "vuno/log.h"

namespace {

using chip::DeviceLayer::Internal::SilabsConfig;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreManagerImpl;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgrImpl;
using matter_test::on_loop;

constexpr char kKey[] = "fuzz/probe";
constexpr char kValue[] = "still serving";
// A record outside the store's range, present on every boot.
constexpr SilabsConfig::Key kForeign = SilabsConfig::kConfigKey_SerialNum;
constexpr char kForeignValue[] = "FUZZ-SERIAL-1";
constexpr size_t kMapSize = 2 * KeyValueStoreManagerImpl::kMaxEntries;
constexpr size_t kLegacyNameSize = 33;

using Bytes = std::vector<uint8_t>;
using Records = std::map<SilabsConfig::Key, std::optional<Bytes>>;

// The firmware's log of the current input.
std::string input_log;

bool logged(const std::string &text) { return input_log.find(text) != std::string::npos; }

std::optional<Bytes> read_record(SilabsConfig::Key key) {
  size_t length = 0;
  if (!SilabsConfig::ConfigValueExists(key, length)) return std::nullopt;
  Bytes bytes(length);
  size_t read = 0;
  if (SilabsConfig::ReadConfigValueBin(key, bytes.data(), bytes.size(), read) != CHIP_NO_ERROR || read != length) {
    fuzz_device::fault("a record of the store does not read back");
  }
  return bytes;
}

// Every record of the store's range (the key map and the slots).
Records store_records() {
  Records records;
  for (SilabsConfig::Key key = SilabsConfig::kConfigKey_KvsStringKeyMap; key <= SilabsConfig::kConfigKey_KvsLastKeySlot;
       ++key) {
    records[key] = read_record(key);
  }
  return records;
}

// A slot record as the older layout's migration may leave it: its key
// name (no NUL, at most 33 bytes) and then the record as it was.
bool migrated(const Bytes &before, const Bytes &after) {
  if (after.size() <= before.size() || after.size() - before.size() > kLegacyNameSize) return false;
  const size_t name = after.size() - before.size();
  if (std::find(after.begin(), after.begin() + name, 0) != after.begin() + name) return false;
  return std::equal(before.begin(), before.end(), after.begin() + name);
}

// The key map as the clean-up after Init may save it: the same entries,
// less those whose slot holds no record.
bool cleaned(const Bytes &map, const Bytes &now, const Records &records) {
  if (map.size() != kMapSize || now.size() != kMapSize) return false;
  for (size_t slot = 0; slot < KeyValueStoreManagerImpl::kMaxEntries; ++slot) {
    const bool same = map[2 * slot] == now[2 * slot] && map[2 * slot + 1] == now[2 * slot + 1];
    const bool cleared = now[2 * slot] == 0 && now[2 * slot + 1] == 0 &&
                         !records.at(SilabsConfig::kConfigKey_KvsFirstKeySlot + static_cast<uint32_t>(slot));
    if (!same && !cleared) return false;
  }
  return true;
}

// What Init did to the store's records, judged against what the input
// wrote and what the log says.
void check_init(bool todays_layout, const Records &before, const Records &after) {
  const auto foreign = read_record(kForeign);
  if (!foreign || *foreign != Bytes(kForeignValue, kForeignValue + strlen(kForeignValue))) {
    fuzz_device::fault("a record outside the store's range changed at Init");
  }
  const SilabsConfig::Key map_key = SilabsConfig::kConfigKey_KvsStringKeyMap;
  const std::optional<Bytes> &map = before.at(map_key);
  if (todays_layout) {
    for (const auto &[key, record] : before) {
      const std::optional<Bytes> &now = after.at(key);
      if (now == record) continue;
      if (key == map_key && record && now && cleaned(*record, *now, after)) continue;
      fuzz_device::fault("Init changed a record of the store in today's layout");
    }
    if (map && map->size() != kMapSize &&
        !logged("Kvs key map record of " + std::to_string(map->size()) + " bytes discarded")) {
      fuzz_device::fault("a key map of another size was discarded silently");
    }
    return;
  }
  if (logged("Migration failed ! Kvs Key map could not be recovered")) {
    for (const auto &[key, record] : after) {
      if (record) fuzz_device::fault("a record of the store is left after the failed migration's erase");
    }
    return;
  }
  for (const auto &[key, record] : before) {
    const std::optional<Bytes> &now = after.at(key);
    if (key == map_key) {
      // The old map, or the new one written in its place.
      if (now != record && !(now && now->size() == kMapSize)) fuzz_device::fault("the key map became something else");
      continue;
    }
    if (now == record) continue;
    if (!record || !now || !migrated(*record, *now)) {
      fuzz_device::fault("the migration changed a slot record into something else than its name and value");
    }
  }
}

void check(CHIP_ERROR err, const char *what) {
  if (err != CHIP_NO_ERROR) fuzz_device::fault(std::string(what) + ": error " + std::to_string(err.AsInteger()));
}

// Opens the store as at boot: NVM3 afresh, then the store's Init on the
// loop, waiting for its clean-up thread to end.
void open_store(const char *what) {
  if (nvm3_deinitDefault() != 0 || nvm3_initDefault() != 0) fuzz_device::fault("NVM3 did not open again");
  const unsigned tasks = uxTaskGetNumberOfTasks();
  CHIP_ERROR err = CHIP_NO_ERROR;
  on_loop([&] { err = KeyValueStoreMgrImpl().Init(); });
  check(err, what);
  matter_test::wait_for_task_count(tasks);
}

void write_records(const uint8_t *data, size_t size) {
  check(SilabsConfig::WriteConfigValueStr(kForeign, kForeignValue), "the foreign record");
  if (size == 0) return;
  if (data[0] & 1) {
    check(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_MigrationCounter, uint32_t{4}), "counter");
  }
  size_t at = 1;
  while (at + 3 <= size) {
    const uint8_t slot = data[at];
    const size_t length = data[at + 1] | (data[at + 2] << 8);
    at += 3;
    const size_t n = std::min(length, size - at);
    const uint32_t key = slot == 255 ? SilabsConfig::kConfigKey_KvsStringKeyMap : SilabsConfig::kConfigKey_KvsFirstKeySlot + slot;
    // A record too large for NVM3 is refused here; the store never sees it.
    (void)SilabsConfig::WriteConfigValueBin(key, data + at, n);
    at += n;
  }
}

CHIP_ERROR get_probe(std::string *value) {
  CHIP_ERROR err = CHIP_NO_ERROR;
  on_loop([&] {
    char buffer[64] = {};
    size_t read = 0;
    err = KeyValueStoreMgr().Get(kKey, buffer, sizeof buffer, &read, 0);
    value->assign(buffer, read);
  });
  return err;
}

void setup() {
  vuno_log_add_handler({[](const uint8_t *data, size_t size, void *) {
                          input_log.append(reinterpret_cast<const char *>(data), size);
                        },
                        nullptr});
  check(SilabsConfig::Init(), "the configuration store");
  matter_test::start_loop();
  if (matter_test::start_storage() != 0) fuzz_device::fault("the store did not start");
}

void one_input(const uint8_t *data, size_t size) {
  write_records(data, size);
  const bool todays_layout = size > 0 && (data[0] & 1) != 0;
  const Records before = store_records();
  input_log.clear();
  open_store("Init after the records");
  check_init(todays_layout, before, store_records());

  CHIP_ERROR put = CHIP_NO_ERROR;
  on_loop([&] { put = KeyValueStoreMgr().Put(kKey, kValue, strlen(kValue)); });
  check(put, "a put after boot");
  std::string value;
  check(get_probe(&value), "the probe");
  if (value != kValue) fuzz_device::fault("the probe reads back as " + value);
  on_loop([] { (void)KeyValueStoreManagerImpl::ForceKeyMapSave(); });
  open_store("Init after a put");
  check(get_probe(&value), "the probe after a restart");
  if (value != kValue) fuzz_device::fault("the probe reads back as " + value + " after a restart");
  CHIP_ERROR deleted = CHIP_NO_ERROR;
  on_loop([&] { deleted = KeyValueStoreMgr().Delete(kKey); });
  check(deleted, "the probe's delete");

  // Back to an empty store for the next input.
  on_loop([] {
    KeyValueStoreMgrImpl().ErasePartition();
    chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr);
  });
  (void)SilabsConfig::ClearConfigValue(SilabsConfig::kConfigKey_MigrationCounter);
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.link = false;
  target.link_fixture = false;
  target.setup = setup;
  target.one_input = one_input;
  target.run = [](const std::function<void()> &body) {
    const matter_test::Outcome out = matter_test::run(body);
    link_test::Outcome outcome;
    outcome.result.halted = out.halted;
    outcome.result.halt_reason = out.reason;
    outcome.log = out.log;
    return outcome;
  };
  return fuzz_device::main(argc, argv, target);
}
