// The lock around the engine requests that run mbedTLS (sl_si91x_crypto.h).
#pragma once

// Takes the lock the system set; nothing when it set none. Held for the
// lifetime of the object.
class MbedtlsLockGuard {
 public:
  MbedtlsLockGuard();
  ~MbedtlsLockGuard();
  MbedtlsLockGuard(const MbedtlsLockGuard &) = delete;
  MbedtlsLockGuard &operator=(const MbedtlsLockGuard &) = delete;
};
