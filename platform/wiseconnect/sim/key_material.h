// Plain keys inside the network processor: recovered from a request (copied,
// or unwrapped under the key-encryption key) and wiped when done with.
// Host-side only; not thread-safe (callers hold the engine lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sl_status.h"

// Key bytes that are overwritten with zeros when the object goes.
class PlainKey {
 public:
  PlainKey() = default;
  explicit PlainKey(size_t size) : bytes_(size, 0) {}
  ~PlainKey() { wipe(); }
  PlainKey(const PlainKey &) = delete;
  PlainKey &operator=(const PlainKey &) = delete;

  // Wipes the old bytes and holds `size` zero bytes.
  void assign_zeros(size_t size);
  uint8_t *data() { return bytes_.data(); }
  const uint8_t *data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  void wipe();
  std::vector<uint8_t> bytes_;
};

// The plain key of a request. A plain key (SL_SI91X_TRANSPARENT_KEY) is
// copied; a wrapped one (SL_SI91X_WRAPPED_KEY, CBC IV mode, a positive
// multiple of 16 bytes) is decrypted with `wrap_iv`. SL_STATUS_INVALID_PARAMETER
// for anything else.
sl_status_t nwp_plain_key(uint32_t key_type, uint32_t wrap_iv_mode, const uint8_t *wrap_iv,
                          const uint8_t *data, size_t length, PlainKey &out);

// Block size of the hash behind an HMAC mode, 0 for an unknown mode.
size_t nwp_hmac_block_size(uint8_t hmac_mode);
