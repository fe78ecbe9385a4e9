// "crypto": inspects and maintains the key store and the raw NWP flash
// under it, for a person at the command line and for scripts on the host.
//
//   crypto dump                             the key area, hex, 32 bytes a line
//   crypto wipe PART                        erase a partition
//   crypto write PART TYPE ID WRAP SIZE HEX store a key (wrapped when WRAP is 1)
//   crypto read PART TYPE ID                a stored slot, header and data
//   crypto gen PART TYPE ID WRAP            a random key (and its public key)
//   crypto gen_csr PART ID RESERVED SUBJECT a P-256 key, its public key and CSR
//   crypto list PART                        every slot of a partition
//   crypto protect [0|1]                    show or set the read-only mode
//
// PART is 0 (Main) or 1 (User); TYPE and SIZE are decimal, ID, WRAP and
// RESERVED hexadecimal; SUBJECT is the rest of the line. Every
// sub-command ends with the line "RET: 0" (success) or "RET: 1".
//
// The dump and the reads print key material as it is stored: the key
// backup gives the host the same bytes by design.
#pragma once

#include "cli/registry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table entry. Runs in its own command thread; waits for the
// record "wifi" (the NWP runs). Writes and wipes must not run concurrently
// with other key-store writers. Thread-safe; NOT interrupt-safe.
void crypto_command(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
