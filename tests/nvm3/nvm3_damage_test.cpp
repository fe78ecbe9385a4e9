// Damaged flash at open: what the store discards it counts (nvm3_getDamage),
// what it keeps reads as written, and its own power-cut recovery is not
// counted as damage. Each case damages a small store of three objects in
// the first page (records at offsets 16, 40 and 64, free space from 88).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "nvm3_test_support.h"

namespace {

constexpr uint32_t kPage = 4096;
const std::vector<uint32_t> kKeys = {1, 2, 3};

struct DamageCase {
  const char *name;
  std::function<void(std::vector<uint8_t> &image)> damage;
  uint32_t pages;  // counted at the first open
  uint32_t areas;
  uint32_t pages_after_restart;
  uint32_t areas_after_restart;
  std::vector<uint32_t> kept;  // keys that still read as written
};

std::vector<uint8_t> three_objects() {
  Store store;
  EXPECT_EQ(store.open(), ECODE_NVM3_OK);
  for (uint32_t key : kKeys) {
    const std::vector<uint8_t> value = pattern(8, static_cast<uint8_t>(key));
    EXPECT_EQ(nvm3_writeData(store.handle(), key, value.data(), value.size()), ECODE_NVM3_OK);
  }
  return flash_image(store.flash());
}

class Nvm3Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Nvm3Damage, IsCountedAndWhatIsKeptReads) {
  std::vector<uint8_t> image = three_objects();
  GetParam().damage(image);
  Store store(flash_with(image));
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  uint32_t pages = 99;
  uint32_t areas = 99;
  ASSERT_EQ(nvm3_getDamage(store.handle(), &pages, &areas), ECODE_NVM3_OK);
  EXPECT_EQ(pages, GetParam().pages);
  EXPECT_EQ(areas, GetParam().areas);

  const Contents contents = read_contents(store.handle(), kKeys);
  for (uint32_t key : kKeys) {
    const bool kept = std::count(GetParam().kept.begin(), GetParam().kept.end(), key) != 0;
    const Object written{false, pattern(8, static_cast<uint8_t>(key))};
    if (kept) {
      ASSERT_TRUE(contents.at(key).has_value()) << "key " << key;
      EXPECT_EQ(*contents.at(key), written) << "key " << key;
    } else {
      EXPECT_FALSE(contents.at(key).has_value() && *contents.at(key) == written) << "key " << key;
    }
  }

  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_getDamage(store.handle(), &pages, &areas), ECODE_NVM3_OK);
  EXPECT_EQ(pages, GetParam().pages_after_restart);
  EXPECT_EQ(areas, GetParam().areas_after_restart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Nvm3Damage,
    ::testing::Values(
        DamageCase{"Clean", [](std::vector<uint8_t> &) {}, 0, 0, 0, 0, {1, 2, 3}},
        // A page without a valid header is erased with what it held.
        DamageCase{"PageHeader", [](std::vector<uint8_t> &i) { i[5] ^= 0x01; }, 1, 0, 0, 0, {}},
        DamageCase{"StrayByteInAnErasedPage", [](std::vector<uint8_t> &i) { i[2 * kPage + 100] = 0x00; }, 1, 0, 0, 0,
                   {1, 2, 3}},
        // A record whose data fails its check; the others are kept.
        DamageCase{"RecordData", [](std::vector<uint8_t> &i) { i[40 + 16 + 3] ^= 0x80; }, 0, 1, 0, 1, {1, 3}},
        // Two damaged records next to each other are one area.
        DamageCase{"TwoRecordHeaders",
                   [](std::vector<uint8_t> &i) {
                     i[16] ^= 0x01;
                     i[40] ^= 0x01;
                   },
                   0, 1, 0, 1, {3}},
        // An erased header in the middle of the records hides the rest
        // of the page: the bytes behind it are not erased space.
        DamageCase{"ErasedHeaderBeforeRecords",
                   [](std::vector<uint8_t> &i) { std::fill(i.begin() + 40, i.begin() + 56, 0xFF); }, 0, 1, 0, 1, {1}},
        DamageCase{"ByteInFreeSpace", [](std::vector<uint8_t> &i) { i[kPage - 200] = 0x5A; }, 0, 1, 0, 1,
                   {1, 2, 3}}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return info.param.name; });

// A record cut short by a power cut is passed over and counted.
TEST(Nvm3Damage, APowerCutDuringAWriteIsAnAreaPassedOver) {
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  const std::vector<uint8_t> value = pattern(100, 7);
  ASSERT_EQ(nvm3_writeData(store.handle(), 1, value.data(), value.size()), ECODE_NVM3_OK);
  store.flash().cut_power_after(16 + 50);  // the header and half the data
  (void)nvm3_writeData(store.handle(), 2, value.data(), value.size());
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  uint32_t pages = 99;
  uint32_t areas = 99;
  ASSERT_EQ(nvm3_getDamage(store.handle(), &pages, &areas), ECODE_NVM3_OK);
  EXPECT_EQ(pages, 0u);
  EXPECT_EQ(areas, 1u);
}

TEST(Nvm3Damage, NullHandleIsRefusedAndNullCellsAreAllowed) {
  EXPECT_EQ(nvm3_getDamage(nullptr, nullptr, nullptr), ECODE_NVM3_ERR_PARAMETER);
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  EXPECT_EQ(nvm3_getDamage(store.handle(), nullptr, nullptr), ECODE_NVM3_OK);
}

}  // namespace
