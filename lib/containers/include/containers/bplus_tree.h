// Ordered map from `K` to `V` as a B+tree over an allocator (allocator.h).
//
// Every node holds at most `MaxKeys` keys (4 by default) and, apart from
// the root, at least half of that; values live in the leaves only. Small
// nodes keep each node's search a short linear scan and the tree shallow
// for the few hundred entries the firmware keeps in one map (an event
// loop's subscriptions), while lookups, insertions and removals stay
// O(log n) with no rehashing pause. Keys and values are copied as plain
// bytes: both must be trivially copyable (addresses, handles, numbers).
//
// Not thread-safe: the owner serialises access.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "containers/allocator.h"
#include "containers/assert.h"

namespace containers {

template <typename K, typename V, typename Alloc, size_t MaxKeys = 4>
class BPlusTree {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                "keys and values are copied as plain bytes");
  static_assert(MaxKeys >= 3, "a node must split into two legal halves");
  static constexpr size_t kMinKeys = MaxKeys / 2;

 public:
  BPlusTree() = default;
  BPlusTree(const BPlusTree &) = delete;
  BPlusTree &operator=(const BPlusTree &) = delete;
  ~BPlusTree() { clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The value stored for `key`, or null.
  V *get(const K &key) {
    Node *node = root_;
    if (node == nullptr) return nullptr;
    while (!node->leaf) node = node->children[child_index(node, key)];
    const size_t index = lower_bound(node, key);
    return index < node->count && node->keys[index] == key ? &node->values[index] : nullptr;
  }

  // Stores `value` for `key`; true when the key was new, false when an
  // existing value was replaced.
  bool insert(const K &key, const V &value) {
    if (root_ == nullptr) root_ = new_node(true);
    Split split;
    bool added = insert_into(root_, key, value, &split);
    if (split.right != nullptr) {
      Node *root = new_node(false);
      root->keys[0] = split.key;
      root->children[0] = root_;
      root->children[1] = split.right;
      root->count = 1;
      root_ = root;
    }
    if (added) size_++;
    return added;
  }

  // Removes `key`, moving its value to `*out` when given; false if absent.
  bool remove(const K &key, V *out = nullptr) {
    if (root_ == nullptr || !remove_from(root_, key, out)) return false;
    size_--;
    if (!root_->leaf && root_->count == 0) {
      Node *only = root_->children[0];
      Alloc::deallocate(root_);
      root_ = only;
    } else if (root_->leaf && root_->count == 0) {
      Alloc::deallocate(root_);
      root_ = nullptr;
    }
    return true;
  }

  // Releases every node.
  void clear() {
    free_subtree(root_);
    root_ = nullptr;
    size_ = 0;
  }

  // Calls fn(key, value) in key order; fn must not change the tree.
  template <typename Fn>
  void for_each(Fn fn) {
    Node *node = root_;
    if (node == nullptr) return;
    while (!node->leaf) node = node->children[0];
    for (; node != nullptr; node = node->next) {
      for (size_t i = 0; i < node->count; i++) fn(static_cast<const K &>(node->keys[i]), node->values[i]);
    }
  }

  // Checks the tree's shape (key order, node fill, equal leaf depth, the
  // leaf chain and the count); a broken one is a container assertion.
  void check() const {
    if (root_ == nullptr) {
      CONTAINERS_ASSERT(size_ == 0);
      return;
    }
    int leaf_depth = -1;
    size_t counted = 0;
    check_node(root_, nullptr, nullptr, 0, &leaf_depth, &counted);
    CONTAINERS_ASSERT(counted == size_);
  }

 private:
  struct Node {
    bool leaf;
    size_t count;
    K keys[MaxKeys + 1];  // one spare slot while a node splits
    V values[MaxKeys + 1];
    Node *children[MaxKeys + 2];
    Node *next;  // next leaf in key order
  };

  struct Split {
    K key{};
    Node *right = nullptr;
  };

  static Node *new_node(bool leaf) {
    Node *node = static_cast<Node *>(Alloc::allocate(sizeof(Node)));
    node->leaf = leaf;
    node->count = 0;
    node->next = nullptr;
    return node;
  }

  static size_t lower_bound(const Node *node, const K &key) {
    size_t index = 0;
    while (index < node->count && node->keys[index] < key) index++;
    return index;
  }

  // Child i holds the keys in [keys[i-1], keys[i]).
  static size_t child_index(const Node *node, const K &key) {
    size_t index = 0;
    while (index < node->count && !(key < node->keys[index])) index++;
    return index;
  }

  bool insert_into(Node *node, const K &key, const V &value, Split *split) {
    if (node->leaf) {
      const size_t index = lower_bound(node, key);
      if (index < node->count && node->keys[index] == key) {
        node->values[index] = value;
        return false;
      }
      for (size_t i = node->count; i > index; i--) {
        node->keys[i] = node->keys[i - 1];
        node->values[i] = node->values[i - 1];
      }
      node->keys[index] = key;
      node->values[index] = value;
      node->count++;
      if (node->count > MaxKeys) split_leaf(node, split);
      return true;
    }
    const size_t index = child_index(node, key);
    Split below;
    const bool added = insert_into(node->children[index], key, value, &below);
    if (below.right != nullptr) {
      for (size_t i = node->count; i > index; i--) {
        node->keys[i] = node->keys[i - 1];
        node->children[i + 1] = node->children[i];
      }
      node->keys[index] = below.key;
      node->children[index + 1] = below.right;
      node->count++;
      if (node->count > MaxKeys) split_inner(node, split);
    }
    return added;
  }

  static void split_leaf(Node *node, Split *split) {
    Node *right = new_node(true);
    const size_t keep = node->count / 2;
    right->count = node->count - keep;
    for (size_t i = 0; i < right->count; i++) {
      right->keys[i] = node->keys[keep + i];
      right->values[i] = node->values[keep + i];
    }
    node->count = keep;
    right->next = node->next;
    node->next = right;
    split->key = right->keys[0];
    split->right = right;
  }

  static void split_inner(Node *node, Split *split) {
    Node *right = new_node(false);
    const size_t keep = node->count / 2;  // keys left; keys[keep] moves up
    right->count = node->count - keep - 1;
    for (size_t i = 0; i < right->count; i++) right->keys[i] = node->keys[keep + 1 + i];
    for (size_t i = 0; i <= right->count; i++) right->children[i] = node->children[keep + 1 + i];
    split->key = node->keys[keep];
    split->right = right;
    node->count = keep;
  }

  bool remove_from(Node *node, const K &key, V *out) {
    if (node->leaf) {
      const size_t index = lower_bound(node, key);
      if (index >= node->count || !(node->keys[index] == key)) return false;
      if (out != nullptr) *out = node->values[index];
      for (size_t i = index; i + 1 < node->count; i++) {
        node->keys[i] = node->keys[i + 1];
        node->values[i] = node->values[i + 1];
      }
      node->count--;
      return true;
    }
    const size_t index = child_index(node, key);
    if (!remove_from(node->children[index], key, out)) return false;
    if (node->children[index]->count < kMinKeys) rebalance(node, index);
    return true;
  }

  // Refills child `index` of `parent` from a sibling, or merges it with one.
  static void rebalance(Node *parent, size_t index) {
    Node *child = parent->children[index];
    Node *left = index > 0 ? parent->children[index - 1] : nullptr;
    Node *right = index < parent->count ? parent->children[index + 1] : nullptr;
    if (left != nullptr && left->count > kMinKeys) {
      borrow_from_left(parent, index, left, child);
    } else if (right != nullptr && right->count > kMinKeys) {
      borrow_from_right(parent, index, child, right);
    } else if (left != nullptr) {
      merge(parent, index - 1, left, child);
    } else {
      merge(parent, index, child, right);
    }
  }

  static void borrow_from_left(Node *parent, size_t index, Node *left, Node *child) {
    for (size_t i = child->count; i > 0; i--) child->keys[i] = child->keys[i - 1];
    if (child->leaf) {
      for (size_t i = child->count; i > 0; i--) child->values[i] = child->values[i - 1];
      child->keys[0] = left->keys[left->count - 1];
      child->values[0] = left->values[left->count - 1];
      parent->keys[index - 1] = child->keys[0];
    } else {
      for (size_t i = child->count + 1; i > 0; i--) child->children[i] = child->children[i - 1];
      child->keys[0] = parent->keys[index - 1];
      child->children[0] = left->children[left->count];
      parent->keys[index - 1] = left->keys[left->count - 1];
    }
    child->count++;
    left->count--;
  }

  static void borrow_from_right(Node *parent, size_t index, Node *child, Node *right) {
    if (child->leaf) {
      child->keys[child->count] = right->keys[0];
      child->values[child->count] = right->values[0];
      for (size_t i = 0; i + 1 < right->count; i++) {
        right->keys[i] = right->keys[i + 1];
        right->values[i] = right->values[i + 1];
      }
      parent->keys[index] = right->keys[0];
    } else {
      child->keys[child->count] = parent->keys[index];
      child->children[child->count + 1] = right->children[0];
      parent->keys[index] = right->keys[0];
      for (size_t i = 0; i + 1 < right->count; i++) right->keys[i] = right->keys[i + 1];
      for (size_t i = 0; i < right->count; i++) right->children[i] = right->children[i + 1];
    }
    child->count++;
    right->count--;
  }

  // Moves `right` (child separator + 1) into `left` and drops it.
  static void merge(Node *parent, size_t separator, Node *left, Node *right) {
    if (left->leaf) {
      for (size_t i = 0; i < right->count; i++) {
        left->keys[left->count + i] = right->keys[i];
        left->values[left->count + i] = right->values[i];
      }
      left->count += right->count;
      left->next = right->next;
    } else {
      left->keys[left->count] = parent->keys[separator];
      for (size_t i = 0; i < right->count; i++) left->keys[left->count + 1 + i] = right->keys[i];
      for (size_t i = 0; i <= right->count; i++) left->children[left->count + 1 + i] = right->children[i];
      left->count += right->count + 1;
    }
    for (size_t i = separator; i + 1 < parent->count; i++) {
      parent->keys[i] = parent->keys[i + 1];
      parent->children[i + 1] = parent->children[i + 2];
    }
    parent->count--;
    Alloc::deallocate(right);
  }

  static void free_subtree(Node *node) {
    if (node == nullptr) return;
    if (!node->leaf) {
      for (size_t i = 0; i <= node->count; i++) free_subtree(node->children[i]);
    }
    Alloc::deallocate(node);
  }

  void check_node(const Node *node, const K *low, const K *high, int depth, int *leaf_depth, size_t *counted) const {
    CONTAINERS_ASSERT(node->count <= MaxKeys);
    if (node != root_) CONTAINERS_ASSERT(node->count >= kMinKeys);
    for (size_t i = 0; i < node->count; i++) {
      if (i > 0) CONTAINERS_ASSERT(node->keys[i - 1] < node->keys[i]);
      if (low != nullptr) CONTAINERS_ASSERT(!(node->keys[i] < *low));
      if (high != nullptr) CONTAINERS_ASSERT(node->keys[i] < *high);
    }
    if (node->leaf) {
      if (*leaf_depth < 0) *leaf_depth = depth;
      CONTAINERS_ASSERT(*leaf_depth == depth);
      *counted += node->count;
      return;
    }
    CONTAINERS_ASSERT(node->count >= 1);
    for (size_t i = 0; i <= node->count; i++) {
      const K *child_low = i == 0 ? low : &node->keys[i - 1];
      const K *child_high = i == node->count ? high : &node->keys[i];
      check_node(node->children[i], child_low, child_high, depth + 1, leaf_depth, counted);
      if (i < node->count) {
        // The leaf chain links neighbouring subtrees.
        const Node *last = node->children[i];
        while (!last->leaf) last = last->children[last->count];
        const Node *first = node->children[i + 1];
        while (!first->leaf) first = first->children[0];
        CONTAINERS_ASSERT(last->next == first);
      }
    }
  }

  Node *root_ = nullptr;
  size_t size_ = 0;
};

}  // namespace containers
