// The NVM test tool: a nested shell whose commands call the NVM wrapper
// directly and print what it answered.
#include "nvm_test.h"

#include <stdio.h>
#include <string.h>

#include "cli/args.h"
#include "cli/shell.h"
#include "nvm.h"
#include "toolbox/hex.h"
#include "vuno/heap.h"
#include "vuno/record.h"

namespace {

// The tool's state, the context of every sub-command.
struct NvmTestApp {
  Nvm *nvm;
};

const char kTestText[] = "Hello World";  // 12 bytes with its terminating zero
constexpr uint32_t kCounterStart = 5;
constexpr int kCounterIncrements = 3;

void motd(void *) {
  printf("+----------------------------+\r\n");
  printf("| Welcome to nvm test shell! |\r\n");
  printf("+----------------------------+\r\n");
  printf("NVM3 manual: Silicon Labs AN1135, Using Third Generation Non-Volatile Memory (NVM3) Data Storage\r\n");
}

// Writes, reads back and deletes the data object; false after the first
// failure, which it has printed.
bool test_data(Nvm *nvm) {
  const unsigned key = NvmTestKeyData;
  if (!nvm_write(nvm, key, kTestText, sizeof(kTestText))) {
    printf("Failed to write data to key 0x%X\r\n", key);
    return false;
  }
  char read_back[sizeof(kTestText)] = {};
  if (!nvm_read(nvm, key, read_back, sizeof(read_back))) {
    printf("Failed to read data from key 0x%X\r\n", key);
    return false;
  }
  if (memcmp(read_back, kTestText, sizeof(kTestText)) != 0) {
    printf("Data mismatch at key 0x%X\r\n", key);
    return false;
  }
  printf("Write/read key 0x%X OK\r\n", key);
  if (!nvm_delete(nvm, key)) {
    printf("Failed to delete key 0x%X\r\n", key);
    return false;
  }
  if (nvm_read(nvm, key, read_back, sizeof(read_back))) {
    printf("Data read from key 0x%X after delete\r\n", key);
    return false;
  }
  printf("Delete key 0x%X OK\r\n", key);
  return true;
}

bool expect_counter(Nvm *nvm, unsigned key, uint32_t expected) {
  uint32_t value = 0;
  if (!nvm_read_counter(nvm, key, &value)) {
    printf("Failed to read counter 0x%X\r\n", key);
    return false;
  }
  if (value != expected) {
    printf("Counter 0x%X: %lu != %lu\r\n", key, static_cast<unsigned long>(value),
           static_cast<unsigned long>(expected));
    return false;
  }
  return true;
}

// Writes the counter, reads it back and increments it, checking each new
// value; false after the first failure, which it has printed.
bool test_counter(Nvm *nvm) {
  const unsigned key = NvmTestKeyCounter;
  if (!nvm_write_counter(nvm, key, kCounterStart)) {
    printf("Failed to write counter 0x%X\r\n", key);
    return false;
  }
  if (!expect_counter(nvm, key, kCounterStart)) return false;
  for (int i = 1; i <= kCounterIncrements; i++) {
    if (!nvm_increment_counter(nvm, key, nullptr)) {
      printf("Failed to increment counter 0x%X\r\n", key);
      return false;
    }
    if (!expect_counter(nvm, key, kCounterStart + i)) return false;
  }
  printf("Counter 0x%X OK\r\n", key);
  return true;
}

void command_test(PipeSide *, VunoString *, void *context) {
  Nvm *nvm = static_cast<NvmTestApp *>(context)->nvm;
  if (!test_data(nvm)) return;
  const bool counted = test_counter(nvm);
  // The counter is the test's alone: it goes whatever the outcome.
  const bool deleted = nvm_delete(nvm, NvmTestKeyCounter);
  if (counted && !deleted) printf("Failed to delete counter 0x%X\r\n", static_cast<unsigned>(NvmTestKeyCounter));
}

// Reads the key argument. False when it is missing (the usage has been
// printed) or negative (so has the refusal).
bool read_key(VunoString *args, const char *usage, uint32_t *key) {
  int32_t value = 0;
  if (!args_read_int_and_trim(args, &value)) {
    printf("%s\r\n", usage);
    return false;
  }
  if (value < 0) {
    printf("Key can't be negative\r\n");
    return false;
  }
  *key = static_cast<uint32_t>(value);
  return true;
}

void command_write(PipeSide *, VunoString *args, void *context) {
  static const char kUsage[] = "Usage: write <key> <hex data>";
  Nvm *nvm = static_cast<NvmTestApp *>(context)->nvm;
  uint32_t key = 0;
  if (!read_key(args, kUsage, &key)) return;
  VunoString *hex = vuno_string_alloc();
  if (!args_read_string_and_trim(args, hex)) {
    printf("%s\r\n", kUsage);
    vuno_string_free(hex);
    return;
  }
  const size_t length = vuno_string_size(hex) / 2;
  if (length > NVM_TEST_MAX_DATA) {
    printf("Data too long: %zu > %lu\r\n", length, static_cast<unsigned long>(NVM_TEST_MAX_DATA));
    vuno_string_free(hex);
    return;
  }
  uint8_t data[NVM_TEST_MAX_DATA];
  size_t decoded = 0;
  if (vuno_string_size(hex) % 2 != 0 || !hex_string_to_bytes(hex, data, sizeof(data), &decoded) ||
      decoded != length) {
    printf("Invalid hex data: %s\r\n", vuno_string_get_cstr(hex));
    vuno_string_free(hex);
    return;
  }
  vuno_string_free(hex);
  if (nvm_write(nvm, key, data, length)) {
    printf("Wrote %zu bytes to key 0x%lX\r\n", length, static_cast<unsigned long>(key));
  } else {
    printf("Failed to write %zu bytes to key 0x%lX\r\n", length, static_cast<unsigned long>(key));
  }
}

void command_read(PipeSide *, VunoString *args, void *context) {
  Nvm *nvm = static_cast<NvmTestApp *>(context)->nvm;
  uint32_t key = 0;
  if (!read_key(args, "Usage: read <key>", &key)) return;
  size_t length = 0;
  if (!nvm_exists(nvm, key, &length)) {
    printf("Failed to find key 0x%lX\r\n", static_cast<unsigned long>(key));
    return;
  }
  // An object of no bytes has nothing to read (and the heap takes no
  // request of size 0).
  uint8_t *data = length > 0 ? static_cast<uint8_t *>(memmgr_malloc(length)) : nullptr;
  if (length > 0 && !nvm_read(nvm, key, data, length)) {
    printf("Failed to read %zu bytes from key 0x%lX\r\n", length, static_cast<unsigned long>(key));
    memmgr_free(data);
    return;
  }
  printf("Read %zu bytes:", length);
  // Two digits per byte, each led by a space, so that 01 23 does not read
  // as 123.
  for (size_t i = 0; i < length; i++) printf(" %02X", data[i]);
  printf("\r\n");
  if (data != nullptr) memmgr_free(data);
}

void command_del(PipeSide *, VunoString *args, void *context) {
  Nvm *nvm = static_cast<NvmTestApp *>(context)->nvm;
  uint32_t key = 0;
  if (!read_key(args, "Usage: del <key>", &key)) return;
  if (!nvm_exists(nvm, key, nullptr)) {
    printf("Failed to find key 0x%lX\r\n", static_cast<unsigned long>(key));
    return;
  }
  if (nvm_delete(nvm, key)) {
    printf("Deleted key 0x%lX\r\n", static_cast<unsigned long>(key));
  } else {
    printf("Failed to delete key 0x%lX\r\n", static_cast<unsigned long>(key));
  }
}

void command_erase(PipeSide *, VunoString *, void *context) {
  printf("Erasing nvm storage...\r\n");
  if (nvm_erase_all(static_cast<NvmTestApp *>(context)->nvm)) {
    printf("Successfully erased nvm storage\r\n");
  } else {
    printf("Failed to erase nvm storage\r\n");
  }
}

void command_purge(PipeSide *, VunoString *, void *context) {
  printf("Purging nvm storage...\r\n");
  if (nvm_purge_all(static_cast<NvmTestApp *>(context)->nvm)) {
    printf("Successfully purged nvm storage\r\n");
  } else {
    printf("Failed to purge nvm storage\r\n");
  }
}

}  // namespace

extern "C" void nvm_test(PipeSide *pipe, VunoString *, void *) {
  NvmTestApp *app = static_cast<NvmTestApp *>(memmgr_malloc(sizeof(NvmTestApp)));
  app->nvm = static_cast<Nvm *>(vuno_record_open("nvm"));

  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command(registry, "test", CliCommandFlagDefault, command_test, app);
  cli_registry_add_command(registry, "write", CliCommandFlagDefault, command_write, app);
  cli_registry_add_command(registry, "read", CliCommandFlagDefault, command_read, app);
  cli_registry_add_command(registry, "del", CliCommandFlagDefault, command_del, app);
  cli_registry_add_command(registry, "erase", CliCommandFlagDefault, command_erase, app);
  cli_registry_add_command(registry, "purge", CliCommandFlagDefault, command_purge, app);

  CliShell *shell = cli_shell_alloc(motd, nullptr, pipe, registry, nullptr);
  cli_shell_set_prompt(shell, "nvm_test");
  cli_shell_start(shell);
  cli_shell_join(shell);
  cli_shell_free(shell);
  cli_registry_free(registry);

  vuno_record_close("nvm");
  memmgr_free(app);
}
