// NVM3 over time: data that survives a restart from the same image file,
// space reclamation under many rewrites, a full store, and flash failures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "nvm3_test_support.h"

namespace {

// Each test opens a Store over a simulated NOR flash, drives it through the nvm3 C calls and
// checks status codes, usually along with a Contents snapshot compared across a restart. A handle
// is usable only after a successful open, so every test asserts on open before anything else. The
// first test backs the flash with an image file so that two separate Store objects can meet the
// same bytes; the others restart on the flash model their Store already owns.
std::string temp_image_path() {
  std::string pattern_path = testing::TempDir() + "nvm3_XXXXXX";
  std::string dir = mkdtemp(pattern_path.data());
  return dir + "/flash.bin";
}

TEST(Nvm3Space, ObjectsSurviveARestartFromTheSameImageFile) {
  const std::string path = temp_image_path();
  std::string error;
  // 0x10000 is never written, so the comparison also covers an absent key, which read_contents
  // maps to nullopt.
  const std::vector<uint32_t> keys = {0x10000, 0x10001, 0x10002, 0x87500};
  Contents written;
  {
    // The inner scope destroys this Store, closing its handle, before the same path is opened
    // again. The second Store has a new index and a new handle, so the contents it returns can
    // only come from the image file.
    Store store(NorFlash::open(kRegion, path, &error));
    ASSERT_EQ(store.open(), ECODE_NVM3_OK) << error;
    std::vector<uint8_t> pairing = pattern(116, 9);
    ASSERT_EQ(nvm3_writeData(store.handle(), 0x10001, pairing.data(), pairing.size()), ECODE_NVM3_OK);
    ASSERT_EQ(nvm3_writeCounter(store.handle(), 0x10002, 0), ECODE_NVM3_OK);
    ASSERT_EQ(nvm3_writeData(store.handle(), 0x87500, "map", 3), ECODE_NVM3_OK);
    ASSERT_EQ(nvm3_incrementCounter(store.handle(), 0x10002, nullptr), ECODE_NVM3_OK);
    written = read_contents(store.handle(), keys);
  }
  Store store(NorFlash::open(kRegion, path, &error));
  ASSERT_EQ(store.open(), ECODE_NVM3_OK) << error;
  EXPECT_EQ(read_contents(store.handle(), keys), written);
  // The counter was set to 0 and incremented once, so its bytes are 1, 0, 0, 0. Checking the
  // snapshot itself matters because two equally wrong snapshots would still compare equal.
  EXPECT_EQ(written[0x10002], (Object{true, {1, 0, 0, 0}}));
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(Nvm3Space, ManyRewritesReclaimSpaceAndKeepEveryObject) {
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  nvm3_Handle_t *h = store.handle();
  std::vector<uint32_t> keys;
  for (uint32_t key = 0x87200; key < 0x87210; ++key) {
    keys.push_back(key);
    // The seed is the low byte of the key, 0x00 to 0x0F, so an object returned under its
    // neighbour's key would not match.
    std::vector<uint8_t> value = pattern(200, uint8_t(key));
    ASSERT_EQ(nvm3_writeData(h, key, value.data(), value.size()), ECODE_NVM3_OK);
  }
  // About 100 times the region's size in rewrites of two objects.
  for (uint32_t round = 0; round < 2000; ++round) {
    // Lengths run from 1000 to 1899 and then start again, so records end at varying places in a
    // page. The seed changes each round, which makes a stale earlier version recognisable.
    std::vector<uint8_t> value = pattern(1000 + round % 900, uint8_t(round));
    ASSERT_EQ(nvm3_writeData(h, 0x10000, value.data(), value.size()), ECODE_NVM3_OK) << round;
    ASSERT_EQ(nvm3_writeCounter(h, 0x10001, round), ECODE_NVM3_OK) << round;
  }
  keys.push_back(0x10000);
  keys.push_back(0x10001);
  const Contents before_restart = read_contents(h, keys);
  EXPECT_EQ(before_restart.at(0x87205), (Object{false, pattern(200, 0x05)}));
  // The last round is 1999: 1999 % 900 is 199, so the length is 1199, and the seed is 1999 - 7 *
  // 256 = 207.
  EXPECT_EQ(before_restart.at(0x10000), (Object{false, pattern(1000 + 1999 % 900, uint8_t(1999))}));
  // 1999 is 0x07CF, stored low byte first as CF 07 00 00.
  EXPECT_EQ(before_restart.at(0x10001), (Object{true, {1999 & 0xFF, 1999 >> 8, 0, 0}}));
  // Wear went round the whole region, and nothing ever asked NOR for a 1.
  EXPECT_GT(store.flash().erased_sectors(), 500u);
  EXPECT_EQ(store.flash().bit_set_attempts(), 0u);

  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  // The pointer h is still good here, because restart() resets and reopens the handle in place
  // inside the Store.
  EXPECT_EQ(read_contents(h, keys), before_restart);
}

// Data that never changes fills the oldest pages, so reclaiming the
// oldest page first must move it on to reach the dead records behind it.
TEST(Nvm3Space, CounterNextToUnchangingDataKeepsIncrementing) {
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  nvm3_Handle_t *h = store.handle();
  std::vector<uint32_t> keys;
  // 250 objects under 0x87501 to 0x875FA, each with its own seed, 0x01 to 0xFA. The counter key
  // 0x87402 lies outside this range, so no increment touches them on purpose.
  for (uint32_t key = 0x87501; key < 0x87501 + 250; ++key) {
    keys.push_back(key);
    std::vector<uint8_t> value = pattern(64, uint8_t(key));
    ASSERT_EQ(nvm3_writeData(h, key, value.data(), value.size()), ECODE_NVM3_OK);
  }
  const Contents unchanging = read_contents(h, keys);
  ASSERT_EQ(nvm3_writeCounter(h, 0x87402, 0), ECODE_NVM3_OK);
  for (uint32_t i = 1; i <= 20000; ++i) {
    uint32_t value = 0;
    ASSERT_EQ(nvm3_incrementCounter(h, 0x87402, &value), ECODE_NVM3_OK) << i;
    // Checking each returned value pins a lost or repeated increment to the step where it happens,
    // even if a reclamation runs in between.
    ASSERT_EQ(value, i);
  }
  EXPECT_EQ(read_contents(h, keys), unchanging);
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  // The second comparison rebuilds everything from flash, so a record moved wrongly but still
  // found through the old index would show here.
  EXPECT_EQ(read_contents(h, keys), unchanging);
  uint32_t value = 0;
  ASSERT_EQ(nvm3_readCounter(h, 0x87402, &value), ECODE_NVM3_OK);
  EXPECT_EQ(value, 20000u);
}

TEST(Nvm3Space, FullStoreRefusesNewDataUntilSpaceIsFreed) {
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  nvm3_Handle_t *h = store.handle();
  const std::vector<uint8_t> value = pattern(1000, 1);
  uint32_t key = 0x87501;
  Ecode_t status = ECODE_NVM3_OK;
  // The upper bound allows 255 objects, far more than fit, so the loop is expected to leave
  // through the break with the refusing status.
  for (; key < 0x87600; ++key) {
    status = nvm3_writeData(h, key, value.data(), value.size());
    if (status != ECODE_NVM3_OK) break;
  }
  EXPECT_EQ(status, ECODE_NVM3_ERR_STORAGE_FULL);
  // The break leaves key at the first refused object, so the difference counts the successful
  // writes: with 32 stored, key is 0x87521.
  const uint32_t stored = key - 0x87501;
  // Live data may fill the 9 pages outside the reserve less room for one
  // largest record: 8 * 4064 bytes, so 32 records of 1016 bytes.
  EXPECT_EQ(stored, 32u);
  for (uint32_t k = 0x87501; k < key; ++k) {
    std::vector<uint8_t> back(value.size());
    ASSERT_EQ(nvm3_readData(h, k, back.data(), back.size()), ECODE_NVM3_OK);
    EXPECT_EQ(back, value);
  }
  // Rewriting a stored object and deleting one still work when full.
  ASSERT_EQ(nvm3_writeData(h, 0x87501, value.data(), value.size()), ECODE_NVM3_OK);
  // One deletion makes room for exactly the kind of record that was refused, so the next write
  // retries the same key with the same 1000 bytes.
  ASSERT_EQ(nvm3_deleteObject(h, 0x87502), ECODE_NVM3_OK);
  EXPECT_EQ(nvm3_writeData(h, key, value.data(), value.size()), ECODE_NVM3_OK);
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  uint32_t type = 0;
  size_t length = 0;
  EXPECT_EQ(nvm3_getObjectInfo(h, key, &type, &length), ECODE_NVM3_OK);
  // The deletion has to be recorded in flash as well; otherwise the restart would find the old
  // record of 0x87502 and bring it back.
  EXPECT_EQ(nvm3_getObjectInfo(h, 0x87502, &type, &length), ECODE_NVM3_ERR_KEY_NOT_FOUND);
}

TEST(Nvm3Space, IndexBoundsTheNumberOfObjects) {
  // With three index entries the limit is the number of objects, not flash space: these counters
  // take only 4 bytes of data each.
  Store store(std::make_unique<NorFlash>(kRegion), 3);
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  for (uint32_t key = 1; key <= 3; ++key) ASSERT_EQ(nvm3_writeCounter(store.handle(), key, key), ECODE_NVM3_OK);
  EXPECT_EQ(nvm3_writeCounter(store.handle(), 4, 4), ECODE_NVM3_ERR_STORAGE_FULL);
  // Key 3 already has its index entry, so a new value is accepted although a fourth key was just
  // refused.
  EXPECT_EQ(nvm3_writeCounter(store.handle(), 3, 30), ECODE_NVM3_OK);
  // Deleting key 1 must give its index entry back, or key 4 would be refused again.
  ASSERT_EQ(nvm3_deleteObject(store.handle(), 1), ECODE_NVM3_OK);
  EXPECT_EQ(nvm3_writeCounter(store.handle(), 4, 4), ECODE_NVM3_OK);
}

TEST(Nvm3Space, RegionHoldingForeignBytesIsFormatted) {
  // The noise covers the whole region, so opening cannot simply find erased pages.
  std::vector<uint8_t> noise = pattern(kRegion.size, 0x5A);
  Store store(flash_with(noise));
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(store.handle(), {0x10000, 0x10001}),
            (Contents{{0x10000, std::nullopt}, {0x10001, std::nullopt}}));
  ASSERT_EQ(nvm3_writeData(store.handle(), 0x10000, "ok", 2), ECODE_NVM3_OK);
  // Surviving a restart shows that the open left a layout that a later open recognises, instead of
  // formatting again and losing the object.
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(store.handle(), {0x10000})[0x10000], (Object{false, {'o', 'k'}}));
}

TEST(Nvm3Space, FlashFailuresAreReportedAndLeaveTheOldValue) {
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  nvm3_Handle_t *h = store.handle();
  ASSERT_EQ(nvm3_writeData(h, 0x10000, "old", 3), ECODE_NVM3_OK);

  // The failure is armed for one program operation, so it hits the write that follows and nothing
  // after it.
  store.flash().fail_next(FlashOperation::Program, 1);
  EXPECT_EQ(nvm3_writeData(h, 0x10000, "new", 3), ECODE_NVM3_ERR_WRITE_FAILED);
  // The old record must stay current until the new one is completely written.
  EXPECT_EQ(read_contents(h, {0x10000})[0x10000], (Object{false, {'o', 'l', 'd'}}));

  store.flash().fail_next(FlashOperation::Read, 1);
  uint8_t back[3];
  EXPECT_EQ(nvm3_readData(h, 0x10000, back, 3), ECODE_NVM3_ERR_READ_FAILED);

  // The store goes on working after the failure, also across a restart.
  ASSERT_EQ(nvm3_writeData(h, 0x10001, "x", 1), ECODE_NVM3_OK);
  ASSERT_EQ(nvm3_writeData(h, 0x10000, "newer", 5), ECODE_NVM3_OK);
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(h, {0x10000, 0x10001}),
            (Contents{{0x10000, Object{false, {'n', 'e', 'w', 'e', 'r'}}}, {0x10001, Object{false, {'x'}}}}));
  // Carrying on after the failed program must not write over cells that are already programmed,
  // since NOR needs an erase to turn a 0 back into a 1.
  EXPECT_EQ(store.flash().bit_set_attempts(), 0u);
}

TEST(Nvm3Space, FlashFailureDuringAReclamationLosesNothing) {
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  nvm3_Handle_t *h = store.handle();
  const std::vector<uint8_t> big = pattern(1500, 7);
  // Written before the filler, this small object sits among the oldest data, where reclaiming
  // starts.
  ASSERT_EQ(nvm3_writeData(h, 0x87200, "kept", 4), ECODE_NVM3_OK);
  // Fill the region until the next large write has to reclaim.
  while (!nvm3_repackNeeded(h)) ASSERT_EQ(nvm3_writeData(h, 0x87201, big.data(), big.size()), ECODE_NVM3_OK);
  // Rewriting the same key keeps the live data small, so the region fills with dead versions that
  // a reclamation can recover.
  ASSERT_EQ(nvm3_writeData(h, 0x87201, big.data(), big.size()), ECODE_NVM3_OK);

  store.flash().fail_next(FlashOperation::Read, 1);  // the reclamation's first read
  // The write itself is sound; it returns the read error of the reclamation it had to run first.
  EXPECT_EQ(nvm3_writeData(h, 0x87202, big.data(), big.size()), ECODE_NVM3_ERR_READ_FAILED);
  ASSERT_EQ(nvm3_writeData(h, 0x87203, "after", 5), ECODE_NVM3_OK);
  // The same write is repeated once the fault is used up, so the interrupted reclamation must be
  // able to start over and finish.
  ASSERT_EQ(nvm3_writeData(h, 0x87202, big.data(), big.size()), ECODE_NVM3_OK);
  const std::vector<uint32_t> keys = {0x87200, 0x87201, 0x87202, 0x87203};
  const Contents written = read_contents(h, keys);
  EXPECT_EQ(written.at(0x87203), (Object{false, {'a', 'f', 't', 'e', 'r'}}));
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  EXPECT_EQ(read_contents(h, keys), written);
}

}  // namespace
