// The key-store verification: is the key store of this device complete,
// and are its own AES check keys the right ones? It only reads.
//
// Thread-safe (it reads the store and uses its own handles); not
// interrupt-safe (it blocks on the NWP).
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// True when every expected key is stored exactly once in the Main partition
// and each AES check key encrypts the fixed block to its expected
// ciphertext. Every problem is logged at Error under "CryptoBackupVerify".
bool crypto_backup_verify_enclave(void);
// The same, as the device information calls it.
bool vuno_hal_info_verify_crypto_enclave(void);

#ifdef __cplusplus
}
#endif
