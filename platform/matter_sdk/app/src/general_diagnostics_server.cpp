// The General Diagnostics cluster's commands: TimeSnapshot answers the
// node's monotonic time (no real time is kept, so the POSIX time is null);
// TestEventTrigger needs a test-event key, which this device has none of,
// so every trigger is refused with ConstraintError.
#include "matter/app/cluster_callbacks.h"
#include "matter/app/cluster_objects.h"
#include "matter/system/clock.h"

using chip::Protocols::InteractionModel::Status;
namespace GD = chip::app::Clusters::GeneralDiagnostics::Commands;

bool emberAfGeneralDiagnosticsClusterTestEventTriggerCallback(chip::app::CommandHandler *handler,
                                                              const chip::app::ConcreteCommandPath &path,
                                                              const GD::TestEventTrigger::DecodableType &) {
  handler->AddStatus(path, Status::ConstraintError, "no test-event key");
  return true;
}

bool emberAfGeneralDiagnosticsClusterTimeSnapshotCallback(chip::app::CommandHandler *handler,
                                                          const chip::app::ConcreteCommandPath &path,
                                                          const GD::TimeSnapshot::DecodableType &) {
  GD::TimeSnapshotResponse::Type response;
  response.systemTimeMs = chip::System::SystemClock().GetMonotonicMilliseconds64().count();
  response.posixTimeMs.SetNull();
  handler->AddResponse(path, response);
  return true;
}
