// "device_info": the device's properties, keys joined with "_".
#include <stdio.h>

#include "cli_commands.h"
#include "vuno_hal/info.h"

namespace {

void print_property(const char *key, const char *value, bool, void *) { printf("%-30s: %s\r\n", key, value); }

}  // namespace

extern "C" void cli_command_device_info(PipeSide *, VunoString *, void *) {
  vuno_hal_info_get(print_property, '_', nullptr);
}
