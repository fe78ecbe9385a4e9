// Checking macros. The Verify/Return forms hand an error back to the caller;
// VerifyOrDie and chipDie are for the stack's own invariants and stop the
// system through the core runtime's crash routine.
#pragma once

#include "matter/core/error.h"

namespace chip {

// Stops the system with the crash report ("chipDie"). Thread-safe and
// interrupt-safe; never returns.
[[noreturn]] void chipDie();
// As chipDie, for an abort the stack asks for ("chipAbort").
[[noreturn]] void chipAbort();

}  // namespace chip

#define VerifyOrDie(condition)              \
  do {                                      \
    if (__builtin_expect(!(condition), 0)) { \
      ::chip::chipDie();                    \
    }                                       \
  } while (0)

#define VerifyOrReturnError(condition, error) \
  do {                                        \
    if (!(condition)) return (error);         \
  } while (0)

#define VerifyOrReturnValue(condition, value) \
  do {                                        \
    if (!(condition)) return (value);         \
  } while (0)

#define VerifyOrReturn(condition) \
  do {                            \
    if (!(condition)) return;     \
  } while (0)

#define ReturnErrorOnFailure(expression)          \
  do {                                            \
    const CHIP_ERROR __err_ = (expression);       \
    if (!__err_.IsSuccess()) return __err_;       \
  } while (0)

#define SuccessOrExit(expression)            \
  do {                                       \
    if (!(expression).IsSuccess()) goto exit; \
  } while (0)

#define VerifyOrExit(condition, action) \
  do {                                  \
    if (!(condition)) {                 \
      action;                           \
      goto exit;                        \
    }                                   \
  } while (0)
