// The On/Off cluster server with the Lighting feature: the commands, the
// start-up behaviour (StartUpOnOff: Off, On, Toggle of the stored value, or
// null to keep the stored value), and the timed-off count of OnTime and
// OffWaitTime in tenths of a second on the system layer.
//
// Loop thread only (or under the stack lock); NOT interrupt-safe.
#pragma once

#include "matter/app/cluster_objects.h"
#include "matter/app/data_model_types.h"
#include "matter/app/interaction_model.h"
#include "matter/system/layer.h"

namespace chip {
namespace app {
namespace Clusters {

class OnOffServer {
 public:
  static OnOffServer &Instance();

  // Sets OnOff for On, Off or Toggle. When it changes: On sets
  // GlobalSceneControl and, when OnTime is 0, clears OffWaitTime; Off
  // clears OnTime. Returns the store's status (Success when nothing
  // changed).
  Protocols::InteractionModel::Status setOnOffValue(EndpointId endpoint, CommandId command, bool initiatedByLevelChange);
  Protocols::InteractionModel::Status getOnOffValue(EndpointId endpoint, bool *value);

  // Applies StartUpOnOff (the cluster's init).
  void initOnOffServer(EndpointId endpoint);
  void shutdownOnOffServer(EndpointId endpoint);

  bool offWithEffectCommand(CommandHandler *handler, const ConcreteCommandPath &path,
                            const OnOff::Commands::OffWithEffect::DecodableType &fields);
  bool onWithRecallGlobalSceneCommand(CommandHandler *handler, const ConcreteCommandPath &path);
  bool onWithTimedOffCommand(CommandHandler *handler, const ConcreteCommandPath &path,
                             const OnOff::Commands::OnWithTimedOff::DecodableType &fields);

 private:
  void ArmTimedOff(EndpointId endpoint);
  static void OnTick(System::Layer *layer, void *state);
};

}  // namespace Clusters
}  // namespace app
}  // namespace chip
