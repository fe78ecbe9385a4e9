/*
 * Checks a growable int array under a fixture that expects no live allocator blocks after each
 * test. One test follows growth, insertion and removal, the other a failed bounds check.
 */
#include "containers/array.h"

#include <gtest/gtest.h>

#include "counting_allocator.h"

namespace {

using IntArray = containers::Array<int, CountingAllocator>;

class ArrayTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(CountingAllocator::live_blocks(), 0); }
};

TEST_F(ArrayTest, GrowsInsertsAndErases) {
  {
    IntArray array;
    for (int i = 0; i < 100; i++) array.push_back(i);
    EXPECT_EQ(array.size(), 100u);
    EXPECT_GE(array.capacity(), 100u);
    array.insert_at(0, -1);
    // The size is 101 by now, so this insertion appends.
    array.insert_at(101, 1000);
    EXPECT_EQ(array[0], -1);
    EXPECT_EQ(array[1], 0);
    EXPECT_EQ(array.back(), 1000);
    array.erase_at(1);
    EXPECT_EQ(array[1], 1);
    EXPECT_EQ(array.pop_back(), 1000);
    EXPECT_EQ(array.size(), 100u);
    int sum = 0;
    for (int v : array) sum += v;
    // Erasing index 1 dropped the 0, which leaves -1 and 1 to 99: -1 + 4950 = 4949.
    EXPECT_EQ(sum, -1 + (99 * 100 / 2) - 0);
    array.clear();
    EXPECT_TRUE(array.empty());
  }
}

TEST_F(ArrayTest, IndexOutOfRangeIsAnAssertion) {
  // The statement runs in a child process, so the array lost to the abort stays out of this
  // process's block count.
  EXPECT_DEATH(
      {
        IntArray array;
        array.push_back(1);
        (void)array[1];
      },
      "container assertion: index < size_");
}

}  // namespace
