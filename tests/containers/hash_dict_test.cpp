/*
 * Checks a hash dictionary with integer keys and with C string keys, then runs it beside a
 * std::map given the same random operations. The fixture expects no live allocator blocks after
 * each test.
 */
#include "containers/hash_dict.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "counting_allocator.h"

namespace {

using PtrDict = containers::HashDict<uintptr_t, uint32_t, CountingAllocator>;
using TextDict = containers::HashDict<const char *, int, CountingAllocator, containers::StringDictTraits>;

class HashDictTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(CountingAllocator::live_blocks(), 0); }
};

TEST_F(HashDictTest, SetGetReplaceErase) {
  PtrDict dict;
  EXPECT_EQ(dict.get(8), nullptr);
  EXPECT_FALSE(dict.erase(8));
  dict.set(8, 1);
  dict.set(16, 2);
  // Setting an existing key replaces its value and returns a pointer to the stored one; the size
  // stays 2.
  EXPECT_EQ(*dict.set(8, 3), 3u);
  ASSERT_NE(dict.get(8), nullptr);
  EXPECT_EQ(*dict.get(8), 3u);
  EXPECT_EQ(dict.size(), 2u);
  uint32_t out = 0;
  EXPECT_TRUE(dict.erase(16, &out));
  EXPECT_EQ(out, 2u);
  EXPECT_FALSE(dict.contains(16));
  EXPECT_EQ(dict.size(), 1u);
}

TEST_F(HashDictTest, StringKeysCompareByText) {
  TextDict dict;
  // A local array has another address than the literal "wifi", so the lookup succeeds only if the
  // characters are compared and not the pointers.
  char key[] = "wifi";
  dict.set("wifi", 1);
  dict.set("nvm", 2);
  ASSERT_NE(dict.get(key), nullptr);
  EXPECT_EQ(*dict.get(key), 1);
  EXPECT_EQ(dict.get("ble"), nullptr);
}

// A model test against std::map: random inserts and erasures on a small key
// range force long probe runs, wrap-around and backward shifts.
TEST_F(HashDictTest, MatchesAMapUnderRandomInsertAndErase) {
  PtrDict dict;
  std::map<uintptr_t, uint32_t> model;
  std::mt19937 random(12345);
  for (int step = 0; step < 20000; step++) {
    // Keys are multiples of 8 from 0 to 299 * 8 = 2392, so zero is exercised as an ordinary key.
    const uintptr_t key = (random() % 300) * 8;
    // About one step in three erases, so insertions prevail and the dictionary stays well filled.
    if (random() % 3 == 0) {
      EXPECT_EQ(dict.erase(key), model.erase(key) == 1);
    } else {
      const uint32_t value = random();
      dict.set(key, value);
      model[key] = value;
    }
    ASSERT_EQ(dict.size(), model.size());
  }
  for (const auto &[key, value] : model) {
    ASSERT_NE(dict.get(key), nullptr);
    EXPECT_EQ(*dict.get(key), value);
  }
  size_t visited = 0;
  dict.for_each([&](const uintptr_t &key, uint32_t &value) {
    // at() throws for a key the model lacks; together with the visit count this shows up entries
    // that are skipped or invented.
    EXPECT_EQ(model.at(key), value);
    visited++;
  });
  EXPECT_EQ(visited, model.size());
  dict.reset();
  EXPECT_TRUE(dict.empty());
}

}  // namespace
