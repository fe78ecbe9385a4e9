// The shared P-256 group of the stand-in and conversions between
// TinyCrypt's forms and mbedTLS numbers and points.
#pragma once

#include "mbedtls/ecp.h"
#include "tinycrypt/ecc.h"

namespace tinycrypt {

// The group, loaded (and its generator's table made) on first use.
const mbedtls_ecp_group &group();
// mbedTLS's random callback over the installed random hook; null when no
// hook is installed (mbedTLS then blinds with its own generator).
int (*rng_or_null())(void *, unsigned char *, size_t);

// Big-endian bytes and native words to numbers and points, and back.
bool read_point_bytes(mbedtls_ecp_point &point, const uint8_t *xy);
bool write_point_bytes(const mbedtls_ecp_point &point, uint8_t *xy);
bool read_point_native(mbedtls_ecp_point &point, const uECC_word_t *native);
bool write_point_native(const mbedtls_ecp_point &point, uECC_word_t *native);
bool read_native(mbedtls_mpi &number, const uECC_word_t *native, int words);
bool write_native(const mbedtls_mpi &number, uECC_word_t *native, int words);

// Scoped mbedTLS numbers and points.
struct Mpi {
  Mpi() { mbedtls_mpi_init(&value); }
  ~Mpi() { mbedtls_mpi_free(&value); }
  Mpi(const Mpi &) = delete;
  Mpi &operator=(const Mpi &) = delete;
  mbedtls_mpi value;
};

struct Point {
  Point() { mbedtls_ecp_point_init(&value); }
  ~Point() { mbedtls_ecp_point_free(&value); }
  Point(const Point &) = delete;
  Point &operator=(const Point &) = delete;
  mbedtls_ecp_point value;
};

}  // namespace tinycrypt
