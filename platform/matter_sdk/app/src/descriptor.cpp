// The Descriptor cluster: every endpoint's device types, server clusters,
// client clusters (none) and parts, read from the generated tables.
#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"

namespace chip {
namespace app {
namespace Clusters {

namespace {

constexpr uint16_t kDescriptorRevision = 2;

struct DeviceTypeStruct {
  DeviceTypeId deviceType;
  uint16_t revision;
  // Read hands these structures to the list encoder, which calls back here for each device type.
  // The context tags identify the fields to the reader: 0 is the device type, 1 its revision, so
  // renumbering them changes what a controller decodes.
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    TLV::TLVType outer;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::TLVType::kTLVType_Structure, outer));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(0), deviceType));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(1), revision));
    return writer.EndContainer(outer);
  }
};

// Computes the Descriptor attributes at read time from the endpoint table, so nothing is cached
// and no attribute can drift from the tables. NullOptional in place of an endpoint id makes this
// one instance serve the cluster on whichever endpoint the path names.
class DescriptorAttrAccess : public AttributeAccessInterface {
 public:
  DescriptorAttrAccess() : AttributeAccessInterface(NullOptional, Descriptor::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    const GeneratedEndpoint *endpoint = emberAfFindEndpoint(path.mEndpointId);
    // The list lambdas below use this pointer unchecked, so an unknown endpoint has to be turned
    // away here.
    VerifyOrReturnError(endpoint != nullptr, CHIP_IM_GLOBAL_STATUS(UnsupportedEndpoint));
    using AttributeValueEncoderList = AttributeValueEncoder::ListEncoder;
    switch (path.mAttributeId) {
      case Descriptor::Attributes::DeviceTypeList::Id:
        return encoder.EncodeList([&](AttributeValueEncoderList &list) -> CHIP_ERROR {
          for (uint8_t i = 0; i < endpoint->deviceTypeCount; ++i) {
            ReturnErrorOnFailure(list.Encode(DeviceTypeStruct{endpoint->deviceTypes[i].deviceId,
                                                              endpoint->deviceTypes[i].deviceVersion}));
          }
          return CHIP_NO_ERROR;
        });
      case Descriptor::Attributes::ServerList::Id:
        return encoder.EncodeList([&](AttributeValueEncoderList &list) -> CHIP_ERROR {
          for (uint8_t c = 0; c < endpoint->type->clusterCount; ++c) {
            const EmberAfCluster &row = endpoint->type->cluster[c];
            // Server and client rows share one cluster array, and only the mask tells them apart.
            // A row with both bits set would appear in ServerList and in ClientList.
            if ((row.mask & CLUSTER_MASK_SERVER) != 0) ReturnErrorOnFailure(list.Encode(row.clusterId));
          }
          return CHIP_NO_ERROR;
        });
      case Descriptor::Attributes::ClientList::Id:
        return encoder.EncodeList([&](AttributeValueEncoderList &list) -> CHIP_ERROR {
          for (uint8_t c = 0; c < endpoint->type->clusterCount; ++c) {
            const EmberAfCluster &row = endpoint->type->cluster[c];
            if ((row.mask & CLUSTER_MASK_CLIENT) != 0) ReturnErrorOnFailure(list.Encode(row.clusterId));
          }
          return CHIP_NO_ERROR;
        });
      case Descriptor::Attributes::PartsList::Id:
        // The root lists every other endpoint; the others list their children.
        return encoder.EncodeList([&](AttributeValueEncoderList &list) -> CHIP_ERROR {
          for (uint16_t i = 0; i < emberAfEndpointCount(); ++i) {
            const EndpointId id = emberAfEndpointFromIndex(i);
            const GeneratedEndpoint *other = emberAfFindEndpoint(id);
            // An endpoint without a parent takes every id but its own; one with a parent takes
            // direct children only. With 1 and 2 under 0, and 3 under 2, endpoint 0 lists 1, 2 and
            // 3, endpoint 2 lists 3, and endpoint 1 gives an empty list.
            const bool part = endpoint->parent == kInvalidEndpointId ? id != endpoint->id : other->parent == endpoint->id;
            if (part) ReturnErrorOnFailure(list.Encode(id));
          }
          return CHIP_NO_ERROR;
        });
      case Globals::Attributes::FeatureMap::Id:
        return encoder.Encode(uint32_t{0});
      case Globals::Attributes::ClusterRevision::Id:
        return encoder.Encode(kDescriptorRevision);
      default:
        // Success with nothing encoded is how an access override passes an attribute on to the
        // regular attribute storage.
        return CHIP_NO_ERROR;
    }
  }
};

DescriptorAttrAccess sDescriptorAttrAccess;

}  // namespace

void RegisterDescriptorAttributeAccess() { registerAttributeAccessOverride(&sDescriptorAttrAccess); }

}  // namespace Clusters
}  // namespace app
}  // namespace chip
