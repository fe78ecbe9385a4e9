// What the sub-commands of "crypto" share: argument readers, the status
// and result lines and the usage lines. All on the command's thread.
#pragma once

#include <stdint.h>

#include "vuno/string.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace crypto_command_internal {

// One sub-command: its word, the argument text of its usage line, and its
// body. A body returns nothing: it prints its own "RET:" line.
struct SubCommand {
  const char *word;
  const char *usage;  // the whole usage line, "crypto <word> ..."
  void (*run)(const SubCommand &self, VunoString *args);
};

// The key a result line names.
struct KeyName {
  uint32_t partition;
  uint32_t type;
  uint32_t id;
};

// Reads the next word as an unsigned number of `base` into `value`; false
// when there is none or it is not wholly a number that fits.
bool read_u32(VunoString *args, uint8_t base, uint32_t *value);
bool read_u16(VunoString *args, uint8_t base, uint16_t *value);
// Reads the partition word. False when it is missing or not 0 or 1; the
// sub-command's usage (or the partition usage) and "RET: 1" are printed.
bool read_partition(const SubCommand &command, VunoString *args, VunoHalCryptoPartition *partition);

const char *status_text(VunoHalCryptoStatus status);
const char *partition_name(VunoHalCryptoPartition partition);
// The enumerator name of a key type, "Unknown type" past 15.
const char *type_name(uint32_t type);

// "Key P:T:ID NAME SUCCESS" or "Key P:T:ID NAME ERROR: <status text>".
void print_key_line(VunoHalCryptoStatus status, const KeyName &key, const char *name);
// The key line and then "RET: 0" or "RET: 1".
void show_status(VunoHalCryptoStatus status, const KeyName &key, const char *name);
// "RET: 0" or "RET: 1".
void print_ret(bool ok);
// The sub-command's usage line and "RET: 1".
void fail_with_usage(const SubCommand &command);
// Bytes as "%02x " 32 to a line, each line led by its address (`base` plus
// the offset).
void print_hex_lines(const uint8_t *data, uint32_t size, uint32_t base);

void run_write(const SubCommand &self, VunoString *args);
void run_gen(const SubCommand &self, VunoString *args);
void run_gen_csr(const SubCommand &self, VunoString *args);

}  // namespace crypto_command_internal
