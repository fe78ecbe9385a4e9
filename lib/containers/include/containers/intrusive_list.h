// Intrusive doubly linked list: the link lives in the item, so linking and
// unlinking allocate nothing and never fail. That is what lets interrupt
// handlers queue an item (the event loop's waiting list) and what makes an
// item's removal O(1) given only the item.
//
// The list does not own its items. An item is in at most one list per hook;
// an unlinked hook has null pointers, so `linked()` tells whether it is in a
// list. Not thread-safe: the owner serialises access (a critical section
// where interrupts take part).
#pragma once

#include <stddef.h>

#include "containers/assert.h"

namespace containers {

struct ListHook {
  ListHook *prev = nullptr;
  ListHook *next = nullptr;
  bool linked() const { return next != nullptr; }
};

// `T` holds a ListHook member named by `Member`.
template <typename T, ListHook T::*Member>
class IntrusiveList {
 public:
  IntrusiveList() { head_.prev = head_.next = &head_; }
  IntrusiveList(const IntrusiveList &) = delete;
  IntrusiveList &operator=(const IntrusiveList &) = delete;

  bool empty() const { return head_.next == &head_; }

  size_t size() const {
    size_t count = 0;
    for (const ListHook *hook = head_.next; hook != &head_; hook = hook->next) count++;
    return count;
  }

  T *front() const { return empty() ? nullptr : owner(head_.next); }
  T *back() const { return empty() ? nullptr : owner(head_.prev); }

  void push_back(T *item) { insert_before(&head_, hook_of(item)); }
  void push_front(T *item) { insert_before(head_.next, hook_of(item)); }

  // Inserts `item` in front of `position` (which must be in this list).
  void insert_before(T *position, T *item) { insert_before(hook_of(position), hook_of(item)); }

  // Unlinks `item`, which must be in this list.
  void remove(T *item) {
    ListHook *hook = hook_of(item);
    CONTAINERS_ASSERT(hook->linked());
    hook->prev->next = hook->next;
    hook->next->prev = hook->prev;
    hook->prev = hook->next = nullptr;
  }

  T *pop_front() {
    T *item = front();
    if (item != nullptr) remove(item);
    return item;
  }

  // Next item after `item`, or null at the end.
  T *next(const T *item) const {
    const ListHook *hook = &(item->*Member);
    return hook->next == &head_ ? nullptr : owner(hook->next);
  }

  // Unlinks every item.
  void clear() {
    while (pop_front() != nullptr) {
    }
  }

  class Iterator {
   public:
    Iterator(ListHook *hook, const ListHook *end) : hook_(hook), end_(end) {}
    T *operator*() const { return owner(hook_); }
    Iterator &operator++() {
      hook_ = hook_->next;
      return *this;
    }
    bool operator!=(const Iterator &other) const { return hook_ != other.hook_; }

   private:
    ListHook *hook_;
    const ListHook *end_;
  };
  // Iteration must not unlink the current item; use next() for that.
  Iterator begin() const { return Iterator(head_.next, &head_); }
  Iterator end() const { return Iterator(const_cast<ListHook *>(&head_), &head_); }

 private:
  static ListHook *hook_of(T *item) { return &(item->*Member); }

  static T *owner(const ListHook *hook) {
    // Offset of the hook inside T, computed on a well-aligned dummy address
    // (never dereferenced; a null base would trip the sanitizer).
    T *probe = reinterpret_cast<T *>(static_cast<size_t>(0x1000));
    const size_t offset = reinterpret_cast<size_t>(&(probe->*Member)) - static_cast<size_t>(0x1000);
    return reinterpret_cast<T *>(reinterpret_cast<char *>(const_cast<ListHook *>(hook)) - offset);
  }

  static void insert_before(ListHook *position, ListHook *hook) {
    CONTAINERS_ASSERT(!hook->linked());
    hook->next = position;
    hook->prev = position->prev;
    position->prev->next = hook;
    position->prev = hook;
  }

  ListHook head_;
};

}  // namespace containers
