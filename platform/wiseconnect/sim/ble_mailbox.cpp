// The BLE controller's events and late answers toward the driver: each
// waits in the controller's own queue, announced by one event of the
// network processor's mailbox, so the driver's event thread takes BLE and
// Wi-Fi events in the order they were raised.
#include "ble_controller.h"
#include "nwp_core.h"

namespace nwp_ble {

void post_event(const NwpBleEvent &event) {
  controller().events.push_back(event);
  NwpEvent doorbell = {};
  doorbell.kind = NwpEventKind::Ble;
  nwp_post_event(doorbell);
}

void nwp_ble_answer(uint32_t token, int32_t status) {
  NwpBleEvent event = make_event(NwpBleEventKind::Answer);
  event.token = token;
  event.answer = status;
  post_event(event);
}

}  // namespace nwp_ble

bool nwp_ble_take_event(NwpBleEvent *event) {
  auto &events = nwp_ble::controller().events;
  if (events.empty()) return false;
  *event = events.front();
  events.pop_front();
  return true;
}
