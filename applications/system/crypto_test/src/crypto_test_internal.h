// What the self-tests of "crypto_test" share: the state of the tool, the
// coloured result lines and the key-wrapping check. All on the thread of
// the running test command.
#pragma once

#include <stdint.h>

#include "cli/registry.h"
#include "vuno/string.h"
#include "vuno_hal/crypto.h"

namespace crypto_test_internal {

// The tool's state, the context of every test command.
struct CryptoTestApp {
  VunoString *work;  // scratch text of the running command
};

// "\033[31m<step> operation failed (status = <status>)\033[0m\r\n".
void print_step_failure(const char *step, VunoHalCryptoStatus status);
// "\033[31m<what>: unexpected status (expected = E, actual = A)\033[0m\r\n".
void print_unexpected(const char *what, VunoHalCryptoStatus expected, VunoHalCryptoStatus actual);
// "\033[32m<name> mode success\033[0m\r\n" or "\033[31m<name> mode failed\033[0m\r\n".
void print_mode_result(const char *name, bool passed);
// The command's last line: green "SUCCESS" or red "FAIL".
void print_outcome(bool passed);
// `length` bytes as "%02X " on the current line.
void print_bytes_upper(const uint8_t *data, size_t length);

// Whether the wrapped variants run. Ok: yes. Unavailable: prints the yellow
// "unsupported" line, no. Anything else: prints the check failure and
// "FAIL", and the command ends (*ends is set).
bool wrapping_supported(bool *ends);

void command_aes(PipeSide *pipe, VunoString *args, void *context);
void command_aes_vectors(PipeSide *pipe, VunoString *args, void *context);
void command_hmac(PipeSide *pipe, VunoString *args, void *context);
void command_sha(PipeSide *pipe, VunoString *args, void *context);
void command_ecdsa(PipeSide *pipe, VunoString *args, void *context);
void command_mbedtls_edsa(PipeSide *pipe, VunoString *args, void *context);
void command_csr(PipeSide *pipe, VunoString *args, void *context);

}  // namespace crypto_test_internal
