// The decodable command types of the served clusters (fields by context
// tag, required ones checked, optional ones cleared first) and the
// responses they answer with.
//
// Plain values: thread-safe as far as their owner is.
#pragma once

#include "matter/app/cluster_ids.h"
#include "matter/app/data_model_encode.h"
#include "matter/core/optional.h"

namespace chip {
namespace app {
namespace Clusters {

// A command without fields.
template <ClusterId kCluster, CommandId kCommand>
struct EmptyCommand {
  static constexpr ClusterId GetClusterId() { return kCluster; }
  static constexpr CommandId GetCommandId() { return kCommand; }
  CHIP_ERROR Decode(TLV::TLVReader &reader) {
    return DataModel::DecodeStruct(reader, 0, [](uint8_t) { return CHIP_NO_ERROR; });
  }
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    TLV::TLVType outer;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::TLVType::kTLVType_Structure, outer));
    return writer.EndContainer(outer);
  }
};

namespace Identify {
enum class EffectIdentifierEnum : uint8_t {
  kBlink = 0x00,
  kBreathe = 0x01,
  kOkay = 0x02,
  kChannelChange = 0x0B,
  kFinishEffect = 0xFE,
  kStopEffect = 0xFF,
};
enum class EffectVariantEnum : uint8_t { kDefault = 0x00 };
enum class IdentifyTypeEnum : uint8_t {
  kNone = 0,
  kLightOutput = 1,
  kVisibleIndicator = 2,
  kAudibleBeep = 3,
  kDisplay = 4,
  kActuator = 5,
};
namespace Commands {
namespace Identify {
struct DecodableType {
  static constexpr CommandId GetCommandId() { return Id; }
  uint16_t identifyTime = 0;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace Identify
namespace TriggerEffect {
struct DecodableType {
  static constexpr CommandId GetCommandId() { return Id; }
  EffectIdentifierEnum effectIdentifier = EffectIdentifierEnum::kBlink;
  EffectVariantEnum effectVariant = EffectVariantEnum::kDefault;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace TriggerEffect
}  // namespace Commands
}  // namespace Identify

namespace Groups {
namespace Commands {
namespace AddGroup {
struct DecodableType {
  static constexpr CommandId GetCommandId() { return Id; }
  GroupId groupID = 0;
  CharSpan groupName;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace AddGroup
namespace AddGroupIfIdentifying {
using DecodableType = AddGroup::DecodableType;
}
namespace ViewGroup {
struct DecodableType {
  static constexpr CommandId GetCommandId() { return Id; }
  GroupId groupID = 0;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace ViewGroup
namespace RemoveGroup {
using DecodableType = ViewGroup::DecodableType;
}
namespace GetGroupMembership {
struct DecodableType {
  static constexpr CommandId GetCommandId() { return Id; }
  // The group ids as a TLV array, walked by the server.
  TLV::TLVReader groupList;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace GetGroupMembership
namespace RemoveAllGroups {
using DecodableType = EmptyCommand<Groups::Id, Id>;
}

// AddGroupResponse and RemoveGroupResponse: status and group.
template <CommandId kId>
struct GroupStatusResponse {
  static constexpr CommandId GetCommandId() { return kId; }
  uint8_t status = 0;
  GroupId groupID = 0;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
namespace AddGroupResponse {
using Type = GroupStatusResponse<Id>;
}
namespace RemoveGroupResponse {
using Type = GroupStatusResponse<Id>;
}
namespace ViewGroupResponse {
struct Type {
  static constexpr CommandId GetCommandId() { return Id; }
  uint8_t status = 0;
  GroupId groupID = 0;
  CharSpan groupName;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const;
};
}  // namespace ViewGroupResponse
namespace GetGroupMembershipResponse {
struct Type {
  static constexpr CommandId GetCommandId() { return Id; }
  DataModel::Nullable<uint8_t> capacity;
  const GroupId *groups = nullptr;
  size_t groupCount = 0;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const;
};
}  // namespace GetGroupMembershipResponse
}  // namespace Commands
}  // namespace Groups

namespace OnOff {
enum class StartUpOnOffEnum : uint8_t { kOff = 0, kOn = 1, kToggle = 2 };
enum class Feature : uint32_t { kLighting = 0x1 };
namespace Commands {
namespace Off {
using DecodableType = EmptyCommand<OnOff::Id, Id>;
}
namespace On {
using DecodableType = EmptyCommand<OnOff::Id, Id>;
}
namespace Toggle {
using DecodableType = EmptyCommand<OnOff::Id, Id>;
}
namespace OnWithRecallGlobalScene {
using DecodableType = EmptyCommand<OnOff::Id, Id>;
}
namespace OffWithEffect {
struct DecodableType {
  static constexpr CommandId GetCommandId() { return Id; }
  uint8_t effectIdentifier = 0;
  uint8_t effectVariant = 0;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace OffWithEffect
namespace OnWithTimedOff {
struct DecodableType {
  static constexpr CommandId GetCommandId() { return Id; }
  uint8_t onOffControl = 0;  // bit 0: accept only when on
  uint16_t onTime = 0;       // tenths of a second
  uint16_t offWaitTime = 0;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace OnWithTimedOff
}  // namespace Commands
}  // namespace OnOff


// Requests and responses of the commissioning clusters. Each has Encode
// (what a commissioner sends or the device answers) and Decode with its
// required fields.
#define MATTER_FIELDS_TYPE(kId)                                 \
  static constexpr CommandId GetCommandId() { return kId; }     \
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const; \
  CHIP_ERROR Decode(TLV::TLVReader &reader)

namespace GeneralCommissioning {
enum class CommissioningErrorEnum : uint8_t {
  kOk = 0,
  kValueOutsideRange = 1,
  kInvalidAuthentication = 2,
  kNoFailSafe = 3,
  kBusyWithOtherAdmin = 4,
};
enum class RegulatoryLocationTypeEnum : uint8_t { kIndoor = 0, kOutdoor = 1, kIndoorOutdoor = 2 };
namespace Commands {
namespace ArmFailSafe {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  uint16_t expiryLengthSeconds = 0;
  uint64_t breadcrumb = 0;
};
using DecodableType = Type;
}  // namespace ArmFailSafe
namespace SetRegulatoryConfig {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  RegulatoryLocationTypeEnum newRegulatoryConfig = RegulatoryLocationTypeEnum::kIndoor;
  CharSpan countryCode;
  uint64_t breadcrumb = 0;
};
using DecodableType = Type;
}  // namespace SetRegulatoryConfig
namespace CommissioningComplete {
using Type = EmptyCommand<GeneralCommissioning::Id, Id>;
using DecodableType = Type;
}  // namespace CommissioningComplete
// ArmFailSafeResponse, SetRegulatoryConfigResponse and
// CommissioningCompleteResponse: an error code and a debug text.
template <CommandId kId>
struct CommissioningResponse {
  MATTER_FIELDS_TYPE(kId);
  CommissioningErrorEnum errorCode = CommissioningErrorEnum::kOk;
  CharSpan debugText;
};
namespace ArmFailSafeResponse {
using Type = CommissioningResponse<Id>;
}
namespace SetRegulatoryConfigResponse {
using Type = CommissioningResponse<Id>;
}
namespace CommissioningCompleteResponse {
using Type = CommissioningResponse<Id>;
}
}  // namespace Commands
}  // namespace GeneralCommissioning

namespace OperationalCredentials {
enum class NodeOperationalCertStatusEnum : uint8_t {
  kOk = 0,
  kInvalidPublicKey = 1,
  kInvalidNodeOpId = 2,
  kInvalidNOC = 3,
  kMissingCsr = 4,
  kTableFull = 5,
  kInvalidAdminSubject = 6,
  kFabricConflict = 9,
  kLabelConflict = 10,
  kInvalidFabricIndex = 11,
};
enum class CertificateChainTypeEnum : uint8_t { kDACCertificate = 1, kPAICertificate = 2 };
namespace Commands {
namespace AttestationRequest {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan attestationNonce;
};
using DecodableType = Type;
}  // namespace AttestationRequest
namespace AttestationResponse {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan attestationElements;
  ByteSpan attestationSignature;
};
}  // namespace AttestationResponse
namespace CertificateChainRequest {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  CertificateChainTypeEnum certificateType = CertificateChainTypeEnum::kDACCertificate;
};
using DecodableType = Type;
}  // namespace CertificateChainRequest
namespace CertificateChainResponse {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan certificate;
};
}  // namespace CertificateChainResponse
namespace CSRRequest {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan CSRNonce;
  Optional<bool> isForUpdateNOC;
};
using DecodableType = Type;
}  // namespace CSRRequest
namespace CSRResponse {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan NOCSRElements;
  ByteSpan attestationSignature;
};
}  // namespace CSRResponse
namespace AddNOC {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan NOCValue;
  Optional<ByteSpan> ICACValue;
  ByteSpan IPKValue;
  uint64_t caseAdminSubject = 0;
  VendorId adminVendorId = 0;
};
using DecodableType = Type;
}  // namespace AddNOC
namespace UpdateNOC {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan NOCValue;
  Optional<ByteSpan> ICACValue;
};
using DecodableType = Type;
}  // namespace UpdateNOC
namespace NOCResponse {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  NodeOperationalCertStatusEnum statusCode = NodeOperationalCertStatusEnum::kOk;
  Optional<FabricIndex> fabricIndex;
  Optional<CharSpan> debugText;
};
}  // namespace NOCResponse
namespace UpdateFabricLabel {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  CharSpan label;
};
using DecodableType = Type;
}  // namespace UpdateFabricLabel
namespace RemoveFabric {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  FabricIndex fabricIndex = 0;
};
using DecodableType = Type;
}  // namespace RemoveFabric
namespace AddTrustedRootCertificate {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan rootCACertificate;
};
using DecodableType = Type;
}  // namespace AddTrustedRootCertificate
}  // namespace Commands
}  // namespace OperationalCredentials

namespace GeneralDiagnostics {
namespace Commands {
namespace TestEventTrigger {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  ByteSpan enableKey;
  uint64_t eventTrigger = 0;
};
using DecodableType = Type;
}  // namespace TestEventTrigger
namespace TimeSnapshot {
using Type = EmptyCommand<GeneralDiagnostics::Id, Id>;
using DecodableType = Type;
}  // namespace TimeSnapshot
namespace TimeSnapshotResponse {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  uint64_t systemTimeMs = 0;
  DataModel::Nullable<uint64_t> posixTimeMs;
};
}  // namespace TimeSnapshotResponse
}  // namespace Commands
}  // namespace GeneralDiagnostics

namespace AdministratorCommissioning {
enum class StatusCode : uint8_t { kBusy = 2, kPAKEParameterError = 3, kWindowNotOpen = 4 };
enum class CommissioningWindowStatusEnum : uint8_t { kWindowNotOpen = 0, kEnhancedWindowOpen = 1, kBasicWindowOpen = 2 };
namespace Commands {
namespace OpenCommissioningWindow {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  uint16_t commissioningTimeout = 0;
  ByteSpan PAKEPasscodeVerifier;
  uint16_t discriminator = 0;
  uint32_t iterations = 0;
  ByteSpan salt;
};
using DecodableType = Type;
}  // namespace OpenCommissioningWindow
namespace RevokeCommissioning {
using Type = EmptyCommand<AdministratorCommissioning::Id, Id>;
using DecodableType = Type;
}  // namespace RevokeCommissioning
}  // namespace Commands
}  // namespace AdministratorCommissioning

namespace GroupKeyManagement {
enum class GroupKeySecurityPolicyEnum : uint8_t { kTrustFirst = 0, kCacheAndSync = 1 };
namespace Structs {
// GroupKeySetStruct: up to three epoch keys of 16 bytes, each with its
// start time (µs since the epoch); a key and its time are null together.
struct GroupKeySetStruct {
  static constexpr size_t kEpochKeyLength = 16;
  uint16_t groupKeySetID = 0;
  GroupKeySecurityPolicyEnum groupKeySecurityPolicy = GroupKeySecurityPolicyEnum::kTrustFirst;
  DataModel::Nullable<ByteSpan> epochKey[3];
  DataModel::Nullable<uint64_t> epochStartTime[3];
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
// GroupKeyMapStruct: a group of the fabric and the key set it uses.
struct GroupKeyMapStruct {
  GroupId groupId = 0;
  uint16_t groupKeySetID = 0;
  FabricIndex fabricIndex = 0;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const;
  CHIP_ERROR Decode(TLV::TLVReader &reader);
};
}  // namespace Structs
namespace Commands {
// KeySetWrite and KeySetReadResponse: one key set under tag 0.
template <CommandId kId>
struct KeySetFields {
  MATTER_FIELDS_TYPE(kId);
  Structs::GroupKeySetStruct groupKeySet;
};
namespace KeySetWrite {
using Type = KeySetFields<Id>;
using DecodableType = Type;
}  // namespace KeySetWrite
namespace KeySetRead {
struct Type {
  MATTER_FIELDS_TYPE(Id);
  uint16_t groupKeySetID = 0;
};
using DecodableType = Type;
}  // namespace KeySetRead
namespace KeySetReadResponse {
using Type = KeySetFields<Id>;
}  // namespace KeySetReadResponse
namespace KeySetRemove {
using Type = KeySetRead::Type;
using DecodableType = Type;
}  // namespace KeySetRemove
namespace KeySetReadAllIndices {
using Type = EmptyCommand<GroupKeyManagement::Id, Id>;
using DecodableType = Type;
}  // namespace KeySetReadAllIndices
namespace KeySetReadAllIndicesResponse {
struct Type {
  static constexpr CommandId GetCommandId() { return Id; }
  const uint16_t *groupKeySetIDs = nullptr;
  size_t count = 0;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const;
};
}  // namespace KeySetReadAllIndicesResponse
}  // namespace Commands
}  // namespace GroupKeyManagement

#undef MATTER_FIELDS_TYPE

}  // namespace Clusters
}  // namespace app
}  // namespace chip
