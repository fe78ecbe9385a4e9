// The Operational Credentials cluster's attributes, served from the fabric
// table: NOCs, Fabrics, SupportedFabrics, CommissionedFabrics,
// TrustedRootCertificates and CurrentFabricIndex.
//
// Reads are fabric-filtered, as a controller reads by default: the two
// fabric-scoped lists (NOCs, Fabrics) hold the accessing fabric's entry
// only, so no fabric sees another's certificates or identity. What is
// pending under the fail-safe counts as it will once committed: a fabric
// being added shows in every list and in the count, a fabric being
// updated shows its new certificate and node id, a root being added shows
// among the roots; an expiring fail-safe takes them back.
#include <string.h>

#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"
#include "matter/core/logging.h"
#include "matter/core/memory.h"
#include "matter/server/server.h"

namespace chip {
namespace app {
namespace Clusters {
namespace {

namespace Attributes = OperationalCredentials::Attributes;
constexpr uint8_t kFabricIndexTag = 0xFE;

// The fabric as it stands, a pending update included.
const FabricInfo *Effective(const FabricTable &fabrics, FabricIndex index) {
  const FabricInfo *update = fabrics.PendingUpdate();
  if (update != nullptr && update->fabricIndex == index) return update;
  return fabrics.FindFabricWithIndex(index);
}

// NOCStruct: the node's certificate, its intermediate (null without one).
struct NocEntry {
  const FabricTable &fabrics;
  FabricIndex index;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    uint8_t *buffer = static_cast<uint8_t *>(Platform::MemoryAlloc(2 * FabricTable::kMaxCertLength));
    VerifyOrReturnError(buffer != nullptr, CHIP_ERROR_NO_MEMORY);
    MutableByteSpan noc(buffer, FabricTable::kMaxCertLength);
    MutableByteSpan icac(buffer + FabricTable::kMaxCertLength, FabricTable::kMaxCertLength);
    CHIP_ERROR err = fabrics.FetchNOCCert(index, noc);
    if (err == CHIP_NO_ERROR) err = fabrics.FetchICACert(index, icac);
    TLV::TLVType outer;
    if (err == CHIP_NO_ERROR) err = writer.StartContainer(tag, TLV::kTLVType_Structure, outer);
    if (err == CHIP_NO_ERROR) err = writer.Put(TLV::ContextTag(1), ByteSpan(noc.data(), noc.size()));
    if (err == CHIP_NO_ERROR) {
      err = icac.empty() ? writer.PutNull(TLV::ContextTag(2))
                         : writer.Put(TLV::ContextTag(2), ByteSpan(icac.data(), icac.size()));
    }
    if (err == CHIP_NO_ERROR) err = writer.Put(TLV::ContextTag(kFabricIndexTag), index);
    if (err == CHIP_NO_ERROR) err = writer.EndContainer(outer);
    Platform::MemoryFree(buffer);
    return err;
  }
};

// FabricDescriptorStruct: root public key, vendor, fabric id, node id, label.
struct FabricEntry {
  const FabricInfo &info;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    TLV::TLVType outer;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::kTLVType_Structure, outer));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(1), ByteSpan(info.rootPublicKey)));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(2), info.vendorId));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(3), info.fabricId));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(4), info.nodeId));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(5), CharSpan(info.label, strlen(info.label))));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(kFabricIndexTag), info.fabricIndex));
    return writer.EndContainer(outer);
  }
};

// A root certificate: a committed fabric's, or the pending one (no index).
struct RootEntry {
  const FabricTable &fabrics;
  FabricIndex index;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    uint8_t *buffer = static_cast<uint8_t *>(Platform::MemoryAlloc(FabricTable::kMaxCertLength));
    VerifyOrReturnError(buffer != nullptr, CHIP_ERROR_NO_MEMORY);
    MutableByteSpan root(buffer, FabricTable::kMaxCertLength);
    CHIP_ERROR err = index == kUndefinedFabricIndex ? fabrics.FetchPendingTrustedRootCert(root)
                                                    : fabrics.FetchRootCert(index, root);
    if (err == CHIP_NO_ERROR) err = writer.Put(tag, ByteSpan(root.data(), root.size()));
    Platform::MemoryFree(buffer);
    return err;
  }
};

using ListEncoder = AttributeValueEncoder::ListEncoder;

class OperationalCredentialsAttrAccess : public AttributeAccessInterface {
 public:
  OperationalCredentialsAttrAccess()
      : AttributeAccessInterface(MakeOptional(kRootEndpointId), OperationalCredentials::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    const FabricTable &fabrics = Server::GetInstance().GetFabricTable();
    const FabricIndex accessing = encoder.AccessingFabricIndex();
    switch (path.mAttributeId) {
      case Attributes::NOCs::Id:
        return encoder.EncodeList([&](ListEncoder &list) -> CHIP_ERROR {
          if (Effective(fabrics, accessing) == nullptr) return CHIP_NO_ERROR;
          return list.Encode(NocEntry{fabrics, accessing});
        });
      case Attributes::Fabrics::Id:
        return encoder.EncodeList([&](ListEncoder &list) -> CHIP_ERROR {
          const FabricInfo *info = Effective(fabrics, accessing);
          return info == nullptr ? CHIP_NO_ERROR : list.Encode(FabricEntry{*info});
        });
      case Attributes::SupportedFabrics::Id:
        return encoder.Encode(FabricTable::kMaxFabrics);
      case Attributes::CommissionedFabrics::Id:
        return encoder.Encode(static_cast<uint8_t>(fabrics.FabricCount() + (fabrics.HasPendingFabric() ? 1 : 0)));
      case Attributes::TrustedRootCertificates::Id:
        return encoder.EncodeList([&](ListEncoder &list) -> CHIP_ERROR {
          for (size_t n = 0; fabrics.FabricAt(n) != nullptr; ++n) {
            const FabricIndex index = fabrics.FabricAt(n)->fabricIndex;
            const CHIP_ERROR err = list.Encode(RootEntry{fabrics, index});
            // A fabric stored without its root is left out, not the list.
            if (err == CHIP_ERROR_NOT_FOUND) {
              ChipLogError(Zcl, "Fabric %u has no root certificate", index);
              continue;
            }
            ReturnErrorOnFailure(err);
          }
          if (!fabrics.HasPendingRootCert()) return CHIP_NO_ERROR;
          return list.Encode(RootEntry{fabrics, kUndefinedFabricIndex});
        });
      case Attributes::CurrentFabricIndex::Id:
        return encoder.Encode(accessing);
      default:
        // FeatureMap and ClusterRevision are stored.
        return CHIP_NO_ERROR;
    }
  }
};

OperationalCredentialsAttrAccess sAttrAccess;

}  // namespace

void RegisterOperationalCredentialsAttributeAccess() { registerAttributeAccessOverride(&sAttrAccess); }

}  // namespace Clusters
}  // namespace app
}  // namespace chip
