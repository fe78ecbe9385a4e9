// The network processor's boot configuration, given to sl_wifi_init (and to
// sl_net_init, which hands it on).
#pragma once

#include <stdint.h>

#include "sl_wifi_types.h"

// boot_option: load the network processor's firmware and start it.
#define LOAD_NWP_FW 0x31

// band
#define SL_WIFI_BAND_MODE_2_4GHZ 0

// region_code
#define SL_WIFI_REGION_US 1
#define SL_WIFI_REGION_WORLD_DOMAIN 4

// boot_config.oper_mode
#define SL_WIFI_CLIENT_MODE 0
#define SL_WIFI_ENTERPRISE_CLIENT_MODE 2
#define SL_WIFI_ACCESS_POINT_MODE 6
#define SL_WIFI_TRANSMIT_TEST_MODE 8
#define SL_WIFI_CONCURRENT_MODE 9

// boot_config.coex_mode
#define SL_WIFI_SYSTEM_WLAN_BLE_MODE 13

typedef struct {
  uint16_t oper_mode;
  uint16_t coex_mode;
  uint32_t feature_bit_map;
  uint32_t tcp_ip_feature_bit_map;
  uint32_t custom_feature_bit_map;
  uint32_t ext_custom_feature_bit_map;
  uint32_t bt_feature_bit_map;
  uint32_t ext_tcp_ip_feature_bit_map;
  uint32_t ble_feature_bit_map;
  uint32_t ble_ext_feature_bit_map;
  uint32_t config_feature_bit_map;
} sl_si91x_boot_configuration_t;

// Shares of the network processor's buffer pool (transmit, receive, global).
typedef struct {
  uint8_t tx_ratio_in_buffer_pool;
  uint8_t rx_ratio_in_buffer_pool;
  uint8_t global_ratio_in_buffer_pool;
} sl_wifi_buffer_pool_ratio_t;

typedef struct {
  uint8_t boot_option;
  // Null: the network processor's own address. A given address is not applied
  // yet; the system always passes null.
  const sl_mac_address_t *mac_address;
  uint8_t band;
  uint8_t region_code;
  sl_si91x_boot_configuration_t boot_config;
  sl_wifi_buffer_pool_ratio_t ta_pool;
  uint8_t efuse_data_type;
  uint8_t nwp_fw_image_number;
} sl_wifi_device_configuration_t;
