// A SPAKE2+ party of the port's P-256 implementation whose "random" scalar
// is a given one (the x or y of a published exchange), and what it shares
// after its second round: for checking an exchange against test vectors.
//
// Built without RTTI, like the firmware class it extends, in a file of its
// own (the test files around it keep the test framework's RTTI).
// One thread per party; NOT interrupt-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "matter/crypto/spake2p.h"

namespace matter_test {

std::unique_ptr<chip::Crypto::Spake2p> fixed_scalar_spake2p(const uint8_t *scalar, size_t size);
// Z and V of `party` (made by fixed_scalar_spake2p), uncompressed.
CHIP_ERROR spake2p_shared_points(chip::Crypto::Spake2p &party, uint8_t (&z)[65], uint8_t (&v)[65]);

}  // namespace matter_test
