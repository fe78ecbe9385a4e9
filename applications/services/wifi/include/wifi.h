// The Wi-Fi service: gives the host the device's Wi-Fi station. The host's
// requests (init, scan, connect, disconnect) arrive on host-link channel 1
// and each gets one response there; unsolicited backend information (link
// state, access point, signal strength, channel) goes there too. Channel 2
// relays Ethernet frames between the host and the network processor; IPv6
// frames go to the device's own interface instead (wifi_net.h).
//
// The service runs as "WifiSrv" and publishes the record "wifi", a pubsub
// whose message points to the one-byte WifiBackendState.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  WifiRequestTypeInit = 0,
  WifiRequestTypeScan = 1,
  WifiRequestTypeConnect = 2,
  WifiRequestTypeDisconnect = 3,
  WifiRequestTypeBackendInfo = 4,  // sent by the device only
  WifiRequestTypeForget = 5,       // defined, not served
  WifiRequestTypeDeinit = 6,       // defined, not served
  WifiRequestTypeMax = 7,
} WifiRequestTypeValue;
typedef uint8_t WifiRequestType;

typedef enum {
  WifiStatusOk = 0,
  WifiStatusError = 1,
  WifiStatusTimeout = 2,
  WifiStatusAlreadyConnected = 3,
  WifiStatusAlreadyDisconnected = 4,
  WifiStatusScanNotPossible = 5,
  WifiStatusAccessPointNotFound = 6,
  WifiStatusAuthenticationFailed = 7,
  WifiStatusConfigurationFailed = 8,
  WifiStatusMax = 9,
} WifiStatusValue;
typedef uint8_t WifiStatus;

typedef enum {
  WifiSecurityModeOpen = 0,
  WifiSecurityModeWpa = 1,
  WifiSecurityModeWpa2 = 2,
  WifiSecurityModeWep = 3,
  WifiSecurityModeWpaWpa2Mixed = 4,
  WifiSecurityModeWpa3 = 5,
  WifiSecurityModeWpa3Transition = 6,
  WifiSecurityModeUnsupported = 7,
  WifiSecurityModeMax = 8,
} WifiSecurityModeValue;
typedef uint8_t WifiSecurityMode;

typedef enum {
  WifiBackendStateDisconnected = 0,
  WifiBackendStateConnected = 1,
  WifiBackendStateReconnecting = 2,
  WifiBackendStateMax = 3,
} WifiBackendStateValue;
typedef uint8_t WifiBackendState;

#define WIFI_REQUEST_SIZE 100u
#define WIFI_RESPONSE_SIZE 1016u
#define WIFI_SCAN_RESULTS_MAX 28u

// Bytes 1 to 99 of a Connect request.
typedef struct __attribute__((packed)) {
  char ssid[34];        // NUL-terminated when shorter than the field
  char passphrase[64];  // NUL-terminated when shorter than the field
  WifiSecurityMode security_mode;
} WifiCredentials;

typedef struct __attribute__((packed)) {
  WifiCredentials credentials;
} WifiConnectRequest;

// The channel-1 frame from the host, exactly 100 bytes.
typedef struct __attribute__((packed)) {
  WifiRequestType type;
  union {
    WifiConnectRequest connect;
    uint8_t payload[WIFI_REQUEST_SIZE - 1];
  };
} WifiRequest;

typedef struct __attribute__((packed)) {
  char ssid[34];
  WifiSecurityMode security_mode;
  uint8_t rssi;  // magnitude in dB
} WifiScanResult;

typedef struct {
  WifiScanResult data[WIFI_SCAN_RESULTS_MAX];
  uint8_t count;
} WifiScanResults;

typedef struct {
  WifiBackendState state;
  uint8_t bssid[6];
  int32_t rssi;  // dBm, little-endian
  uint16_t channel;
} WifiBackendInfo;

// The channel-1 frame to the host, always 1016 bytes; unwritten bytes are 0.
typedef struct {
  WifiRequestType type;
  WifiStatus status;
  uint8_t reserved[2];
  union {
    WifiScanResults scan;
    WifiBackendInfo backend_info;
    uint8_t mac[6];  // Init
    uint8_t payload[WIFI_RESPONSE_SIZE - 4];
  };
} WifiResponse;

// The service body for the service table; never returns. Thread "WifiSrv"
// only. NOT interrupt-safe.
int32_t wifi_srv(void *context);

#ifdef __cplusplus
}
#endif
