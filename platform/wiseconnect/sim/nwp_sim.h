// The simulated network processor, as the launcher and the tests control it:
// its power state and operating mode, its configuration (firmware version,
// addresses, whether it can wrap keys), its key-encryption key, and fault
// injection per command.
//
// Host-side only. Not thread-safe and not interrupt-safe: the launcher sets
// it up before the firmware runs; tests call it between SDK calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nwp_link.h"
#include "sl_status.h"
#include "sl_wifi_device.h"
#include "sl_wifi_types.h"

struct NwpSimConfig {
  sl_wifi_firmware_version_t firmware_version;
  sl_mac_address_t wifi_mac;
  uint8_t bt_address[6];  // least significant byte first, as the radio reports it
  bool key_wrapping;      // false: sl_si91x_wrap answers SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE
  uint32_t scan_time_ms;  // from a scan's start to its end
  uint32_t join_time_ms;  // from a join's start to its outcome
  size_t rx_queue_frames;  // received frames waiting for the driver; more are dropped
};

struct NwpSimState {
  bool running;
  uint16_t oper_mode;  // the boot configuration's, while running
  uint16_t coex_mode;
  uint8_t region_code;  // the boot configuration's, or the last sl_si91x_set_device_region
  bool wlan_radio_on;   // running and not switched off by sl_si91x_disable_radio
};

// Where the network processor keeps its 20 KiB user-data area (command
// addresses 0x0000 to 0x4FFF) in the chip's flash: the five sectors right
// below NVM3's region, so that the area lives in the same flash image.
inline constexpr uint32_t kNwpUserDataBase = 0x083F0000u;
inline constexpr uint32_t kNwpUserDataSize = 0x5000u;

inline constexpr uint32_t kNwpFaultForever = UINT32_MAX;

// The configuration a fresh device has.
NwpSimConfig nwp_sim_default_config();

// Powers the network processor off and restores the default configuration,
// the default key-encryption key, and no faults; the BLE controller too
// (nwp_ble_sim_reset).
void nwp_sim_reset();

// Restarts the NWP's random generator (the TRNG and mbedTLS's draws) from
// `seed`; the same seed gives the same numbers. nwp_sim_reset leaves the
// generator where it is.
void nwp_sim_seed_random(uint64_t seed);

// Replaces the configuration; takes effect at once.
void nwp_sim_configure(const NwpSimConfig &config);

// Sets the device's key-encryption key (AES-256). Keys wrapped under one key
// do not unwrap under another. It cannot be read back.
void nwp_sim_set_key_encryption_key(const uint8_t (&key)[32]);

// After `after` more admitted calls of `command` succeed, the next `count`
// (kNwpFaultForever: all) answer `status` and do nothing else. Replaces an
// earlier fault of the same command.
void nwp_sim_inject_fault(NwpCommand command, sl_status_t status, uint32_t count = 1,
                          uint32_t after = 0);

// An unresponsive network processor answers no command: each one (boot
// included) gives SL_STATUS_TIMEOUT and changes nothing.
void nwp_sim_set_unresponsive(bool unresponsive);

NwpSimState nwp_sim_state();

// The boot configuration of the last sl_wifi_init (zero before the first).
sl_wifi_device_configuration_t nwp_sim_boot_configuration();

// --- The air --------------------------------------------------------------------
//
// The radio sees the access points of the air attached to it and exchanges
// frames with their networks. Attach, change and feed it only from the
// simulation's running context (model code, the inbox) or before a run.

struct NwpAccessPoint {
  std::string ssid;  // up to 32 bytes
  sl_mac_address_t bssid;
  uint8_t channel;  // 1..13
  sl_wifi_security_t security;
  std::string passphrase;  // empty for an open network
  int32_t rssi_dbm;        // as the station receives it: -30 strong, -90 weak
};

class NwpAir {
 public:
  virtual ~NwpAir() = default;
  // The access points in range, in the order the radio meets them on a
  // channel (the scan lists them by channel, in this order within one).
  virtual std::vector<NwpAccessPoint> access_points() const = 0;
  // A frame the station sent through access point `bssid`.
  virtual void station_frame(const sl_mac_address_t &bssid, const uint8_t *frame, size_t length) = 0;
};

// Null detaches the air (no access points in range).
void nwp_sim_set_air(NwpAir *air);
// The air's access points changed: the station rechecks its association
// (an access point gone or changed is lost after the missed beacons).
void nwp_sim_air_changed();
// A frame from access point `bssid`'s network for the station: taken when
// the station is associated with it and the frame is addressed to the
// station or to a group.
void nwp_sim_air_frame(const sl_mac_address_t &bssid, const uint8_t *frame, size_t length);

// --- The station, as tests look at it and drive it ---------------------------------

struct NwpSimWifiState {
  bool associated;
  bool reconnecting;  // lost, retrying
  sl_mac_address_t bssid;
  sl_wifi_advanced_client_configuration_t reconnect;  // as the driver set it
  uint32_t frames_sent;      // by the station through its access point
  uint32_t frames_received;  // queued for the driver
  uint32_t frames_dropped;   // received while the driver's queue was full
  uint32_t joins;            // joins started (the driver's, not retries)
  uint32_t scans;            // scans started
};
NwpSimWifiState nwp_sim_wifi_state();

// Queues a module-state event as the radio reports one (state code,
// reason code), with the present association's channel, RSSI and BSSID.
void nwp_sim_inject_module_state(uint8_t state_code, uint8_t reason_code);
// Queues a scan-done event with `status` (0: success, no records) whether
// or not a scan runs.
void nwp_sim_inject_scan_done(sl_status_t status);
