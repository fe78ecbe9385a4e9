// The simulated network processor's inner state, shared by its command
// handlers. Host-side only; not thread-safe (see nwp_sim.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "nwp_link.h"
#include "nwp_sim.h"

struct NwpFault {
  sl_status_t status = SL_STATUS_OK;
  uint32_t after = 0;  // admitted calls that still succeed first
  uint32_t count = 0;  // failures still to give
};

struct NwpCore {
  NwpSimConfig config;
  uint8_t key_encryption_key[32];
  bool running = false;
  uint16_t oper_mode = 0;
  uint16_t coex_mode = 0;
  uint8_t region_code = 0;
  bool wlan_radio_on = false;  // off while powered off and after sl_si91x_disable_radio
  bool unresponsive = false;
  NwpFault faults[static_cast<size_t>(NwpCommand::Count)];
  sl_wifi_device_configuration_t boot_configuration = {};
};

// What waits for the driver; every post raises the interrupt line.
struct NwpMailbox {
  std::deque<NwpAnswer> answers;
  std::deque<NwpEvent> events;
  std::deque<std::vector<uint8_t>> frames;
};

NwpCore &nwp_core();
NwpMailbox &nwp_mailbox();

void nwp_post_answer(const NwpAnswer &answer);
void nwp_post_event(const NwpEvent &event);
// False (nothing queued) when rx_queue_frames frames already wait.
bool nwp_post_frame(const uint8_t *frame, size_t length);

// The Wi-Fi station's part of a reset and of a power-off: no association,
// no scan, nothing scheduled; the reset also forgets the air and the counts.
void nwp_wifi_reset();
void nwp_wifi_power_off();
// The BLE radio falls silent: no advertising, the link gone (the central
// loses it), no events left for the driver; the attribute table holds the
// processor's own services only again.
void nwp_ble_power_off();

// Fills `out` with bytes from the host's random source.
void nwp_random_bytes(uint8_t *out, size_t length);

// The same, in the form mbedTLS takes a random generator (`context` unused).
int nwp_mbedtls_random(void *context, unsigned char *out, size_t length);

// The radio test bench's part of a reset (everything, the stored
// calibration included) and of a power-off (the tests and corrections end;
// what was stored stays).
void nwp_rf_reset();
void nwp_rf_power_off();

// The BLE test modes' part of a reset and of a power-off: any test ends.
void nwp_ble_test_reset();
void nwp_ble_test_power_off();
