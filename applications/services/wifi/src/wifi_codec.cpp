// The encodings between the host's protocol and the SDK's values.
#include <string.h>

#include "wifi_internal.h"

// Translates status codes, security modes and text fields between the host's fixed-size frames and
// the SDK's types. The functions keep no state, and the assertions pin the frame layout that the
// host relies on, so a changed field stops the build.
static_assert(sizeof(WifiRequest) == WIFI_REQUEST_SIZE, "a request is 100 bytes");
static_assert(sizeof(WifiResponse) == WIFI_RESPONSE_SIZE, "a response is 1016 bytes");
static_assert(offsetof(WifiResponse, scan) == 4, "payloads start at offset 4");
static_assert(sizeof(WifiScanResult) == 36, "a scan entry is 36 bytes");
static_assert(offsetof(WifiScanResults, count) == 1008, "the count follows 28 entries (offset 1012)");
// These offsets are within the payload, which itself starts at 4: rssi at 8 is frame offset 12.
static_assert(offsetof(WifiBackendInfo, bssid) == 1 && offsetof(WifiBackendInfo, rssi) == 8 &&
                  offsetof(WifiBackendInfo, channel) == 12,
              "backend information at offsets 4, 5, 12 and 16");
static_assert(offsetof(WifiRequest, connect.credentials.passphrase) == 35 &&
                  offsetof(WifiRequest, connect.credentials.security_mode) == 99,
              "credentials at offsets 1, 35 and 99");

// Codes without a case of their own become WifiStatusError, so a caller that needs the exact cause
// must look at the SDK status itself.
WifiStatus wifi_decode_sl_status(sl_status_t status) {
  switch (status) {
    case SL_STATUS_OK: return WifiStatusOk;
    case 0x10002: return WifiStatusScanNotPossible;
    case 0x10003: return WifiStatusAccessPointNotFound;
    case 0x10008:
    case 0x10028: return WifiStatusAuthenticationFailed;
    default: return WifiStatusError;
  }
}

bool wifi_encode_security_mode(WifiSecurityMode mode, sl_wifi_security_t *security) {
  static const sl_wifi_security_t kEncoded[WifiSecurityModeMax] = {
      SL_WIFI_OPEN,           SL_WIFI_WPA,  SL_WIFI_WPA2,            SL_WIFI_WEP,
      SL_WIFI_WPA_WPA2_MIXED, SL_WIFI_WPA3, SL_WIFI_WPA3_TRANSITION, SL_WIFI_OPEN,
  };
  // Checked before the table is indexed; on false, *security is left unwritten.
  if (mode >= WifiSecurityModeMax) return false;
  *security = kEncoded[mode];
  return true;
}

WifiSecurityMode wifi_decode_security_mode(uint32_t security) {
  // Indexed by the SDK's value, whose order differs from the host's: 6 gives
  // WifiSecurityModeWpaWpa2Mixed, which is 4 for the host.
  static const WifiSecurityMode kDecoded[] = {
      WifiSecurityModeOpen,        WifiSecurityModeWpa,         WifiSecurityModeWpa2,
      WifiSecurityModeWep,         WifiSecurityModeUnsupported, WifiSecurityModeUnsupported,
      WifiSecurityModeWpaWpa2Mixed, WifiSecurityModeWpa3,       WifiSecurityModeWpa3Transition,
      WifiSecurityModeUnsupported, WifiSecurityModeUnsupported,
  };
  if (security >= sizeof(kDecoded) / sizeof(kDecoded[0])) return WifiSecurityModeUnsupported;
  return kDecoded[security];
}

void wifi_encode_ssid(sl_wifi_ssid_t *ssid, const char (&text)[34]) {
  // Bounded by the SDK's field, the shorter of the two, so a 33-character name is cut to 32.
  size_t length = 0;
  while (length < sizeof ssid->value && text[length] != '\0') ++length;
  memset(ssid, 0, sizeof *ssid);
  // No NUL is copied; the length field marks the end, even for a name that fills the array.
  memcpy(ssid->value, text, length);
  ssid->length = static_cast<uint8_t>(length);
}

sl_net_credential_id_t wifi_get_credential_id(WifiSecurityMode mode) {
  return mode == WifiSecurityModeOpen ? SL_NET_NO_CREDENTIAL_ID : SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID;
}

// The bound matters because a 64-character pass phrase has no NUL, and security_mode follows it
// directly in the request.
uint32_t wifi_passphrase_length(const char (&passphrase)[64]) {
  uint32_t length = 0;
  while (length < sizeof passphrase && passphrase[length] != '\0') ++length;
  return length;
}
