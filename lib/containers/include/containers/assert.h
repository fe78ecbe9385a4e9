// Assertion hook of the generic containers.
//
// A broken container invariant (an index out of range, a node missing from
// its list) is a firmware bug: the container calls containers_assert_failed
// with the failed expression's text and does not expect it to return. The
// core runtime defines it as a crash with that text; container tests define
// their own.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Never returns. Thread-safe and interrupt-safe as far as the definer's
// crash routine is.
__attribute__((noreturn)) void containers_assert_failed(const char *expression);

#ifdef __cplusplus
}
#endif

#define CONTAINERS_ASSERT(expr) \
  ((expr) ? (void)0 : containers_assert_failed(#expr))
