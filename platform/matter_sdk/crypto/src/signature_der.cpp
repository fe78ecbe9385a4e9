// ECDSA signatures between DER (SEQUENCE of two INTEGERs) and raw (r || s).
#include <string.h>

#include "matter/crypto/crypto_pal.h"

namespace chip {
namespace Crypto {
namespace {

// Writes one non-negative INTEGER of `length` big-endian bytes; returns the
// bytes written, or 0 when `room` is too small.
size_t WriteInteger(const uint8_t *value, size_t length, uint8_t *out, size_t room) {
  // DER wants the shortest form, so leading zeros go, but one byte is kept: a zero value becomes
  // 02 01 00.
  while (length > 1 && value[0] == 0) {
    ++value;
    --length;
  }
  // INTEGER is signed, so a set top bit would read as negative and needs a zero byte in front. A
  // 32-byte value starting with 0x80 takes 2 + 1 + 32 = 35 bytes.
  const bool pad = (value[0] & 0x80) != 0;
  const size_t total = 2 + (pad ? 1 : 0) + length;
  if (total > room) return 0;
  out[0] = 0x02;
  out[1] = static_cast<uint8_t>(length + (pad ? 1 : 0));
  size_t at = 2;
  if (pad) out[at++] = 0;
  memcpy(out + at, value, length);
  return total;
}

// Reads one INTEGER at `in` into `fe_length` bytes, left-padded with zeros.
bool ReadInteger(const uint8_t *&in, const uint8_t *end, uint8_t *out, size_t fe_length) {
  if (end - in < 2 || in[0] != 0x02) return false;
  size_t length = in[1];
  const uint8_t *value = in + 2;
  // Only one-byte lengths get through: the caller limits the sequence to 127 bytes, so at most 125
  // remain here and an octet of 0x80 or more is too long.
  if (length == 0 || length > static_cast<size_t>(end - value)) return false;
  in = value + length;
  // The cursor has already moved past the whole encoded value, so dropping zeros here affects only
  // the copy. A 33-byte value with a sign byte shrinks to 32 and fits; a zero value shrinks to
  // nothing and the output is all zeros.
  while (length > 0 && value[0] == 0) {
    ++value;
    --length;
  }
  if (length > fe_length) return false;
  memset(out, 0, fe_length - length);
  memcpy(out + fe_length - length, value, length);
  return true;
}

}  // namespace

CHIP_ERROR EcdsaRawSignatureToAsn1(size_t fe_length, const ByteSpan &raw_sig, MutableByteSpan &out_asn1_sig) {
  VerifyOrReturnError(fe_length > 0 && raw_sig.size() == 2 * fe_length, CHIP_ERROR_INVALID_ARGUMENT);
  // Sized for two 32-byte values that each need a sign byte: 70 bytes. That also keeps the
  // sequence length below 128, so one length octet is enough and the result is at most 72 bytes.
  uint8_t body[2 * (3 + kP256_FE_Length)];
  VerifyOrReturnError(fe_length <= kP256_FE_Length, CHIP_ERROR_INVALID_ARGUMENT);
  const size_t r = WriteInteger(raw_sig.data(), fe_length, body, sizeof body);
  const size_t s = WriteInteger(raw_sig.data() + fe_length, fe_length, body + r, sizeof body - r);
  VerifyOrReturnError(r > 0 && s > 0, CHIP_ERROR_INTERNAL);
  const size_t total = 2 + r + s;
  VerifyOrReturnError(out_asn1_sig.size() >= total, CHIP_ERROR_BUFFER_TOO_SMALL);
  out_asn1_sig.data()[0] = 0x30;
  out_asn1_sig.data()[1] = static_cast<uint8_t>(r + s);
  memcpy(out_asn1_sig.data() + 2, body, r + s);
  out_asn1_sig.reduce_size(total);
  return CHIP_NO_ERROR;
}

CHIP_ERROR EcdsaAsn1SignatureToRaw(size_t fe_length, const ByteSpan &asn1_sig, MutableByteSpan &out_raw_sig) {
  VerifyOrReturnError(fe_length > 0 && fe_length <= kP256_FE_Length, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(out_raw_sig.size() >= 2 * fe_length, CHIP_ERROR_BUFFER_TOO_SMALL);
  const uint8_t *in = asn1_sig.data();
  const uint8_t *end = in + asn1_sig.size();
  VerifyOrReturnError(asn1_sig.size() >= 2 && in[0] == 0x30 && in[1] < 0x80, CHIP_ERROR_INVALID_ARGUMENT);
  // The sequence must fill the input exactly; bytes after it are rejected.
  VerifyOrReturnError(static_cast<size_t>(in[1]) == asn1_sig.size() - 2, CHIP_ERROR_INVALID_ARGUMENT);
  in += 2;
  // Both integers are parsed into a local buffer first, so the caller's span stays untouched if
  // either is malformed.
  uint8_t raw[2 * kP256_FE_Length];
  VerifyOrReturnError(ReadInteger(in, end, raw, fe_length), CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(ReadInteger(in, end, raw + fe_length, fe_length), CHIP_ERROR_INVALID_ARGUMENT);
  // ReadInteger advances the cursor, so anything left after the second integer shows up here.
  VerifyOrReturnError(in == end, CHIP_ERROR_INVALID_ARGUMENT);
  memcpy(out_raw_sig.data(), raw, 2 * fe_length);
  out_raw_sig.reduce_size(2 * fe_length);
  return CHIP_NO_ERROR;
}

}  // namespace Crypto
}  // namespace chip
