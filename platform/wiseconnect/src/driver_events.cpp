// The event thread's dispatch: each event goes to its family's handler.
// Another family adds its kinds to NwpEventKind and a case here.
#include "ble_driver.h"
#include "driver_deliver.h"

void driver_deliver_event(const NwpEvent &event) {
  switch (event.kind) {
    case NwpEventKind::WifiScanDone:
    case NwpEventKind::WifiModuleState:
    case NwpEventKind::WifiStatsReport:
      driver_deliver_wifi_event(event);
      return;
    case NwpEventKind::Ble:
      driver_deliver_ble_event();
      return;
  }
}
