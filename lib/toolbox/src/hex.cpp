#include "toolbox/hex.h"

#include "vuno/check.h"

extern "C" {

bool hex_char_to_hex_nibble(char c, uint8_t* nibble) {
  vuno_check(nibble != nullptr);
  if (c >= '0' && c <= '9') {
    *nibble = static_cast<uint8_t>(c - '0');
  } else if (c >= 'A' && c <= 'F') {
    *nibble = static_cast<uint8_t>(c - 'A' + 10);
  } else if (c >= 'a' && c <= 'f') {
    *nibble = static_cast<uint8_t>(c - 'a' + 10);
  } else {
    return false;
  }
  return true;
}

bool hex_char_to_uint8(char hi, char low, uint8_t* value) {
  vuno_check(value != nullptr);
  uint8_t high_nibble = 0;
  uint8_t low_nibble = 0;
  if (!hex_char_to_hex_nibble(hi, &high_nibble) || !hex_char_to_hex_nibble(low, &low_nibble)) {
    return false;
  }
  *value = static_cast<uint8_t>(high_nibble * 16 + low_nibble);
  return true;
}

bool hex_string_to_bytes(const VunoString* string, uint8_t* bytes, size_t bytes_count,
                         size_t* bytes_written) {
  vuno_check(string != nullptr);
  vuno_check(bytes != nullptr);
  if (bytes_written != nullptr) *bytes_written = 0;

  const char* text = vuno_string_get_cstr(string);
  size_t pairs = vuno_string_size(string) / 2;
  if (pairs > bytes_count) pairs = bytes_count;

  for (size_t i = 0; i < pairs; ++i) {
    if (!hex_char_to_uint8(text[2 * i], text[2 * i + 1], &bytes[i])) return false;
    if (bytes_written != nullptr) ++*bytes_written;
  }
  return pairs > 0;
}

}  // extern "C"
