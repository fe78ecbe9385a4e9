// The BLE radio test tools' records and the parts they share: the hold on
// the network processor, the sub-commands' argument guard, and the address
// text. Each tool's record is shared by its start and stop (the outer
// command's thread), its sub-commands (one at a time, each in a thread of
// its own) and, for "ble_per_test", the statistics thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cli/registry.h"
#include "cli/shell.h"
#include "rsi_ble_per_apis.h"
#include "rsi_bt_common_apis.h"
#include "sl_status.h"
#include "sl_wifi_types.h"
#include "vuno/heap.h"
#include "vuno/semaphore.h"
#include "vuno/string.h"
#include "vuno/thread.h"

#define BLE_PER_TEST_TAG "BLEPerTestApp"
#define BLE_TEST_TAG "BLETestApp"

namespace ble_per {

enum BLEPerTestState : uint8_t { BLEPerTestStateIdle = 0, BLEPerTestStateTx = 1, BLEPerTestStateRx = 2 };
enum BLETestState : uint8_t { BLETestStateIdle = 0, BLETestStateTx = 1, BLETestStateRx = 2 };

// How a tool holds the network processor: booted by the tool (which stops
// it again), or the services' one borrowed, whose local name is given back.
struct NwpHold {
  bool started_nwp;
  bool name_saved;
  rsi_bt_resp_get_local_name_t saved_name;
};

struct BLEPerTestApp {
  VunoString *msg;  // the next notification's text (start-up only)
  CliShell *shell;
  volatile BLEPerTestState state;
  rsi_bt_resp_get_local_name_t local_name;
  uint8_t local_address[6];
  rsi_ble_per_transmit_t rsi_ble_per_tx;
  rsi_ble_per_receive_t rsi_ble_per_rx;
  rsi_bt_per_stats_t per_stats;  // the statistics thread's last read
  VunoThread *thread;            // the statistics thread while it runs
  volatile bool exit;            // tells the statistics thread to end
  VunoSemaphore *stats_wake;     // wakes it to see `exit`
  NwpHold nwp;
};

struct BLETestApp {
  VunoString *msg;
  CliShell *shell;
  volatile BLETestState state;
  sl_wifi_firmware_version_t firmware_version;
  uint8_t local_address[6];
  char local_address_text[18];
  uint8_t channel;
  uint8_t phy;  // the direct test mode's PHY value
  uint8_t payload_len;
  uint8_t payload_type;  // index into the payload names
  bool exit;
  NwpHold nwp;
};

// --- The network processor ------------------------------------------------------

// Boots the processor with the tools' configuration; one that already runs
// is borrowed. sl_wifi_init's status, ALREADY_INITIALIZED given as OK.
sl_status_t nwp_hold_start(NwpHold *hold, const char *tag);
// Sets the tool's local name; a borrowed processor's own name is kept to be
// given back.
int32_t nwp_hold_set_name(NwpHold *hold, const char *name);
// Gives the processor back: a borrowed one gets its name again and runs on,
// a booted one is stopped (sl_wifi_deinit's status; 0 when borrowed).
sl_status_t nwp_hold_release(NwpHold *hold);

// "XX:XX:XX:XX:XX:XX", the most significant byte first; `text` holds 18.
void address_text(const uint8_t *address, char *text);

// --- The commands ------------------------------------------------------------------

// A sub-command of a tool's nested shell.
struct SubCommand {
  const char *name;
  CliCommandExecuteCallback callback;
};

// Registers `count` sub-commands, each with `app` as context.
void register_sub_commands(CliRegistry *registry, const SubCommand *commands, size_t count, void *app);

// What a tool's command does: a registry and a nested shell on `pipe` with
// `motd` and the prompt "ble_per"; the app's start; its sub-commands only
// when the start succeeded; the shell's join; the app's stop (when
// started); everything freed. On the command's thread.
template <typename App>
void run_tool(PipeSide *pipe, CliShellMotd motd, bool (*start)(App *), void (*stop)(App *),
              void (*register_commands)(CliRegistry *, App *)) {
  CliRegistry *registry = cli_registry_alloc();
  CliShell *shell = cli_shell_alloc(motd, nullptr, pipe, registry, nullptr);
  cli_shell_set_prompt(shell, "ble_per");
  cli_shell_start(shell);
  App *app = static_cast<App *>(memmgr_calloc(1, sizeof(App)));
  app->msg = vuno_string_alloc();
  app->shell = shell;
  const bool started = start(app);
  if (started) register_commands(registry, app);
  cli_shell_join(shell);
  if (started) stop(app);
  vuno_string_free(app->msg);
  memmgr_free(app);
  cli_shell_free(shell);
  cli_registry_free(registry);
}

// --- Sub-commands -----------------------------------------------------------------

// The parameter commands' guard: the state must be `expected`, the argument
// a number in [minimum, maximum]. On failure prints why, then `usage`, and
// returns false.
bool read_guarded(int state, int expected, VunoString *args, int32_t minimum, int32_t maximum, const char *usage,
                  int32_t *value);
// Prints `usage` and a line end.
void print_usage(const char *usage);

extern const char *const kUsageChannel;
extern const char *const kUsagePhyRate;
extern const char *const kUsagePayloadType;
// The payload types' names, by index 0..7.
extern const char *const kPayloadNames[8];

// "ble_per_test": start (false when a step failed: reported already), stop,
// and the sub-commands with the app as context.
bool ble_per_test_app_start(BLEPerTestApp *app);
void ble_per_test_app_stop(BLEPerTestApp *app);
void ble_per_test_register(CliRegistry *registry, BLEPerTestApp *app);

// The statistics thread "BLEPerTestShowStatus": reads and notifies the
// running test's statistics every 500 ms until stopped.
void ble_per_test_stats_start(BLEPerTestApp *app);
// Tells it to end, joins and frees it; nothing when none runs.
void ble_per_test_stats_stop(BLEPerTestApp *app);

// "ble_test": start, stop and its sub-commands.
bool ble_test_app_start(BLETestApp *app);
void ble_test_app_stop(BLETestApp *app);
void ble_test_register(CliRegistry *registry, BLETestApp *app);

}  // namespace ble_per
