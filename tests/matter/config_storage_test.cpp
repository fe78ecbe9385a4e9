// The numbered configuration store over the real NVM wrapper and NVM3: key
// ranges, typed values and their widths, strings (the empty one, the
// terminator's room), binary reads by offset, counters, clears and the
// factory reset of the configuration range; and every migration group
// from seeded older layouts, chosen by the stored migration counter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "matter_fixture.h"
#include "matter_loop.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/migration_manager.h"
#include "qvn/silabs_config.h"

namespace {

using chip::DeviceLayer::Internal::SilabsConfig;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
using Bytes = std::vector<uint8_t>;

// The log is printed with a failure because the checks in the body ran inside the simulated run.
void expect_clean(const matter_test::Outcome &out) {
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

// The heap is marked after Init, so what the store itself keeps allocated does not count as a leak
// of the body. If Init fails, the ASSERT leaves the lambda and the body is skipped.
void in_store(const std::function<void()> &body) {
  auto out = matter_test::run([&] {
    ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
    matter_test::mark_heap();
    body();
  });
  expect_clean(out);
}

// Asks for the length first and then reads exactly that much. A missing key and a record of no
// bytes both come back as an empty vector, so a test that must tell them apart asks
// ConfigValueExists.
Bytes read_bin(uint32_t key) {
  size_t length = 0;
  if (!SilabsConfig::ConfigValueExists(key, length)) return {};
  Bytes data(length);
  size_t read = 0;
  EXPECT_EQ(SilabsConfig::ReadConfigValueBin(key, data.data(), data.size(), read), CHIP_NO_ERROR);
  return data;
}

// A failed ASSERT returns from this helper only; the calling test goes on with the record missing.
void write_bin(uint32_t key, const Bytes &data) {
  ASSERT_EQ(SilabsConfig::WriteConfigValueBin(key, data.data(), data.size()), CHIP_NO_ERROR);
}

// Which keys the store takes: the Matter ranges 0x87200-0x876FF and the
// wrapper's keys below 0x10000. A refused key is 0x2F for typed writes and
// 0x201 for everything else.
struct KeyCase {
  const char *name;
  uint32_t key;
  bool valid;
};

class ConfigKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConfigKeys, AreCheckedByEveryCall) {
  // Static, so that the lambda below can use the case without capturing it; it is assigned anew
  // for each parameter.
  static KeyCase c;
  c = GetParam();
  in_store([] {
    const CHIP_ERROR notFound = CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
    EXPECT_EQ(SilabsConfig::ValidConfigKey(c.key), c.valid);
    // The three writes go to the same key and each replaces the one before, so the reads below
    // meet the last one, the three bytes 1, 2, 3.
    EXPECT_EQ(SilabsConfig::WriteConfigValue(c.key, uint32_t{5}), c.valid ? CHIP_NO_ERROR : CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(SilabsConfig::WriteConfigValueStr(c.key, "text"), c.valid ? CHIP_NO_ERROR : notFound);
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(SilabsConfig::WriteConfigValueBin(c.key, data, 3), c.valid ? CHIP_NO_ERROR : notFound);
    uint32_t value = 0;
    // For a valid key the record exists but has three bytes where a uint32_t needs four, hence the
    // invalid argument rather than success.
    EXPECT_EQ(SilabsConfig::ReadConfigValue(c.key, value), c.valid ? CHIP_ERROR_INVALID_ARGUMENT : notFound);
    char text[8];
    // Starts at a value neither outcome gives, so both the 3 and the 0 below must have been
    // written by the call.
    size_t length = 9;
    // Records carry no type: the binary one reads as a string of length 3, and its terminator fits
    // in the 8 bytes.
    EXPECT_EQ(SilabsConfig::ReadConfigValueStr(c.key, text, sizeof text, length), c.valid ? CHIP_NO_ERROR : notFound);
    EXPECT_EQ(length, c.valid ? 3u : 0u);
    EXPECT_EQ(SilabsConfig::ReadConfigValueBin(c.key, reinterpret_cast<uint8_t *>(text), 8, length),
              c.valid ? CHIP_NO_ERROR : notFound);
    // Clearing succeeds even for a refused key, where there can be nothing to clear.
    EXPECT_EQ(SilabsConfig::ClearConfigValue(c.key), CHIP_NO_ERROR);
  });
}

// Each limit is tried together with its neighbour: 0x87200 with 0x871FF, 0x876FF with 0x87700, and
// 0xFFFF with 0x10000.
INSTANTIATE_TEST_SUITE_P(Keys, ConfigKeys,
                         ::testing::Values(KeyCase{"FactoryFirst", 0x87200, true}, KeyCase{"BelowFactory", 0x871FF, false},
                                           KeyCase{"KvsExtendedLast", 0x876FF, true},
                                           KeyCase{"PastKvs", 0x87700, false}, KeyCase{"WrapperLast", 0xFFFF, true},
                                           KeyCase{"FirstUserKey", 0x10000, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A record read as a typed value must have the value's width.
struct WidthCase {
  // The record is the number of bytes stored and the width that of the type read back; the test
  // passes a read only when the two are equal.
  const char *name;
  size_t record;
  size_t width;
};

class ConfigWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ConfigWidths, MustMatchTheRecord) {
  static WidthCase c;
  c = GetParam();
  in_store([] {
    // One key serves for each width because the store does not tie a key to a type; only the
    // record's length decides.
    constexpr uint32_t key = SilabsConfig::kConfigKey_BootCount;
    // The first byte is 1 so that the one-byte record is a proper true for the bool case.
    const Bytes all{0x01, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    write_bin(key, Bytes(all.begin(), all.begin() + c.record));
    const CHIP_ERROR expected = c.record == c.width ? CHIP_NO_ERROR : CHIP_ERROR_INVALID_ARGUMENT;
    uint64_t got = 0;
    CHIP_ERROR err;
    // The width picks the overload of ReadConfigValue through the type of v. A width other than 1,
    // 2 or 4 is read as uint64_t, and each branch sets err.
    switch (c.width) {
      case 1: {
        bool v = false;
        err = SilabsConfig::ReadConfigValue(key, v);
        got = v;
        break;
      }
      case 2: {
        uint16_t v = 0;
        err = SilabsConfig::ReadConfigValue(key, v);
        got = v;
        break;
      }
      case 4: {
        uint32_t v = 0;
        err = SilabsConfig::ReadConfigValue(key, v);
        got = v;
        break;
      }
      default: {
        uint64_t v = 0;
        err = SilabsConfig::ReadConfigValue(key, v);
        got = v;
        break;
      }
    }
    EXPECT_EQ(err, expected);
    if (expected == CHIP_NO_ERROR) {
      const uint64_t full = 0x8877665544332201ull;
      // The expected value is the low bytes of the full number: width 2 gives the mask 0xFFFF and
      // so 0x2201, width 4 gives 0x44332201. Width 8 is handled apart because shifting a 64-bit
      // value by 64 is undefined.
      const uint64_t mask = c.width == 8 ? ~0ull : ((1ull << (8 * c.width)) - 1);
      EXPECT_EQ(got, c.width == 1 ? 1u : (full & mask));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Widths, ConfigWidths,
                         ::testing::Values(WidthCase{"Bool", 1, 1}, WidthCase{"U16", 2, 2}, WidthCase{"U32", 4, 4},
                                           WidthCase{"U64", 8, 8}, WidthCase{"FourAsU16", 4, 2},
                                           WidthCase{"TwoAsU32", 2, 4}, WidthCase{"EightAsU32", 8, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ConfigStore, TypedValuesAreStoredAsTheirLittleEndianBytes) {
  in_store([] {
    EXPECT_EQ(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_BootCount, uint32_t{0x01020304}), CHIP_NO_ERROR);
    EXPECT_EQ(read_bin(SilabsConfig::kConfigKey_BootCount), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_FailSafeArmed, true), CHIP_NO_ERROR);
    EXPECT_EQ(read_bin(SilabsConfig::kConfigKey_FailSafeArmed), (Bytes{1}));
    EXPECT_EQ(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_HardwareVersion, uint16_t{0xBEEF}), CHIP_NO_ERROR);
    EXPECT_EQ(read_bin(SilabsConfig::kConfigKey_HardwareVersion), (Bytes{0xEF, 0xBE}));
    EXPECT_EQ(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_ServiceId, uint64_t{0x0102030405060708}),
              CHIP_NO_ERROR);
    EXPECT_EQ(read_bin(SilabsConfig::kConfigKey_ServiceId), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    uint32_t absent = 77;
    EXPECT_EQ(SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_TotalOperationalHours, absent),
              CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND);
    // A read that finds no record leaves the caller's variable alone, so a default set beforehand
    // survives.
    EXPECT_EQ(absent, 77u);
  });
}

TEST(ConfigStore, StringsKeepTheirTerminatorOutAndTheEmptyStringAsOneZero) {
  in_store([] {
    constexpr uint32_t key = SilabsConfig::kConfigKey_CountryCode;
    char buf[8];
    size_t length = 99;
    // The empty string: one zero byte, read back as length 0.
    ASSERT_EQ(SilabsConfig::WriteConfigValueStr(key, ""), CHIP_NO_ERROR);
    EXPECT_EQ(read_bin(key), (Bytes{0}));
    // Filled with a visible character so that the zero found in buf[0] must be a terminator
    // written by the read.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(SilabsConfig::ReadConfigValueStr(key, buf, sizeof buf, length), CHIP_NO_ERROR);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buf[0], 0);
    // A null buffer of size 0 asks for the length only and succeeds, although there is no room
    // even for a terminator.
    EXPECT_EQ(SilabsConfig::ReadConfigValueStr(key, nullptr, 0, length), CHIP_NO_ERROR);
    EXPECT_EQ(length, 0u);
    // A text: no terminator stored; the buffer needs room for one.
    ASSERT_EQ(SilabsConfig::WriteConfigValueStr(key, "FRANCE!"), CHIP_NO_ERROR);
    EXPECT_EQ(read_bin(key).size(), 7u);
    // Seven characters need eight bytes with the terminator, so a buffer of 7 is refused whole
    // rather than filled with a cut text.
    EXPECT_EQ(SilabsConfig::ReadConfigValueStr(key, buf, 7, length), CHIP_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(SilabsConfig::ReadConfigValueStr(key, buf, 8, length), CHIP_NO_ERROR);
    EXPECT_EQ(length, 7u);
    EXPECT_STREQ(buf, "FRANCE!");
    EXPECT_EQ(SilabsConfig::ReadConfigValueStr(key, nullptr, 0, length), CHIP_NO_ERROR);
    EXPECT_EQ(length, 7u);
    // An explicit length writes that much; a null text writes nothing.
    ASSERT_EQ(SilabsConfig::WriteConfigValueStr(key, "CHXX", 2), CHIP_NO_ERROR);
    // The two bytes also show that a shorter write replaces the old record of seven and leaves no
    // tail behind.
    EXPECT_EQ(read_bin(key), (Bytes{'C', 'H'}));
    // A null text reports success, so the caller cannot tell from the result that the old value
    // stayed.
    EXPECT_EQ(SilabsConfig::WriteConfigValueStr(key, nullptr), CHIP_NO_ERROR);
    EXPECT_EQ(read_bin(key), (Bytes{'C', 'H'}));
    // A record of no bytes is not a string.
    write_bin(key, Bytes{});
    // This is why the empty string is stored as one zero byte: it stays distinct from a record
    // without content.
    EXPECT_EQ(SilabsConfig::ReadConfigValueStr(key, buf, sizeof buf, length), CHIP_ERROR_INVALID_STRING_LENGTH);
  });
}

// Binary reads: from an offset, cut to the buffer (0x19 with the first
// bytes), the count reported; no buffer reads nothing.
struct BinCase {
  // The count is what the read must report, which is also how many bytes it must have copied;
  // buffer and offset are the inputs.
  const char *name;
  size_t buffer;
  size_t offset;
  size_t count;
  CHIP_ERROR result;
};

class ConfigBinary : public ::testing::TestWithParam<BinCase> {};

TEST_P(ConfigBinary, ReadsFromTheOffsetIntoTheBuffer) {
  static BinCase c;
  c = GetParam();
  in_store([] {
    constexpr uint32_t key = SilabsConfig::kConfigKey_OpKeyMap;
    // The byte at position i is 10 + i, so a copied byte tells which offset it came from.
    write_bin(key, Bytes{10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    // Looked up by the store, and of a length the caller knows.
    for (bool known : {false, true}) {
      // The extra byte lies past the size given to the read and catches an overrun. It also keeps
      // the vector non-empty when the case has no buffer.
      Bytes buf(c.buffer + 1, 0xEE);
      size_t count = 99;
      uint8_t *into = c.buffer ? buf.data() : nullptr;
      // The 10 is the true length of the record written above; both calls must then behave alike.
      EXPECT_EQ(known ? SilabsConfig::ReadKnownConfigValueBin(key, 10, into, c.buffer, count, c.offset)
                      : SilabsConfig::ReadConfigValueBin(key, into, c.buffer, count, c.offset),
                c.result)
          << known;
      EXPECT_EQ(count, c.count) << known;
      // With a buffer of 5 and offset 3, seven bytes remain and five fit: the buffer holds 13 to
      // 17, the count is 5 and the result is too small.
      for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(buf[i], 10 + c.offset + i);
      // The first byte after the copied ones must be untouched: the guard byte when the buffer was
      // filled, or the unused part of a larger buffer.
      EXPECT_EQ(buf[c.count], 0xEE);
    }
  });
}

// A record gone although its length is known (deleted behind the caller's
// back) is not found, whether or not a read was due.
TEST_P(ConfigBinary, AMissingRecordOfAKnownLengthIsNotFound) {
  static BinCase c;
  c = GetParam();
  in_store([] {
    constexpr uint32_t key = SilabsConfig::kConfigKey_OpKeyMap;
    Bytes buf(c.buffer + 1, 0xEE);
    size_t count = 99;
    // No record was written in this run, yet the caller claims a length of 10. The cases with no
    // buffer or with the offset at the end have nothing to copy, and even they must notice that
    // the record is gone.
    EXPECT_EQ(SilabsConfig::ReadKnownConfigValueBin(key, 10, c.buffer ? buf.data() : nullptr, c.buffer, count, c.offset),
              CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND);
    EXPECT_EQ(count, 0u);
    // Compares the whole buffer, guard byte included, since a failed read must not leave partial
    // data.
    EXPECT_EQ(buf, Bytes(c.buffer + 1, 0xEE));
  });
}

// These cases feed both ConfigBinary tests; the one for a missing record uses only the buffer and
// the offset.
INSTANTIATE_TEST_SUITE_P(Reads, ConfigBinary,
                         ::testing::Values(BinCase{"Whole", 10, 0, 10, CHIP_NO_ERROR},
                                           BinCase{"Larger", 16, 0, 10, CHIP_NO_ERROR},
                                           BinCase{"Smaller", 4, 0, 4, CHIP_ERROR_BUFFER_TOO_SMALL},
                                           BinCase{"Offset", 10, 3, 7, CHIP_NO_ERROR},
                                           BinCase{"OffsetSmaller", 5, 3, 5, CHIP_ERROR_BUFFER_TOO_SMALL},
                                           BinCase{"OffsetAtTheEnd", 4, 10, 0, CHIP_NO_ERROR},
                                           BinCase{"NoBuffer", 0, 0, 0, CHIP_NO_ERROR}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ConfigStore, BinaryWritesNeedDataForALength) {
  in_store([] {
    // Null data with a length of 3 is refused before anything is stored, which the next check
    // confirms.
    EXPECT_EQ(SilabsConfig::WriteConfigValueBin(SilabsConfig::kConfigKey_OpKeyMap, nullptr, 3),
              CHIP_ERROR_INVALID_ARGUMENT);
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_OpKeyMap));
    size_t length = 9;
    EXPECT_EQ(SilabsConfig::ReadConfigValueBin(SilabsConfig::kConfigKey_OpKeyMap, nullptr, 0, length),
              CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND);
    EXPECT_EQ(length, 0u);
  });
}

TEST(ConfigStore, CountersLiveInTheCounterRange) {
  in_store([] {
    uint32_t value = 5;
    EXPECT_EQ(SilabsConfig::ReadConfigValueCounter(0x10, value), CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND);
    EXPECT_EQ(SilabsConfig::WriteConfigValueCounter(0x10, 1234), CHIP_NO_ERROR);
    EXPECT_EQ(SilabsConfig::ReadConfigValueCounter(0x10, value), CHIP_NO_ERROR);
    EXPECT_EQ(value, 1234u);
    // Counter 0x10 is stored under 0x87400 + 0x10, so the ordinary existence check finds it by its
    // full key.
    EXPECT_TRUE(SilabsConfig::ConfigValueExists(0x87410));
    // A counter is not a data record.
    EXPECT_EQ(SilabsConfig::ReadConfigValue(0x87410, value), CHIP_ERROR_INTERNAL);
  });
}

TEST(ConfigStore, FactoryResetClearsOnlyTheConfigurationRange) {
  in_store([] {
    // The reset covers 0x87300 to 0x87322. The kept keys 0x872FF and 0x87323 lie directly outside
    // the two ends, so a range wrong by one key at either end fails here.
    const std::vector<uint32_t> cleared = {0x87300, 0x87306, 0x87318, 0x87321, 0x87322};
    const std::vector<uint32_t> kept = {0x87200, 0x87230, 0x872FF, 0x87323, 0x87403, 0x87500, 0x87501};
    for (uint32_t key : cleared) write_bin(key, Bytes{1});
    for (uint32_t key : kept) write_bin(key, Bytes{2});
    EXPECT_EQ(SilabsConfig::ClearConfigValue(0x87305), CHIP_NO_ERROR);  // absent: nothing to do
    EXPECT_EQ(SilabsConfig::FactoryResetConfig(), CHIP_NO_ERROR);
    for (uint32_t key : cleared) EXPECT_FALSE(SilabsConfig::ConfigValueExists(key)) << std::hex << key;
    for (uint32_t key : kept) EXPECT_TRUE(SilabsConfig::ConfigValueExists(key)) << std::hex << key;
    // What the factory reset spares is not locked: a clear by key still works on it, in each of
    // the ranges used here.
    for (uint32_t key : kept) EXPECT_EQ(SilabsConfig::ClearConfigValue(key), CHIP_NO_ERROR);
  });
}

// Migrations from seeded older layouts. The seeds: the old key map (120
// names of 33 bytes) with value-only slot records; the credential
// locations at 0x87321-0x87328; the old boot count and operational hours
// at 0x87400/0x87401; the hardware version at 0x87308.
constexpr uint32_t kMigrationCounter = SilabsConfig::kConfigKey_MigrationCounter;

// The position in the map ties a name to its value: entry n starts at byte n * 33, and its value
// is the record at KvsFirstKeySlot + n. The zero fill ends each name. Entries 0 and 5 get values,
// entry 7 a name alone.
void seed_old_kvs_map() {
  Bytes names(120 * 33, 0);
  memcpy(&names[0 * 33], "alpha", 5);
  memcpy(&names[5 * 33], "beta/key", 8);
  memcpy(&names[7 * 33], "gamma", 5);  // no slot record: dropped
  write_bin(SilabsConfig::kConfigKey_KvsStringKeyMap, names);
  write_bin(SilabsConfig::kConfigKey_KvsFirstKeySlot + 0, Bytes{'A', '1'});
  write_bin(SilabsConfig::kConfigKey_KvsFirstKeySlot + 5, Bytes{'B', '2', '2'});
}

// The eight credential locations get the values 100 to 107, so a moved record can be recognised by
// its number. With short_credential the fourth, 0x87324, is written as two bytes and cannot be
// read as a uint32_t.
void seed_groups_2_to_4(bool short_credential) {
  for (uint32_t i = 0; i < 8; ++i) {
    if (i == 3 && short_credential) {
      ASSERT_EQ(SilabsConfig::WriteConfigValue(0x87321 + i, uint16_t{7}), CHIP_NO_ERROR);
    } else {
      ASSERT_EQ(SilabsConfig::WriteConfigValue(0x87321 + i, uint32_t{100 + i}), CHIP_NO_ERROR);
    }
  }
  // These two values later move to 0x87321 and 0x87322, the very keys that hold the first two
  // credential locations. Group 2 must therefore empty those keys before group 3 fills them; the
  // other way round, 7 and 9 would be moved as credentials.
  ASSERT_EQ(SilabsConfig::WriteConfigValue(0x87400, uint32_t{7}), CHIP_NO_ERROR);
  ASSERT_EQ(SilabsConfig::WriteConfigValue(0x87401, uint32_t{9}), CHIP_NO_ERROR);
  ASSERT_EQ(SilabsConfig::WriteConfigValue(0x87308, uint16_t{0x0102}), CHIP_NO_ERROR);
}

// A failed read returns the marker 0xDEADBEEF, which no seed uses, so a missing record shows up as
// a mismatch in the caller's comparison.
uint32_t u32_at(uint32_t key) {
  uint32_t value = 0xDEADBEEF;
  (void)SilabsConfig::ReadConfigValue(key, value);
  return value;
}

// A missing counter (-1) and a stored 0 are separate cases that must lead to the same migrations.
struct MigrationCase {
  const char *name;
  int stored_counter;  // -1: no counter record
  bool old_kvs_map;
  bool short_credential;  // one credential record of 2 bytes
};

class Migrations : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(Migrations, RunEveryGroupAboveTheStoredCounter) {
  static MigrationCase c;
  c = GetParam();
  auto out = matter_test::run([] {
    ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
    if (c.stored_counter >= 0) {
      ASSERT_EQ(SilabsConfig::WriteConfigValue(kMigrationCounter, uint32_t(c.stored_counter)), CHIP_NO_ERROR);
    }
    // The seeds go in after Init and before start_storage, because the migrations run during that
    // start and see only what is stored by then.
    if (c.old_kvs_map) seed_old_kvs_map();
    seed_groups_2_to_4(c.short_credential);
    matter_test::start_loop();
    ASSERT_EQ(matter_test::start_storage(), 0u);
    const int counter = c.stored_counter < 0 ? 0 : c.stored_counter;
    // The counter ends at 4 in each case, the one with the short credential too, so a move that
    // failed is not tried again at the next start.
    EXPECT_EQ(u32_at(kMigrationCounter), 4u);

    if (c.old_kvs_map) {
      char value[8] = {0};
      size_t read = 0;
      matter_test::on_loop([&] {
        EXPECT_EQ(KeyValueStoreMgr().Get("alpha", value, sizeof value, &read), CHIP_NO_ERROR);
        EXPECT_EQ(std::string(value, read), "A1");
        EXPECT_EQ(KeyValueStoreMgr().Get("beta/key", value, sizeof value, &read), CHIP_NO_ERROR);
        EXPECT_EQ(std::string(value, read), "B22");
        EXPECT_EQ(KeyValueStoreMgr().Get("gamma", value, sizeof value, &read),
                  CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
      });
      // The new map: 255 little-endian hashes, entries 0 and 5 set.
      const Bytes map = read_bin(SilabsConfig::kConfigKey_KvsStringKeyMap);
      // Each of the 255 entries takes two bytes, which makes 510; entry n sits at bytes 2n and 2n
      // + 1.
      ASSERT_EQ(map.size(), 510u);
      const uint16_t alpha = chip::DeviceLayer::PersistedStorage::KeyValueStoreManagerImpl::hashKvsKeyString("alpha");
      EXPECT_EQ(map[0] | map[1] << 8, alpha);
      // The slot number survives the conversion: "beta/key" was entry 5 and its hash is at bytes
      // 10 and 11. Entry 7, "gamma", at bytes 14 and 15, is zero because it had no value.
      EXPECT_NE(map[10] | map[11] << 8, 0);
      EXPECT_EQ(map[14] | map[15] << 8, 0);
    }

    // Group n runs when the counter is below n. A stored 2 skips group 2 and runs 3 and 4; a
    // stored 4 runs none of them.
    const bool group2 = counter < 2, group3 = counter < 3, group4 = counter < 4;
    for (uint32_t i = 0; i < 8; ++i) {
      const bool stuck = c.short_credential && i == 3;  // a width mismatch stops that move only
      const uint32_t moved_to = 0x87220 + i;
      // A record that was not moved must not appear at its new key at all, not even with a default
      // value.
      if (group2 && !stuck) {
        EXPECT_EQ(u32_at(moved_to), 100 + i) << i;
      } else {
        EXPECT_FALSE(SilabsConfig::ConfigValueExists(moved_to)) << i;
      }
    }
    // Group 3 writes the boot count and hours over what group 2 left.
    EXPECT_EQ(u32_at(0x87321), group3 ? 7u : 100u);
    EXPECT_EQ(u32_at(0x87322), group3 ? 9u : 101u);
    EXPECT_EQ(SilabsConfig::ConfigValueExists(0x87400), !group3);
    // 0x87324 stands for the old places that group 3 does not refill. It is gone only if group 2
    // ran and the record had the right width; a short record stays where it was.
    EXPECT_EQ(SilabsConfig::ConfigValueExists(0x87324), !group2 || c.short_credential);
    uint16_t hw = 0;
    // Before group 4 the version exists only at the old key 0x87308, so the current key reports
    // not found; afterwards the two have changed places.
    EXPECT_EQ(SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_HardwareVersion, hw),
              group4 ? CHIP_NO_ERROR : CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND);
    if (group4) { EXPECT_EQ(hw, 0x0102); }
    EXPECT_EQ(SilabsConfig::ConfigValueExists(0x87308), !group4);
  });
  EXPECT_FALSE(out.halted) << out.reason << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

// The old key map is seeded only where the counter is missing or 0. ShortCredential starts from a
// missing counter without any map, so the first group must also cope with finding nothing.
INSTANTIATE_TEST_SUITE_P(Layouts, Migrations,
                         ::testing::Values(MigrationCase{"FirstStart", -1, true, false},
                                           MigrationCase{"CounterZero", 0, true, false},
                                           MigrationCase{"CounterOne", 1, false, false},
                                           MigrationCase{"CounterTwo", 2, false, false},
                                           MigrationCase{"CounterThree", 3, false, false},
                                           MigrationCase{"CounterFour", 4, false, false},
                                           MigrationCase{"ShortCredential", -1, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// An old key map that cannot be read whole is given up: the key-value range
// is erased and the store starts empty.
TEST(Migrations, AnUnreadableOldKeyMapErasesTheKeyValueRange) {
  auto out = matter_test::run([] {
    ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
    // The old map has 120 * 33 = 3960 bytes; a record of 4000 is longer than that layout and
    // cannot be read whole.
    write_bin(SilabsConfig::kConfigKey_KvsStringKeyMap, Bytes(4000, 'n'));
    write_bin(SilabsConfig::kConfigKey_KvsFirstKeySlot + 2, Bytes{1, 2});
    matter_test::start_loop();
    ASSERT_EQ(matter_test::start_storage(), 0u);
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_KvsStringKeyMap));
    // Slot 2 held a readable value, but without the map nothing names it, so it is erased along
    // with the map.
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_KvsFirstKeySlot + 2));
    // The lost map does not stop the later groups: the counter still reaches 4, here with none of
    // their old records present.
    EXPECT_EQ(u32_at(kMigrationCounter), 4u);
  });
  EXPECT_FALSE(out.halted) << out.reason;
  // The 19 at the end of the message is the error in hexadecimal, the 0x19 of a buffer that is too
  // small.
  EXPECT_NE(out.log.find("Migration failed ! Kvs Key map could not be recovered 19"), std::string::npos) << out.log;
}

}  // namespace
