// The BLE service: the device as a BLE peripheral whose GATT values the host
// holds, served on host-link channel 5.
//
// The host sends system frames (bring the radio up and down, ask for the
// status, forget the bond, rename the device) and service frames (create one
// of the four mirrored GATT services and exchange its characteristic
// values). The service thread "BleSrv" runs one event loop for both; the BLE
// worker ("BleWorker", ble_worker.h) drives the network processor and
// reports connection changes, which reach the host as SetStatus frames.
//
// Channel-5 frame: a 14-byte header (BleIntercomFrameHeader, little-endian,
// packed) and `data_size` bytes of data, at most 1004 bytes in all.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Ble Ble;

#define BLE_INTERCOM_FRAME_HEADER_SIZE 14u
#define BLE_INTERCOM_FRAME_MAX_SIZE 1004u
#define BLE_INTERCOM_MAILBOX_SIZE 1019u
#define BLE_REMOTE_ADDRESS_TEXT_SIZE 18u

typedef enum {
  BleServiceStatusReset = 0,
  BleServiceStatusInitialization = 1,
  BleServiceStatusReady = 2,
  BleServiceStatusAdvertising = 3,
  BleServiceStatusConnectable = 4,
  BleServiceStatusConnected = 5,
  BleServiceStatusError = 6,
} BleServiceStatus;

typedef enum {
  BleIntercomFrameSourceUnknown = 0,
  BleIntercomFrameSourceSystem = 1,
  BleIntercomFrameSourceService = 2,
} BleIntercomFrameSource;

typedef enum {
  BleIntercomFrameTypeUnknown = 0,
  BleIntercomFrameTypeRequest = 1,
  BleIntercomFrameTypeResponse = 2,
} BleIntercomFrameType;

typedef enum {
  BleCommandUnknown = 0,
  BleCommandInit = 1,
  BleCommandDeinit = 2,
  BleCommandEnable = 3,
  BleCommandDisable = 4,
  BleCommandGetStatus = 5,
  BleCommandSetStatus = 6,
  BleCommandForgetPairing = 7,
  BleCommandSetDeviceName = 8,
  BleCommandCount = 9,
} BleSystemCommand;

typedef struct __attribute__((packed)) {
  uint8_t result;  // 1 success, 0 failure
  uint8_t command;
  uint16_t service_index;
  uint32_t num;
  uint8_t source;      // BleIntercomFrameSource
  uint8_t frame_type;  // BleIntercomFrameType
  uint32_t data_size;
} BleIntercomFrameHeader;

// The system mailbox: one whole link payload.
typedef struct __attribute__((packed)) {
  BleIntercomFrameHeader header;
  uint8_t data[BLE_INTERCOM_MAILBOX_SIZE - BLE_INTERCOM_FRAME_HEADER_SIZE];
} BleIntercomFrameGeneric;

// The data of GetStatus answers and SetStatus reports (19 bytes).
typedef struct __attribute__((packed)) {
  uint8_t status;  // BleServiceStatus
  char remote_device_address[BLE_REMOTE_ADDRESS_TEXT_SIZE];
} BleState;

// The service's entry in the service table ("BleSrv", 4096 bytes): creates
// the service and runs its loop for ever. On its own thread only.
int32_t ble_srv(void *argument);

// The service's status now. Thread-safe (one byte); interrupt-safe.
BleServiceStatus ble_get_status(Ble *ble);

#ifdef __cplusplus
}
#endif
