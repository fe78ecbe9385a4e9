// The simulated central's own security toolbox, written apart from the
// controller's: its AES-CMAC is built here (RFC 4493) on mbedTLS's bare
// AES block, its P-256 on mbedTLS's point arithmetic.
//
// Values are most significant byte first, as the Bluetooth Core
// standard prints them (SMP carries them the other way round).
// Thread-safe (no shared state); not interrupt-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace world::ble::crypto {

using U128 = std::array<uint8_t, 16>;
using U256 = std::array<uint8_t, 32>;
using Addr7 = std::array<uint8_t, 7>;  // type, then the address

U128 e(const U128 &key, const U128 &block);
U128 cmac(const U128 &key, std::span<const uint8_t> message);

U128 f4(const U256 &u, const U256 &v, const U128 &x, uint8_t z);
struct F5Keys {
  U128 mac_key;
  U128 ltk;
};
F5Keys f5(const U256 &w, const U128 &n1, const U128 &n2, const Addr7 &a1, const Addr7 &a2);
U128 f6(const U128 &w, const U128 &n1, const U128 &n2, const U128 &r, const std::array<uint8_t, 3> &io_cap,
        const Addr7 &a1, const Addr7 &a2);
uint32_t g2(const U256 &u, const U256 &v, const U128 &x, const U128 &y);
std::array<uint8_t, 3> ah(const U128 &irk, const std::array<uint8_t, 3> &prand);
U128 c1(const U128 &k, const U128 &r, const std::array<uint8_t, 7> &preq, const std::array<uint8_t, 7> &pres,
        uint8_t iat, const std::array<uint8_t, 6> &ia, uint8_t rat, const std::array<uint8_t, 6> &ra);
U128 s1(const U128 &k, const U128 &r1, const U128 &r2);

// P-256: a key pair from `random`, and the shared x coordinate (false for a
// point off the curve).
struct KeyPair {
  U256 secret;
  U256 x;
  U256 y;
};
using Random = std::function<void(uint8_t *out, size_t length)>;
bool make_key_pair(const Random &random, KeyPair *pair);
bool shared_secret(const U256 &secret, const U256 &peer_x, const U256 &peer_y, const Random &random, U256 *out);

}  // namespace world::ble::crypto
