// Start and stop of the network processor.
#include "driver_threads.h"
#include "nwp_link.h"
#include "sl_wifi.h"

sl_status_t sl_wifi_init(const sl_wifi_device_configuration_t *configuration,
                         sl_wifi_device_context_t *, sl_wifi_event_handler_t) {
  if (configuration == nullptr) return SL_STATUS_NULL_POINTER;
  if (nwp_is_running()) return SL_STATUS_ALREADY_INITIALIZED;
  const sl_status_t admitted = nwp_admit(NwpCommand::Boot);
  if (admitted != SL_STATUS_OK) return admitted;
  const sl_status_t booted = nwp_boot(configuration);
  if (booted != SL_STATUS_OK) return booted;
  const sl_status_t started = driver_threads_start();
  if (started != SL_STATUS_OK) nwp_power_off();
  return started;
}

sl_status_t sl_wifi_deinit(void) {
  const sl_status_t admitted = nwp_admit(NwpCommand::Shutdown);
  if (admitted != SL_STATUS_OK) return admitted;
  driver_threads_stop();
  nwp_power_off();
  return SL_STATUS_OK;
}

sl_status_t sl_wifi_default_event_handler(sl_wifi_event_t, sl_wifi_buffer_t *) {
  return SL_STATUS_OK;
}
