// What the network processor's crypto engines share: how a request gives its
// key, and the lock that serialises the engines' software.
//
// A key is given either plain (SL_SI91X_TRANSPARENT_KEY) or wrapped
// (SL_SI91X_WRAPPED_KEY): encrypted by sl_si91x_wrap under the network
// processor's own key-encryption key, which never leaves it. A wrapped key is
// unwrapped inside the network processor, with the request's wrap IV and wrap
// IV mode SL_SI91X_WRAP_IV_CBC_MODE; it is usable by the engines only.
#pragma once

#include <stdint.h>

#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SL_SI91X_TRANSPARENT_KEY 0
#define SL_SI91X_WRAPPED_KEY 1

#define SL_SI91X_WRAP_IV_CBC_MODE 1
#define SL_SI91X_IV_SIZE 16

// A wrapped AES or ECDSA key: always 32 bytes, whatever the plain size.
#define SL_SI91X_WRAPPED_KEY_SIZE 32

typedef void (*sl_si91x_crypto_lock_hook_t)(void);

// Sets the lock taken around every engine request that runs mbedTLS: `lock`
// before, `unlock` after. mbedTLS (its PSA core in particular) is not
// thread-safe, and the system uses it as well, so the system sets here the
// same lock it takes around its own mbedTLS and PSA calls. Both null restores
// the default, no lock (single-threaded use). Exactly one null is refused
// with SL_STATUS_NULL_POINTER and changes nothing.
// Not thread-safe: set it before engine requests can run; not interrupt-safe.
sl_status_t sl_si91x_crypto_set_mbedtls_lock(sl_si91x_crypto_lock_hook_t lock,
                                             sl_si91x_crypto_lock_hook_t unlock);

#ifdef __cplusplus
}
#endif
