// The NVM key-value wrapper: every numbered object the system keeps in flash
// goes through it to NVM3's default instance (40 KB at 0x083F5000).
//
// One mutex serialises every NVM3 call (NVM3 takes it through its lock
// hooks). The wrapper is reached through the record "nvm", which exists
// once the start hook has opened the store. Every call returns true exactly
// when NVM3 answered 0; a missing key, the wrong object kind, a size
// mismatch and a full store all give false. A null Nvm, or a null buffer or
// cell where the call names one, is fatal.
//
// Every call: thread-safe (the wrapper's mutex); NOT interrupt-safe (it
// waits for the mutex).
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Nvm Nvm;

// The key space (NVM3 object keys).
typedef enum {
  NvmKeyRangeMin = 0x00000,
  NvmKeyRangeUser1Min = 0x10000,
  NvmTestKeyData = 0x10000,
  NvmKeyBlePairingData = 0x10001,  // the BLE bond, 116 bytes
  NvmKeyCryptoAccessMode = 0x10002,  // counter: the key store's access mode
  // The NVM test tool's counter: a key of its own, so that its self-test
  // never overwrites the BLE bond or the access mode.
  NvmTestKeyCounter = 0x10003,
  NvmKeyRangeUser1Max = 0x87000,
  NvmKeyRangeUser2Min = 0x88000,
  NvmKeyRangeMax = 0x1000000,
} NvmKey;

// Whether `key` holds an object; its size in bytes goes to `length` unless
// that is null.
bool nvm_exists(Nvm *nvm, uint32_t key, size_t *length);
// Reads the whole object; `length` must be its size.
bool nvm_read(Nvm *nvm, uint32_t key, void *data, size_t length);
// Reads `length` bytes from `offset` of the object.
bool nvm_read_partial(Nvm *nvm, uint32_t key, void *data, size_t offset, size_t length);
// Writes (replaces) a data object.
bool nvm_write(Nvm *nvm, uint32_t key, const void *data, size_t length);
bool nvm_read_counter(Nvm *nvm, uint32_t key, uint32_t *value);
bool nvm_write_counter(Nvm *nvm, uint32_t key, uint32_t value);
// Adds one; the new value goes to `new_value` unless that is null.
bool nvm_increment_counter(Nvm *nvm, uint32_t key, uint32_t *new_value);
bool nvm_delete(Nvm *nvm, uint32_t key);
// Deletes every object of the store.
bool nvm_erase_all(Nvm *nvm);
// Erases the store's whole flash region through the network processor and
// opens the store again on the empty region, all under the wrapper's lock.
bool nvm_purge_all(Nvm *nvm);

// The start hook: waits for "wifi" (the network processor runs), opens the
// store and creates the record "nvm". Once, in its hook thread; a second
// call or a store that will not open is fatal.
void nvm_on_system_start(void);

#ifdef __cplusplus
}
#endif
