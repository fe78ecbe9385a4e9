// The General Commissioning cluster's external attributes:
// BasicCommissioningInfo (the fail-safe's suggested and cumulative
// lengths), RegulatoryConfig and LocationCapability from the configuration
// manager, and SupportsConcurrentConnection (the device keeps its
// commissioning channel while it joins the operational network).
#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/server/fail_safe_context.h"

namespace chip {
namespace app {
namespace Clusters {
namespace {

namespace Attributes = GeneralCommissioning::Attributes;
using DeviceLayer::ConfigurationMgr;

// Serves four root-endpoint attributes through one static access object, which takes part in reads
// once RegisterGeneralCommissioningAttributeAccess has handed it to the registry. The two lengths
// are taken from FailSafeContext, so the cumulative limit a commissioner reads is the one its
// timer enforces. The two location values are fetched from the configuration manager on each read.
constexpr uint16_t kFailSafeExpiryLengthSeconds = FailSafeContext::kDefaultExpiryLengthSeconds;
constexpr uint16_t kMaxCumulativeFailsafeSeconds = FailSafeContext::kMaxCumulativeFailsafeSeconds;
constexpr bool kSupportsConcurrentConnection = true;

// Context tag 0 carries the suggested expiry length and tag 1 the cumulative limit. EndContainer
// needs the outer type that StartContainer saved to bring the writer back to the enclosing
// container.
struct BasicCommissioningInfo {
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    TLV::TLVType outer;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::kTLVType_Structure, outer));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(0), kFailSafeExpiryLengthSeconds));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(1), kMaxCumulativeFailsafeSeconds));
    return writer.EndContainer(outer);
  }
};

class GeneralCommissioningAttrAccess : public AttributeAccessInterface {
 public:
  GeneralCommissioningAttrAccess() : AttributeAccessInterface(MakeOptional(kRootEndpointId), GeneralCommissioning::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    switch (path.mAttributeId) {
      case Attributes::BasicCommissioningInfo::Id:
        return encoder.Encode(BasicCommissioningInfo{});
      case Attributes::RegulatoryConfig::Id: {
        uint8_t location = 0;
        // A failed lookup is returned as an error, because 0 is itself a valid location and would
        // read as a real setting.
        ReturnErrorOnFailure(ConfigurationMgr().GetRegulatoryLocation(location));
        return encoder.Encode(location);
      }
      case Attributes::LocationCapability::Id: {
        uint8_t capability = 0;
        ReturnErrorOnFailure(ConfigurationMgr().GetLocationCapability(capability));
        return encoder.Encode(capability);
      }
      case Attributes::SupportsConcurrentConnection::Id:
        return encoder.Encode(kSupportsConcurrentConnection);
      default:
        // Success with nothing encoded leaves the attribute to the ordinary attribute storage.
        return CHIP_NO_ERROR;
    }
  }
};

GeneralCommissioningAttrAccess sGeneralCommissioningAttrAccess;

}  // namespace

// The registry gets a pointer, which stays valid because the object has static storage.
void RegisterGeneralCommissioningAttributeAccess() { registerAttributeAccessOverride(&sGeneralCommissioningAttrAccess); }

}  // namespace Clusters
}  // namespace app
}  // namespace chip
