// Device information: the firmware build, the NWP's firmware version and
// MAC addresses, the security flags of the chip's boot record and whether
// the key store holds the expected keys, as key/value properties.
#pragma once

#include <stdint.h>

#include "sl_wifi_types.h"
#include "toolbox/property_value.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// The chip's 496-byte boot record, at 0x081F0000 in its flash.
#define VUNO_HAL_INFO_MBR_ADDRESS 0x081F0000u
#define VUNO_HAL_INFO_MBR_SIZE 496u

typedef struct {
  uint8_t bytes[VUNO_HAL_INFO_MBR_SIZE];
} VunoHalInfo917Mbr;

// What the NWP tells about itself; each text starts as "unknown".
typedef struct {
  VunoString *firmware_version;
  VunoString *mac_ble;
  VunoString *mac_wifi;
} VunoHalInfoNwp;

// Emits every property through `out`, the key parts joined by `separator`
// ('_' gives "sl_firmware_commit"; '.' also nests the hash and the branch:
// "sl.firmware.commit.hash", "sl.firmware.branch.name"); the last property
// is flagged. Waits for the record "wifi" (the NWP started) first; an NWP
// that does not answer leaves its values "unknown".
// Thread-safe; not interrupt-safe (it blocks on the NWP and the record).
void vuno_hal_info_get(PropertyValueCallback out, char separator, void *context);

// "none" (0), "ctr" (1), "xts" (2), else "unknown". Thread-safe and
// interrupt-safe.
const char *vuno_hal_info_get_encryption_mode(uint8_t mode);

// The device-information interface's version: 0.0. Thread-safe and
// interrupt-safe.
void vuno_hal_info_get_api_version(uint8_t *major, uint8_t *minor);

// Prints the NWP's firmware-version record into `string` as
// "%x%x.%u.%u.%u.%u.%u.%u" (chip id, ROM id, major, minor, security version,
// patch, customer id, build). Not thread-safe for one string; not
// interrupt-safe (heap).
void sl_rps_format_nwp_version(VunoString *string, const sl_wifi_firmware_version_t *version);

#ifdef __cplusplus
}
#endif
