// The radio's regulatory region and the WLAN radio's power.
//
// Not interrupt-safe: each is a command to the network processor and waits
// for its answer; the rules of sl_wifi.h apply (off, no answer).
#pragma once

#include <stdint.h>

#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sets the region (SL_WIFI_REGION_* of sl_wifi_device.h, 1..7) whose
// channels and power limits the radio keeps, for an operating mode
// (SL_WIFI_CLIENT_MODE and the others) on a band (SL_WIFI_BAND_MODE_2_4GHZ
// only). Another band or region: SL_STATUS_INVALID_PARAMETER. Thread-safe.
sl_status_t sl_si91x_set_device_region(uint16_t operation_mode, uint8_t band, uint8_t region_code);

// Switches the WLAN radio off until the network processor is powered off:
// the station hears no access point any more (scans find none, joins find
// none, an association is lost), while the BLE radio goes on. Thread-safe.
sl_status_t sl_si91x_disable_radio(void);

#ifdef __cplusplus
}
#endif
