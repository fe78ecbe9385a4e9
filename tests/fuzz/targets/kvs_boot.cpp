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
// Init must succeed whatever the records hold, and the store must then
// serve: a new key put is got back, also after the store is opened again,
// and deleted.
#include <cstring>
#include <string>

#include "FreeRTOS.h"
#include "fuzz_device.h"
#include "matter/device_layer/system_layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "nvm3_default.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/silabs_config.h"
#include "task.h"

namespace {

using chip::DeviceLayer::Internal::SilabsConfig;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreManagerImpl;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgrImpl;
using matter_test::on_loop;

constexpr char kKey[] = "fuzz/probe";
constexpr char kValue[] = "still serving";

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
  check(SilabsConfig::Init(), "the configuration store");
  matter_test::start_loop();
  if (matter_test::start_storage() != 0) fuzz_device::fault("the store did not start");
}

void one_input(const uint8_t *data, size_t size) {
  write_records(data, size);
  open_store("Init after the records");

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
