// "crypto": the sub-commands that store keys (write, gen, gen_csr).
#include <stdio.h>
#include <string.h>

#include "cli/args.h"
#include "crypto_command_internal.h"
#include "vuno/heap.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace crypto_command_internal {

namespace {

const char kDefaultSubject[] = "CN=Default Subject, O=Default Org, C=Default Country";

// Overwrites a buffer that held key bytes in a way the compiler keeps.
void wipe(void *data, size_t size) {
  volatile uint8_t *bytes = static_cast<volatile uint8_t *>(data);
  for (size_t i = 0; i < size; i++) bytes[i] = 0;
}

// Stores `key` as `id` and prints its key line; the status is returned.
VunoHalCryptoStatus store(const VunoHalCryptoKey *key, VunoHalCryptoPartition partition, uint32_t id,
                          const char *name) {
  const VunoHalCryptoStatus status = vuno_hal_crypto_storage_write_ex(key, partition, id, nullptr);
  print_key_line(status, KeyName{partition, key->type, id}, name);
  return status;
}

}  // namespace

void run_write(const SubCommand &self, VunoString *args) {
  VunoHalCryptoPartition partition;
  if (!read_partition(self, args, &partition)) return;
  uint32_t type = 0, id = 0, wrap = 0;
  uint16_t size = 0;
  if (!read_u32(args, 10, &type) || !read_u32(args, 16, &id) || !read_u32(args, 16, &wrap) ||
      !read_u16(args, 10, &size)) {
    fail_with_usage(self);
    return;
  }
  if (size < 1 || size > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) {
    printf("Invalid data length\r\n");
    fail_with_usage(self);
    return;
  }
  vuno_string_trim(args, " \r\n\t");
  uint8_t *plain = static_cast<uint8_t *>(memmgr_malloc(size));
  if (!args_read_hex_bytes(args, plain, size)) {
    printf("Invalid data: %u bytes of hex text expected\r\n", static_cast<unsigned>(size));
    wipe(plain, size);
    memmgr_free(plain);
    fail_with_usage(self);
    return;
  }
  VunoHalCryptoKey *key = nullptr;
  const VunoHalCryptoStatus made = vuno_hal_crypto_key_init_raw(&key, type, plain, size);
  wipe(plain, size);
  memmgr_free(plain);
  if (made != VunoHalCryptoStatusOk) {
    printf("Invalid data length for selected key type\r\n");
    fail_with_usage(self);
    return;
  }
  if (wrap != 0) {
    printf("Wrapping the key\r\n");
    VunoHalCryptoKey *wrapped = nullptr;
    const VunoHalCryptoStatus status = vuno_hal_crypto_wrap_key(key, &wrapped);
    vuno_hal_crypto_key_free(key);
    if (status != VunoHalCryptoStatusOk) {
      if (status == VunoHalCryptoStatusUnavailable) {
        printf("Key wrapping is unavailable on this device\r\n");
      } else {
        printf("Wrapping failed: %d\r\n", static_cast<int>(status));
      }
      fail_with_usage(self);
      return;
    }
    key = wrapped;
  }
  const VunoHalCryptoStatus status = store(key, partition, id, "write");
  vuno_hal_crypto_key_free(key);
  if (status != VunoHalCryptoStatusOk) {
    fail_with_usage(self);
    return;
  }
  print_ret(true);
}

void run_gen(const SubCommand &self, VunoString *args) {
  VunoHalCryptoPartition partition;
  if (!read_partition(self, args, &partition)) return;
  uint32_t type = 0, id = 0, wrap = 0;
  if (!read_u32(args, 10, &type) || !read_u32(args, 16, &id) || !read_u32(args, 16, &wrap)) {
    fail_with_usage(self);
    return;
  }
  VunoHalCryptoKey *key = nullptr;
  const VunoHalCryptoStatus generated = vuno_hal_crypto_gen_random_key(&key, type);
  if (generated != VunoHalCryptoStatusOk) {
    if (generated == VunoHalCryptoStatusInvalidParameter) {
      printf("Error: Unsupported key type: %ld\r\n", static_cast<long>(type));
    } else {
      printf("Error: Failed to generate random buffer:: %d\r\n", static_cast<int>(generated));
    }
    print_ret(false);
    return;
  }
  if (type == VunoHalCryptoKeyTypeEcdsaPriv224 || type == VunoHalCryptoKeyTypeEcdsaPriv256) {
    VunoHalCryptoKey *pub = nullptr;
    if (vuno_hal_crypto_gen_asymmetric_pub_key(key, &pub) != VunoHalCryptoStatusOk) {
      printf("Error: Failed to generate public key\r\n");
      vuno_hal_crypto_key_free(key);
      print_ret(false);
      return;
    }
    const VunoHalCryptoStatus stored = vuno_hal_crypto_storage_write_ex(pub, partition, id, nullptr);
    const KeyName pub_name = {partition, pub->type, id};
    vuno_hal_crypto_key_free(pub);
    if (stored != VunoHalCryptoStatusOk) {
      printf("Error: Failed to write public key\r\n");
      show_status(stored, pub_name, "write");
      vuno_hal_crypto_key_free(key);
      return;
    }
    printf("Generated public key successfully\r\n");
  }
  if (wrap != 0) {
    VunoHalCryptoKey *wrapped = nullptr;
    const VunoHalCryptoStatus status = vuno_hal_crypto_wrap_key(key, &wrapped);
    vuno_hal_crypto_key_free(key);
    if (status != VunoHalCryptoStatusOk) {
      printf(status == VunoHalCryptoStatusUnavailable ? "Error: Key wrapping is unsupported\r\n"
                                                      : "Error: Key wrapping failed\r\n");
      print_ret(false);
      return;
    }
    key = wrapped;
  }
  const VunoHalCryptoStatus stored = vuno_hal_crypto_storage_write_ex(key, partition, id, nullptr);
  const KeyName name = {partition, key->type, id};
  vuno_hal_crypto_key_free(key);
  printf(stored == VunoHalCryptoStatusOk ? "Generated private key successfully\r\n"
                                         : "Error: Failed to write private key\r\n");
  show_status(stored, name, "write");
}

namespace {

// The keys gen_csr makes; each is freed at the end, whatever happened.
struct CsrKeys {
  VunoHalCryptoKey *key = nullptr;
  VunoHalCryptoKey *pub = nullptr;
  VunoHalCryptoKey *csr = nullptr;
  VunoHalCryptoKey *wrapped = nullptr;
};

bool make_and_store_csr(VunoHalCryptoPartition partition, uint32_t id, const char *subject, CsrKeys *keys) {
  VunoHalCryptoKey *made = nullptr;
  const VunoHalCryptoStatus generated = vuno_hal_crypto_gen_random_key(&made, VunoHalCryptoKeyTypeEcdsaPriv256);
  if (generated != VunoHalCryptoStatusOk) {
    printf("Error: Failed to generate random key: %d\r\n", static_cast<int>(generated));
    return false;
  }
  keys->key = made;
  if (vuno_hal_crypto_gen_asymmetric_pub_key(keys->key, &made) != VunoHalCryptoStatusOk) {
    printf("Error: Failed to generate public key\r\n");
    return false;
  }
  keys->pub = made;
  if (store(keys->pub, partition, id, "write pub key") != VunoHalCryptoStatusOk) {
    printf("Error: Failed to save public key\r\n");
    return false;
  }
  printf("Generated public key successfully\r\n");
  if (vuno_hal_crypto_gen_csr_der_ecdsa256(keys->key, &made, subject) != VunoHalCryptoStatusOk) {
    printf("Error: Failed to generate CSR\r\n");
    return false;
  }
  keys->csr = made;
  if (store(keys->csr, partition, id, "write CSR") != VunoHalCryptoStatusOk) {
    printf("Error: Failed to save CSR\r\n");
    return false;
  }
  printf("Generated CSR successfully\r\n");
  // The private key is stored wrapped where the NWP can wrap it, else as
  // it is.
  const VunoHalCryptoStatus wrapped = vuno_hal_crypto_wrap_key(keys->key, &made);
  if (wrapped == VunoHalCryptoStatusOk) {
    keys->wrapped = made;
  } else if (wrapped == VunoHalCryptoStatusUnavailable) {
    printf("Key wrapping is unsupported\r\n");
  } else {
    printf("Error wrapping key: %d\r\n", static_cast<int>(wrapped));
  }
  const VunoHalCryptoKey *stored = keys->wrapped != nullptr ? keys->wrapped : keys->key;
  if (store(stored, partition, id, "write private key") != VunoHalCryptoStatusOk) {
    printf("Error: Failed to save private key\r\n");
    return false;
  }
  printf("Generated private key successfully\r\n");
  return true;
}

}  // namespace

void run_gen_csr(const SubCommand &self, VunoString *args) {
  VunoHalCryptoPartition partition;
  if (!read_partition(self, args, &partition)) return;
  uint32_t id = 0, reserved = 0;
  if (!read_u32(args, 16, &id) || !read_u32(args, 16, &reserved)) {
    fail_with_usage(self);
    return;
  }
  // The subject is the rest of the line: a distinguished name holds spaces.
  VunoString *subject = vuno_string_alloc();
  if (!args_read_rest_and_trim(args, subject)) {
    printf("Warning: Subject name is required for CSR generation\r\n");
    vuno_string_set_str(subject, kDefaultSubject);
    printf("Using default subject name: %s\r\n", kDefaultSubject);
  }
  CsrKeys keys;
  const bool ok = make_and_store_csr(partition, id, vuno_string_get_cstr(subject), &keys);
  VunoHalCryptoKey *const made[] = {keys.key, keys.pub, keys.csr, keys.wrapped};
  for (VunoHalCryptoKey *key : made) {
    if (key != nullptr) vuno_hal_crypto_key_free(key);
  }
  vuno_string_free(subject);
  print_ret(ok);
}

}  // namespace crypto_command_internal
