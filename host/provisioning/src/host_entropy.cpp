// mbedTLS's entropy source on the factory host (mbedTLS's PSA core is
// linked in with the key parser): the host's random device.
#include <cstddef>
#include <fstream>

extern "C" int mbedtls_hardware_poll(void *, unsigned char *output, size_t len, size_t *olen) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  random.read(reinterpret_cast<char *>(output), static_cast<std::streamsize>(len));
  *olen = random ? len : 0;
  return random ? 0 : -1;
}
