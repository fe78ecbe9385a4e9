// The factory's test PKI, made fresh per device with the openssl command:
// a root CA, an intermediate CA, the device's TLS identity (key, request and
// certificate), three service identities, and a Matter attestation chain
// (PAA, PAI, DAC). Certificates are DER; keys are raw P-256 scalars with
// their uncompressed public points.
//
// Host-side only. Not thread-safe (it works in one folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace provisioning {

using Bytes = std::vector<uint8_t>;

struct KeyPair {
  Bytes private_key;  // 32 bytes
  Bytes public_key;   // 65 bytes: 0x04, X, Y
};

struct FactoryPki {
  Bytes root_certificate;
  Bytes intermediate_certificate;
  KeyPair device_key;
  Bytes device_csr;
  Bytes device_certificate;
  KeyPair service_keys[3];
  Bytes service_certificates[3];
  Bytes paa_certificate;
  Bytes pai_certificate;
  KeyPair dac_key;
  Bytes dac_certificate;
};

// Makes the PKI in `workdir` (which must exist; the files stay there) for
// the device `serial_number`, Matter vendor `vendor_id` and product
// `product_id`. False with `error` (openssl's complaint included) on failure.
bool make_factory_pki(const std::string &workdir, const std::string &serial_number, uint16_t vendor_id,
                      uint16_t product_id, FactoryPki *pki, std::string *error);

// Random bytes from openssl.
bool random_bytes(const std::string &workdir, size_t count, Bytes *out, std::string *error);

// Reads a whole file.
bool read_file(const std::string &path, Bytes *out);

}  // namespace provisioning
