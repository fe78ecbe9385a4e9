// What the driver's threads hand on: events to the callbacks of their
// family, received frames to the system's hook. Called on the thread named
// at each call only.
#pragma once

#include "nwp_link.h"

// One event from the network processor, on "si91x_async_rx_event": a Wi-Fi
// event to its group's callback (wifi_events.cpp).
void driver_deliver_event(const NwpEvent &event);

// The Wi-Fi family's share of driver_deliver_event.
void driver_deliver_wifi_event(const NwpEvent &event);

// Takes the oldest received frame, if any, into the receive buffer and
// hands it to sl_si91x_host_process_data_frame; false when none waited.
// On "sli_wifi_command_engine".
bool driver_deliver_one_frame();
