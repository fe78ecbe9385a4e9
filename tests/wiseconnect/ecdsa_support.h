// ECDSA helpers of the tests: requests as the firmware's crypto layer makes
// them, a public key derived independently of the engine, DER of (r, s).
#pragma once

#include "nwp_test_support.h"
#include "sl_si91x_ecdsa.h"

// Scalar size of an SDK curve: 28 or 32.
size_t scalar_size(uint8_t curve_id);

// The uncompressed public point of `scalar` on `curve_id` (0x04, X, Y).
Bytes public_key_of(uint8_t curve_id, const Bytes &scalar);

// ASN.1 DER SEQUENCE { INTEGER r, INTEGER s } of big-endian r and s.
Bytes der_signature(const Bytes &r, const Bytes &s);

sl_si91x_ecdsa_config_t sign_request(uint8_t curve_id, uint8_t sha_mode, const Bytes &key,
                                     const Bytes &message, uint8_t capacity = 72);
sl_si91x_ecdsa_config_t verify_request(uint8_t curve_id, uint8_t sha_mode, const Bytes &public_key,
                                       const Bytes &message, const Bytes &signature);
