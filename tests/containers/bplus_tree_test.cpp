/*
 * Checks an ordered tree with integer keys, first on hand-picked keys and then in step with a
 * std::map given the same operations. The tree's own check() runs right after changes, so a broken
 * shape shows near the step that caused it. The fixture expects no live blocks once the tree is
 * gone.
 */
#include "containers/bplus_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "counting_allocator.h"

namespace {

using Tree = containers::BPlusTree<uintptr_t, uint32_t, CountingAllocator>;

class BPlusTreeTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(CountingAllocator::live_blocks(), 0); }
};

TEST_F(BPlusTreeTest, InsertLookupReplaceRemove) {
  Tree tree;
  EXPECT_EQ(tree.get(1), nullptr);
  EXPECT_FALSE(tree.remove(1));
  for (uintptr_t key = 1; key <= 20; key++) EXPECT_TRUE(tree.insert(key * 8, static_cast<uint32_t>(key)));
  tree.check();
  // Key 8 is already there, so insert returns false but still overwrites the value, and the size
  // stays 20.
  EXPECT_FALSE(tree.insert(8, 100));
  EXPECT_EQ(*tree.get(8), 100u);
  EXPECT_EQ(tree.size(), 20u);
  uint32_t out = 0;
  EXPECT_TRUE(tree.remove(80, &out));
  EXPECT_EQ(out, 10u);
  EXPECT_EQ(tree.get(80), nullptr);
  tree.check();
  std::vector<uintptr_t> order;
  tree.for_each([&](const uintptr_t &key, uint32_t &) { order.push_back(key); });
  EXPECT_EQ(order.size(), 19u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  tree.clear();
  EXPECT_TRUE(tree.empty());
  tree.check();
}

// A model test against std::map: random inserts and removals over a small
// key range exercise splits, borrows from both sides and merges at every
// level; the shape is checked after every step.
TEST_F(BPlusTreeTest, MatchesAMapUnderRandomInsertAndRemove) {
  Tree tree;
  std::map<uintptr_t, uint32_t> model;
  // A fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
  std::mt19937 random(120);
  for (int step = 0; step < 20000; step++) {
    const uintptr_t key = random() % 400;
    if (random() % 2 == 0) {
      uint32_t out = 0;
      const bool removed = tree.remove(key, &out);
      ASSERT_EQ(removed, model.count(key) == 1);
      if (removed) {
        EXPECT_EQ(out, model[key]);
        model.erase(key);
      }
    } else {
      const uint32_t value = random();
      // The model is asked before it is updated; after the update, count would be 1 for a new key
      // too.
      EXPECT_EQ(tree.insert(key, value), model.count(key) == 0);
      model[key] = value;
    }
    tree.check();
    ASSERT_EQ(tree.size(), model.size());
  }
  for (const auto &[key, value] : model) {
    ASSERT_NE(tree.get(key), nullptr);
    EXPECT_EQ(*tree.get(key), value);
  }
  // Removing the smallest key each time shrinks the tree from one side only, which random removals
  // hardly ever do.
  while (!model.empty()) {
    ASSERT_TRUE(tree.remove(model.begin()->first));
    model.erase(model.begin());
    tree.check();
  }
  EXPECT_TRUE(tree.empty());
}

}  // namespace
