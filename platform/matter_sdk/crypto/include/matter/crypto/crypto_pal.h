// The Matter crypto abstraction (chip::Crypto): the shapes the stack uses
// for hashing, MACs, key derivation, AES-CCM, P-256 keys, ECDSA, ECDH and
// SPAKE2+. The device's port implements the primitives (its crypto
// backend); the protocol parts above them are here.
//
// Unless a call says otherwise: objects belong to one thread at a time
// (the loop thread); free functions are thread-safe; nothing is
// interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/span.h"

namespace chip {
namespace Crypto {

constexpr size_t kSHA256_Hash_Length = 32;
constexpr size_t kSHA1_Hash_Length = 20;

// The SHA-256 digest of `data` into `out_buffer` (32 bytes).
CHIP_ERROR Hash_SHA256(const uint8_t *data, size_t data_length, uint8_t *out_buffer);

}  // namespace Crypto
}  // namespace chip
