// Growable array of `T` over an allocator (see allocator.h).
//
// Elements are contiguous; growth doubles the capacity (starting at 4), so
// appends are amortised O(1) and an element's address is stable only until
// the next insertion. An index out of range is a container assertion, never
// undefined behaviour. Not thread-safe: the owner serialises access.
#pragma once

#include <stddef.h>
#include <string.h>

#include <new>
#include <utility>

#include "containers/allocator.h"
#include "containers/assert.h"

namespace containers {

template <typename T, typename Alloc>
class Array {
 public:
  Array() = default;
  Array(const Array &) = delete;
  Array &operator=(const Array &) = delete;
  ~Array() { reset(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  T *data() { return items_; }
  const T *data() const { return items_; }

  T &operator[](size_t index) {
    CONTAINERS_ASSERT(index < size_);
    return items_[index];
  }
  const T &operator[](size_t index) const {
    CONTAINERS_ASSERT(index < size_);
    return items_[index];
  }
  T &back() {
    CONTAINERS_ASSERT(size_ > 0);
    return items_[size_ - 1];
  }

  void push_back(T value) {
    reserve(size_ + 1);
    new (&items_[size_]) T(std::move(value));
    size_++;
  }

  T pop_back() {
    CONTAINERS_ASSERT(size_ > 0);
    size_--;
    T value = std::move(items_[size_]);
    items_[size_].~T();
    return value;
  }

  // Inserts at `index` (0 ≤ index ≤ size), shifting the tail up.
  void insert_at(size_t index, T value) {
    CONTAINERS_ASSERT(index <= size_);
    reserve(size_ + 1);
    new (&items_[size_]) T();
    for (size_t i = size_; i > index; i--) items_[i] = std::move(items_[i - 1]);
    items_[index] = std::move(value);
    size_++;
  }

  // Removes the element at `index`, shifting the tail down.
  void erase_at(size_t index) {
    CONTAINERS_ASSERT(index < size_);
    for (size_t i = index; i + 1 < size_; i++) items_[i] = std::move(items_[i + 1]);
    size_--;
    items_[size_].~T();
  }

  // Destroys every element; keeps the storage.
  void clear() {
    while (size_ > 0) {
      size_--;
      items_[size_].~T();
    }
  }

  // Destroys every element and releases the storage.
  void reset() {
    clear();
    Alloc::deallocate(items_);
    items_ = nullptr;
    capacity_ = 0;
  }

  void reserve(size_t wanted) {
    if (wanted <= capacity_) return;
    size_t capacity = capacity_ == 0 ? 4 : capacity_;
    while (capacity < wanted) capacity *= 2;
    T *items = static_cast<T *>(Alloc::allocate(capacity * sizeof(T)));
    for (size_t i = 0; i < size_; i++) {
      new (&items[i]) T(std::move(items_[i]));
      items_[i].~T();
    }
    Alloc::deallocate(items_);
    items_ = items;
    capacity_ = capacity;
  }

  T *begin() { return items_; }
  T *end() { return items_ + size_; }
  const T *begin() const { return items_; }
  const T *end() const { return items_ + size_; }

 private:
  T *items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace containers
