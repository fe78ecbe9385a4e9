// The Identify cluster server. An Identify object registers itself for
// its endpoint: while IdentifyTime counts down (once a second, on the
// system layer) the device identifies; the start callback runs when it
// becomes non-zero and the stop callback when it reaches zero.
// TriggerEffect goes to the effect callback; without one, an effect shows
// as one second of identification and Finish/Stop end it.
//
// Loop thread only; NOT interrupt-safe.
#pragma once

#include "matter/app/cluster_objects.h"

namespace chip {
namespace System {
class Layer;
}

struct Identify {
  using onIdentifyStartCb = void (*)(Identify *identify);
  using onIdentifyStopCb = void (*)(Identify *identify);
  using onEffectIdentifierCb = void (*)(Identify *identify);

  Identify(EndpointId endpoint, onIdentifyStartCb onIdentifyStart, onIdentifyStopCb onIdentifyStop,
           app::Clusters::Identify::IdentifyTypeEnum identifyType, onEffectIdentifierCb onEffectIdentifier = nullptr,
           app::Clusters::Identify::EffectIdentifierEnum effectIdentifier =
               app::Clusters::Identify::EffectIdentifierEnum::kBlink,
           app::Clusters::Identify::EffectVariantEnum effectVariant = app::Clusters::Identify::EffectVariantEnum::kDefault);
  ~Identify();

  EndpointId mEndpoint;
  onIdentifyStartCb mOnIdentifyStart;
  onIdentifyStopCb mOnIdentifyStop;
  app::Clusters::Identify::IdentifyTypeEnum mIdentifyType;
  onEffectIdentifierCb mOnEffectIdentifier;
  app::Clusters::Identify::EffectIdentifierEnum mCurrentEffectIdentifier;
  app::Clusters::Identify::EffectVariantEnum mEffectVariant;
  bool mActive = false;
  Identify *mNext = nullptr;
};

// The object registered for `endpoint` (null when none).
Identify *IdentifyForEndpoint(EndpointId endpoint);

}  // namespace chip
