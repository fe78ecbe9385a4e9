/*
 * Checks a list whose links live inside the items, so the items sit on the stack and no allocator
 * is involved. An item must be unlinked before it can be linked again, and the tests check both
 * the order of the items and the linked state of their hooks.
 */
#include "containers/intrusive_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
  int value;
  containers::ListHook hook;
};
using List = containers::IntrusiveList<Item, &Item::hook>;

std::vector<int> values(const List &list) {
  std::vector<int> out;
  for (Item *item : list) out.push_back(item->value);
  return out;
}

TEST(IntrusiveList, KeepsInsertionOrderAndUnlinksInPlace) {
  Item a{1, {}}, b{2, {}}, c{3, {}}, d{0, {}};
  List list;
  EXPECT_TRUE(list.empty());
  list.push_back(&a);
  list.push_back(&b);
  list.push_back(&c);
  list.push_front(&d);
  EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.size(), 4u);

  list.remove(&b);
  EXPECT_FALSE(b.hook.linked());
  EXPECT_EQ(values(list), (std::vector<int>{0, 1, 3}));
  // This works only because remove() left b unlinked; b goes back in front of c.
  list.insert_before(&c, &b);
  EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.next(&c), nullptr);
  EXPECT_EQ(list.next(&a), &b);
  EXPECT_EQ(list.front(), &d);
  EXPECT_EQ(list.back(), &c);

  EXPECT_EQ(list.pop_front(), &d);
  // Clearing also unlinks the items that remain, as a.hook shows below.
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(a.hook.linked());
  EXPECT_EQ(list.pop_front(), nullptr);
}

TEST(IntrusiveListDeathTest, LinkingALinkedItemIsAnAssertion) {
  Item a{1, {}};
  List list;
  list.push_back(&a);
  // The abort happens in a child process, so here a is still linked once and can be removed
  // normally before the second death check.
  EXPECT_DEATH(list.push_back(&a), "container assertion: !hook->linked\\(\\)");
  list.remove(&a);
  EXPECT_DEATH(list.remove(&a), "container assertion: hook->linked\\(\\)");
}

}  // namespace
