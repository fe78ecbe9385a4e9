// Power state, configuration, fault injection and the device's identity.
#include <cstring>

#include "nwp_ble_sim.h"
#include "nwp_core.h"
#include "nwp_sim.h"
#include "sl_wifi_device.h"

namespace {

// The key-encryption key of a device that was given none: fixed, so that
// keys wrapped on a person's virtual device stay usable from run to run.
constexpr uint8_t kDefaultKeyEncryptionKey[32] = {
    0x6b, 0x1d, 0x93, 0x2f, 0xc4, 0x58, 0x0e, 0xa7, 0x31, 0xd2, 0x7c, 0x45, 0x9a, 0xe0, 0x13, 0x66,
    0xbf, 0x08, 0x54, 0xcd, 0x21, 0x7a, 0xe9, 0x3c, 0x85, 0x4e, 0xf1, 0x12, 0xa6, 0x5b, 0xd8, 0x07};

// Shared by nwp_boot and nwp_set_region, which answer an unknown mode with different statuses.
bool known_oper_mode(uint16_t mode) {
  switch (mode) {
    case SL_WIFI_CLIENT_MODE:
    case SL_WIFI_ENTERPRISE_CLIENT_MODE:
    case SL_WIFI_ACCESS_POINT_MODE:
    case SL_WIFI_TRANSMIT_TEST_MODE:
    case SL_WIFI_CONCURRENT_MODE:
      return true;
    default:
      return false;
  }
}

NwpCore make_core() {
  NwpCore core;
  core.config = nwp_sim_default_config();
  std::memcpy(core.key_encryption_key, kDefaultKeyEncryptionKey, sizeof(kDefaultKeyEncryptionKey));
  return core;
}

}  // namespace

// Built on first use, so it is ready whichever caller comes first. nwp_sim_reset assigns into this
// same object, so references to it stay valid.
NwpCore &nwp_core() {
  static NwpCore core = make_core();
  return core;
}

NwpSimConfig nwp_sim_default_config() {
  NwpSimConfig config{};
  config.firmware_version = {0x17, 0x11, 2, 11, 1, 0, 0, 6};
  config.wifi_mac = {{0x02, 0x17, 0x91, 0x7a, 0x00, 0x01}};
  const uint8_t bt_address[6] = {0x02, 0x00, 0x7a, 0x91, 0x17, 0x02};
  std::memcpy(config.bt_address, bt_address, sizeof(bt_address));
  config.key_wrapping = true;
  config.scan_time_ms = 1200;
  config.join_time_ms = 800;
  config.rx_queue_frames = 32;
  return config;
}

// Replacing the core drops the configuration, a key set by nwp_sim_set_key_encryption_key, armed
// faults and the unresponsive flag, and leaves the processor not running. It comes first, so the
// radio parts reset against the default core.
void nwp_sim_reset() {
  nwp_core() = make_core();
  nwp_wifi_reset();
  nwp_rf_reset();
  nwp_ble_sim_reset();
  nwp_ble_test_reset();
}

// Replaces only the configuration; running state, faults and key stay. Readers look at it on each
// call, so a new rx_queue_frames counts from the next posted frame.
void nwp_sim_configure(const NwpSimConfig &config) { nwp_core().config = config; }

void nwp_sim_set_key_encryption_key(const uint8_t (&key)[32]) {
  std::memcpy(nwp_core().key_encryption_key, key, sizeof(key));
}

void nwp_sim_inject_fault(NwpCommand command, sl_status_t status, uint32_t count, uint32_t after) {
  // The braces follow NwpFault's field order, status, after, count, which differs from the
  // parameter order. One fault is kept per command: a new one replaces the old, and a count of 0
  // disarms it.
  nwp_core().faults[static_cast<size_t>(command)] = {status, after, count};
}

void nwp_sim_set_unresponsive(bool unresponsive) { nwp_core().unresponsive = unresponsive; }

NwpSimState nwp_sim_state() {
  const NwpCore &core = nwp_core();
  return {core.running, core.oper_mode, core.coex_mode, core.region_code, core.wlan_radio_on};
}

// Decides whether a command may proceed, and spends one step of its fault plan if one is armed.
// With after = 2 and count = 1, two calls pass, the third gets the fault's status and the fourth
// passes again.
bool nwp_admitted(NwpCommand command, sl_status_t *answer) {
  NwpCore &core = nwp_core();
  *answer = SL_STATUS_OK;
  // Boot is exempt, since it is the command that sets `running`. The comma expression stores the
  // status and then returns false. Calls refused here or for unresponsiveness return before the
  // fault counters, so they use up none of them.
  if (!core.running && command != NwpCommand::Boot) return *answer = SL_STATUS_NOT_INITIALIZED, false;
  if (core.unresponsive) return *answer = SL_STATUS_TIMEOUT, false;
  NwpFault &fault = core.faults[static_cast<size_t>(command)];
  if (fault.count == 0) return true;
  if (fault.after > 0) {
    --fault.after;
    return true;
  }
  // kNwpFaultForever is a marker rather than a number to count down, so such a fault stays until
  // replaced or reset.
  if (fault.count != kNwpFaultForever) --fault.count;
  *answer = fault.status;
  return false;
}

sl_status_t nwp_admit(NwpCommand command) {
  sl_status_t answer;
  return nwp_admitted(command, &answer) ? SL_STATUS_OK : answer;
}

bool nwp_is_running() { return nwp_core().running; }

sl_status_t nwp_boot(const sl_wifi_device_configuration_t *configuration) {
  // Both checks come before any write, so a refused boot leaves the earlier state as it was.
  if (configuration->boot_option != LOAD_NWP_FW) return SL_STATUS_NOT_SUPPORTED;
  if (!known_oper_mode(configuration->boot_config.oper_mode)) return SL_STATUS_NOT_SUPPORTED;
  NwpCore &core = nwp_core();
  core.running = true;
  core.oper_mode = configuration->boot_config.oper_mode;
  core.coex_mode = configuration->boot_config.coex_mode;
  core.region_code = configuration->region_code;
  // A boot is what turns the radio back on after nwp_disable_wlan_radio or a power-off.
  core.wlan_radio_on = true;
  core.boot_configuration = *configuration;
  return SL_STATUS_OK;
}

// Clears what a boot set up, then lets each radio part end its own activity. The configuration,
// key, armed faults, unresponsive flag and last boot configuration survive, so they still apply at
// the next boot.
void nwp_power_off() {
  NwpCore &core = nwp_core();
  core.running = false;
  core.oper_mode = 0;
  core.coex_mode = 0;
  core.region_code = 0;
  core.wlan_radio_on = false;
  nwp_wifi_power_off();
  nwp_rf_power_off();
  nwp_ble_power_off();
  nwp_ble_test_power_off();
}

// The mode is only validated, not stored; oper_mode keeps the value from boot.
sl_status_t nwp_set_region(uint16_t operation_mode, uint8_t region_code) {
  if (!known_oper_mode(operation_mode)) return SL_STATUS_INVALID_PARAMETER;
  nwp_core().region_code = region_code;
  return SL_STATUS_OK;
}

sl_status_t nwp_disable_wlan_radio() {
  // Cleared before the air change is announced, so that anything reading the flag in response
  // already sees the radio off. The processor itself keeps running.
  nwp_core().wlan_radio_on = false;
  // The access points fall silent for the station.
  nwp_sim_air_changed();
  return SL_STATUS_OK;
}

sl_wifi_device_configuration_t nwp_sim_boot_configuration() { return nwp_core().boot_configuration; }

void nwp_firmware_version(sl_wifi_firmware_version_t *version) {
  *version = nwp_core().config.firmware_version;
}

void nwp_wifi_mac(sl_mac_address_t *mac) { *mac = nwp_core().config.wifi_mac; }

void nwp_bt_address(uint8_t *address) {
  std::memcpy(address, nwp_core().config.bt_address, sizeof(nwp_core().config.bt_address));
}
