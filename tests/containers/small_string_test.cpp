/*
 * Checks a string that keeps short text inside the object and moves longer text to allocated
 * memory. The tests cross that border, pass the string its own buffer as source, and edit and hand
 * over contents; the fixture expects no live blocks afterwards.
 */
#include "containers/small_string.h"

#include <gtest/gtest.h>

#include <string>

#include "counting_allocator.h"

namespace {

using String = containers::SmallString<CountingAllocator>;

class SmallStringTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(CountingAllocator::live_blocks(), 0); }
};

TEST_F(SmallStringTest, InlineUpToOneWordPairMinusOne) {
  String text;
  EXPECT_TRUE(text.is_inline());
  EXPECT_STREQ(text.c_str(), "");
  // One place of the inline capacity is left for the terminator, so this is the longest text that
  // stays inline.
  const std::string longest(String::kInlineCapacity - 1, 'x');
  text.assign(longest.data(), longest.size());
  EXPECT_TRUE(text.is_inline());
  EXPECT_EQ(text.size(), longest.size());
  text.push_back('y');
  EXPECT_FALSE(text.is_inline());
  // The new text needs kInlineCapacity + 1 bytes with its terminator, and growth adds half again:
  // a need of 17 would give 17 * 3 / 2 = 25.
  EXPECT_EQ(text.capacity(), (String::kInlineCapacity + 1) * 3 / 2);
  EXPECT_EQ(std::string(text.c_str()), longest + "y");
  text.check();
  text.reset();
  EXPECT_TRUE(text.is_inline());
}

TEST_F(SmallStringTest, AppendFromItselfSurvivesGrowth) {
  String text;
  text.assign("abcdef", 6);
  // The source is the string's own buffer, which growth may replace, so the bytes must be copied
  // before the old buffer goes.
  text.append(text.c_str(), text.size());
  text.append(text.c_str() + 2, 4);
  EXPECT_STREQ(text.c_str(), "abcdefabcdefcdef");
}

TEST_F(SmallStringTest, ReplaceEraseFrontAndTake) {
  String text, other;
  text.assign("hello world", 11);
  text.replace(0, 5, "bye", 3);
  EXPECT_STREQ(text.c_str(), "bye world");
  // "world" starts at 4 and is 5 long; its replacement has 9 characters, so this edit grows the
  // text where the one before shrank it.
  text.replace(4, 5, "everybody", 9);
  EXPECT_STREQ(text.c_str(), "bye everybody");
  text.erase_front(4);
  EXPECT_STREQ(text.c_str(), "everybody");
  other.assign("x", 1);
  // The "x" held so far gives way to the taken text, and the source is left empty and inline.
  other.take(text);
  EXPECT_STREQ(other.c_str(), "everybody");
  EXPECT_TRUE(text.is_inline());
  EXPECT_EQ(text.size(), 0u);
}

}  // namespace
