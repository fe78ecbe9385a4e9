// The four mirrored services and their characteristics.
#include "ble_service_object.h"

namespace {

constexpr BleUuid uuid16(uint16_t value) {
  BleUuid uuid = {};
  uuid.size = 2;
  uuid.uuid16 = value;
  return uuid;
}

// A 128-bit UUID from its text form's bytes, first byte first.
constexpr BleUuid uuid128(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6,
                          uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10, uint8_t b11, uint8_t b12, uint8_t b13,
                          uint8_t b14, uint8_t b15) {
  BleUuid uuid = {};
  uuid.size = 16;
  const uint8_t bytes[16] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  for (int n = 0; n < 16; ++n) uuid.uuid128[n] = bytes[n];
  return uuid;
}

// 6E4000xx-B5A3-F393-E0A9-E50E24DCCA9E
constexpr BleUuid nordic(uint8_t low) {
  return uuid128(0x6E, 0x40, 0x00, low, 0xB5, 0xA3, 0xF3, 0x93, 0xE0, 0xA9, 0xE5, 0x0E, 0x24, 0xDC, 0xCA, 0x9E);
}

// 0000FFxx-0000-1000-8000-00805F9B34FB
constexpr BleUuid hm10(uint8_t low) {
  return uuid128(0x00, 0x00, 0xFF, low, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB);
}

const BleCharacteristicDescriptor device_info_chars[] = {
    {0, uuid16(0x2A25), BleCharPropertyRead, 0, 0, "Serial Number"},
    {1, uuid16(0x2A27), BleCharPropertyRead, 0, 0, "Hardware Revision"},
    {2, uuid16(0x2A26), BleCharPropertyRead, 0, 0, "Software Revision"},
};

const BleCharacteristicDescriptor battery_chars[] = {
    {0, uuid16(0x2A19), BleCharPropertyRead | BleCharPropertyNotify, 1, 0, "Battery Level"},
    {1, uuid16(0x2BED), BleCharPropertyRead | BleCharPropertyNotify, 3, 0, "Battery Status"},
};

const BleCharacteristicDescriptor nordic_uart_chars[] = {
    {0, nordic(0x02), BleCharPropertyWrite, 237, 0, "Uart Rx"},
    {1, nordic(0x03), BleCharPropertyRead | BleCharPropertyIndicate, 237, 0, "Uart Tx"},
    {2, nordic(0x04), BleCharPropertyRead | BleCharPropertyWrite, 4, 0, "Uart Cnt"},
};

const BleCharacteristicDescriptor hm10_uart_chars[] = {
    {0, hm10(0xE2), BleCharPropertyRead | BleCharPropertyWrite, 237, 0, "HM10 Rx"},
    {1, hm10(0xE1), BleCharPropertyRead | BleCharPropertyNotify, 237, 0, "HM10 Tx"},
};

}  // namespace

const BleServiceDescriptor service_config[BleServiceIndexCount] = {
    {uuid16(0x180A), BleServiceIndexDeviceInfo, 3, BleServiceInitMethodRemote, device_info_chars,
     "Device Information", nullptr, nullptr},
    {uuid16(0x180F), BleServiceIndexBattery, 2, BleServiceInitMethodLocal, battery_chars, "Battery Service", nullptr,
     nullptr},
    {nordic(0x01), BleServiceIndexNordicUart, 3, BleServiceInitMethodRemote, nordic_uart_chars, "Nordic UART",
     nullptr, nullptr},
    {hm10(0xE0), BleServiceIndexHm10Uart, 2, BleServiceInitMethodRemote, hm10_uart_chars, "HM10 UART", nullptr,
     nullptr},
};
