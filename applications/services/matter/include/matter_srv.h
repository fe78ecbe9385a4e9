// The Matter service ("MatterSrv", application id `matter`): makes the
// device a Matter On/Off Light driven by the host over channel 8. It
// starts the Matter stack, waits for the host's Initialization frame (the
// certification declaration and the hardware version), starts the
// server, and then runs the Matter event loop on its thread for the life
// of the firmware. The host is told the light's state, the commissioning
// progress and the fabric count; the Identify cluster blinks the status
// light.
//
// Every channel-8 frame, both ways, is one 538-byte MatterIntercomFrame,
// zero-filled where no field is written.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  MatterIntercomFrameTypeInitialization = 0,
  MatterIntercomFrameTypeBackendReady = 1,
  MatterIntercomFrameTypeSwitchState = 2,
  MatterIntercomFrameTypeSwitchStartupMode = 3,
  MatterIntercomFrameTypeReset = 4,
  MatterIntercomFrameTypeCommission = 5,
  MatterIntercomFrameTypePairingCodes = 6,
  MatterIntercomFrameTypeCommissionStatus = 7,
  MatterIntercomFrameTypeFabricCountUpdate = 8,
} MatterIntercomFrameTypeValue;
typedef uint8_t MatterIntercomFrameType;

typedef enum { MatterSwitchStateUnknown = 0, MatterSwitchStateOff = 1, MatterSwitchStateOn = 2 } MatterSwitchStateValue;
typedef uint8_t MatterSwitchState;

typedef enum {
  MatterSwitchStartupModeOff = 0,
  MatterSwitchStartupModeOn = 1,
  MatterSwitchStartupModeToggle = 2,
  MatterSwitchStartupModeLast = 3,
} MatterSwitchStartupModeValue;
typedef uint8_t MatterSwitchStartupMode;

typedef enum {
  MatterCommissioningStatusNeverStarted = 0,
  MatterCommissioningStatusStarted = 1,
  MatterCommissioningStatusComplete = 2,
  MatterCommissioningStatusFailed = 3,
} MatterCommissioningStatusValue;
typedef uint8_t MatterCommissioningStatus;

#define MATTER_CD_MAX_SIZE 512
#define MATTER_HW_VERSION_STR_SIZE 20
#define MATTER_QR_CODE_SIZE 256
#define MATTER_MANUAL_CODE_SIZE 27

typedef struct __attribute__((packed)) {
  uint8_t data[MATTER_CD_MAX_SIZE];
  uint16_t length;  // little-endian; at most 512
} MatterCertificateDeclaration;

typedef struct __attribute__((packed)) {
  uint8_t hardware_version_num;
  char hardware_version_str[MATTER_HW_VERSION_STR_SIZE];  // NUL-terminated
  uint8_t reserved;
  MatterCertificateDeclaration cd;
} MatterIntercomInitializationFrame;

typedef struct __attribute__((packed)) {
  MatterSwitchState state;
} MatterIntercomSwitchStateFrame;

typedef struct __attribute__((packed)) {
  MatterSwitchStartupMode mode;
} MatterIntercomStartupModeFrame;

typedef struct __attribute__((packed)) {
  uint8_t success;  // 1 when both codes were generated
  char qr_code[MATTER_QR_CODE_SIZE];
  char manual_code[MATTER_MANUAL_CODE_SIZE];
} MatterIntercomPairingCodesFrame;

typedef struct __attribute__((packed)) {
  MatterCommissioningStatus status;
} MatterIntercomCommissionStatusFrame;

typedef struct __attribute__((packed)) {
  uint8_t fabric_count;
} MatterIntercomFabricCountUpdateFrame;

typedef struct __attribute__((packed)) {
  MatterIntercomFrameType type;
  uint8_t padding;
  union __attribute__((packed)) {
    MatterIntercomInitializationFrame initialization;
    MatterIntercomSwitchStateFrame switch_state;
    MatterIntercomStartupModeFrame startup_mode;
    MatterIntercomPairingCodesFrame pairing_codes;
    MatterIntercomCommissionStatusFrame commission_status;
    MatterIntercomFabricCountUpdateFrame fabric_count_update;
    uint8_t raw[536];
  };
} MatterIntercomFrame;

#define MATTER_INTERCOM_FRAME_SIZE 538

// The service body for the service table (thread "MatterSrv", 8192-byte
// stack); never returns while the system runs. Its own thread only; NOT
// interrupt-safe.
int32_t matter_srv(void *argument);

// Formats an 11- or 21-digit manual pairing code in place with hyphens
// after 4, 3, 4, 3, ... characters (12345678901 gives 1234-567-8901). A
// buffer under 27 bytes or a code of another length (but empty) is
// fatal; an empty code stays empty. Thread-safe and interrupt-safe.
void matter_hyphenate_manual_code(char *buffer, size_t buffer_size);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(MatterIntercomFrame) == MATTER_INTERCOM_FRAME_SIZE, "a channel-8 frame is 538 bytes");
static_assert(__builtin_offsetof(MatterIntercomFrame, initialization.cd.length) == 536, "declaration length at 536");
static_assert(__builtin_offsetof(MatterIntercomFrame, initialization.cd.data) == 24, "declaration at 24");
static_assert(__builtin_offsetof(MatterIntercomFrame, pairing_codes.manual_code) == 259, "manual code at 259");
#endif
