// The event thread's dispatch: each event goes to its family's handler.
// Another family (BLE) adds its kinds to NwpEventKind and a case here.
#include "driver_deliver.h"

void driver_deliver_event(const NwpEvent &event) {
  switch (event.kind) {
    case NwpEventKind::WifiScanDone:
    case NwpEventKind::WifiModuleState:
    case NwpEventKind::WifiStatsReport:
      driver_deliver_wifi_event(event);
      return;
  }
}
