// The simulated network processor, as the launcher and the tests control it:
// its power state and operating mode, its configuration (firmware version,
// addresses, whether it can wrap keys), its key-encryption key, and fault
// injection per command.
//
// Host-side only. Not thread-safe and not interrupt-safe: the launcher sets
// it up before the firmware runs; tests call it between SDK calls.
#pragma once

#include <cstdint>

#include "nwp_link.h"
#include "sl_status.h"
#include "sl_wifi_types.h"

struct NwpSimConfig {
  sl_wifi_firmware_version_t firmware_version;
  sl_mac_address_t wifi_mac;
  uint8_t bt_address[6];  // least significant byte first, as the radio reports it
  bool key_wrapping;      // false: sl_si91x_wrap answers SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE
};

struct NwpSimState {
  bool running;
  uint16_t oper_mode;  // the boot configuration's, while running
  uint16_t coex_mode;
};

// Where the network processor keeps its 20 KiB user-data area (command
// addresses 0x0000 to 0x4FFF) in the chip's flash: the five sectors right
// below NVM3's region, so that the area lives in the same flash image.
inline constexpr uint32_t kNwpUserDataBase = 0x083F0000u;
inline constexpr uint32_t kNwpUserDataSize = 0x5000u;

inline constexpr uint32_t kNwpFaultForever = UINT32_MAX;

// The configuration a fresh device has.
NwpSimConfig nwp_sim_default_config();

// Powers the network processor off and restores the default configuration,
// the default key-encryption key, and no faults.
void nwp_sim_reset();

// Restarts the NWP's random generator (the TRNG and mbedTLS's draws) from
// `seed`; the same seed gives the same numbers. nwp_sim_reset leaves the
// generator where it is.
void nwp_sim_seed_random(uint64_t seed);

// Replaces the configuration; takes effect at once.
void nwp_sim_configure(const NwpSimConfig &config);

// Sets the device's key-encryption key (AES-256). Keys wrapped under one key
// do not unwrap under another. It cannot be read back.
void nwp_sim_set_key_encryption_key(const uint8_t (&key)[32]);

// After `after` more admitted calls of `command` succeed, the next `count`
// (kNwpFaultForever: all) answer `status` and do nothing else. Replaces an
// earlier fault of the same command.
void nwp_sim_inject_fault(NwpCommand command, sl_status_t status, uint32_t count = 1,
                          uint32_t after = 0);

// An unresponsive network processor answers no command: each one (boot
// included) gives SL_STATUS_TIMEOUT and changes nothing.
void nwp_sim_set_unresponsive(bool unresponsive);

NwpSimState nwp_sim_state();
