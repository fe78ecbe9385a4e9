// Everything the factory writes into a device's key store, as records in
// slot order: the AES check keys, the device's own AES keys, the TLS and
// service identities with their certificates, and the Matter records.
//
// Host-side only. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "provisioning/factory_pki.h"
#include "provisioning/key_store_image.h"

namespace provisioning {

struct FactoryOptions {
  std::string serial_number = "VUNO-0001";
  uint16_t vendor_id = 0xFFF1;  // Matter's test vendor
  uint16_t product_id = 0x8000;
  uint32_t setup_passcode = 20202021;
  uint16_t discriminator = 3840;
  uint32_t spake2p_iterations = 1000;
  uint16_t manufacturing_year = 2026;
  uint8_t manufacturing_month = 1;
  uint8_t manufacturing_day = 1;
};

// The SPAKE2+ verifier of Matter commissioning for `passcode`: w0 (32 bytes)
// followed by L = w1·G (65 bytes), from PBKDF2-HMAC-SHA256 of the passcode.
bool spake2p_verifier(uint32_t passcode, const Bytes &salt, uint32_t iterations, Bytes *verifier,
                      std::string *error);

// The records of one device. `own_aes_keys` are the device's AES-256 keys of
// ids 5 and 6 (32 bytes each), `spake2p_salt` the commissioning salt.
bool build_factory_records(const FactoryOptions &options, const FactoryPki &pki, const Bytes own_aes_keys[2],
                           const Bytes &spake2p_salt, std::vector<FactoryRecord> *records, std::string *error);

// Checks that every AES check key makes its expected ciphertext, so that a
// device is never provisioned with keys its verification would refuse.
bool check_aes_constants(std::string *error);

// The whole run: a fresh PKI in `workdir`, the records, the checks, and the
// key store written into the chip flash image at `image_path`.
bool provision_device(const FactoryOptions &options, const std::string &workdir, const std::string &image_path,
                      std::string *error);

}  // namespace provisioning
