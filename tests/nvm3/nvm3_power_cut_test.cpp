// Power cuts: for each operation, the power is cut after every unit of its
// flash work (each programmed byte, each sector erase). After the restart
// the store must hold exactly the contents from before the operation or
// exactly those after it, keep them across a further restart, and go on
// working. A second cut during the repair at the first restart must not
// change that either.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "nvm3_test_support.h"

namespace {

constexpr uint32_t kTarget = 0x10000;
constexpr uint32_t kCounter = 0x10001;
constexpr uint32_t kProbe = 0x10003;
constexpr uint32_t kDeleted = 0x87601;

struct Scenario {
  const char *name;
  std::function<void(nvm3_Handle_t *)> setup;
  std::function<Ecode_t(nvm3_Handle_t *)> operation;
  std::vector<uint32_t> keys;
  bool must_erase = false;  // the operation reclaims or erases pages
};

void write(nvm3_Handle_t *h, uint32_t key, size_t length, uint8_t seed) {
  std::vector<uint8_t> value = pattern(length, seed);
  ASSERT_EQ(nvm3_writeData(h, key, value.data(), value.size()), ECODE_NVM3_OK);
}

// A few objects of each kind next to the target.
void small_store(nvm3_Handle_t *h) {
  write(h, 0x87500, 510, 1);
  write(h, kTarget, 100, 2);
  ASSERT_EQ(nvm3_writeCounter(h, kCounter, 41), ECODE_NVM3_OK);
  write(h, 0x87501, 33, 3);
}

// A store whose next page change must reclaim the oldest page. That page
// holds live objects that have to be copied, and in its upper half the
// deletion of an object written in its lower half: a torn erase of the page
// must not bring that object back.
void store_about_to_reclaim(nvm3_Handle_t *h) {
  small_store(h);
  write(h, kDeleted, 40, 4);
  write(h, 0x87600, 1500, 5);
  ASSERT_EQ(nvm3_deleteObject(h, kDeleted), ECODE_NVM3_OK);
  for (uint8_t round = 0; !nvm3_repackNeeded(h); ++round) write(h, 0x87600, 1500, round);
  write(h, 0x87600, 1500, 0xEE);  // fills the active page
}

// Flash the objects take: a 16-byte header each, data rounded up to words.
uint32_t footprint(const Contents &contents) {
  uint32_t total = 0;
  for (const auto &[key, object] : contents) {
    if (object) total += 16 + ((uint32_t(object->data.size()) + 3) & ~3u);
  }
  return total;
}

const std::vector<uint32_t> kKeys = {0x87500, kTarget, kCounter, 0x87501, 0x87600, kDeleted};

// The store takes a new write and keeps it across a restart.
void check_probe_write(Store &store) {
  ASSERT_EQ(nvm3_writeData(store.handle(), kProbe, "probe", 5), ECODE_NVM3_OK);
  ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
  char back[5];
  ASSERT_EQ(nvm3_readData(store.handle(), kProbe, back, 5), ECODE_NVM3_OK);
  EXPECT_EQ(std::string(back, 5), "probe");
}

void run(const Scenario &scenario) {
  // The starting image, and what the store holds before and after.
  Store origin;
  ASSERT_EQ(origin.open(), ECODE_NVM3_OK);
  scenario.setup(origin.handle());
  if (testing::Test::HasFatalFailure()) return;
  const std::vector<uint8_t> image = flash_image(origin.flash());
  const Contents before = read_contents(origin.handle(), scenario.keys);

  Store dry(flash_with(image));
  ASSERT_EQ(dry.open(), ECODE_NVM3_OK);
  const uint64_t start = dry.flash().programmed_bytes() + dry.flash().erased_sectors();
  const uint64_t erases_before = dry.flash().erased_sectors();
  ASSERT_EQ(scenario.operation(dry.handle()), ECODE_NVM3_OK);
  const uint64_t units = dry.flash().programmed_bytes() + dry.flash().erased_sectors() - start;
  if (scenario.must_erase) {
    ASSERT_GT(dry.flash().erased_sectors(), erases_before);
  }
  const Contents after = read_contents(dry.handle(), scenario.keys);
  ASSERT_NE(before, after);
  EXPECT_EQ(dry.flash().bit_set_attempts(), 0u);

  for (uint32_t cut = 0; cut < units; ++cut) {
    for (bool second_cut : {false, true}) {
      SCOPED_TRACE(testing::Message() << scenario.name << ": cut after " << cut << " of " << units
                                      << (second_cut ? ", again at the restart" : ""));
      Store store(flash_with(image));
      ASSERT_EQ(store.open(), ECODE_NVM3_OK);
      store.flash().cut_power_after(cut);
      EXPECT_NE(scenario.operation(store.handle()), ECODE_NVM3_OK);
      if (second_cut) {
        store.restart();  // may fail when its repair is cut
        store.flash().cut_power_after(0);
        store.restart();
      }
      ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
      const Contents seen = read_contents(store.handle(), scenario.keys);
      EXPECT_TRUE(seen == before || seen == after);
      ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
      EXPECT_EQ(read_contents(store.handle(), scenario.keys), seen);
      check_probe_write(store);
      EXPECT_EQ(store.flash().bit_set_attempts(), 0u);
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(Nvm3PowerCut, OverwriteOfADataObject) {
  run({"overwrite", small_store,
       [](nvm3_Handle_t *h) {
         std::vector<uint8_t> value = pattern(120, 0x77);
         return nvm3_writeData(h, kTarget, value.data(), value.size());
       },
       kKeys});
}

TEST(Nvm3PowerCut, FirstWriteOfAKey) {
  run({"first write", small_store,
       [](nvm3_Handle_t *h) { return nvm3_writeData(h, 0x87600, "fresh", 5); }, kKeys});
}

TEST(Nvm3PowerCut, Delete) {
  run({"delete", small_store, [](nvm3_Handle_t *h) { return nvm3_deleteObject(h, kTarget); }, kKeys});
}

TEST(Nvm3PowerCut, CounterIncrement) {
  run({"increment", small_store,
       [](nvm3_Handle_t *h) { return nvm3_incrementCounter(h, kCounter, nullptr); }, kKeys});
}

TEST(Nvm3PowerCut, WriteThatReclaimsTheOldestPage) {
  run({"reclaiming write", store_about_to_reclaim,
       [](nvm3_Handle_t *h) {
         std::vector<uint8_t> value = pattern(1500, 0x11);
         return nvm3_writeData(h, 0x87600, value.data(), value.size());
       },
       kKeys, true});
}

TEST(Nvm3PowerCut, RepackAheadOfTime) {
  run({"repack", store_about_to_reclaim,
       [](nvm3_Handle_t *h) {
         // Reclaiming alone changes no object; a write after it makes the
         // before and after contents differ.
         Ecode_t status = nvm3_repack(h);
         return status != ECODE_NVM3_OK ? status : nvm3_writeCounter(h, kCounter, 7);
       },
       kKeys, true});
}

TEST(Nvm3PowerCut, EraseAllIsAllOrNothing) {
  run({"erase all", small_store, [](nvm3_Handle_t *h) { return nvm3_eraseAll(h); }, kKeys, true});
}

}  // namespace

namespace {

// A long run of random operations on a well-filled store, each cut by the
// power at a random point half of the time (often more than once within one
// reclamation). After every restart the store holds the contents from just
// before or just after the operation.
TEST(Nvm3PowerCut, RandomOperationsWithRandomCuts) {
  std::mt19937 random(20261231);
  std::vector<uint32_t> keys;
  for (uint32_t key = 0x87501; key < 0x87501 + 60; ++key) keys.push_back(key);
  Store store;
  ASSERT_EQ(store.open(), ECODE_NVM3_OK);
  Contents model = read_contents(store.handle(), keys);
  int full_refusals = 0;
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const uint32_t key = keys[random() % keys.size()];
    const unsigned choice = random() % 100;
    Contents expected = model;
    std::function<Ecode_t()> operation;
    std::vector<uint8_t> value;
    if (choice < 70) {
      value = pattern(random() % 1400, uint8_t(round));
      expected[key] = Object{false, value};
      operation = [&] { return nvm3_writeData(store.handle(), key, value.data(), value.size()); };
    } else if (choice < 85) {
      expected[key] = std::nullopt;
      operation = [&] { return nvm3_deleteObject(store.handle(), key); };
    } else if (choice < 99) {
      const uint32_t count = uint32_t(round);
      expected[key] = Object{true, {uint8_t(count), uint8_t(count >> 8), 0, 0}};
      operation = [&, count] { return nvm3_writeCounter(store.handle(), key, count); };
    } else {
      for (auto &entry : expected) entry.second = std::nullopt;
      operation = [&] { return nvm3_eraseAll(store.handle()); };
    }
    const bool cut = random() % 2 == 0;
    if (cut) store.flash().cut_power_after(random() % 3000);
    const Ecode_t status = operation();
    if (status == ECODE_NVM3_ERR_STORAGE_FULL) {
      // Only a store that is really full refuses: the objects with the
      // new one would take more than 28 KB of the 40 KB region.
      ++full_refusals;
      EXPECT_GT(footprint(expected), 28u * 1024u);
    }
    ASSERT_EQ(store.restart(), ECODE_NVM3_OK);
    const Contents seen = read_contents(store.handle(), keys);
    if (status == ECODE_NVM3_OK) {
      ASSERT_EQ(seen, expected);
    } else if (cut) {
      ASSERT_TRUE(seen == model || seen == expected);
    } else {
      // Refused without a cut: a full store, or a delete of a missing key.
      ASSERT_TRUE(status == ECODE_NVM3_ERR_STORAGE_FULL || status == ECODE_NVM3_ERR_KEY_NOT_FOUND) << std::hex << status;
      ASSERT_EQ(seen, model);
    }
    model = seen;
  }
  EXPECT_EQ(store.flash().bit_set_attempts(), 0u);
  EXPECT_GT(store.flash().erased_sectors(), 300u);
  // The run must have reached a full store now and then.
  EXPECT_GT(full_refusals, 0);
}

}  // namespace
