// The encodings between the host's protocol and the SDK's values, as
// tables: every row of each mapping, and the values outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wifi_internal.h"

namespace {

TEST(WifiCodec, SdkStatusesDecodeToTheHostsStatuses) {
  // Decoding is by exact value, not by range: 0x10008 and 0x10028 both mean a failed
  // authentication, while 0x10004, right after two codes with statuses of their own, falls back to
  // the general error.
  const std::pair<sl_status_t, WifiStatus> rows[] = {
      {0, WifiStatusOk},
      {0x10002, WifiStatusScanNotPossible},
      {0x10003, WifiStatusAccessPointNotFound},
      {0x10008, WifiStatusAuthenticationFailed},
      {0x10028, WifiStatusAuthenticationFailed},
      {0x1, WifiStatusError},
      {0x5, WifiStatusError},
      {0x7, WifiStatusError},
      {0x10004, WifiStatusError},
      {0xFFFFFFFF, WifiStatusError},
  };
  for (const auto &[status, expected] : rows) EXPECT_EQ(wifi_decode_sl_status(status), expected) << std::hex << status;
}

TEST(WifiCodec, HostModesEncodeToTheSdksSecurity) {
  // Encoding succeeds even for the unsupported mode, which becomes an open network, so a true
  // result does not prove that the mode was a supported one.
  const std::pair<WifiSecurityMode, sl_wifi_security_t> rows[] = {
      {WifiSecurityModeOpen, SL_WIFI_OPEN},
      {WifiSecurityModeWpa, SL_WIFI_WPA},
      {WifiSecurityModeWpa2, SL_WIFI_WPA2},
      {WifiSecurityModeWep, SL_WIFI_WEP},
      {WifiSecurityModeWpaWpa2Mixed, SL_WIFI_WPA_WPA2_MIXED},
      {WifiSecurityModeWpa3, SL_WIFI_WPA3},
      {WifiSecurityModeWpa3Transition, SL_WIFI_WPA3_TRANSITION},
      {WifiSecurityModeUnsupported, SL_WIFI_OPEN},
  };
  for (const auto &[mode, expected] : rows) {
    // No row expects this starting value, so an encoder that returned true without writing its
    // output would fail the comparison.
    sl_wifi_security_t security = SL_WIFI_SECURITY_UNKNOWN;
    EXPECT_TRUE(wifi_encode_security_mode(mode, &security)) << int(mode);
    EXPECT_EQ(security, expected) << int(mode);
  }
  // For a number outside the modes the encoder must return false and also leave the output as the
  // caller set it.
  for (int mode : {8, 9, 200, 255}) {
    sl_wifi_security_t security = SL_WIFI_SECURITY_UNKNOWN;
    EXPECT_FALSE(wifi_encode_security_mode(static_cast<WifiSecurityMode>(mode), &security)) << mode;
    EXPECT_EQ(security, SL_WIFI_SECURITY_UNKNOWN);
  }
}

TEST(WifiCodec, ScanSecuritiesDecodeToTheHostsModes) {
  // The index is the SDK's security value, so the order of entries matters: 4 and 5 give
  // unsupported, 6 gives the mixed mode. The loop's bound of 10 must match the eleven entries.
  const WifiSecurityMode expected[] = {
      WifiSecurityModeOpen,         WifiSecurityModeWpa,         WifiSecurityModeWpa2,
      WifiSecurityModeWep,          WifiSecurityModeUnsupported, WifiSecurityModeUnsupported,
      WifiSecurityModeWpaWpa2Mixed, WifiSecurityModeWpa3,        WifiSecurityModeWpa3Transition,
      WifiSecurityModeUnsupported,  WifiSecurityModeUnsupported,
  };
  for (uint32_t security = 0; security <= 10; ++security) {
    EXPECT_EQ(wifi_decode_security_mode(security), expected[security]) << security;
  }
  // 11 is the first value past the table, and the larger ones would show a decoder that indexes
  // without a bounds check.
  for (uint32_t security : {11u, 42u, 255u, 0xFFFFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(wifi_decode_security_mode(security), WifiSecurityModeUnsupported) << security;
  }
}

TEST(WifiCodec, AnSsidReachesTheSdkCutTo32BytesAtItsFirstNul) {
  // The last row passes its length of 5 because a string built from the bare literal would end at
  // the NUL and never carry "cd".
  const std::pair<std::string, std::string> rows[] = {
      {"home", "home"},
      {"", ""},
      {std::string(32, 'a'), std::string(32, 'a')},
      {std::string(33, 'b'), std::string(32, 'b')},
      {std::string(34, 'c'), std::string(32, 'c')},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const auto &[field, expected] : rows) {
    // The 34-byte row fills this field and leaves no NUL, so the encoder has to stop by count. A
    // longer row would overrun the copy below.
    char text[34];
    std::memset(text, 0, sizeof text);
    std::memcpy(text, field.data(), field.size());
    sl_wifi_ssid_t ssid;
    // The non-zero fill exposes bytes the encoder leaves unwritten: for "home" the length is 4,
    // and everything from index 4 on must have become zero.
    std::memset(&ssid, 0xAA, sizeof ssid);
    wifi_encode_ssid(&ssid, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(ssid.value), ssid.length), expected);
    for (size_t n = ssid.length; n < sizeof ssid.value; ++n) EXPECT_EQ(ssid.value[n], 0) << n;
  }
}

TEST(WifiCodec, APassphraseEndsAtItsFirstNulOrFillsTheField) {
  const std::pair<std::string, uint32_t> rows[] = {
      {"", 0}, {"correct horse", 13}, {std::string(63, 'p'), 63}, {std::string(64, 'p'), 64}};
  for (const auto &[field, expected] : rows) {
    // With 64 characters there is no terminator in the field, so the length must come from the
    // field's size and not from a search that runs on past it.
    char passphrase[64];
    std::memset(passphrase, 0, sizeof passphrase);
    std::memcpy(passphrase, field.data(), field.size());
    EXPECT_EQ(wifi_passphrase_length(passphrase), expected);
  }
}

TEST(WifiCodec, OnlyAnOpenNetworkUsesNoCredential) {
  EXPECT_EQ(wifi_get_credential_id(WifiSecurityModeOpen), SL_NET_NO_CREDENTIAL_ID);
  // The loop goes by number, so a mode added after 7 is not covered until the bound is raised.
  for (int mode = 1; mode <= 7; ++mode) {
    EXPECT_EQ(wifi_get_credential_id(static_cast<WifiSecurityMode>(mode)), SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID)
        << mode;
  }
}

}  // namespace
