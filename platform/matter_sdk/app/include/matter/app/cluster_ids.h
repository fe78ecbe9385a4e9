// Cluster, attribute, command and event ids of the clusters the stand-in
// serves, as the Matter data model numbers them.
#pragma once

#include "matter/core/ids.h"

namespace chip {
namespace app {
namespace Clusters {

namespace Globals {
namespace Attributes {
namespace GeneratedCommandList { constexpr AttributeId Id = 0xFFF8; }
namespace AcceptedCommandList { constexpr AttributeId Id = 0xFFF9; }
namespace EventList { constexpr AttributeId Id = 0xFFFA; }
namespace AttributeList { constexpr AttributeId Id = 0xFFFB; }
namespace FeatureMap { constexpr AttributeId Id = 0xFFFC; }
namespace ClusterRevision { constexpr AttributeId Id = 0xFFFD; }
}  // namespace Attributes
}  // namespace Globals

namespace Identify {
// The command namespace Identify has the same name as the cluster's. Inside Commands, the
// unqualified Identify::Id therefore finds the command's 0x00 and not this 0x0003; code there has
// to write Clusters::Identify::Id to get the cluster.
constexpr ClusterId Id = 0x0003;
namespace Attributes {
namespace IdentifyTime { constexpr AttributeId Id = 0x0000; }
namespace IdentifyType { constexpr AttributeId Id = 0x0001; }
}
namespace Commands {
namespace Identify { constexpr CommandId Id = 0x00; }
namespace TriggerEffect { constexpr CommandId Id = 0x40; }
}
}  // namespace Identify

namespace Groups {
// Requests and responses are numbered separately here, so their ids overlap: 0x00 is AddGroup when
// received and AddGroupResponse when sent. A command id alone does not identify a command in this
// cluster; the direction is needed too. The first four requests have a response with the same
// number, while RemoveAllGroups and AddGroupIfIdentifying have none.
constexpr ClusterId Id = 0x0004;
namespace Attributes {
namespace NameSupport { constexpr AttributeId Id = 0x0000; }
}
namespace Commands {
namespace AddGroup { constexpr CommandId Id = 0x00; }
namespace ViewGroup { constexpr CommandId Id = 0x01; }
namespace GetGroupMembership { constexpr CommandId Id = 0x02; }
namespace RemoveGroup { constexpr CommandId Id = 0x03; }
namespace RemoveAllGroups { constexpr CommandId Id = 0x04; }
namespace AddGroupIfIdentifying { constexpr CommandId Id = 0x05; }
namespace AddGroupResponse { constexpr CommandId Id = 0x00; }
namespace ViewGroupResponse { constexpr CommandId Id = 0x01; }
namespace GetGroupMembershipResponse { constexpr CommandId Id = 0x02; }
namespace RemoveGroupResponse { constexpr CommandId Id = 0x03; }
}  // namespace Commands
}  // namespace Groups

namespace OnOff {
// The ids jump from 0x0000 to 0x4000 for attributes and from 0x02 to 0x40 for commands, so they
// must be searched for and cannot serve as array indexes. Inside Attributes, the unqualified
// OnOff::Id is the attribute's 0x0000, not this cluster id.
constexpr ClusterId Id = 0x0006;
namespace Attributes {
namespace OnOff { constexpr AttributeId Id = 0x0000; }
namespace GlobalSceneControl { constexpr AttributeId Id = 0x4000; }
namespace OnTime { constexpr AttributeId Id = 0x4001; }
namespace OffWaitTime { constexpr AttributeId Id = 0x4002; }
namespace StartUpOnOff { constexpr AttributeId Id = 0x4003; }
}
namespace Commands {
namespace Off { constexpr CommandId Id = 0x00; }
namespace On { constexpr CommandId Id = 0x01; }
namespace Toggle { constexpr CommandId Id = 0x02; }
namespace OffWithEffect { constexpr CommandId Id = 0x40; }
namespace OnWithRecallGlobalScene { constexpr CommandId Id = 0x41; }
namespace OnWithTimedOff { constexpr CommandId Id = 0x42; }
}
}  // namespace OnOff

namespace Descriptor {
// This cluster has attributes but no commands. Its attributes are lists that describe an endpoint,
// and the entries of ServerList and ClientList are cluster ids of the same numbering as this
// constant.
constexpr ClusterId Id = 0x001D;
namespace Attributes {
namespace DeviceTypeList { constexpr AttributeId Id = 0x0000; }
namespace ServerList { constexpr AttributeId Id = 0x0001; }
namespace ClientList { constexpr AttributeId Id = 0x0002; }
namespace PartsList { constexpr AttributeId Id = 0x0003; }
}
}  // namespace Descriptor

namespace AccessControl {
// The last three attributes report the limits that chip::Access::AccessControl sets as constants:
// 4 subjects, 3 targets and 4 entries per fabric. Changing those constants changes what
// administrators must be told here. This namespace and that class share a name but live in
// different scopes, so qualify them where both are visible.
constexpr ClusterId Id = 0x001F;
namespace Attributes {
namespace Acl { constexpr AttributeId Id = 0x0000; }
namespace Extension { constexpr AttributeId Id = 0x0001; }
namespace SubjectsPerAccessControlEntry { constexpr AttributeId Id = 0x0002; }
namespace TargetsPerAccessControlEntry { constexpr AttributeId Id = 0x0003; }
namespace AccessControlEntriesPerFabric { constexpr AttributeId Id = 0x0004; }
}
}  // namespace AccessControl

namespace BasicInformation {
// The attribute numbers are not contiguous: 0x0011 and 0x0014 are not defined here, so a loop from
// 0x0000 to 0x0016 would meet two ids without a constant. The hardware and software versions each
// take two neighbouring ids, the number first and its text next, as with 0x0009 and 0x000A.
constexpr ClusterId Id = 0x0028;
namespace Attributes {
namespace DataModelRevision { constexpr AttributeId Id = 0x0000; }
namespace VendorName { constexpr AttributeId Id = 0x0001; }
namespace VendorID { constexpr AttributeId Id = 0x0002; }
namespace ProductName { constexpr AttributeId Id = 0x0003; }
namespace ProductID { constexpr AttributeId Id = 0x0004; }
namespace NodeLabel { constexpr AttributeId Id = 0x0005; }
namespace Location { constexpr AttributeId Id = 0x0006; }
namespace HardwareVersion { constexpr AttributeId Id = 0x0007; }
namespace HardwareVersionString { constexpr AttributeId Id = 0x0008; }
namespace SoftwareVersion { constexpr AttributeId Id = 0x0009; }
namespace SoftwareVersionString { constexpr AttributeId Id = 0x000A; }
namespace ManufacturingDate { constexpr AttributeId Id = 0x000B; }
namespace PartNumber { constexpr AttributeId Id = 0x000C; }
namespace ProductURL { constexpr AttributeId Id = 0x000D; }
namespace ProductLabel { constexpr AttributeId Id = 0x000E; }
namespace SerialNumber { constexpr AttributeId Id = 0x000F; }
namespace LocalConfigDisabled { constexpr AttributeId Id = 0x0010; }
namespace UniqueID { constexpr AttributeId Id = 0x0012; }
namespace CapabilityMinima { constexpr AttributeId Id = 0x0013; }
namespace MatterReleaseVersion { constexpr AttributeId Id = 0x0015; }  // the Matter release the node implements
namespace MaxPathsPerInvoke { constexpr AttributeId Id = 0x0016; }
}
}  // namespace BasicInformation

namespace GeneralCommissioning {
// Requests and responses share one sequence: each request is even and its response is the next
// number, so ArmFailSafe 0x00 is answered by 0x01 and CommissioningComplete 0x04 by 0x05. The
// three responses have the same fields and differ in type only by this id.
constexpr ClusterId Id = 0x0030;
namespace Attributes {
namespace Breadcrumb { constexpr AttributeId Id = 0x0000; }
namespace BasicCommissioningInfo { constexpr AttributeId Id = 0x0001; }
namespace RegulatoryConfig { constexpr AttributeId Id = 0x0002; }
namespace LocationCapability { constexpr AttributeId Id = 0x0003; }
namespace SupportsConcurrentConnection { constexpr AttributeId Id = 0x0004; }
}
namespace Commands {
namespace ArmFailSafe { constexpr CommandId Id = 0x00; }
namespace ArmFailSafeResponse { constexpr CommandId Id = 0x01; }
namespace SetRegulatoryConfig { constexpr CommandId Id = 0x02; }
namespace SetRegulatoryConfigResponse { constexpr CommandId Id = 0x03; }
namespace CommissioningComplete { constexpr CommandId Id = 0x04; }
namespace CommissioningCompleteResponse { constexpr CommandId Id = 0x05; }
}
}  // namespace GeneralCommissioning

namespace GeneralDiagnostics {
// Only TimeSnapshot has a response command, 0x01 answered by 0x02; TestEventTrigger is answered
// with a plain status. The attribute ids skip from 0x0002 to 0x0008.
constexpr ClusterId Id = 0x0033;
namespace Attributes {
namespace NetworkInterfaces { constexpr AttributeId Id = 0x0000; }
namespace RebootCount { constexpr AttributeId Id = 0x0001; }
namespace UpTime { constexpr AttributeId Id = 0x0002; }
namespace TestEventTriggersEnabled { constexpr AttributeId Id = 0x0008; }
}
namespace Commands {
namespace TestEventTrigger { constexpr CommandId Id = 0x00; }
namespace TimeSnapshot { constexpr CommandId Id = 0x01; }
namespace TimeSnapshotResponse { constexpr CommandId Id = 0x02; }
}
}  // namespace GeneralDiagnostics

namespace AdministratorCommissioning {
// RevokeCommissioning is 0x02, not the next number after OpenCommissioningWindow. Neither command
// has a response command, so results travel as a status. The cluster's own StatusCode values are a
// separate number space: kBusy is also 2 but has nothing to do with command 0x02.
constexpr ClusterId Id = 0x003C;
namespace Attributes {
namespace WindowStatus { constexpr AttributeId Id = 0x0000; }
namespace AdminFabricIndex { constexpr AttributeId Id = 0x0001; }
namespace AdminVendorId { constexpr AttributeId Id = 0x0002; }
}
namespace Commands {
namespace OpenCommissioningWindow { constexpr CommandId Id = 0x00; }
namespace RevokeCommissioning { constexpr CommandId Id = 0x02; }
}
}  // namespace AdministratorCommissioning

namespace OperationalCredentials {
// The first three requests are each followed by their response, but the rule stops at AddNOC: 0x06
// plus one is UpdateNOC, another request. AddNOC, UpdateNOC, UpdateFabricLabel and RemoveFabric
// all share NOCResponse 0x08, so a response id must be chosen by name and not computed from the
// request. AddTrustedRootCertificate has no response command and ends in a status.
constexpr ClusterId Id = 0x003E;
namespace Attributes {
namespace NOCs { constexpr AttributeId Id = 0x0000; }
namespace Fabrics { constexpr AttributeId Id = 0x0001; }
namespace SupportedFabrics { constexpr AttributeId Id = 0x0002; }
namespace CommissionedFabrics { constexpr AttributeId Id = 0x0003; }
namespace TrustedRootCertificates { constexpr AttributeId Id = 0x0004; }
namespace CurrentFabricIndex { constexpr AttributeId Id = 0x0005; }
}
namespace Commands {
namespace AttestationRequest { constexpr CommandId Id = 0x00; }
namespace AttestationResponse { constexpr CommandId Id = 0x01; }
namespace CertificateChainRequest { constexpr CommandId Id = 0x02; }
namespace CertificateChainResponse { constexpr CommandId Id = 0x03; }
namespace CSRRequest { constexpr CommandId Id = 0x04; }
namespace CSRResponse { constexpr CommandId Id = 0x05; }
namespace AddNOC { constexpr CommandId Id = 0x06; }
namespace UpdateNOC { constexpr CommandId Id = 0x07; }
namespace NOCResponse { constexpr CommandId Id = 0x08; }
namespace UpdateFabricLabel { constexpr CommandId Id = 0x09; }
namespace RemoveFabric { constexpr CommandId Id = 0x0A; }
namespace AddTrustedRootCertificate { constexpr CommandId Id = 0x0B; }
}
}  // namespace OperationalCredentials

namespace GroupKeyManagement {
// Only the two reads have a response command, each one above its request: 0x01 gives 0x02 and 0x04
// gives 0x05. KeySetWrite and KeySetRemove end in a status, and 0x00 plus one is the KeySetRead
// request. KeySetWrite and KeySetReadResponse carry the same fields, so the id is what tells those
// two types apart.
constexpr ClusterId Id = 0x003F;
namespace Attributes {
namespace GroupKeyMap { constexpr AttributeId Id = 0x0000; }
namespace GroupTable { constexpr AttributeId Id = 0x0001; }
namespace MaxGroupsPerFabric { constexpr AttributeId Id = 0x0002; }
namespace MaxGroupKeysPerFabric { constexpr AttributeId Id = 0x0003; }
}
namespace Commands {
namespace KeySetWrite { constexpr CommandId Id = 0x00; }
namespace KeySetRead { constexpr CommandId Id = 0x01; }
namespace KeySetReadResponse { constexpr CommandId Id = 0x02; }
namespace KeySetRemove { constexpr CommandId Id = 0x03; }
namespace KeySetReadAllIndices { constexpr CommandId Id = 0x04; }
namespace KeySetReadAllIndicesResponse { constexpr CommandId Id = 0x05; }
}
}  // namespace GroupKeyManagement

}  // namespace Clusters
}  // namespace app
}  // namespace chip
