// "nvm_test": opens a nested shell (prompt "nvm_test") on the command's
// pipe whose commands exercise the NVM wrapper through the record "nvm":
//   test            write, read back and delete a data object and a
//                   counter under the tool's own keys (NvmTestKeyData,
//                   NvmTestKeyCounter), leaving every other key alone
//   write KEY HEX   store up to NVM_TEST_MAX_DATA bytes under KEY
//   read KEY        print the object under KEY, byte by byte
//   del KEY         delete the object under KEY
//   erase           delete every object (nvm_erase_all)
//   purge           erase the store's whole flash region (nvm_purge_all)
// Keys are integers (decimal, or hex with 0x) and not negative.
#pragma once

#include "cli/registry.h"

#ifdef __cplusplus
extern "C" {
#endif

// Largest object `write` stores.
#define NVM_TEST_MAX_DATA 100u

// The command-table entry. Runs in its own command thread; waits for the
// record "nvm". Thread-safe; NOT interrupt-safe.
void nvm_test(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
