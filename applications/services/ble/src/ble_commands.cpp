// The host's system commands on channel 5: each runs on the frame in the
// mailbox and answers by turning it into a Response.
//
// Before the first Init no worker exists: the commands that need one answer
// with result 0 and touch nothing.
#include <string.h>

#include "ble_internal.h"
#include "ble_worker.h"
#include "vuno/log.h"

namespace {

const char kTag[] = "BLE";

bool answer(BleIntercomFrameGeneric *frame, Ble *ble, bool result) {
  frame->header.result = result ? 1 : 0;
  return ble_command_response_process(frame, ble);
}

bool refuse_without_worker(BleIntercomFrameGeneric *frame, Ble *ble) {
  VUNO_LOG_W(kTag, "Command %d before Init, refused", frame->header.command);
  return answer(frame, ble, false);
}

bool acknowledge(BleIntercomFrameGeneric *, Ble *) { return true; }

void ble_service_init_wait_callback(BleServiceObject *, bool, void *context) {
  Ble *ble = static_cast<Ble *>(context);
  for (int n = 0; n < BleServiceIndexCount; ++n) {
    if (!ble_service_is_ready(ble->services[n])) return;
  }
  ble->status = BleServiceStatusReady;
  ble_set_service_post_process_callback(ble, nullptr);
}

bool ble_command_init_request(BleIntercomFrameGeneric *frame, Ble *ble) {
  ble_worker_init(ble_connection_changed_callback, ble);
  ble_set_service_post_process_callback(ble, ble_service_init_wait_callback);
  return answer(frame, ble, true);
}

bool ble_command_deinit_request(BleIntercomFrameGeneric *, Ble *ble) {
  ble_worker_stop();
  if (ble->status == BleServiceStatusError) return false;
  vuno_string_set_str(ble->error, "Intercom error");
  ble->status = BleServiceStatusError;
  for (int n = 0; n < BleServiceIndexCount; ++n) ble_service_deinit(ble->services[n]);
  return false;
}

bool ble_command_enable_request(BleIntercomFrameGeneric *frame, Ble *ble) {
  if (!ble_worker_exists()) return refuse_without_worker(frame, ble);
  ble_worker_start();
  ble->status = ble_advertising_status();
  frame->header.data_size = 1;
  frame->data[0] = ble->status;
  return answer(frame, ble, true);
}

bool ble_command_disable_request(BleIntercomFrameGeneric *frame, Ble *ble) {
  if (!ble_worker_exists()) return refuse_without_worker(frame, ble);
  ble_worker_stop();
  if (ble->status == BleServiceStatusError) return false;
  ble->status = BleServiceStatusReady;
  frame->header.data_size = 0;
  return answer(frame, ble, true);
}

bool ble_command_get_status_request(BleIntercomFrameGeneric *frame, Ble *ble) {
  BleState state = {};
  state.status = ble->status;
  memcpy(state.remote_device_address, ble->remote_device_address, sizeof state.remote_device_address);
  frame->header.data_size = sizeof state;
  memcpy(frame->data, &state, sizeof state);
  return answer(frame, ble, true);
}

bool ble_command_forget_pairing_request(BleIntercomFrameGeneric *frame, Ble *ble) {
  if (!ble_worker_exists()) return refuse_without_worker(frame, ble);
  return answer(frame, ble, ble_worker_forget_pairing());
}

bool ble_command_set_device_name_request(BleIntercomFrameGeneric *frame, Ble *ble) {
  if (!ble_worker_exists()) return refuse_without_worker(frame, ble);
  const size_t size = frame->header.data_size;
  const void *zero = memchr(frame->data, 0, size);
  const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(zero) - frame->data) : size;
  ble_worker_set_name(reinterpret_cast<const char *>(frame->data), length);
  return answer(frame, ble, true);
}

}  // namespace

const BleCommandItem ble_commands[BleCommandCount] = {
    {nullptr, nullptr},                                          // Unknown
    {ble_command_init_request, acknowledge},                     // Init
    {ble_command_deinit_request, nullptr},                       // Deinit
    {ble_command_enable_request, acknowledge},                   // Enable
    {ble_command_disable_request, acknowledge},                  // Disable
    {ble_command_get_status_request, acknowledge},               // GetStatus
    {nullptr, nullptr},                                          // SetStatus: the device's own
    {ble_command_forget_pairing_request, acknowledge},           // ForgetPairing
    {ble_command_set_device_name_request, acknowledge},          // SetDeviceName
};
