// The frame relay: frames the network processor received go to the
// device's own stack (IPv6) or to the host on channel 2 (everything else);
// the host's frames go to the network processor unchanged.
//
// Channel 2 carries one Ethernet frame per transfer: payloads of 1019 bytes
// and a last, shorter one (empty when the frame is a multiple of 1019
// bytes), so frames up to 1018 bytes are one payload each and a 1514-byte
// frame is 1019 + 495.
#include <string.h>

#include "sl_si91x_host_interface.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "vuno/state.h"
#include "vuno/thread.h"
#include "wifi_internal.h"

namespace {

constexpr size_t kMinFrame = 60;  // the shortest Ethernet frame without its check sequence
constexpr uint16_t kEtherTypeIpv6 = 0x86DD;
// Longer than the link takes to finish a frame or to fail (1000 ms), so a
// frame for the host waits only while the link can still take it.
constexpr uint32_t kHostSendTimeoutMs = 3000;

bool host_can_take(Wifi *wifi) {
  IntercomStatus status;
  vuno_state_get(intercom_get_state(wifi->intercom), &status);
  return status == IntercomStatusOk && intercom_channel_is_ready(wifi->intercom_ch_data);
}

void restart_assembly(WifiNetAssembly *assembly) {
  assembly->length = 0;
  assembly->overflowed = false;
}

}  // namespace

extern "C" sl_status_t sl_si91x_host_process_data_frame(sl_wifi_interface_t interface, sl_wifi_buffer_t *buffer) {
  Wifi *wifi = wifi_instance();
  uint16_t available = 0;
  const sl_wifi_system_packet_t *packet =
      static_cast<const sl_wifi_system_packet_t *>(sl_si91x_host_get_buffer_data(buffer, 0, &available));
  if (wifi == nullptr || !wifi->mac_valid || packet == nullptr || available < sizeof(sl_wifi_system_packet_t)) {
    // Without the station's MAC there is no interface to take the frame.
    if (wifi != nullptr) ++wifi->rx_drop_count;
    return SL_STATUS_OK;
  }
  size_t length = packet->length;
  if (length > available - sizeof(sl_wifi_system_packet_t)) length = available - sizeof(sl_wifi_system_packet_t);
  const uint8_t *frame = packet->data;
  uint8_t padded[kMinFrame];
  if (length < kMinFrame) {
    // Zeros, never what the buffer holds past the frame.
    memset(padded, 0, sizeof padded);
    memcpy(padded, frame, length);
    frame = padded;
    length = kMinFrame;
  }
  const uint16_t ether_type = static_cast<uint16_t>((frame[12] << 8) | frame[13]);
  if (ether_type == kEtherTypeIpv6) {
    wifi_net_tcpip_input(frame, length);
  } else {
    wifi_net_intercom_input(frame, length);
  }
  return SL_STATUS_OK;
}

void wifi_net_intercom_input(const uint8_t *data, size_t length) {
  Wifi *wifi = wifi_instance();
  vuno_check(wifi != nullptr && wifi->intercom_ch_data != nullptr);
  // The command engine must not wait for a host that cannot take frames.
  if (!host_can_take(wifi)) {
    if (wifi->host_drop_count++ % 100 == 0) {
      VUNO_LOG_W(WIFI_TAG, "Host not ready, dropped frame (%lu total)", (unsigned long)wifi->host_drop_count);
    }
    return;
  }
  // The command engine runs above the link's own threads: waiting for the
  // link at its own priority it would be served first every time, and a
  // steady stream from the air would hold the link's heartbeat off until
  // the host gives the link up. It waits in turn with them instead.
  const VunoThreadPriority own = vuno_thread_get_current_priority();
  if (own > VunoThreadPriorityNormal) vuno_thread_set_current_priority(VunoThreadPriorityNormal);
  const size_t sent = intercom_tx_bulk(wifi->intercom_ch_data, data, length, kHostSendTimeoutMs);
  if (own > VunoThreadPriorityNormal) vuno_thread_set_current_priority(own);
  if (sent != length) {
    ++wifi->host_drop_count;
    VUNO_LOG_W(WIFI_TAG, "Host link stalled, dropped frame (%lu total)", (unsigned long)wifi->host_drop_count);
  }
}

void wifi_net_intercom_rx_callback(const uint8_t *data, size_t size, void *context) {
  Wifi *wifi = static_cast<Wifi *>(context);
  vuno_assert(wifi != nullptr);
  WifiNetAssembly *assembly = &wifi->host_frame;
  if (!assembly->overflowed) {
    if (assembly->length + size > sizeof assembly->frame) {
      assembly->overflowed = true;
    } else {
      memcpy(assembly->frame + assembly->length, data, size);
      assembly->length += size;
    }
  }
  if (size == INTERCOM_FRAME_DATA_SIZE) return;  // a full payload: the frame goes on
  if (assembly->overflowed) {
    ++wifi->oversize_count;
    VUNO_LOG_W(WIFI_TAG, "Dropped oversized frame from host (%lu total)", (unsigned long)wifi->oversize_count);
    restart_assembly(assembly);
    return;
  }
  if (assembly->length == 0) return;
  const sl_status_t status =
      sl_wifi_send_raw_data_frame(SL_WIFI_CLIENT_INTERFACE, assembly->frame, static_cast<uint16_t>(assembly->length));
  restart_assembly(assembly);
  if (status != SL_STATUS_OK) {
    ++wifi->drop_count;
    VUNO_LOG_W(WIFI_TAG, "Dropped packet (%lu total), reason: 0x%lX", (unsigned long)wifi->drop_count,
               (unsigned long)status);
  }
}
