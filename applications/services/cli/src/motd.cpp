// The banner of the shell over the host link.
#include <stdio.h>

#include "cli_commands.h"
#include "version/version.h"

extern "C" void cli_main_motd(void *) {
  printf("\033[38;2;255;130;0m\r\n\033[97mWelcome to YARO Pad \033[93m917\033[97m Command Line Interface!\r\n");
  printf("Run `help` or `?` to list available commands\r\n\r\n\033[0m");
  const Version *version = version_get();
  if (version != nullptr) {
    printf("Firmware version: %s %s (%s%s built on %s)\r\n", version_get_gitbranch(version),
           version_get_version(version), version_get_githash(version),
           version_get_dirty_flag(version) ? "-dirty" : "", version_get_builddate(version));
  }
}
