// The central's toolbox: CMAC by RFC 4493 over a bare AES block; the
// Security Manager's functions over it; P-256 with mbedTLS's point
// multiplication.
#include <algorithm>
#include <cstring>
#include <vector>

#include "mbedtls/aes.h"
#include "mbedtls/bignum.h"
#include "mbedtls/ecp.h"
#include "world/ble_central_crypto.h"

namespace world::ble::crypto {
namespace {

// Doubling in GF(2^128) with the CMAC constant Rb = 0x87.
U128 shift_left_xor(const U128 &in) {
  // Byte 0 is the most significant, so the walk goes from 15 down to 0 and hands each byte's top
  // bit to the byte before it: 0x80 in byte 15 becomes 0x01 in byte 14.
  U128 out;
  uint8_t carry = 0;
  for (int n = 15; n >= 0; --n) {
    out[n] = static_cast<uint8_t>((in[n] << 1) | carry);
    carry = in[n] >> 7;
  }
  // The bit shifted out of byte 0 folds back into the last byte, so 0x80 followed by fifteen zero
  // bytes doubles to fifteen zero bytes and 0x87. The test reads in, since out has already lost
  // that bit.
  if (in[0] & 0x80) out[15] ^= 0x87;
  return out;
}

std::vector<uint8_t> join(std::initializer_list<std::span<const uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

template <size_t N>
std::span<const uint8_t> bytes(const std::array<uint8_t, N> &a) {
  // A view, not a copy: the array must outlive the span. join() copies the bytes before it
  // returns, so temporaries are fine as its arguments.
  return {a.data(), a.size()};
}

// Fits a Random to mbedTLS's callback shape: context points to the Random, and 0 tells mbedTLS
// that the draw succeeded.
int draw(void *context, unsigned char *out, size_t length) {
  (*static_cast<const Random *>(context))(out, length);
  return 0;
}

}  // namespace

U128 e(const U128 &key, const U128 &block) {
  mbedtls_aes_context context;
  mbedtls_aes_init(&context);
  mbedtls_aes_setkey_enc(&context, key.data(), 128);
  U128 out;
  mbedtls_aes_crypt_ecb(&context, MBEDTLS_AES_ENCRYPT, block.data(), out.data());
  mbedtls_aes_free(&context);
  return out;
}

U128 cmac(const U128 &key, std::span<const uint8_t> message) {
  const U128 k1 = shift_left_xor(e(key, U128{}));
  const U128 k2 = shift_left_xor(k1);
  // An empty message still takes one block, made of padding alone. 16 bytes give one complete
  // block, 20 bytes give two with the second incomplete.
  const size_t blocks = message.empty() ? 1 : (message.size() + 15) / 16;
  const bool complete = !message.empty() && message.size() % 16 == 0;
  U128 x{};
  for (size_t b = 0; b < blocks; ++b) {
    U128 m{};
    const size_t at = b * 16;
    const size_t take = std::min<size_t>(16, message.size() - at);
    std::copy_n(message.begin() + at, take, m.begin());
    if (b + 1 == blocks) {
      // An incomplete block has take below 16, so the marker byte fits. For 20 bytes the last
      // block holds 4 message bytes, then 0x80 at index 4, then zeros.
      if (!complete) m[take] = 0x80;
      // The two subkeys keep a padded message from colliding with a full-length one that ends in
      // the same bytes.
      const U128 &k = complete ? k1 : k2;
      for (size_t n = 0; n < 16; ++n) m[n] ^= k[n];
    }
    for (size_t n = 0; n < 16; ++n) x[n] ^= m[n];
    x = e(key, x);
  }
  return x;
}

U128 f4(const U256 &u, const U256 &v, const U128 &x, uint8_t z) {
  const uint8_t zz[1] = {z};
  return cmac(x, join({bytes(u), bytes(v), zz}));
}

F5Keys f5(const U256 &w, const U128 &n1, const U128 &n2, const Addr7 &a1, const Addr7 &a2) {
  static constexpr U128 kSalt = {0x6C, 0x88, 0x83, 0x91, 0xAA, 0xF5, 0xA5, 0x38,
                                 0x60, 0x37, 0x0B, 0xDB, 0x5A, 0x60, 0x83, 0xBE};
  static constexpr uint8_t kBtle[4] = {'b', 't', 'l', 'e'};
  static constexpr uint8_t kBits[2] = {0x01, 0x00};
  // The shared secret is first condensed into t under a fixed salt; t then keys both derivations
  // below.
  const U128 t = cmac(kSalt, bytes(w));
  const uint8_t zero[1] = {0};
  const uint8_t one[1] = {1};
  // The two messages differ only in the leading counter byte: 0 gives the MAC key, 1 the long-term
  // key. kBits is the output length, 0x0100 = 256 bits, most significant byte first.
  return {cmac(t, join({zero, kBtle, bytes(n1), bytes(n2), bytes(a1), bytes(a2), kBits})),
          cmac(t, join({one, kBtle, bytes(n1), bytes(n2), bytes(a1), bytes(a2), kBits}))};
}

U128 f6(const U128 &w, const U128 &n1, const U128 &n2, const U128 &r, const std::array<uint8_t, 3> &io_cap,
        const Addr7 &a1, const Addr7 &a2) {
  return cmac(w, join({bytes(n1), bytes(n2), bytes(r), bytes(io_cap), bytes(a1), bytes(a2)}));
}

uint32_t g2(const U256 &u, const U256 &v, const U128 &x, const U128 &y) {
  const U128 mac = cmac(x, join({bytes(u), bytes(v), bytes(y)}));
  uint32_t value = 0;
  // Takes the last four MAC bytes as a big-endian number, so 00 01 E2 40 gives 123456. All 32 bits
  // are returned; cutting them down to decimal digits is left to the caller.
  for (size_t n = 12; n < 16; ++n) value = (value << 8) | mac[n];
  return value;
}

std::array<uint8_t, 3> ah(const U128 &irk, const std::array<uint8_t, 3> &prand) {
  // The three bytes of prand sit at the least significant end with zeros before them, and the hash
  // is read from the same three positions.
  U128 block{};
  block[13] = prand[0];
  block[14] = prand[1];
  block[15] = prand[2];
  const U128 out = e(irk, block);
  return {out[13], out[14], out[15]};
}

U128 c1(const U128 &k, const U128 &r, const std::array<uint8_t, 7> &preq, const std::array<uint8_t, 7> &pres,
        uint8_t iat, const std::array<uint8_t, 6> &ia, uint8_t rat, const std::array<uint8_t, 6> &ra) {
  const uint8_t types[2] = {rat, iat};
  // 7 + 7 + 2 bytes, and 4 + 6 + 6 for p2, make exactly one block each; the XOR loops below index
  // all 16 without a check, so the sizes must stay so.
  const std::vector<uint8_t> p1 = join({bytes(pres), bytes(preq), types});
  const uint8_t pad[4] = {};
  const std::vector<uint8_t> p2 = join({pad, bytes(ia), bytes(ra)});
  U128 block;
  for (size_t n = 0; n < 16; ++n) block[n] = r[n] ^ p1[n];
  block = e(k, block);
  for (size_t n = 0; n < 16; ++n) block[n] ^= p2[n];
  return e(k, block);
}

U128 s1(const U128 &k, const U128 &r1, const U128 &r2) {
  U128 r;
  // Arrays are most significant byte first, so bytes 8 to 15 are the less significant half of each
  // random value. r1 fills the front of the block and r2 the back; swapping them changes the key.
  std::copy(r1.begin() + 8, r1.end(), r.begin());
  std::copy(r2.begin() + 8, r2.end(), r.begin() + 8);
  return e(k, r);
}

bool make_key_pair(const Random &random, KeyPair *pair) {
  mbedtls_ecp_keypair key;
  mbedtls_ecp_keypair_init(&key);
  // The chain stops at the first failure, yet the free below runs on either path. On false, pair
  // may be partly written. Numbers come out big-endian, padded with zeros to 32 bytes.
  const bool ok = mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, &key, draw, const_cast<Random *>(&random)) == 0 &&
                  mbedtls_mpi_write_binary(&key.d, pair->secret.data(), 32) == 0 &&
                  mbedtls_mpi_write_binary(&key.Q.X, pair->x.data(), 32) == 0 &&
                  mbedtls_mpi_write_binary(&key.Q.Y, pair->y.data(), 32) == 0;
  mbedtls_ecp_keypair_free(&key);
  return ok;
}

bool shared_secret(const U256 &secret, const U256 &peer_x, const U256 &peer_y, const Random &random, U256 *out) {
  mbedtls_ecp_group group;
  mbedtls_ecp_point peer;
  mbedtls_ecp_point product;
  mbedtls_mpi d;
  // All four objects are initialised before anything can fail, so the frees at the end are valid
  // wherever the chain stops.
  mbedtls_ecp_group_init(&group);
  mbedtls_ecp_point_init(&peer);
  mbedtls_ecp_point_init(&product);
  mbedtls_mpi_init(&d);
  // The order matters: Z = 1 makes the peer's X and Y an affine point, and the check that it lies
  // on the curve comes before the secret is multiplied with it. Random serves mbedTLS for
  // blinding, not for the result, which is the product's X alone.
  bool ok = mbedtls_ecp_group_load(&group, MBEDTLS_ECP_DP_SECP256R1) == 0 &&
            mbedtls_mpi_read_binary(&peer.X, peer_x.data(), 32) == 0 &&
            mbedtls_mpi_read_binary(&peer.Y, peer_y.data(), 32) == 0 && mbedtls_mpi_lset(&peer.Z, 1) == 0 &&
            mbedtls_ecp_check_pubkey(&group, &peer) == 0 && mbedtls_mpi_read_binary(&d, secret.data(), 32) == 0 &&
            mbedtls_ecp_mul(&group, &product, &d, &peer, draw, const_cast<Random *>(&random)) == 0 &&
            mbedtls_mpi_write_binary(&product.X, out->data(), 32) == 0;
  mbedtls_mpi_free(&d);
  mbedtls_ecp_point_free(&product);
  mbedtls_ecp_point_free(&peer);
  mbedtls_ecp_group_free(&group);
  return ok;
}

}  // namespace world::ble::crypto
