// The crypto self-test tool: its nested shell, the app's start and stop,
// and the result lines the tests share.
#include "crypto_test.h"

#include <stdio.h>

#include "cli/shell.h"
#include "crypto_test_internal.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"

namespace crypto_test_internal {

// Runs a nested shell on the caller's pipe and supplies the result lines that the test commands
// print. crypto_test() builds the shared state, registers the commands with that state as their
// context, blocks until the shell ends, and then releases shell, registry and state in that order.
// The helpers at the top just print, except wrapping_supported(), which also tells a command
// whether to go on.
void print_step_failure(const char *step, VunoHalCryptoStatus status) {
  printf("\033[31m%s operation failed (status = %u)\033[0m\r\n", step, static_cast<unsigned>(status));
}

void print_unexpected(const char *what, VunoHalCryptoStatus expected, VunoHalCryptoStatus actual) {
  printf("\033[31m%s: unexpected status (expected = %u, actual = %u)\033[0m\r\n", what,
         static_cast<unsigned>(expected), static_cast<unsigned>(actual));
}

void print_mode_result(const char *name, bool passed) {
  if (passed) {
    printf("\033[32m%s mode success\033[0m\r\n", name);
  } else {
    printf("\033[31m%s mode failed\033[0m\r\n", name);
  }
}

void print_outcome(bool passed) { printf(passed ? "\033[32mSUCCESS\033[0m\r\n" : "\033[31mFAIL\033[0m\r\n"); }

void print_bytes_upper(const uint8_t *data, size_t length) {
  for (size_t i = 0; i < length; i++) printf("%02X ", data[i]);
}

bool wrapping_supported(bool *ends) {
  *ends = false;
  const VunoHalCryptoStatus status = vuno_hal_crypto_is_key_wrapping_supported();
  if (status == VunoHalCryptoStatusOk) return true;
  if (status == VunoHalCryptoStatusUnavailable) {
    printf("\033[33mKey wrapping is unsupported\r\n\033[0m");
    return false;
  }
  printf("\033[31mKey wrapping check failed\r\n\033[0m");
  // The outcome is printed here, so a caller that finds *ends set returns at once; printing its
  // own would give two outcome lines.
  print_outcome(false);
  *ends = true;
  return false;
}

}  // namespace crypto_test_internal

namespace {

using namespace crypto_test_internal;

constexpr const char *kTag = "CryptoTestApp";

void motd(void *) {
  printf("\r\n");
  printf("+-------------------------------+\r\n");
  printf("| Welcome to crypto test shell! |\r\n");
  printf("+-------------------------------+\r\n");
  printf("\r\n");
}

// Pairs with app_stop(), which closes the record and frees both allocations made here.
CryptoTestApp *app_start() {
  VUNO_LOG_I(kTag, "Starting");
  (void)vuno_record_open("wifi");  // the NWP runs
  // No constructor runs on this memory, so a field added to CryptoTestApp has to be set by hand
  // below.
  CryptoTestApp *app = static_cast<CryptoTestApp *>(memmgr_malloc(sizeof(CryptoTestApp)));
  app->work = vuno_string_alloc();
  return app;
}

void app_stop(CryptoTestApp *app) {
  VUNO_LOG_I(kTag, "Stopping");
  vuno_record_close("wifi");
  // The string goes first, because its pointer is stored in the block freed next.
  vuno_string_free(app->work);
  memmgr_free(app);
}

}  // namespace

extern "C" void crypto_test(PipeSide *pipe, VunoString *, void *) {
  struct Row {
    const char *name;
    CliCommandExecuteCallback callback;
  };
  static const Row kCommands[] = {
      {"aes", command_aes},     {"aes_vectors", command_aes_vectors},   {"ecdsa", command_ecdsa},
      {"hmac", command_hmac},   {"sha", command_sha},                   {"mbedtls_edsa", command_mbedtls_edsa},
      {"csr", command_csr},
  };
  CryptoTestApp *app = app_start();
  CliRegistry *registry = cli_registry_alloc();
  for (const Row &row : kCommands) {
    cli_registry_add_command(registry, row.name, CliCommandFlagDefault, row.callback, app);
  }
  CliShell *shell = cli_shell_alloc(motd, nullptr, pipe, registry, nullptr);
  cli_shell_set_prompt(shell, "crypto_test");
  cli_shell_start(shell);
  // Blocks until the shell has ended. The commands use the registry and the app until then, so
  // neither may be released earlier.
  cli_shell_join(shell);
  cli_shell_free(shell);
  cli_registry_free(registry);
  app_stop(app);
}
