// The General Commissioning cluster's commands on endpoint 0, served
// through a registered command handler (the generated dispatcher does not
// route this cluster):
//   ArmFailSafe: arms, re-arms or (0 s) expires the fail-safe, and sets
//     Breadcrumb; BusyWithOtherAdmin while another fabric holds it;
//   SetRegulatoryConfig: stores the location (within the device's
//     capability) and the two-letter country code, and sets Breadcrumb;
//   CommissioningComplete: over a CASE session of the fabric the fail-safe
//     guards, commits that fabric, disarms the fail-safe, clears
//     Breadcrumb, ends the PASE session and the window, and posts
//     kCommissioningComplete (NoFailSafe without a fail-safe or a new
//     fabric, InvalidAuthentication over PASE or another fabric).
//
// Loop thread only; NOT thread-safe, NOT interrupt-safe.
#pragma once

#include "matter/core/error.h"

namespace chip {
namespace app {
namespace Clusters {
namespace GeneralCommissioningServer {

// Registers the handler once (later calls do nothing).
CHIP_ERROR Register();

}  // namespace GeneralCommissioningServer
}  // namespace Clusters
}  // namespace app
}  // namespace chip
