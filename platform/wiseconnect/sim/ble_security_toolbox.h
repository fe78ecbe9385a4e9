// The simulated BLE controller's security toolbox: the LE Security Manager's
// cryptographic functions on mbedTLS (AES-128, AES-CMAC, P-256 ECDH).
//
// Every 128-bit value is 16 bytes most significant first, as the Bluetooth
// Core standard prints its sample data; SMP PDUs carry them least
// significant first, so the controller reverses them at the PDU boundary.
// Addresses A1/A2 are 7 bytes (type, then the address most significant
// first); Diffie-Hellman values are 32 bytes most significant first.
//
// Host-side only. Thread-safe (no shared state); not interrupt-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nwp_ble {

using Block = std::array<uint8_t, 16>;
using Coordinate = std::array<uint8_t, 32>;

// AES-128 of one block.
Block aes128(const Block &key, const Block &plaintext);
// AES-CMAC (RFC 4493) of `length` bytes.
Block aes_cmac(const Block &key, const uint8_t *message, size_t length);

// LE Secure Connections.
Block f4(const Coordinate &u, const Coordinate &v, const Block &x, uint8_t z);
void f5(const Coordinate &w, const Block &n1, const Block &n2, const uint8_t (&a1)[7], const uint8_t (&a2)[7],
        Block *mac_key, Block *ltk);
Block f6(const Block &w, const Block &n1, const Block &n2, const Block &r, const uint8_t (&io_cap)[3],
         const uint8_t (&a1)[7], const uint8_t (&a2)[7]);
uint32_t g2(const Coordinate &u, const Coordinate &v, const Block &x, const Block &y);

// The random-address hash: 24 bits of AES(k, r padded) for a 24-bit prand
// (3 bytes most significant first).
std::array<uint8_t, 3> ah(const Block &k, const std::array<uint8_t, 3> &r);

// Legacy pairing: the confirm value and the short-term key. `preq`/`pres`
// are the 7-byte pairing request and response PDUs as the standard
// prints them (most significant first); `ia`/`ra` are the addresses most
// significant first and `iat`/`rat` their types (0 public, 1 random).
Block c1(const Block &k, const Block &r, const uint8_t (&preq)[7], const uint8_t (&pres)[7], uint8_t iat,
         const uint8_t (&ia)[6], uint8_t rat, const uint8_t (&ra)[6]);
Block s1(const Block &k, const Block &r1, const Block &r2);

// A P-256 key pair from `random` (called for as many bytes as it needs);
// false when the draw gave no valid key.
struct P256KeyPair {
  Coordinate private_key;
  Coordinate x;
  Coordinate y;
};
bool p256_generate(P256KeyPair *pair, void (*random)(uint8_t *out, size_t length));
// The shared secret's x coordinate; false when the peer's point is not on
// the curve (the pairing then fails with DHKey Check Failed). `random`
// blinds the multiplication.
bool p256_dhkey(const Coordinate &private_key, const Coordinate &peer_x, const Coordinate &peer_y, Coordinate *dhkey,
                void (*random)(uint8_t *out, size_t length));

}  // namespace nwp_ble
