// The network processor's configuration for Wi-Fi with BLE, as the BLE
// test tools boot it when they start the processor themselves: client
// mode, co-existence mode 13, and the feature bits that enable the BLE
// radio beside the station.
#pragma once

#include "sl_wifi_device.h"

#ifdef __cplusplus
extern "C" {
#endif

// Constant; thread-safe and interrupt-safe to read.
extern const sl_wifi_device_configuration_t ble_coex_device_configuration;

#ifdef __cplusplus
}
#endif
