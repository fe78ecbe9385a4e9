// The controller's security toolbox on mbedTLS: its AES, its CMAC module and
// its ECDH.
#include "ble_security_toolbox.h"

#include "nwp_core.h"

#include <cstring>
#include <vector>

#include "mbedtls/aes.h"
#include "mbedtls/cipher.h"
#include "mbedtls/cmac.h"
#include "mbedtls/ecdh.h"
#include "mbedtls/ecp.h"

namespace nwp_ble {
namespace {

// Message builder: big-endian fields appended in order.
struct Message {
  std::vector<uint8_t> bytes;
  // Fields go in with no length or separator, so the order of the add calls alone fixes the
  // message layout. Blocks and coordinates take this overload.
  template <size_t N>
  Message &add(const std::array<uint8_t, N> &field) {
    bytes.insert(bytes.end(), field.begin(), field.end());
    return *this;
  }
  // The array's length comes from its type, so a 7-byte address adds exactly 7 bytes and no caller
  // passes a size.
  template <size_t N>
  Message &add(const uint8_t (&field)[N]) {
    bytes.insert(bytes.end(), field, field + N);
    return *this;
  }
  Message &add(uint8_t byte) {
    bytes.push_back(byte);
    return *this;
  }
  Block cmac(const Block &key) const { return aes_cmac(key, bytes.data(), bytes.size()); }
};

// f5's salt and key id.
constexpr Block kF5Salt = {0x6c, 0x88, 0x83, 0x91, 0xaa, 0xf5, 0xa5, 0x38,
                           0x60, 0x37, 0x0b, 0xdb, 0x5a, 0x60, 0x83, 0xbe};
constexpr uint8_t kF5KeyId[4] = {0x62, 0x74, 0x6c, 0x65};  // "btle"
constexpr uint8_t kF5Length[2] = {0x01, 0x00};             // 256 bits

Block xor_block(const Block &a, const Block &b) {
  Block out;
  for (size_t n = 0; n < out.size(); ++n) out[n] = a[n] ^ b[n];
  return out;
}

// mbedTLS hands its random callback a void pointer; wrapping the function pointer in a struct
// gives it an object to point at. It lives on the caller's stack and must outlast the mbedTLS
// call.
struct RandomSource {
  void (*draw)(uint8_t *, size_t);
};

int random_for_mbedtls(void *context, unsigned char *out, size_t length) {
  static_cast<RandomSource *>(context)->draw(out, length);
  return 0;
}

}  // namespace

Block aes128(const Block &key, const Block &plaintext) {
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  (void)mbedtls_aes_setkey_enc(&aes, key.data(), 128);
  Block out;
  (void)mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, plaintext.data(), out.data());
  mbedtls_aes_free(&aes);
  return out;
}

Block aes_cmac(const Block &key, const uint8_t *message, size_t length) {
  Block out{};
  const mbedtls_cipher_info_t *info = mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_128_ECB);
  // An empty vector's data() may be null, so a zero-length message is given a real address, from
  // which no byte is read.
  static const uint8_t kNothing = 0;
  (void)mbedtls_cipher_cmac(info, key.data(), 128, length != 0 ? message : &kNothing, length, out.data());
  return out;
}

// The CMAC is keyed by x over 32 + 32 + 1 = 65 bytes; swapping u and v gives a different value.
Block f4(const Coordinate &u, const Coordinate &v, const Block &x, uint8_t z) {
  return Message().add(u).add(v).add(z).cmac(x);
}

// Two steps: the salt keys a CMAC over the DH key w to give t, then t keys two 53-byte messages (1
// + 4 + 16 + 16 + 7 + 7 + 2). These differ only in the leading counter, 0 for the MAC key and 1
// for the LTK. Both devices must pass nonces and addresses in the same order to agree.
void f5(const Coordinate &w, const Block &n1, const Block &n2, const uint8_t (&a1)[7], const uint8_t (&a2)[7],
        Block *mac_key, Block *ltk) {
  const Block t = aes_cmac(kF5Salt, w.data(), w.size());
  *mac_key = Message().add(uint8_t{0}).add(kF5KeyId).add(n1).add(n2).add(a1).add(a2).add(kF5Length).cmac(t);
  *ltk = Message().add(uint8_t{1}).add(kF5KeyId).add(n1).add(n2).add(a1).add(a2).add(kF5Length).cmac(t);
}

Block f6(const Block &w, const Block &n1, const Block &n2, const Block &r, const uint8_t (&io_cap)[3],
         const uint8_t (&a1)[7], const uint8_t (&a2)[7]) {
  return Message().add(n1).add(n2).add(r).add(io_cap).add(a1).add(a2).cmac(w);
}

// Returns the last four MAC bytes as a big-endian number, not yet cut to six digits. A MAC ending
// 00 0f 42 41 gives 1000001, which modulo 1000000 is shown as 000001.
uint32_t g2(const Coordinate &u, const Coordinate &v, const Block &x, const Block &y) {
  const Block mac = Message().add(u).add(v).add(y).cmac(x);
  return (uint32_t{mac[12]} << 24) | (uint32_t{mac[13]} << 16) | (uint32_t{mac[14]} << 8) | mac[15];
}

// With the most significant byte first, r fills bytes 13 to 15 behind 13 zero bytes, and the hash
// is the last three bytes of the result.
std::array<uint8_t, 3> ah(const Block &k, const std::array<uint8_t, 3> &r) {
  Block padded{};
  std::memcpy(padded.data() + 13, r.data(), r.size());
  const Block out = aes128(k, padded);
  return {out[13], out[14], out[15]};
}

// Every input is most significant byte first, so the fields are joined from the top down: pres,
// preq, rat, iat fill p1's 16 bytes exactly.
Block c1(const Block &k, const Block &r, const uint8_t (&preq)[7], const uint8_t (&pres)[7], uint8_t iat,
         const uint8_t (&ia)[6], uint8_t rat, const uint8_t (&ra)[6]) {
  Block p1;
  std::memcpy(p1.data(), pres, 7);
  std::memcpy(p1.data() + 7, preq, 7);
  p1[14] = rat;
  p1[15] = iat;
  // The zero fill matters here: bytes 0 to 3 are padding that no copy below writes.
  Block p2{};
  std::memcpy(p2.data() + 4, ia, 6);
  std::memcpy(p2.data() + 10, ra, 6);
  return aes128(k, xor_block(aes128(k, xor_block(r, p1)), p2));
}

// Takes the low half of each random value, bytes 8 to 15, with r1's half on top; exchanging r1 and
// r2 gives another key.
Block s1(const Block &k, const Block &r1, const Block &r2) {
  Block r;
  std::memcpy(r.data(), r1.data() + 8, 8);
  std::memcpy(r.data() + 8, r2.data() + 8, 8);
  return aes128(k, r);
}

bool p256_generate(P256KeyPair *pair, void (*random)(uint8_t *out, size_t length)) {
  RandomSource source = {random};
  mbedtls_ecp_group group;
  mbedtls_mpi d;
  mbedtls_ecp_point q;
  mbedtls_ecp_group_init(&group);
  mbedtls_mpi_init(&d);
  mbedtls_ecp_point_init(&q);
  // The chain stops at the first failure, so on false the pair may be partly written. Each number
  // is written big-endian and padded with leading zeros to 32 bytes.
  bool ok = mbedtls_ecp_group_load(&group, MBEDTLS_ECP_DP_SECP256R1) == 0 &&
            mbedtls_ecdh_gen_public(&group, &d, &q, random_for_mbedtls, &source) == 0 &&
            mbedtls_mpi_write_binary(&d, pair->private_key.data(), 32) == 0 &&
            mbedtls_mpi_write_binary(&q.X, pair->x.data(), 32) == 0 &&
            mbedtls_mpi_write_binary(&q.Y, pair->y.data(), 32) == 0;
  mbedtls_ecp_point_free(&q);
  mbedtls_mpi_free(&d);
  mbedtls_ecp_group_free(&group);
  return ok;
}

bool p256_dhkey(const Coordinate &private_key, const Coordinate &peer_x, const Coordinate &peer_y, Coordinate *dhkey,
                void (*random)(uint8_t *out, size_t length)) {
  RandomSource source = {random};
  mbedtls_ecp_group group;
  mbedtls_mpi d;
  mbedtls_mpi z;
  mbedtls_ecp_point peer;
  mbedtls_ecp_group_init(&group);
  mbedtls_mpi_init(&d);
  mbedtls_mpi_init(&z);
  mbedtls_ecp_point_init(&peer);
  // Z = 1 marks the point as affine, which the public key check expects. A peer point off the
  // curve ends here with false and dhkey untouched.
  bool ok = mbedtls_ecp_group_load(&group, MBEDTLS_ECP_DP_SECP256R1) == 0 &&
            mbedtls_mpi_read_binary(&d, private_key.data(), 32) == 0 &&
            mbedtls_mpi_read_binary(&peer.X, peer_x.data(), 32) == 0 &&
            mbedtls_mpi_read_binary(&peer.Y, peer_y.data(), 32) == 0 && mbedtls_mpi_lset(&peer.Z, 1) == 0 &&
            mbedtls_ecp_check_pubkey(&group, &peer) == 0;
  if (ok) {
    // The shared secret z is the X coordinate of the product. The random source only blinds the
    // computation and doesn't alter the result.
    ok = mbedtls_ecdh_compute_shared(&group, &z, &peer, &d, random_for_mbedtls, &source) == 0 &&
         mbedtls_mpi_write_binary(&z, dhkey->data(), 32) == 0;
  }
  // Reached on success and failure alike; the init calls above make freeing valid even for values
  // never filled.
  mbedtls_ecp_point_free(&peer);
  mbedtls_mpi_free(&z);
  mbedtls_mpi_free(&d);
  mbedtls_ecp_group_free(&group);
  return ok;
}

}  // namespace nwp_ble

// The CMAC above goes through mbedTLS's cipher layer, which brings its PSA
// core and with it mbedTLS's entropy hook. Programs that link the simulated
// network processor without the firmware's crypto layer (benchmarks, the
// radio's tests) get this one, from the network processor's generator; it is
// weak, so the firmware's own (the TRNG) wins wherever the firmware is
// linked. Defined here, in the object every CMAC user pulls in.
extern "C" __attribute__((weak)) int mbedtls_hardware_poll(void *, unsigned char *output, size_t len, size_t *olen) {
  // The whole request is filled in one go, so the length reported back equals len.
  nwp_random_bytes(output, len);
  *olen = len;
  return 0;
}
