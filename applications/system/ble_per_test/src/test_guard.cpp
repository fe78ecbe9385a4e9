// The sub-commands' argument guard and registration, and the texts both
// tools print.
#include <stdio.h>

#include "ble_per_internal.h"
#include "cli/args.h"

namespace ble_per {

const char *const kUsageChannel = "Usage: channel <0..39>\r\n  BLE channels 2402MHz to 2480MHz with 2MHz spacing";
const char *const kUsagePhyRate = "Usage: phy_rate <0..3>\r\n  PHY 0: 1Mbps, 1: 2Mbps, 2: 125Kbps, 3: 500Kbps";
const char *const kUsagePayloadType =
    "Usage: payload_type <0..7>\r\n  Payload type\r\n  0: PRBS9, 1: 11110000, 2: 10101010, 3: PRBS15, 4: 11111111, "
    "5: 00000000, 6: 00001111, 7: 01010101";

const char *const kPayloadNames[8] = {
    "PRBS9",    "Four Ones Four Zeros", "Alt Ones and Zeros",   "PRBS15",
    "All Ones", "All Zeros",            "Four Zeros Four Ones", "Alt Zero Alt One",
};

void register_sub_commands(CliRegistry *registry, const SubCommand *commands, size_t count, void *app) {
  for (size_t n = 0; n < count; ++n) {
    cli_registry_add_command(registry, commands[n].name, CliCommandFlagDefault, commands[n].callback, app);
  }
}

void print_usage(const char *usage) { printf("%s\r\n", usage); }

bool read_guarded(int state, int expected, VunoString *args, int32_t minimum, int32_t maximum, const char *usage,
                  int32_t *value) {
  int32_t number = 0;
  if (state != expected) {
    printf("\033[31minvalid state %d; expected to be in state %d\r\n\033[0m", state, expected);
  } else if (!args_read_int_and_trim(args, &number)) {
    printf("\033[31mexpected numeric argument\r\n\033[0m");
  } else if (number < minimum || number > maximum) {
    printf("\033[31margument out of bounds; expected >= %ld, <= %ld\r\n\033[0m", static_cast<long>(minimum),
           static_cast<long>(maximum));
  } else {
    *value = number;
    return true;
  }
  print_usage(usage);
  return false;
}

}  // namespace ble_per
