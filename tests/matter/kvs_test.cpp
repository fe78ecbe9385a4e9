// The key-value store: one slot per key, keys that share a hash in slots of
// their own, remembered slots that never answer for another key, reads through small buffers and from offsets, the 255-slot
// limit, absent keys, the key map's saves (at once for a new slot, 2000 ms
// after the last update or delete), shadow entries and their clean-up
// under the stack lock, the hash's digest windows, and a power cut at
// every flash step of a put.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "chip_flash.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/device_layer/system_layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "nvm3_default.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/silabs_config.h"
#include "task.h"
#include "vuno/kernel.h"

namespace {

using chip::DeviceLayer::PlatformMgr;
using chip::DeviceLayer::Internal::SilabsConfig;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreManagerImpl;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgrImpl;
using matter_test::on_loop;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMapKey = SilabsConfig::kConfigKey_KvsStringKeyMap;
constexpr uint32_t kFirstSlot = SilabsConfig::kConfigKey_KvsFirstKeySlot;

Bytes record_of(uint32_t key) {
  size_t length = 0;
  if (!SilabsConfig::ConfigValueExists(key, length)) return {};
  Bytes data(length);
  size_t read = 0;
  (void)SilabsConfig::ReadConfigValueBin(key, data.data(), data.size(), read);
  return data;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The slots whose records exist, with their contents.
std::map<int, std::string> slots() {
  std::map<int, std::string> out;
  for (int slot = 0; slot < 255; ++slot) {
    const Bytes data = record_of(kFirstSlot + slot);
    if (!data.empty()) out[slot] = std::string(data.begin(), data.end());
  }
  return out;
}

uint16_t map_entry(const Bytes &map, int slot) { return static_cast<uint16_t>(map[2 * slot] | map[2 * slot + 1] << 8); }

CHIP_ERROR put(const std::string &key, const std::string &value) {
  static CHIP_ERROR result;
  on_loop([&] { result = KeyValueStoreMgr().Put(key.c_str(), value.data(), value.size()); });
  return result;
}

CHIP_ERROR get(const std::string &key, std::string *value, size_t size = 64, size_t offset = 0, size_t *count = nullptr) {
  static CHIP_ERROR result;
  on_loop([&] {
    std::string buffer(size, '\0');
    size_t read = 0;
    result = KeyValueStoreMgr().Get(key.c_str(), buffer.data(), size, &read, offset);
    if (value != nullptr) *value = buffer.substr(0, read);
    if (count != nullptr) *count = read;
  });
  return result;
}

CHIP_ERROR remove(const std::string &key) {
  static CHIP_ERROR result;
  on_loop([&] { result = KeyValueStoreMgr().Delete(key.c_str()); });
  return result;
}

// A device that has run this firmware before: its migration counter is 4,
// so a seeded map in today's layout is taken as it is.
void no_migrations() {
  ASSERT_EQ(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_MigrationCounter, uint32_t{4}), CHIP_NO_ERROR);
}

void expect_clean(const matter_test::Outcome &out) {
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

// A store on a running loop; `seed` runs first, on the test thread, with
// the configuration store open.
void with_store(const std::function<void()> &body, const std::function<void()> &seed = {}) {
  auto out = matter_test::run([&] {
    ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
    if (seed) seed();
    matter_test::start_loop();
    ASSERT_EQ(matter_test::start_storage(), 0u);
    body();
    // The pending map save holds a timer node; it belongs to the store.
    on_loop([] { chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr); });
  });
  expect_clean(out);
}

// Two keys "c<n>" whose hashes are equal.
std::pair<std::string, std::string> colliding_keys() {
  std::map<uint16_t, std::string> seen;
  for (int n = 0;; ++n) {
    const std::string key = "c" + std::to_string(n);
    const uint16_t hash = KeyValueStoreManagerImpl::hashKvsKeyString(key.c_str());
    auto found = seen.find(hash);
    if (found != seen.end()) return {found->second, key};
    seen[hash] = key;
  }
}

TEST(KeyValueStore, PuttingAKeyTwiceKeepsOneSlotWithTheNewValue) {
  with_store([] {
    EXPECT_EQ(put("f/1/n", "first"), CHIP_NO_ERROR);
    EXPECT_EQ(put("f/1/n", "second value"), CHIP_NO_ERROR);
    EXPECT_EQ(slots(), (std::map<int, std::string>{{0, "f/1/nsecond value"}}));
    std::string value;
    EXPECT_EQ(get("f/1/n", &value), CHIP_NO_ERROR);
    EXPECT_EQ(value, "second value");
  });
}

TEST(KeyValueStore, KeysSharingAHashLiveInTwoSlots) {
  with_store([] {
    const auto [first, second] = colliding_keys();
    EXPECT_EQ(put(first, "one"), CHIP_NO_ERROR);
    EXPECT_EQ(put(second, "two"), CHIP_NO_ERROR);
    EXPECT_EQ(slots(), (std::map<int, std::string>{{0, first + "one"}, {1, second + "two"}}));
    std::string value;
    EXPECT_EQ(get(first, &value), CHIP_NO_ERROR);
    EXPECT_EQ(value, "one");
    EXPECT_EQ(get(second, &value), CHIP_NO_ERROR);
    EXPECT_EQ(value, "two");
    const Bytes map = record_of(kMapKey);
    EXPECT_EQ(map_entry(map, 0), map_entry(map, 1));
    // Deleting one leaves the other reachable; its slot is reused.
    EXPECT_EQ(remove(first), CHIP_NO_ERROR);
    EXPECT_EQ(get(first, &value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
    EXPECT_EQ(get(second, &value), CHIP_NO_ERROR);
    EXPECT_EQ(put("other", "3"), CHIP_NO_ERROR);
    EXPECT_EQ(slots(), (std::map<int, std::string>{{0, "other3"}, {1, second + "two"}}));
  });
}

// The store remembers the slots of the keys it used last. A deleted key's
// slot taken by another key (one sharing its hash included) must not
// answer for the deleted key.
TEST(KeyValueStore, ADeletedKeysSlotGivenToAnotherKeyDoesNotAnswerForIt) {
  with_store([] {
    const auto [first, second] = colliding_keys();
    std::string value;
    for (const std::string &next : {std::string("other"), second}) {
      ASSERT_EQ(put(first, "one"), CHIP_NO_ERROR);
      ASSERT_EQ(get(first, &value), CHIP_NO_ERROR);
      ASSERT_EQ(remove(first), CHIP_NO_ERROR);
      ASSERT_EQ(put(next, "next"), CHIP_NO_ERROR);
      EXPECT_EQ(get(first, &value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) << next << " " << value;
      EXPECT_EQ(get(next, &value), CHIP_NO_ERROR);
      EXPECT_EQ(value, "next");
      ASSERT_EQ(remove(next), CHIP_NO_ERROR);
    }
  });
}

// Many more keys than the store remembers, keys sharing a hash, keys longer
// than it remembers, in a seeded mix of puts, gets and deletes checked
// against a plain map; then a restart of the store from flash.
TEST(KeyValueStore, AMixOfManyKeysReadsBackWhatWasStored) {
  with_store([] {
    const auto [first, second] = colliding_keys();
    std::vector<std::string> keys = {first, second, std::string(32, 'L'), std::string(32, 'L') + "x"};
    for (int n = 0; n < 20; ++n) keys.push_back("f/" + std::to_string(n) + "/k");
    std::map<std::string, std::string> model;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % bound;
    };
    for (int step = 0; step < 600; ++step) {
      const std::string &key = keys[next(keys.size())];
      const uint32_t op = next(10);
      std::string value;
      if (op < 4) {
        const std::string stored = key + "#" + std::to_string(step);
        ASSERT_EQ(put(key, stored), CHIP_NO_ERROR) << step;
        model[key] = stored;
      } else if (op < 8) {
        const CHIP_ERROR err = get(key, &value);
        if (model.count(key)) {
          ASSERT_EQ(err, CHIP_NO_ERROR) << step << " " << key;
          ASSERT_EQ(value, model[key]) << step;
        } else {
          ASSERT_EQ(err, CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) << step << " " << key << " " << value;
        }
      } else {
        const CHIP_ERROR err = remove(key);
        ASSERT_EQ(err, model.erase(key) ? CHIP_NO_ERROR : CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) << step;
      }
    }
    on_loop([] { ASSERT_EQ(KeyValueStoreManagerImpl::ForceKeyMapSave(), CHIP_NO_ERROR); });
    const unsigned tasks = uxTaskGetNumberOfTasks();
    on_loop([] { ASSERT_EQ(KeyValueStoreMgrImpl().Init(), CHIP_NO_ERROR); });
    matter_test::wait_for_task_count(tasks);
    for (const std::string &key : keys) {
      std::string value;
      const CHIP_ERROR err = get(key, &value);
      EXPECT_EQ(err, model.count(key) ? CHIP_NO_ERROR : CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) << key;
      if (model.count(key)) {
        EXPECT_EQ(value, model[key]);
      }
    }
  });
}

// Reads: through a smaller buffer (the first bytes, the count, 0x19), from
// an offset into the value (the key is skipped).
struct ReadCase {
  const char *name;
  size_t size;
  size_t offset;
  const char *value;
  CHIP_ERROR result;
};

class KeyValueStoreRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(KeyValueStoreRead, CopiesWhatFits) {
  static ReadCase c;
  c = GetParam();
  with_store([] {
    ASSERT_EQ(put("g/a/1/6/0", "0123456789"), CHIP_NO_ERROR);
    std::string value;
    size_t count = 99;
    EXPECT_EQ(get("g/a/1/6/0", &value, c.size, c.offset, &count), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(count, strlen(c.value));
  });
}

INSTANTIATE_TEST_SUITE_P(Reads, KeyValueStoreRead,
                         ::testing::Values(ReadCase{"Whole", 10, 0, "0123456789", CHIP_NO_ERROR},
                                           ReadCase{"LargerBuffer", 32, 0, "0123456789", CHIP_NO_ERROR},
                                           ReadCase{"SmallBuffer", 4, 0, "0123", CHIP_ERROR_BUFFER_TOO_SMALL},
                                           ReadCase{"Offset", 32, 6, "6789", CHIP_NO_ERROR},
                                           ReadCase{"OffsetSmall", 2, 6, "67", CHIP_ERROR_BUFFER_TOO_SMALL},
                                           ReadCase{"OffsetAtTheEnd", 8, 10, "", CHIP_NO_ERROR}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KeyValueStore, AbsentAndNullKeysAreRefused) {
  with_store([] {
    std::string value;
    EXPECT_EQ(get("absent", &value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
    EXPECT_EQ(remove("absent"), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
    on_loop([] {
      char buf[4];
      EXPECT_EQ(KeyValueStoreMgr().Get(nullptr, buf, 4), CHIP_ERROR_INVALID_ARGUMENT);
      EXPECT_EQ(KeyValueStoreMgr().Put(nullptr, buf, 4), CHIP_ERROR_INVALID_ARGUMENT);
      EXPECT_EQ(KeyValueStoreMgr().Delete(nullptr), CHIP_ERROR_INVALID_ARGUMENT);
    });
    EXPECT_TRUE(slots().empty());
  });
}

TEST(KeyValueStore, TheTwoHundredFiftySixthKeyFindsNoSlot) {
  with_store([] {
    for (int n = 0; n < 255; ++n) ASSERT_EQ(put("k" + std::to_string(n), "v"), CHIP_NO_ERROR) << n;
    EXPECT_EQ(put("k255", "v"), CHIP_ERROR_PERSISTED_STORAGE_FAILED);
    std::string value;
    EXPECT_EQ(get("k255", &value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
    EXPECT_EQ(put("k17", "updated"), CHIP_NO_ERROR);  // an existing key still takes updates
    EXPECT_EQ(get("k254", &value), CHIP_NO_ERROR);
    EXPECT_EQ(value, "v");
  });
}

// A put that takes a new slot writes the map before it returns; updates and
// deletes save it 2000 ms after the last change.
TEST(KeyValueStore, ANewKeyIsInTheSavedMapAtOnce) {
  with_store([] {
    ASSERT_EQ(put("new", "1"), CHIP_NO_ERROR);
    const Bytes map = record_of(kMapKey);
    ASSERT_EQ(map.size(), 510u);
    EXPECT_EQ(map_entry(map, 0), KeyValueStoreManagerImpl::hashKvsKeyString("new"));
  });
}

TEST(KeyValueStore, ADeleteReachesTheSavedMapTwoSecondsAfterTheLastChange) {
  with_store([] {
    ASSERT_EQ(put("a", "1"), CHIP_NO_ERROR);
    ASSERT_EQ(put("b", "2"), CHIP_NO_ERROR);
    const uint32_t start = vuno_get_tick();
    ASSERT_EQ(remove("a"), CHIP_NO_ERROR);
    vuno_delay_tick(500);
    ASSERT_EQ(remove("b"), CHIP_NO_ERROR);
    const uint32_t last = vuno_get_tick();
    while (vuno_get_tick() < last + 1999) {
      const Bytes map = record_of(kMapKey);
      EXPECT_NE(map_entry(map, 0), 0) << vuno_get_tick() - start;
      EXPECT_NE(map_entry(map, 1), 0);
      vuno_delay_tick(100);
    }
    vuno_delay_tick(last + 2001 - vuno_get_tick());
    const Bytes map = record_of(kMapKey);
    EXPECT_EQ(map_entry(map, 0), 0);
    EXPECT_EQ(map_entry(map, 1), 0);
  });
}

// Ten updates within one second: the flash takes the ten records and one
// map record (a 16-byte header and the data each), the map 2000 ms after
// the last update.
TEST(KeyValueStore, TenUpdatesWithinOneSecondWriteTheMapOnce) {
  static std::shared_ptr<NorFlash> flash;
  matter_test::Setup setup;
  setup.flash = flash = std::make_shared<NorFlash>(kChipFlashGeometry);
  auto out = matter_test::run(
      [] {
        ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
        matter_test::start_loop();
        ASSERT_EQ(matter_test::start_storage(), 0u);
        ASSERT_EQ(put("key", "0000"), CHIP_NO_ERROR);
        const uint64_t before = flash->programmed_bytes();
        for (int n = 0; n < 10; ++n) {
          ASSERT_EQ(put("key", "000" + std::to_string(n)), CHIP_NO_ERROR);
          vuno_delay_tick(100);
        }
        const uint64_t record = 16 + 7;  // "key" + 4 bytes
        const uint64_t map = 16 + 510;
        const uint32_t last = vuno_get_tick() - 100;
        vuno_delay_tick(last + 1999 - vuno_get_tick());
        EXPECT_EQ(flash->programmed_bytes() - before, 10 * record);
        vuno_delay_tick(2);
        EXPECT_EQ(flash->programmed_bytes() - before, 10 * record + map);
        vuno_delay_tick(5000);
        EXPECT_EQ(flash->programmed_bytes() - before, 10 * record + map);
      },
      setup);
  expect_clean(out);
}

// A map entry whose record is missing (the record was deleted and the map
// not saved before a reset): lookups log it and go on; the clean-up thread
// clears it and saves the map.
TEST(KeyValueStore, AShadowEntryIsSkippedAndCleanedUp) {
  with_store(
      [] {
        std::string value;
        EXPECT_EQ(get("ghost", &value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
        const Bytes map = record_of(kMapKey);
        EXPECT_EQ(map_entry(map, 3), 0);
        EXPECT_EQ(map_entry(map, 4), KeyValueStoreManagerImpl::hashKvsKeyString("kept"));
        EXPECT_EQ(get("kept", &value), CHIP_NO_ERROR);
        EXPECT_EQ(value, "value");
      },
      [] {
        Bytes map(510, 0);
        const uint16_t ghost = KeyValueStoreManagerImpl::hashKvsKeyString("ghost");
        const uint16_t kept = KeyValueStoreManagerImpl::hashKvsKeyString("kept");
        map[6] = ghost & 0xFF, map[7] = ghost >> 8;
        map[8] = kept & 0xFF, map[9] = kept >> 8;
        ASSERT_EQ(SilabsConfig::WriteConfigValueBin(kMapKey, map.data(), map.size()), CHIP_NO_ERROR);
        ASSERT_EQ(SilabsConfig::WriteConfigValueBin(kFirstSlot + 4, text("keptvalue").data(), 9), CHIP_NO_ERROR);
        no_migrations();
      });
}

// A key map record of another size than the map's 510 bytes (a damaged
// flash, another layout) is discarded with an error line: the store starts
// with an empty map and serves, and its next save writes a map of its own.
class KeyMapOfAnotherSize : public ::testing::TestWithParam<size_t> {};

TEST_P(KeyMapOfAnotherSize, IsDiscarded) {
  static size_t record_size;
  record_size = GetParam();
  auto out = matter_test::run([] {
    ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
    const Bytes map(record_size, 0xFF);
    ASSERT_EQ(SilabsConfig::WriteConfigValueBin(kMapKey, map.data(), map.size()), CHIP_NO_ERROR);
    no_migrations();
    matter_test::start_loop();
    ASSERT_EQ(matter_test::start_storage(), 0u);
    std::string value;
    EXPECT_EQ(put("after", "boot"), CHIP_NO_ERROR);
    EXPECT_EQ(get("after", &value), CHIP_NO_ERROR);
    EXPECT_EQ(value, "boot");
    EXPECT_EQ(record_of(kMapKey).size(), 510u);
    on_loop([] { chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr); });
  });
  expect_clean(out);
  EXPECT_NE(out.log.find("Kvs key map record of " + std::to_string(GetParam()) + " bytes discarded"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyMapOfAnotherSize, ::testing::Values(size_t{600}, size_t{10}));

// The clean-up checks and clears each entry under the stack lock: while
// another thread holds the lock, a shadow entry stays, so a put of that
// key meanwhile goes to another slot (and logs the shadow).
TEST(KeyValueStore, TheCleanUpLeavesTheMapAloneWhileTheLockIsHeld) {
  auto out = matter_test::run([] {
    ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
    no_migrations();
    Bytes map(510, 0);
    const uint16_t ghost = KeyValueStoreManagerImpl::hashKvsKeyString("ghost");
    map[0] = ghost & 0xFF, map[1] = ghost >> 8;
    ASSERT_EQ(SilabsConfig::WriteConfigValueBin(kMapKey, map.data(), map.size()), CHIP_NO_ERROR);
    matter_test::start_loop();
    const unsigned tasks = uxTaskGetNumberOfTasks();
    on_loop([] { ASSERT_EQ(KeyValueStoreMgrImpl().Init(), CHIP_NO_ERROR); });
    PlatformMgr().LockChipStack();
    vuno_delay_tick(50);  // the clean-up thread runs meanwhile
    EXPECT_EQ(KeyValueStoreMgr().Put("ghost", "v", 1), CHIP_NO_ERROR);
    PlatformMgr().UnlockChipStack();
    matter_test::wait_for_task_count(tasks);
    EXPECT_EQ(slots(), (std::map<int, std::string>{{1, "ghostv"}}));
    const Bytes saved = record_of(kMapKey);
    EXPECT_EQ(map_entry(saved, 0), 0);
    EXPECT_EQ(map_entry(saved, 1), ghost);
    on_loop([] { chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr); });
  });
  EXPECT_FALSE(out.halted) << out.reason;
  EXPECT_NE(out.log.find("potential Shadow key detected"), std::string::npos);
}

TEST(KeyValueStore, ErasePartitionEmptiesTheStore) {
  with_store([] {
    ASSERT_EQ(put("a", "1"), CHIP_NO_ERROR);
    ASSERT_EQ(put("b", "2"), CHIP_NO_ERROR);
    on_loop([] { KeyValueStoreMgrImpl().ErasePartition(); });
    EXPECT_TRUE(slots().empty());
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(kMapKey));
    std::string value;
    EXPECT_EQ(get("a", &value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
    EXPECT_EQ(put("c", "3"), CHIP_NO_ERROR);
    EXPECT_EQ(slots(), (std::map<int, std::string>{{0, "c3"}}));
  });
}

// The hash is the first non-zero little-endian window of the digest.
struct DigestCase {
  const char *name;
  std::map<int, uint8_t> bytes;  // the digest's non-zero bytes
  uint16_t hash;
};

class KeyHash : public ::testing::TestWithParam<DigestCase> {};

TEST_P(KeyHash, IsTheFirstNonZeroWindow) {
  uint8_t digest[32] = {0};
  for (const auto &[index, value] : GetParam().bytes) digest[index] = value;
  EXPECT_EQ(KeyValueStoreManagerImpl::HashFromDigest(digest), GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(Digests, KeyHash,
                         ::testing::Values(DigestCase{"FirstWindow", {{0, 0x34}, {1, 0x12}, {2, 0xFF}}, 0x1234},
                                           DigestCase{"HighByteOnly", {{1, 0x80}}, 0x8000},
                                           DigestCase{"LaterWindow", {{2, 0x05}}, 0x0500},
                                           DigestCase{"LastWindow", {{31, 0x07}}, 0x0700},
                                           DigestCase{"AllZero", {}, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KeyHash, OfAKeyIsTakenFromItsSha256) {
  // SHA-256("abc") = ba7816bf...: the first window is 0x78ba.
  EXPECT_EQ(KeyValueStoreManagerImpl::hashKvsKeyString("abc"), 0x78BA);
}

}  // namespace

namespace {

// A power cut at every flash step of a put (every programmed byte, every
// erase): after the restart the key holds its old value or the new one,
// the new one whenever the put had returned success, and the other key is
// untouched. The restart re-opens NVM3 on the same flash and runs the
// store's Init again, which rebuilds everything from the flash.
struct PowerCutCase {
  const char *name;
  const char *old_value;  // null: the key is new
  const char *new_value;
};

class KeyValueStorePowerCut : public ::testing::TestWithParam<PowerCutCase> {};

void restart_storage() {
  ASSERT_EQ(nvm3_deinitDefault(), 0);
  ASSERT_EQ(nvm3_initDefault(), 0);
  const unsigned tasks = uxTaskGetNumberOfTasks();
  on_loop([] { ASSERT_EQ(KeyValueStoreMgrImpl().Init(), CHIP_NO_ERROR); });
  matter_test::wait_for_task_count(tasks);
}

TEST_P(KeyValueStorePowerCut, LeavesTheOldOrTheNewValue) {
  static PowerCutCase c;
  c = GetParam();
  static std::shared_ptr<NorFlash> flash;
  matter_test::Setup setup;
  setup.flash = flash = std::make_shared<NorFlash>(kChipFlashGeometry);
  auto out = matter_test::run(
      [] {
        ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
        matter_test::start_loop();
        ASSERT_EQ(matter_test::start_storage(), 0u);
        ASSERT_EQ(put("other", "keep me"), CHIP_NO_ERROR);
        const std::string old_value = c.old_value != nullptr ? c.old_value : "";
        int cuts = 0;
        for (uint32_t units = 0;; ++units) {
          // Back to the state before the put, settled on flash.
          on_loop([&] {
            if (c.old_value != nullptr) {
              ASSERT_EQ(KeyValueStoreMgr().Put("target", old_value.data(), old_value.size()), CHIP_NO_ERROR);
            } else {
              (void)KeyValueStoreMgr().Delete("target");
            }
            ASSERT_EQ(KeyValueStoreManagerImpl::ForceKeyMapSave(), CHIP_NO_ERROR);
            chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr);
          });
          flash->cut_power_after(units);
          CHIP_ERROR result;
          on_loop([&] { result = KeyValueStoreMgr().Put("target", c.new_value, strlen(c.new_value)); });
          const bool cut = !flash->powered();
          flash->restore_power();
          restart_storage();

          std::string value;
          const CHIP_ERROR got = get("target", &value);
          const bool is_new = got == CHIP_NO_ERROR && value == c.new_value;
          const bool is_old = c.old_value != nullptr ? (got == CHIP_NO_ERROR && value == old_value)
                                                     : got == CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND;
          EXPECT_TRUE(is_new || is_old) << "cut after " << units << " units: " << got.AsInteger() << " '" << value << "'";
          if (result == CHIP_NO_ERROR) { EXPECT_TRUE(is_new) << "cut after " << units << " units of a completed put"; }
          EXPECT_EQ(get("other", &value), CHIP_NO_ERROR);
          EXPECT_EQ(value, "keep me");
          if (::testing::Test::HasFailure()) return;
          if (!cut) break;
          ++cuts;
        }
        EXPECT_GT(cuts, 20);
        on_loop([] { chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr); });
      },
      setup);
  expect_clean(out);
}

INSTANTIATE_TEST_SUITE_P(Puts, KeyValueStorePowerCut,
                         ::testing::Values(PowerCutCase{"NewKey", nullptr, "fresh value"},
                                           PowerCutCase{"Update", "old value", "new value"},
                                           PowerCutCase{"LongerUpdate", "old", "a much longer new value"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
