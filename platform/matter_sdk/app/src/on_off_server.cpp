// The On/Off cluster server.
#include "matter/app/clusters/on_off_server.h"

#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_callbacks.h"
#include "matter/app/generated.h"
#include "matter/core/logging.h"
#include "matter/device_layer/system_layer.h"

using chip::Protocols::InteractionModel::Status;

namespace chip {
namespace app {
namespace Clusters {

namespace {

namespace Attr = OnOff::Attributes;
// Switches an endpoint on and off and runs the timed-off countdown of lighting endpoints. The
// working state lives in the cluster attributes, not in the server object: commands write the
// on/off value and the times, then ArmTimedOff reads them back and starts or cancels the
// endpoint's timer. Each tick lowers the active count by one and arms again, until no count is
// left. Times therefore have to be written before ArmTimedOff is called. The free functions at the
// end forward cluster callbacks to the single server instance.
constexpr uint32_t kTickMs = 100;   // OnTime and OffWaitTime count tenths of a second
constexpr uint16_t kForever = 0xFFFF;  // an OnTime that never runs out

// One timed-off count per endpoint: the system layer tells timers apart by
// their state pointer, so the endpoint rides in it.
void *EndpointState(EndpointId endpoint) { return reinterpret_cast<void *>(static_cast<uintptr_t>(endpoint) + 1); }
// Undoes the offset added by EndpointState, which turns endpoint 0 into 1 so that its state
// pointer is not null.
EndpointId StateEndpoint(void *state) { return static_cast<EndpointId>(reinterpret_cast<uintptr_t>(state) - 1); }

// A failed read of the feature map counts as no lighting support, which skips the scene and timing
// attributes.
bool HasLighting(EndpointId endpoint) {
  uint32_t features = 0;
  return Attr::FeatureMap::Get(endpoint, &features) == Status::Success &&
         (features & static_cast<uint32_t>(OnOff::Feature::kLighting)) != 0;
}

}  // namespace

OnOffServer &OnOffServer::Instance() {
  static OnOffServer sInstance;
  return sInstance;
}

Status OnOffServer::getOnOffValue(EndpointId endpoint, bool *value) { return Attr::OnOff::Get(endpoint, value); }

// Derives the wanted value from the command and the current one, writes it, and on lighting
// endpoints brings the scene flag, the times and the timer into line.
Status OnOffServer::setOnOffValue(EndpointId endpoint, CommandId command, bool initiatedByLevelChange) {
  (void)initiatedByLevelChange;  // no Level Control cluster here
  bool current = false;
  Status status = Attr::OnOff::Get(endpoint, &current);
  VerifyOrReturnValue(status == Status::Success, status);
  bool wanted = current;
  if (command == OnOff::Commands::On::Id) {
    wanted = true;
  } else if (command == OnOff::Commands::Off::Id) {
    wanted = false;
  } else if (command == OnOff::Commands::Toggle::Id) {
    wanted = !current;
  } else {
    return Status::UnsupportedCommand;
  }
  // A command that changes nothing leaves the times and the timer alone: On sent to a light in a
  // timed-on period does not end that period.
  if (wanted == current) return Status::Success;
  status = Attr::OnOff::Set(endpoint, wanted);
  VerifyOrReturnValue(status == Status::Success, status);
  if (HasLighting(endpoint)) {
    if (wanted) {
      Attr::GlobalSceneControl::Set(endpoint, true);
      uint16_t on_time = 0;
      // With no on-time running, a leftover off-wait is cleared. If OnTime is above zero, the
      // off-wait is kept.
      if (Attr::OnTime::Get(endpoint, &on_time) == Status::Success && on_time == 0) Attr::OffWaitTime::Set(endpoint, 0);
    } else {
      // Off ends the on-time but keeps OffWaitTime, so ArmTimedOff starts counting the off-wait if
      // one is set.
      Attr::OnTime::Set(endpoint, 0);
    }
    ArmTimedOff(endpoint);
  }
  return Status::Success;
}

// Applies StartUpOnOff to the value found in the store. A null or unreadable setting keeps that
// value, and toggle turns a stored on into off. The attribute is written directly, so the scene
// flag, the times and the timer are not touched.
void OnOffServer::initOnOffServer(EndpointId endpoint) {
  DataModel::Nullable<uint8_t> startup;
  if (Attr::StartUpOnOff::Get(endpoint, startup) != Status::Success || startup.IsNull()) return;
  bool stored = false;
  if (Attr::OnOff::Get(endpoint, &stored) != Status::Success) return;
  bool wanted = stored;
  switch (static_cast<OnOff::StartUpOnOffEnum>(startup.Value())) {
    case OnOff::StartUpOnOffEnum::kOff:
      wanted = false;
      break;
    case OnOff::StartUpOnOffEnum::kOn:
      wanted = true;
      break;
    case OnOff::StartUpOnOffEnum::kToggle:
      wanted = !stored;
      break;
    default:
      return;  // not a value the store accepts
  }
  if (wanted != stored) {
    const Status status = Attr::OnOff::Set(endpoint, wanted);
    if (status != Status::Success) {
      ChipLogError(Zcl, "Failed to apply StartUpOnOff on endpoint %u: 0x%02x", endpoint, static_cast<unsigned>(status));
    }
  }
}

// The callback and state have to be the pair used in ArmTimedOff, or the pending tick is not found
// and still fires after shutdown.
void OnOffServer::shutdownOnOffServer(EndpointId endpoint) { DeviceLayer::SystemLayer().CancelTimer(OnTick, EndpointState(endpoint)); }

bool OnOffServer::offWithEffectCommand(CommandHandler *handler, const ConcreteCommandPath &path,
                                       const OnOff::Commands::OffWithEffect::DecodableType &fields) {
  // Effects: 0 delayed all off (variants 0..2), 1 dying light (variant 0).
  const bool valid = (fields.effectIdentifier == 0 && fields.effectVariant <= 2) ||
                     (fields.effectIdentifier == 1 && fields.effectVariant == 0);
  // An unsupported pair, such as effect 1 with variant 1, is refused before anything changes.
  if (!valid) {
    handler->AddStatus(path, Status::ConstraintError);
    return true;
  }
  bool global = false;
  // Clearing the flag lets a later OnWithRecallGlobalScene switch the light on again. Switching
  // off does not set it back, and it is cleared even if the light was off already.
  if (HasLighting(path.mEndpointId) && Attr::GlobalSceneControl::Get(path.mEndpointId, &global) == Status::Success && global) {
    Attr::GlobalSceneControl::Set(path.mEndpointId, false);
  }
  handler->AddStatus(path, setOnOffValue(path.mEndpointId, OnOff::Commands::Off::Id, false));
  return true;
}

bool OnOffServer::onWithRecallGlobalSceneCommand(CommandHandler *handler, const ConcreteCommandPath &path) {
  bool global = true;
  // A set flag ends the command with Success and leaves the light as it is, even when off. If the
  // flag can't be read, the command goes on and switches the light on.
  if (Attr::GlobalSceneControl::Get(path.mEndpointId, &global) == Status::Success && global) {
    handler->AddStatus(path, Status::Success);  // nothing to recall
    return true;
  }
  // No scene store: the global scene is the light on.
  Attr::GlobalSceneControl::Set(path.mEndpointId, true);
  handler->AddStatus(path, setOnOffValue(path.mEndpointId, OnOff::Commands::On::Id, false));
  return true;
}

bool OnOffServer::onWithTimedOffCommand(CommandHandler *handler, const ConcreteCommandPath &path,
                                        const OnOff::Commands::OnWithTimedOff::DecodableType &fields) {
  const EndpointId endpoint = path.mEndpointId;
  bool on = false;
  uint16_t on_time = 0;
  uint16_t off_wait = 0;
  if (Attr::OnOff::Get(endpoint, &on) != Status::Success || Attr::OnTime::Get(endpoint, &on_time) != Status::Success ||
      Attr::OffWaitTime::Get(endpoint, &off_wait) != Status::Success) {
    handler->AddStatus(path, Status::Failure);
    return true;
  }
  // Bit 0 asks for the command to take effect only while the light is on.
  const bool accept_only_when_on = (fields.onOffControl & 0x01) != 0;
  if (accept_only_when_on && !on) {
    handler->AddStatus(path, Status::Success);  // discarded
    return true;
  }
  // During the off-wait the light stays off, and the command can only shorten the wait: with 50
  // left, a request for 30 sets 30 and one for 80 leaves 50.
  if (off_wait > 0 && !on) {
    if (fields.offWaitTime < off_wait) Attr::OffWaitTime::Set(endpoint, fields.offWaitTime);
    handler->AddStatus(path, Status::Success);
    ArmTimedOff(endpoint);
    return true;
  }
  // The longer on-time wins: with 100 left, a request for 60 keeps 100. The off-wait is replaced
  // whatever its old value.
  Attr::OnTime::Set(endpoint, fields.onTime > on_time ? fields.onTime : on_time);
  Attr::OffWaitTime::Set(endpoint, fields.offWaitTime);
  Status status = Status::Success;
  // Writes the attribute directly. Going through setOnOffValue would clear the OffWaitTime just
  // written whenever OnTime is 0.
  if (!on) status = Attr::OnOff::Set(endpoint, true);
  Attr::GlobalSceneControl::Set(endpoint, true);
  ArmTimedOff(endpoint);
  handler->AddStatus(path, status);
  return true;
}

// Decides from the stored attributes alone whether a tick is due. While on, OnTime counts unless
// it is zero or kForever; while off, OffWaitTime counts. Starting a timer with the same callback
// and state replaces the pending one, so a call here begins a new full tenth of a second.
void OnOffServer::ArmTimedOff(EndpointId endpoint) {
  bool on = false;
  uint16_t on_time = 0;
  uint16_t off_wait = 0;
  Attr::OnOff::Get(endpoint, &on);
  Attr::OnTime::Get(endpoint, &on_time);
  Attr::OffWaitTime::Get(endpoint, &off_wait);
  const bool counting = on ? (on_time > 0 && on_time != kForever) : off_wait > 0;
  if (counting) {
    DeviceLayer::SystemLayer().StartTimer(System::Clock::Milliseconds32(kTickMs), OnTick, EndpointState(endpoint));
  } else {
    DeviceLayer::SystemLayer().CancelTimer(OnTick, EndpointState(endpoint));
  }
}

// Static because the timer passes back only the state pointer, from which the endpoint is
// recovered. An OnTime of 300 takes 300 ticks, about 30 seconds.
void OnOffServer::OnTick(System::Layer *, void *state) {
  const EndpointId endpoint = StateEndpoint(state);
  bool on = false;
  uint16_t on_time = 0;
  uint16_t off_wait = 0;
  Attr::OnOff::Get(endpoint, &on);
  Attr::OnTime::Get(endpoint, &on_time);
  Attr::OffWaitTime::Get(endpoint, &off_wait);
  if (on && on_time > 0 && on_time != kForever) {
    --on_time;
    Attr::OnTime::Set(endpoint, on_time);
    if (on_time == 0) {
      // The off-wait is cleared before the light goes off, so a period that runs out by itself is
      // not followed by a wait, and the ArmTimedOff below cancels the timer.
      Attr::OffWaitTime::Set(endpoint, 0);
      Attr::OnOff::Set(endpoint, false);
    }
  } else if (!on && off_wait > 0) {
    Attr::OffWaitTime::Set(endpoint, static_cast<uint16_t>(off_wait - 1));
  }
  // Reads the values just written and either schedules the next tick or ends the countdown.
  Instance().ArmTimedOff(endpoint);
}

}  // namespace Clusters
}  // namespace app
}  // namespace chip

using namespace chip;
using namespace chip::app;
using namespace chip::app::Clusters;

bool emberAfOnOffClusterOffCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                    const OnOff::Commands::Off::DecodableType &) {
  // The status of the attribute access becomes the command's answer, so a failed write reaches the
  // client.
  commandObj->AddStatus(commandPath, OnOffServer::Instance().setOnOffValue(commandPath.mEndpointId, OnOff::Commands::Off::Id, false));
  return true;
}

bool emberAfOnOffClusterOnCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                   const OnOff::Commands::On::DecodableType &) {
  commandObj->AddStatus(commandPath, OnOffServer::Instance().setOnOffValue(commandPath.mEndpointId, OnOff::Commands::On::Id, false));
  return true;
}

bool emberAfOnOffClusterToggleCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                       const OnOff::Commands::Toggle::DecodableType &) {
  // Toggle is resolved against the stored value inside setOnOffValue, so it always ends in a
  // change unless an attribute access fails.
  commandObj->AddStatus(commandPath,
                        OnOffServer::Instance().setOnOffValue(commandPath.mEndpointId, OnOff::Commands::Toggle::Id, false));
  return true;
}

bool emberAfOnOffClusterOffWithEffectCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                              const OnOff::Commands::OffWithEffect::DecodableType &commandData) {
  // The server method checks the fields and adds the status itself, so nothing is answered here.
  return OnOffServer::Instance().offWithEffectCommand(commandObj, commandPath, commandData);
}

bool emberAfOnOffClusterOnWithRecallGlobalSceneCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                                        const OnOff::Commands::OnWithRecallGlobalScene::DecodableType &) {
  return OnOffServer::Instance().onWithRecallGlobalSceneCommand(commandObj, commandPath);
}

bool emberAfOnOffClusterOnWithTimedOffCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                               const OnOff::Commands::OnWithTimedOff::DecodableType &commandData) {
  return OnOffServer::Instance().onWithTimedOffCommand(commandObj, commandPath, commandData);
}

// Applies the start-up setting when the cluster comes up on the endpoint; no countdown is resumed
// here.
void emberAfOnOffClusterServerInitCallback(EndpointId endpoint) { OnOffServer::Instance().initOnOffServer(endpoint); }

void MatterOnOffClusterServerShutdownCallback(EndpointId endpoint) { OnOffServer::Instance().shutdownOnOffServer(endpoint); }
