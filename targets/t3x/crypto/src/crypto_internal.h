// What the crypto layer's sources share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sl_si91x_crypto.h"
#include "vuno_hal/crypto.h"

namespace vuno_hal_crypto {

inline constexpr const char *kTag = "Crypto";

// The IV with which the NWP wraps keys and later unwraps them. Wrapped keys
// are kept in flash, so this value must never change.
inline constexpr uint8_t kWrapIv[SL_SI91X_IV_SIZE] = {'V', 'u', 'n', 'o', 'W', 'r', 'a', 'p',
                                                     'I', 'V', '-', 'T', '3', 'X', '-', '1'};

// Overwrites `size` bytes with zeros in a way the compiler keeps.
void wipe(void *data, size_t size);

// Whether `type` is one of the HMAC key types, and its SDK mode / digest.
bool is_hmac_type(uint32_t type);
uint8_t hmac_sdk_mode(uint32_t type);
size_t hmac_digest_length(uint32_t type);

}  // namespace vuno_hal_crypto
