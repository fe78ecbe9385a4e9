// LambdaBridge: a small callable (a lambda of at most 24 bytes that can be
// copied byte for byte) stored by value with a proxy that calls it, so that
// it can travel inside a device event through a queue.
#pragma once

#include <stdint.h>
#include <string.h>

#include <new>
#include <type_traits>

namespace chip {

class LambdaBridge {
 public:
  static constexpr size_t kMaxLambdaSize = 24;

  template <class Lambda>
  void Initialize(const Lambda &lambda) {
    static_assert(sizeof(Lambda) <= kMaxLambdaSize, "the lambda's captures must fit 24 bytes");
    static_assert(std::is_trivially_copyable<Lambda>::value, "the lambda travels as bytes");
    static_assert(alignof(Lambda) <= 8, "the body is 8-byte aligned");
    memset(mLambdaBody, 0, sizeof(mLambdaBody));
    new (mLambdaBody) Lambda(lambda);
    mLambdaProxy = [](const void *body) { (*static_cast<const Lambda *>(body))(); };
  }

  void operator()() const { mLambdaProxy(mLambdaBody); }

 private:
  void (*mLambdaProxy)(const void *body);
  alignas(8) uint8_t mLambdaBody[kMaxLambdaSize];
};

static_assert(std::is_trivially_copyable<LambdaBridge>::value, "LambdaBridge travels as bytes");

}  // namespace chip
