// Ethernet frames: sending through the access point, and the receive path
// from the network processor's mailbox to the system's hook.
#include "driver_deliver.h"
#include "sl_si91x_host_interface.h"
#include "sl_wifi.h"

struct sl_wifi_buffer_s {
  uint16_t length;  // of data
  uint8_t data[sizeof(sl_wifi_system_packet_t) + kNwpMaxFrame];
};

namespace {

// The command engine's receive buffer, reused for every frame: the bytes
// past a frame are what an earlier, longer one left there.
sl_wifi_buffer_t receive_buffer;

}  // namespace

sl_status_t sl_wifi_send_raw_data_frame(sl_wifi_interface_t interface, const void *data, uint16_t data_length) {
  if (data == nullptr) return SL_STATUS_NULL_POINTER;
  if ((interface & SL_WIFI_CLIENT_INTERFACE) == 0) return SL_STATUS_NOT_SUPPORTED;
  sl_status_t answer;
  if (!nwp_admitted(NwpCommand::WifiSendFrame, &answer)) return answer;
  return nwp_wifi_send_frame(static_cast<const uint8_t *>(data), data_length);
}

void *sl_si91x_host_get_buffer_data(sl_wifi_buffer_t *buffer, uint16_t offset, uint16_t *data_length) {
  if (buffer == nullptr || offset > buffer->length) {
    if (data_length != nullptr) *data_length = 0;
    return nullptr;
  }
  if (data_length != nullptr) *data_length = static_cast<uint16_t>(buffer->length - offset);
  return buffer->data + offset;
}

__attribute__((weak)) sl_status_t sl_si91x_host_process_data_frame(sl_wifi_interface_t, sl_wifi_buffer_t *) {
  return SL_STATUS_OK;
}

bool driver_deliver_one_frame() {
  sl_wifi_system_packet_t *packet = reinterpret_cast<sl_wifi_system_packet_t *>(receive_buffer.data);
  uint16_t length = 0;
  if (!nwp_take_frame(packet->data, &length)) return false;
  packet->length = length;
  packet->command = 0;
  receive_buffer.length = static_cast<uint16_t>(sizeof(sl_wifi_system_packet_t) + length);
  (void)sl_si91x_host_process_data_frame(SL_WIFI_CLIENT_INTERFACE, &receive_buffer);
  return true;
}
