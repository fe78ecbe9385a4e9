/*
 * Keeps a pair of hooks that MbedtlsLockGuard calls on construction and destruction; until a pair
 * is set, both do nothing.
 */
#include "mbedtls_lock.h"

#include "sl_si91x_crypto.h"

namespace {

void no_lock() {}

sl_si91x_crypto_lock_hook_t lock_hook = no_lock;
sl_si91x_crypto_lock_hook_t unlock_hook = no_lock;

}  // namespace

sl_status_t sl_si91x_crypto_set_mbedtls_lock(sl_si91x_crypto_lock_hook_t lock,
                                             sl_si91x_crypto_lock_hook_t unlock) {
  // Both or neither: a lone lock hook would never be released.
  if ((lock == nullptr) != (unlock == nullptr)) return SL_STATUS_NULL_POINTER;
  lock_hook = lock != nullptr ? lock : no_lock;
  unlock_hook = unlock != nullptr ? unlock : no_lock;
  return SL_STATUS_OK;
}

MbedtlsLockGuard::MbedtlsLockGuard() { lock_hook(); }

MbedtlsLockGuard::~MbedtlsLockGuard() { unlock_hook(); }
