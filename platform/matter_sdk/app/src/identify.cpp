// The Identify cluster server.
#include "matter/app/clusters/identify.h"

#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_callbacks.h"
#include "matter/app/generated.h"
#include "matter/device_layer/system_layer.h"

using chip::Protocols::InteractionModel::Status;
using namespace chip::app::Clusters::Identify;

namespace chip {

namespace {

// Runs a countdown in seconds during which an endpoint identifies itself, with the IdentifyTime
// attribute as the single source of truth. Identify objects link themselves into the list headed
// here, and the callbacks look them up by endpoint. The Identify command just writes the
// attribute; the attribute-changed callback then calls the start or stop hook and arms the timer,
// and each tick writes the time back one lower. An Identify object has to exist before the
// cluster's init callback runs for its endpoint, or its type is not published.
Identify *sIdentifies = nullptr;
constexpr uint32_t kSecondMs = 1000;

// One tick of the countdown: a time of 3 is written back as 2 and the timer is armed again. A
// failed read or a time of zero ends the chain without a write.
void OnSecond(System::Layer *, void *state) {
  auto *identify = static_cast<Identify *>(state);
  uint16_t time = 0;
  if (Attributes::IdentifyTime::Get(identify->mEndpoint, &time) != Status::Success || time == 0) return;
  // The attribute-changed hook stops the identification at zero.
  Attributes::IdentifyTime::Set(identify->mEndpoint, static_cast<uint16_t>(time - 1));
  // With a time of 1 the value just written is 0, so no further tick is wanted and the timer stays
  // off.
  if (time > 1) DeviceLayer::SystemLayer().StartTimer(System::Clock::Milliseconds32(kSecondMs), OnSecond, identify);
}

}  // namespace

Identify::Identify(EndpointId endpoint, onIdentifyStartCb onIdentifyStart, onIdentifyStopCb onIdentifyStop,
                   IdentifyTypeEnum identifyType, onEffectIdentifierCb onEffectIdentifier,
                   EffectIdentifierEnum effectIdentifier, EffectVariantEnum effectVariant)
    : mEndpoint(endpoint),
      mOnIdentifyStart(onIdentifyStart),
      mOnIdentifyStop(onIdentifyStop),
      mIdentifyType(identifyType),
      mOnEffectIdentifier(onEffectIdentifier),
      mCurrentEffectIdentifier(effectIdentifier),
      mEffectVariant(effectVariant) {
  // Pushing at the head means that of two objects for the same endpoint, the one built last is
  // found first.
  mNext = sIdentifies;
  sIdentifies = this;
}

Identify::~Identify() {
  // Walks the links rather than the objects, so removing the head needs no special case.
  for (Identify **p = &sIdentifies; *p != nullptr; p = &(*p)->mNext) {
    if (*p == this) {
      *p = mNext;
      break;
    }
  }
}

// Returns null for an endpoint without an Identify object, which callers have to check.
Identify *IdentifyForEndpoint(EndpointId endpoint) {
  for (Identify *p = sIdentifies; p != nullptr; p = p->mNext) {
    if (p->mEndpoint == endpoint) return p;
  }
  return nullptr;
}

}  // namespace chip

using namespace chip;
using namespace chip::app;

void emberAfIdentifyClusterServerInitCallback(EndpointId endpoint) {
  Identify *identify = IdentifyForEndpoint(endpoint);
  if (identify != nullptr) Attributes::IdentifyType::Set(endpoint, static_cast<uint8_t>(identify->mIdentifyType));
}

void MatterIdentifyClusterServerAttributeChangedCallback(const ConcreteAttributePath &path) {
  if (path.mAttributeId != Attributes::IdentifyTime::Id) return;
  Identify *identify = IdentifyForEndpoint(path.mEndpointId);
  if (identify == nullptr) return;
  uint16_t time = 0;
  if (Attributes::IdentifyTime::Get(path.mEndpointId, &time) != Status::Success) return;
  if (time > 0) {
    // mActive makes the start hook run once per identification; the countdown's own writes come
    // through here too and would otherwise call it every second.
    if (!identify->mActive) {
      identify->mActive = true;
      if (identify->mOnIdentifyStart != nullptr) identify->mOnIdentifyStart(identify);
    }
    // A tick already pending is left alone, so a new time written midway through a second is first
    // lowered when that second ends.
    if (!DeviceLayer::SystemLayer().IsTimerActive(OnSecond, identify)) {
      DeviceLayer::SystemLayer().StartTimer(System::Clock::Milliseconds32(kSecondMs), OnSecond, identify);
    }
  } else {
    DeviceLayer::SystemLayer().CancelTimer(OnSecond, identify);
    // Writing zero while nothing is active does not call the stop hook.
    if (identify->mActive) {
      identify->mActive = false;
      if (identify->mOnIdentifyStop != nullptr) identify->mOnIdentifyStop(identify);
    }
  }
}

bool emberAfIdentifyClusterIdentifyCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                            const Commands::Identify::DecodableType &commandData) {
  // The status of the attribute write is the answer to the command. A time of 0 ends a running
  // identification through the attribute-changed callback.
  commandObj->AddStatus(commandPath, Attributes::IdentifyTime::Set(commandPath.mEndpointId, commandData.identifyTime));
  return true;
}

bool emberAfIdentifyClusterTriggerEffectCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                                 const Commands::TriggerEffect::DecodableType &commandData) {
  Identify *identify = IdentifyForEndpoint(commandPath.mEndpointId);
  const auto effect = commandData.effectIdentifier;
  const bool known = effect == EffectIdentifierEnum::kBlink || effect == EffectIdentifierEnum::kBreathe ||
                     effect == EffectIdentifierEnum::kOkay || effect == EffectIdentifierEnum::kChannelChange ||
                     effect == EffectIdentifierEnum::kFinishEffect || effect == EffectIdentifierEnum::kStopEffect;
  if (identify == nullptr) {
    commandObj->AddStatus(commandPath, Status::Failure);
    return true;
  }
  if (!known || commandData.effectVariant != EffectVariantEnum::kDefault) {
    commandObj->AddStatus(commandPath, Status::ConstraintError);
    return true;
  }
  // Stored before the hook runs, because the hook receives only the object and reads the effect
  // from it.
  identify->mCurrentEffectIdentifier = effect;
  identify->mEffectVariant = commandData.effectVariant;
  if (identify->mOnEffectIdentifier != nullptr) {
    identify->mOnEffectIdentifier(identify);
  } else if (effect == EffectIdentifierEnum::kFinishEffect || effect == EffectIdentifierEnum::kStopEffect) {
    Attributes::IdentifyTime::Set(commandPath.mEndpointId, 0);
  } else {
    Attributes::IdentifyTime::Set(commandPath.mEndpointId, 1);
  }
  commandObj->AddStatus(commandPath, Status::Success);
  return true;
}
