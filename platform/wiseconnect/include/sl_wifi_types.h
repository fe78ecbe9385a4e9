// Plain types shared by the Wi-Fi calls of the network-processor SDK.
#pragma once

#include <stdint.h>

#include "sl_status.h"

// A Wi-Fi interface: a role bit and a band bit.
typedef uint32_t sl_wifi_interface_t;
#define SL_WIFI_CLIENT_INTERFACE ((sl_wifi_interface_t)1)
#define SL_WIFI_AP_INTERFACE ((sl_wifi_interface_t)2)
#define SL_WIFI_2_4GHZ_INTERFACE ((sl_wifi_interface_t)4)
#define SL_WIFI_CLIENT_2_4GHZ_INTERFACE (SL_WIFI_CLIENT_INTERFACE | SL_WIFI_2_4GHZ_INTERFACE)

typedef struct {
  uint8_t octet[6];
} sl_mac_address_t;

// The network processor's firmware version record.
typedef struct {
  uint8_t chip_id;
  uint8_t rom_id;
  uint8_t major;
  uint8_t minor;
  uint8_t security_version;
  uint8_t patch_num;
  uint8_t customer_id;
  uint16_t build_num;
} sl_wifi_firmware_version_t;

// An event the network processor reports to the driver.
typedef uint32_t sl_wifi_event_t;

// A buffer of the driver that carries an event's data.
typedef struct sl_wifi_buffer_s sl_wifi_buffer_t;

typedef sl_status_t (*sl_wifi_event_handler_t)(sl_wifi_event_t event, sl_wifi_buffer_t *buffer);
