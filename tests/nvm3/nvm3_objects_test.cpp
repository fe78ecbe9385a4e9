// NVM3's object calls: data and counters, their kinds and sizes, delete,
// erase-all, argument checks, the lock hooks and the default instance.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "chip_flash.h"
#include "nvm3_test_support.h"

namespace {

// Runs the object calls against a store on simulated flash and checks both the returned status and
// what can be read back. The fixture tests each work on a newly opened store, reached through h(),
// so nothing carries over from one test to the next. Several tests loop over a table of calls or
// sizes, and where the rows share a store their order matters. State that must survive is compared
// twice, before and after store.restart(). The tests of opening and of the default instance build
// their own NorFlash instead, since they vary the region or install a global device.
constexpr uint32_t kData = 0x10000;
constexpr uint32_t kCounter = 0x10001;
// None of the fixture tests writes this key, so a lookup has to miss. The default-instance test
// uses the same number, but on a flash of its own.
constexpr uint32_t kNever = 0x10002;

class Nvm3Objects : public testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, so the bodies can use h() without
  // checking that the store is open.
  void SetUp() override { ASSERT_EQ(store.open(), ECODE_NVM3_OK); }
  nvm3_Handle_t *h() { return store.handle(); }
  Store store;
};

TEST_F(Nvm3Objects, DataReadsBackWithItsKindAndSize) {
  // sizeof counts the terminating zero, so 12 bytes are stored and the text read back can be
  // compared as a C string.
  const char hello[] = "Hello World";
  ASSERT_EQ(nvm3_writeData(h(), kData, hello, sizeof hello), ECODE_NVM3_OK);
  // Starting at 99 keeps an output that the call left untouched from passing the check below.
  uint32_t type = 99;
  size_t length = 0;
  ASSERT_EQ(nvm3_getObjectInfo(h(), kData, &type, &length), ECODE_NVM3_OK);
  EXPECT_EQ(type, NVM3_OBJECTTYPE_DATA);
  EXPECT_EQ(length, sizeof hello);
  char back[sizeof hello] = {};
  ASSERT_EQ(nvm3_readData(h(), kData, back, sizeof back), ECODE_NVM3_OK);
  EXPECT_STREQ(back, hello);

  // A new value of another size replaces the old one.
  ASSERT_EQ(nvm3_writeData(h(), kData, "abc", 3), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_getObjectInfo(h(), kData, &type, &length), ECODE_NVM3_OK);
  EXPECT_EQ(length, 3u);
}

TEST_F(Nvm3Objects, NeverWrittenKeyIsNotFoundByEveryCall) {
  uint8_t buffer[4];
  uint32_t value = 0;
  uint32_t type = 0;
  size_t length = 0;
  // The order adds a check: deleteObject runs last, so it would find the key if incrementCounter
  // had created a counter instead of failing.
  const std::pair<const char *, std::function<Ecode_t()>> calls[] = {
      {"getObjectInfo", [&] { return nvm3_getObjectInfo(h(), kNever, &type, &length); }},
      {"readData", [&] { return nvm3_readData(h(), kNever, buffer, 1); }},
      {"readPartialData", [&] { return nvm3_readPartialData(h(), kNever, buffer, 0, 1); }},
      {"readCounter", [&] { return nvm3_readCounter(h(), kNever, &value); }},
      {"incrementCounter", [&] { return nvm3_incrementCounter(h(), kNever, &value); }},
      {"deleteObject", [&] { return nvm3_deleteObject(h(), kNever); }},
  };
  for (const auto &[name, call] : calls) EXPECT_EQ(call(), ECODE_NVM3_ERR_KEY_NOT_FOUND) << name;
}

TEST_F(Nvm3Objects, WrongKindIsRefused) {
  ASSERT_EQ(nvm3_writeData(h(), kData, "x", 1), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_writeCounter(h(), kCounter, 7), ECODE_NVM3_OK);
  uint8_t buffer[4];
  uint32_t value = 0;
  // Four bytes is exactly a counter's size, so the refusal can come from the kind alone and not
  // from the length.
  EXPECT_EQ(nvm3_readData(h(), kCounter, buffer, 4), ECODE_NVM3_ERR_OBJECT_IS_NOT_DATA);
  EXPECT_EQ(nvm3_readPartialData(h(), kCounter, buffer, 0, 1), ECODE_NVM3_ERR_OBJECT_IS_NOT_DATA);
  EXPECT_EQ(nvm3_readCounter(h(), kData, &value), ECODE_NVM3_ERR_OBJECT_IS_NOT_A_COUNTER);
  EXPECT_EQ(nvm3_incrementCounter(h(), kData, &value), ECODE_NVM3_ERR_OBJECT_IS_NOT_A_COUNTER);

  uint32_t type = 99;
  size_t length = 0;
  ASSERT_EQ(nvm3_getObjectInfo(h(), kCounter, &type, &length), ECODE_NVM3_OK);
  EXPECT_EQ(type, NVM3_OBJECTTYPE_COUNTER);
  EXPECT_EQ(length, 4u);
}

TEST_F(Nvm3Objects, ReadSizesAreCheckedAgainstTheObject) {
  const std::vector<uint8_t> stored = pattern(10, 1);
  ASSERT_EQ(nvm3_writeData(h(), kData, stored.data(), stored.size()), ECODE_NVM3_OK);
  struct Case {
    size_t offset, length;
    Ecode_t status;
  };
  // A read is valid when offset plus length stays within the 10 stored bytes: 6 + 4 just fits, 7 +
  // 4 does not. An empty read at offset 10 is accepted, but at 11 it is refused although it asks
  // for nothing. With offset 1 and SIZE_MAX the sum wraps to 0, so a bounds check that simply adds
  // the two would let it through.
  const Case cases[] = {
      {0, 10, ECODE_NVM3_OK},  {0, 4, ECODE_NVM3_OK},  // a prefix may be read
      {6, 4, ECODE_NVM3_OK},   {10, 0, ECODE_NVM3_OK},
      {0, 11, ECODE_NVM3_ERR_READ_DATA_SIZE},           {7, 4, ECODE_NVM3_ERR_READ_DATA_SIZE},
      {11, 0, ECODE_NVM3_ERR_READ_DATA_SIZE},           {1, SIZE_MAX, ECODE_NVM3_ERR_READ_DATA_SIZE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
    // The 0xEE filling serves as a guard: the byte just behind the requested length must still
    // hold it. The longest valid read is 10 bytes, so back[c.length] stays inside the 16.
    std::vector<uint8_t> back(16, 0xEE);
    EXPECT_EQ(nvm3_readPartialData(h(), kData, back.data(), c.offset, c.length), c.status);
    if (c.status == ECODE_NVM3_OK) {
      EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.length, stored.begin() + c.offset));
      EXPECT_EQ(back[c.length], 0xEE);
    }
  }
  std::vector<uint8_t> back(11);
  EXPECT_EQ(nvm3_readData(h(), kData, back.data(), 11), ECODE_NVM3_ERR_READ_DATA_SIZE);
}

TEST_F(Nvm3Objects, WriteSizesRunFromEmptyToTheLargestObject) {
  std::vector<uint8_t> largest = pattern(NVM3_MAX_OBJECT_SIZE, 3);
  // The length is one more than the vector holds, so this relies on the size being refused before
  // the data is read.
  EXPECT_EQ(nvm3_writeData(h(), kData, largest.data(), largest.size() + 1), ECODE_NVM3_ERR_WRITE_DATA_SIZE);
  ASSERT_EQ(nvm3_writeData(h(), kData, largest.data(), largest.size()), ECODE_NVM3_OK);
  std::vector<uint8_t> back(largest.size());
  ASSERT_EQ(nvm3_readData(h(), kData, back.data(), back.size()), ECODE_NVM3_OK);
  EXPECT_EQ(back, largest);

  // A null pointer is accepted together with length 0, for writing here and for reading below;
  // with length 1 it is a parameter error.
  ASSERT_EQ(nvm3_writeData(h(), kData, nullptr, 0), ECODE_NVM3_OK);
  uint32_t type = 0;
  size_t length = 99;
  ASSERT_EQ(nvm3_getObjectInfo(h(), kData, &type, &length), ECODE_NVM3_OK);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(nvm3_readData(h(), kData, nullptr, 0), ECODE_NVM3_OK);
}

TEST_F(Nvm3Objects, BadArgumentsAreRefused) {
  uint8_t byte = 0;
  uint32_t type = 0;
  EXPECT_EQ(nvm3_writeData(h(), NVM3_KEY_MAX + 1, &byte, 1), ECODE_NVM3_ERR_KEY_INVALID);
  EXPECT_EQ(nvm3_readData(h(), NVM3_KEY_MAX + 1, &byte, 1), ECODE_NVM3_ERR_KEY_INVALID);
  EXPECT_EQ(nvm3_writeCounter(h(), 0xFFFFFFFFu, 1), ECODE_NVM3_ERR_KEY_INVALID);
  EXPECT_EQ(nvm3_writeData(h(), kData, nullptr, 1), ECODE_NVM3_ERR_PARAMETER);
  // kData holds no object at this point, yet the expected status is the parameter error and not
  // "key not found": arguments are checked before the lookup.
  EXPECT_EQ(nvm3_getObjectInfo(h(), kData, &type, nullptr), ECODE_NVM3_ERR_PARAMETER);
  // The largest key itself is valid; the limit tested above starts one higher. This object also
  // exists when the closed handle is read below, so a missing key cannot explain that refusal.
  EXPECT_EQ(nvm3_writeData(h(), NVM3_KEY_MAX, &byte, 1), ECODE_NVM3_OK);

  nvm3_Handle_t never_opened{};
  EXPECT_EQ(nvm3_writeData(&never_opened, kData, &byte, 1), ECODE_NVM3_ERR_NOT_OPENED);
  ASSERT_EQ(nvm3_close(h()), ECODE_NVM3_OK);
  EXPECT_EQ(nvm3_readData(h(), NVM3_KEY_MAX, &byte, 1), ECODE_NVM3_ERR_NOT_OPENED);
}

TEST_F(Nvm3Objects, CountersWriteReadIncrementAndWrap) {
  ASSERT_EQ(nvm3_writeCounter(h(), kCounter, 5), ECODE_NVM3_OK);
  uint32_t value = 0;
  ASSERT_EQ(nvm3_readCounter(h(), kCounter, &value), ECODE_NVM3_OK);
  EXPECT_EQ(value, 5u);
  for (uint32_t expected : {6u, 7u, 8u}) {
    ASSERT_EQ(nvm3_incrementCounter(h(), kCounter, &value), ECODE_NVM3_OK);
    EXPECT_EQ(value, expected);
  }
  // The output pointer may be null; the increment still takes place, from 8 to 9.
  ASSERT_EQ(nvm3_incrementCounter(h(), kCounter, nullptr), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_readCounter(h(), kCounter, &value), ECODE_NVM3_OK);
  EXPECT_EQ(value, 9u);

  // Incrementing the largest 32-bit value succeeds and gives 0; overflow is not reported as an
  // error.
  ASSERT_EQ(nvm3_writeCounter(h(), kCounter, 0xFFFFFFFFu), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_incrementCounter(h(), kCounter, &value), ECODE_NVM3_OK);
  EXPECT_EQ(value, 0u);
}

TEST_F(Nvm3Objects, WritingAnotherKindReplacesTheObject) {
  ASSERT_EQ(nvm3_writeCounter(h(), kData, 3), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_writeData(h(), kData, "ab", 2), ECODE_NVM3_OK);
  // The parentheses around Object keep the commas within its braces from splitting the macro's
  // arguments.
  EXPECT_EQ(read_contents(h(), {kData})[kData], (Object{false, {'a', 'b'}}));
  ASSERT_EQ(nvm3_writeCounter(h(), kData, 0x01020304), ECODE_NVM3_OK);
  // A counter's bytes come back lowest first, so 0x01020304 reads as 4, 3, 2, 1.
  EXPECT_EQ(read_contents(h(), {kData})[kData], (Object{true, {4, 3, 2, 1}}));
}

TEST_F(Nvm3Objects, DeletedObjectIsGoneAlsoAfterARestart) {
  ASSERT_EQ(nvm3_writeData(h(), kData, "a", 1), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_writeCounter(h(), kCounter, 1), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_deleteObject(h(), kData), ECODE_NVM3_OK);
  EXPECT_EQ(nvm3_deleteObject(h(), kData), ECODE_NVM3_ERR_KEY_NOT_FOUND);
  const Contents expected = {{kData, std::nullopt}, {kCounter, Object{true, {1, 0, 0, 0}}}};
  EXPECT_EQ(read_contents(h(), {kData, kCounter}), expected);
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(h(), {kData, kCounter}), expected);
  // The key can be used again.
  ASSERT_EQ(nvm3_writeData(h(), kData, "b", 1), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(h(), {kData})[kData], (Object{false, {'b'}}));
}

TEST_F(Nvm3Objects, EraseAllRemovesEveryObjectForGood) {
  std::vector<uint32_t> keys;
  // 32 objects of 300 bytes are 9600 bytes of data, more than two pages of 4096 hold, so the erase
  // has to clear more than the page being written.
  for (uint32_t key = 0x87500; key < 0x87520; ++key) {
    keys.push_back(key);
    std::vector<uint8_t> value = pattern(300, uint8_t(key));
    ASSERT_EQ(nvm3_writeData(h(), key, value.data(), value.size()), ECODE_NVM3_OK);
  }
  ASSERT_EQ(nvm3_eraseAll(h()), ECODE_NVM3_OK);
  Contents empty;
  for (uint32_t key : keys) empty[key] = std::nullopt;
  EXPECT_EQ(read_contents(h(), keys), empty);
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(h(), keys), empty);
  ASSERT_EQ(nvm3_writeCounter(h(), kCounter, 2), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(h(), {kCounter})[kCounter], (Object{true, {2, 0, 0, 0}}));
}

TEST_F(Nvm3Objects, EveryCallTakesTheLockOnceAndReleasesIt) {
  uint8_t byte = 1;
  uint32_t value = 0;
  uint32_t type = 0;
  size_t length = 0;
  // Copied while the store is open, because the last row opens the handle again with these
  // parameters after the row before has closed it.
  nvm3_Init_t init = h()->init;
  // The rows run in this order on one store. The writes come first so that the reads find their
  // objects, the second deleteObject takes the error path because the first removed the key, and
  // close comes before open so that open does not meet a handle that is already open.
  const std::pair<const char *, std::function<void()>> calls[] = {
      {"writeData", [&] { nvm3_writeData(h(), kData, &byte, 1); }},
      {"readData", [&] { nvm3_readData(h(), kData, &byte, 1); }},
      {"readPartialData", [&] { nvm3_readPartialData(h(), kData, &byte, 0, 1); }},
      {"getObjectInfo", [&] { nvm3_getObjectInfo(h(), kData, &type, &length); }},
      {"writeCounter", [&] { nvm3_writeCounter(h(), kCounter, 1); }},
      {"readCounter", [&] { nvm3_readCounter(h(), kCounter, &value); }},
      {"incrementCounter", [&] { nvm3_incrementCounter(h(), kCounter, &value); }},
      {"deleteObject", [&] { nvm3_deleteObject(h(), kData); }},
      {"deleteObject of a missing key", [&] { nvm3_deleteObject(h(), kData); }},
      {"repackNeeded", [&] { nvm3_repackNeeded(h()); }},
      {"repack", [&] { nvm3_repack(h()); }},
      {"eraseAll", [&] { nvm3_eraseAll(h()); }},
      {"close", [&] { nvm3_close(h()); }},
      {"open", [&] { nvm3_open(h(), &init); }},
  };
  for (const auto &[name, call] : calls) {
    // The log is shared, so it is cleared before each call to count that call alone. A deepest
    // level of 1 shows that a call does not take the lock again while holding it, and equal counts
    // on the missing-key row show that an error return releases it too.
    lock_log() = LockLog{};
    call();
    EXPECT_EQ(lock_log().begins, 1) << name;
    EXPECT_EQ(lock_log().ends, 1) << name;
    EXPECT_EQ(lock_log().deepest, 1) << name;
  }
}

TEST(Nvm3Open, RegionMustFitTheDevice) {
  NorFlash flash(kRegion);
  nvm3_IndexEntry_t index[4];
  struct Case {
    uint32_t address;
    size_t size;
    Ecode_t status;
  };
  // Three pages is the smallest size accepted. Moving the full-size region one page down or up
  // leaves the device at one end, and base + 16 is refused because it is not on a page boundary,
  // although three pages from there would fit. A size that is no multiple of the page gives a
  // parameter error instead. The last row shows that a store may begin behind the start of the
  // device.
  const Case cases[] = {
      {kRegion.base, 2 * 4096, ECODE_NVM3_ERR_SIZE_TOO_SMALL},
      {kRegion.base - 4096, kRegion.size, ECODE_NVM3_ERR_ADDRESS_RANGE},
      {kRegion.base + 4096, kRegion.size, ECODE_NVM3_ERR_ADDRESS_RANGE},
      {kRegion.base + 16, 3 * 4096, ECODE_NVM3_ERR_ADDRESS_RANGE},
      {kRegion.base, 3 * 4096 + 16, ECODE_NVM3_ERR_PARAMETER},
      {kRegion.base + 4096, 3 * 4096, ECODE_NVM3_OK},
  };
  for (const Case &c : cases) {
    // A new zeroed handle for each row, so that a row cannot be answered with "opened with other
    // parameters".
    nvm3_Handle_t h{};
    nvm3_Init_t init = {c.address, c.size, &flash, index, 4};
    EXPECT_EQ(nvm3_open(&h, &init), c.status) << std::hex << c.address << " " << c.size;
  }
}

TEST(Nvm3Open, OpeningAnOpenHandleNeedsTheSameParameters) {
  NorFlash flash(kRegion);
  nvm3_IndexEntry_t index[4];
  nvm3_Handle_t h{};
  nvm3_Init_t init = {kRegion.base, kRegion.size, &flash, index, 4};
  ASSERT_EQ(nvm3_open(&h, &init), ECODE_NVM3_OK);
  EXPECT_EQ(nvm3_open(&h, &init), ECODE_NVM3_OK);
  nvm3_Init_t other = init;
  // Three pages is a valid size in itself, so the refusal comes from the difference to the open
  // store.
  other.nvmSize = 3 * 4096;
  EXPECT_EQ(nvm3_open(&h, &other), ECODE_NVM3_ERR_OPENED_WITH_OTHER_PARAMETERS);
}

TEST(Nvm3Default, KeepsItsObjectsInTheDefaultRegionOfTheChipFlash) {
  // This needs the global device to be unset, which is why the test installs null again at its
  // end. That also keeps the global pointer from outliving the local chip.
  EXPECT_EQ(nvm3_initDefault(), ECODE_NVM3_ERR_PARAMETER);  // no device yet
  NorFlash chip(kChipFlashGeometry);
  chip_flash_install(&chip);
  ASSERT_EQ(nvm3_initDefault(), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_writeCounter(nvm3_defaultHandle, 0x10002, 1), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_deinitDefault(), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_initDefault(), ECODE_NVM3_OK);
  uint32_t value = 0;
  EXPECT_EQ(nvm3_readCounter(nvm3_defaultHandle, 0x10002, &value), ECODE_NVM3_OK);
  EXPECT_EQ(value, 1u);
  nvm3_deinitDefault();
  chip_flash_install(nullptr);

  // Only the 40 KB at 0x083F5000 were touched.
  std::vector<uint8_t> image = flash_image(chip);
  // The image is indexed from the start of the chip, so the store's address is turned into an
  // offset; end is exclusive.
  const uint32_t start = NVM3_DEFAULT_NVM_ADDRESS - kChipFlashBase;
  const uint32_t end = start + NVM3_DEFAULT_NVM_SIZE;
  // Shows that the store did program its region, so the scan below does not pass merely because
  // nothing was written.
  EXPECT_NE(image[start], 0xFF);
  for (uint32_t i = 0; i < image.size(); ++i) {
    // Erased NOR flash reads 0xFF, so another value outside the region means a stray write. The
    // loop stops at the first one to avoid a failure message per byte.
    if ((i < start || i >= end) && image[i] != 0xFF) {
      ADD_FAILURE() << "byte at 0x" << std::hex << kChipFlashBase + i << " programmed";
      break;
    }
  }
}

}  // namespace
