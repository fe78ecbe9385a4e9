// "crypto": the dispatch, the shared printers and the sub-commands that
// only read or erase (dump, wipe, read, list, protect).
#include "crypto_command.h"

#include <stdio.h>
#include <string.h>

#include "cli/args.h"
#include "crypto_command_internal.h"
#include "sl_si91x_common_flash.h"
#include "toolbox/strint.h"
#include "vuno/heap.h"
#include "vuno/record.h"

namespace crypto_command_internal {

namespace {

constexpr uint32_t kDumpStart = 0x0000;
constexpr uint32_t kDumpEnd = 0x5000;  // Main and User, 20 KiB
constexpr uint32_t kDumpBlock = 1024;
constexpr uint32_t kBytesPerLine = 32;

const char kPartitionUsage[] = "<partition> 0-partition_main, 1-partition_user";

bool read_number(VunoString *args, uint8_t base, uint32_t limit, uint32_t *value) {
  VunoString *word = vuno_string_alloc();
  bool ok = args_read_string_and_trim(args, word);
  if (ok) {
    char *end = nullptr;
    uint32_t parsed = 0;
    ok = strint_to_uint32(vuno_string_get_cstr(word), &end, &parsed, base) == StrintParseNoError &&
         *end == '\0' && parsed <= limit;
    if (ok) *value = parsed;
  }
  vuno_string_free(word);
  return ok;
}

}  // namespace

bool read_u32(VunoString *args, uint8_t base, uint32_t *value) { return read_number(args, base, UINT32_MAX, value); }

bool read_u16(VunoString *args, uint8_t base, uint16_t *value) {
  uint32_t wide = 0;
  if (!read_number(args, base, UINT16_MAX, &wide)) return false;
  *value = static_cast<uint16_t>(wide);
  return true;
}

bool read_partition(const SubCommand &command, VunoString *args, VunoHalCryptoPartition *partition) {
  VunoString *word = vuno_string_alloc();
  if (!args_read_string_and_trim(args, word)) {
    vuno_string_free(word);
    fail_with_usage(command);
    return false;
  }
  char *end = nullptr;
  uint32_t value = 0;
  const bool number = strint_to_uint32(vuno_string_get_cstr(word), &end, &value, 10) == StrintParseNoError &&
                      *end == '\0';
  if (!number || value >= VunoHalCryptoPartitionMax) {
    char name[24];
    snprintf(name, sizeof name, "crypto %s", command.word);
    cli_print_usage(name, kPartitionUsage, vuno_string_get_cstr(word));
    printf("\r\n");
    print_ret(false);
    vuno_string_free(word);
    return false;
  }
  vuno_string_free(word);
  *partition = static_cast<VunoHalCryptoPartition>(value);
  return true;
}

const char *status_text(VunoHalCryptoStatus status) {
  switch (status) {
    case VunoHalCryptoStatusOk:
      return "Success";
    case VunoHalCryptoStatusFail:
      return "Fail";
    case VunoHalCryptoStatusFailWrite:
      return "Write error";
    case VunoHalCryptoStatusStorageFull:
      return "Storage full";
    case VunoHalCryptoStatusDuplicate:
      return "Duplicate key";
    case VunoHalCryptoStatusNotFound:
      return "Key not found";
    case VunoHalCryptoStatusErrorCrc:
      return "CRC error";
    case VunoHalCryptoStatusErrorAccess:
      return "Access denied";
    default:
      return "Unknown error";
  }
}

const char *partition_name(VunoHalCryptoPartition partition) {
  return partition == VunoHalCryptoPartitionMain ? "partition_main" : "partition_user";
}

const char *type_name(uint32_t type) {
  static const char *const kNames[] = {
      "VunoHalCryptoKeyTypeAes128",          "VunoHalCryptoKeyTypeAes192",
      "VunoHalCryptoKeyTypeAes256",          "VunoHalCryptoKeyTypeHmacSha1",
      "VunoHalCryptoKeyTypeHmacSha256",      "VunoHalCryptoKeyTypeHmacSha384",
      "VunoHalCryptoKeyTypeHmacSha512",      "VunoHalCryptoKeyTypeEcdsaPriv224",
      "VunoHalCryptoKeyTypeEcdsaPriv256",    "VunoHalCryptoKeyTypeEcdsaPub224",
      "VunoHalCryptoKeyTypeEcdsaPub256",     "VunoHalCryptoKeyTypeCsrDerEcdsa256",
      "VunoHalCryptoKeyTypeCrtDerEcdsa256",  "VunoHalCryptoKeyTypeMatterAttestation",
      "VunoHalCryptoKeyTypeMatterSetup",     "VunoHalCryptoKeyTypeMatterDeviceInfo",
  };
  return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "Unknown type";
}

void print_key_line(VunoHalCryptoStatus status, const KeyName &key, const char *name) {
  printf("Key %d:%d:%lX %s ", static_cast<int>(key.partition), static_cast<int>(key.type),
         static_cast<unsigned long>(key.id), name);
  if (status == VunoHalCryptoStatusOk) {
    printf("SUCCESS\r\n");
  } else {
    printf("ERROR: %s\r\n", status_text(status));
  }
}

void show_status(VunoHalCryptoStatus status, const KeyName &key, const char *name) {
  print_key_line(status, key, name);
  print_ret(status == VunoHalCryptoStatusOk);
}

void print_ret(bool ok) { printf("RET: %d\r\n", ok ? 0 : 1); }

void fail_with_usage(const SubCommand &command) {
  printf("%s\r\n", command.usage);
  print_ret(false);
}

void print_hex_lines(const uint8_t *data, uint32_t size, uint32_t base) {
  for (uint32_t offset = 0; offset < size; offset++) {
    if (offset % kBytesPerLine == 0) printf("%08lx: ", static_cast<unsigned long>(base + offset));
    printf("%02x ", data[offset]);
    if (offset % kBytesPerLine == kBytesPerLine - 1 || offset + 1 == size) printf("\r\n");
  }
}

namespace {

void run_dump(const SubCommand &, VunoString *) {
  uint8_t *block = static_cast<uint8_t *>(memmgr_malloc(kDumpBlock));
  bool ok = true;
  for (uint32_t address = kDumpStart; address < kDumpEnd && ok; address += kDumpBlock) {
    printf("Read data from NWP flash address:: 0x%08lx\r\n", static_cast<unsigned long>(address));
    const sl_status_t status = sl_si91x_command_to_read_common_flash(address, kDumpBlock, block);
    if (status != SL_STATUS_OK) {
      printf("Error: Failed to read from NWP flash:: 0x%08lx\r\n", static_cast<unsigned long>(status));
      ok = false;
    } else {
      print_hex_lines(block, kDumpBlock, address);
    }
  }
  memmgr_free(block);
  print_ret(ok);
}

void run_wipe(const SubCommand &self, VunoString *args) {
  VunoHalCryptoPartition partition;
  if (!read_partition(self, args, &partition)) return;
  const VunoHalCryptoStatus status = vuno_hal_crypto_storage_wipe(partition);
  if (status == VunoHalCryptoStatusOk) {
    printf("Wipe NWP flash %s\r\n", partition_name(partition));
  } else {
    printf("Error: Failed to wipe NWP flash %s: %s\r\n", partition_name(partition), status_text(status));
  }
  print_ret(status == VunoHalCryptoStatusOk);
}

void run_read(const SubCommand &self, VunoString *args) {
  VunoHalCryptoPartition partition;
  if (!read_partition(self, args, &partition)) return;
  KeyName name = {partition, 0, 0};
  if (!read_u32(args, 10, &name.type) || !read_u32(args, 16, &name.id)) {
    fail_with_usage(self);
    return;
  }
  VunoHalCryptoKey *key = nullptr;
  VunoHalCryptoKeySlot slot;
  const VunoHalCryptoStatus status = vuno_hal_crypto_storage_read_ex(&key, &slot, partition, name.type, name.id);
  if (status == VunoHalCryptoStatusOk) {
    const VunoHalCryptoKeySlotHeader &header = slot.header;
    printf("partition: %d\r\n", static_cast<int>(slot.address.partition));
    printf("magic_number: 0x%08lx\r\n", static_cast<unsigned long>(header.magic_number));
    printf("key_reserved: 0x%04X\r\n", static_cast<unsigned>(header.reserved));
    printf("key_size: %d\r\n", static_cast<int>(header.size));
    printf("key_type: %ld\r\n", static_cast<long>(header.type));
    printf("key_type_name: %s\r\n", type_name(header.type));
    printf("key_flags: 0x%08lX\r\n", static_cast<unsigned long>(header.flags));
    printf("key_id: 0x%08lX\r\n", static_cast<unsigned long>(header.id));
    printf("key_reserved1: 0x%08lX\r\n", static_cast<unsigned long>(header.reserved1));
    printf("key_crc32: 0x%08lX\r\n", static_cast<unsigned long>(header.crc32));
    printf("key_data:\r\n");
    print_hex_lines(key->data, key->length, 0);
    vuno_hal_crypto_key_free(key);
  }
  show_status(status, name, "read");
}

void run_list(const SubCommand &self, VunoString *args) {
  VunoHalCryptoPartition partition;
  if (!read_partition(self, args, &partition)) return;
  printf("\t<part>\t<type>\t<id>\r\n");
  VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(partition);
  for (;;) {
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot slot;
    const VunoHalCryptoStatus status = vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot);
    if (status == VunoHalCryptoStatusOk) {
      printf("key:\t%d\t%d\t0x%08lX\r\n", static_cast<int>(slot.address.partition),
             static_cast<int>(slot.header.type), static_cast<unsigned long>(slot.header.id));
      vuno_hal_crypto_key_free(key);
      continue;
    }
    if (status == VunoHalCryptoStatusStorageFull || status == VunoHalCryptoStatusNotFound) {
      print_ret(true);
    } else {
      // A damaged slot ends the walk; the slots behind it cannot be read.
      show_status(status, KeyName{partition, 0, 0}, "read");
    }
    return;
  }
}

void run_protect(const SubCommand &self, VunoString *args) {
  if (!vuno_string_empty(args)) {
    uint32_t readonly = 0;
    if (!read_u32(args, 10, &readonly) || readonly > 1) {
      fail_with_usage(self);
      return;
    }
    const VunoHalCryptoStatus status = vuno_hal_crypto_storage_set_access_mode(
        readonly != 0 ? VunoHalCryptoStorageAccessModeReadOnly : VunoHalCryptoStorageAccessModeReadWrite);
    if (status != VunoHalCryptoStatusOk) {
      printf("Cannot set write protect flag: %s\r\n", status_text(status));
      print_ret(false);
      return;
    }
  }
  const bool writable = vuno_hal_crypto_storage_get_access_mode() == VunoHalCryptoStorageAccessModeReadWrite;
  printf("Storage access mode is: %s\r\n", writable ? "read-write" : "read-only");
  print_ret(true);
}

const SubCommand kSubCommands[] = {
    {"protect", "crypto protect <readonly: 0 or 1> Set or clear crypto storage read-only mode.", run_protect},
    {"wipe", "crypto wipe <partition> Clear crypto storage.", run_wipe},
    {"dump", "crypto dump Dump crypto storage.", run_dump},
    {"read", "crypto read <partition> <type> <id: in HEX> Read key from NWP flash.", run_read},
    {"write",
     "crypto write <partition> <type> <id: in HEX> <wrap: 0 or 1> <size> <data: in Byte> Write key to NWP flash",
     run_write},
    {"gen", "crypto gen <partition> <type> <id: in HEX> <wrap: 0 or 1> Generate key from NWP flash", run_gen},
    {"gen_csr",
     "crypto gen_csr <partition> <id: in HEX> <reserved: in HEX> <subject_name> Generate CSR from NWP flash",
     run_gen_csr},
    {"list", "crypto list <partition> List keys from NWP flash", run_list},
};

void print_usage() {
  printf("Usage:\r\n");
  printf("crypto <cmd> <args>\r\n");
  printf("Cmd list:\r\n");
  for (const SubCommand &command : kSubCommands) printf("\t%s\r\n", command.usage);
  printf("\t\t<partition> 0-partition_main, 1-partition_user.\r\n");
}

}  // namespace

}  // namespace crypto_command_internal

extern "C" void crypto_command(PipeSide *, VunoString *args, void *) {
  using namespace crypto_command_internal;
  (void)vuno_record_open("wifi");  // the NWP runs
  VunoString *word = vuno_string_alloc();
  const SubCommand *found = nullptr;
  if (args_read_string_and_trim(args, word)) {
    for (const SubCommand &command : kSubCommands) {
      if (vuno_string_equal_str(word, command.word)) found = &command;
    }
  }
  vuno_string_free(word);
  if (found != nullptr) {
    found->run(*found, args);
  } else {
    print_usage();
  }
  vuno_record_close("wifi");
}
