#include "ble_coex_configuration.h"

extern "C" const sl_wifi_device_configuration_t ble_coex_device_configuration = {
    0x31,     // boot_option
    nullptr,  // no MAC address
    0,        // band: 2.4 GHz
    1,        // region_code
    {
        0,            // oper_mode: client
        13,           // coex_mode: Wi-Fi and BLE
        0xB0,         // feature_bit_map
        0x80000004u,  // tcp_ip_feature_bit_map
        0x80000000u,  // custom_feature_bit_map
        0xA0480000u,  // ext_custom_feature_bit_map
        0xC0000000u,  // bt_feature_bit_map
        0x80000000u,  // ext_tcp_ip_feature_bit_map
        0xE81E1A50u,  // ble_feature_bit_map
        0x00004C02u,  // ble_ext_feature_bit_map
        1,            // config_feature_bit_map
    },
    {0, 0, 0},
    0,
    0,
};
