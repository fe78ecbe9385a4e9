// The command dispatcher: the command's fields decoded into its decodable
// type, then the cluster server's callback.
#include "matter/app/cluster_callbacks.h"
#include "matter/app/generated.h"
#include "matter/core/logging.h"

using chip::Protocols::InteractionModel::Status;

namespace chip {
namespace app {

namespace {

// The id as two 16-bit halves, as the logs print them.
#define MEI_HALVES(id) static_cast<unsigned>((id) >> 16), static_cast<unsigned>((id) & 0xFFFF)

// Turns a command path and its encoded fields into a typed call of a cluster server's callback.
// DispatchSingleClusterCommand picks the cluster, that cluster's DispatchServerCommand picks the
// command, and Run decodes the fields and makes the call. A step that fails puts a status on the
// handler: UnsupportedCluster, UnsupportedCommand or InvalidCommand. When the callback reports the
// command as handled, nothing is added here, so the reply is the callback's own responsibility.
void UnknownCommand(CommandHandler *handler, const ConcreteCommandPath &path) {
  handler->AddStatus(path, Status::UnsupportedCommand);
  ChipLogError(Zcl, "Unknown command 0x%04X_%04X for cluster 0x%04X_%04X", MEI_HALVES(path.mCommandId),
               MEI_HALVES(path.mClusterId));
}

// Decodes `Fields` and calls `callback`; InvalidCommand when decoding
// fails or the callback leaves the command unhandled.
template <class Fields>
void Run(CommandHandler *handler, const ConcreteCommandPath &path, TLV::TLVReader &reader,
         bool (*callback)(CommandHandler *, const ConcreteCommandPath &, const Fields &)) {
  // The fields live just for this call. Strings and lists decoded by the Matter SDK refer to the
  // reader's buffer, so a callback that finishes its work later must copy them.
  Fields fields;
  const CHIP_ERROR err = DataModel::Decode(reader, fields);
  // The short circuit keeps the callback from seeing fields that were decoded in part.
  const bool handled = err == CHIP_NO_ERROR && callback(handler, path, fields);
  // A callback that has already replied must return true; with false, a second status would be
  // added for the same path.
  if (!handled) {
    handler->AddStatus(path, Status::InvalidCommand);
    // The logged error tells the two causes apart: zero means the fields were decoded and the
    // callback declined, any other value is the decoding error.
    ChipLogProgress(Zcl, "Failed to dispatch command, TLVError=%lx", CHIP_ERROR_INTEGER(err));
  }
}

namespace IdentifyDispatch {
using namespace Clusters::Identify::Commands;
// The using-directive is confined to this namespace, so `Identify::Id` below is the command's id
// and not the cluster's. The other dispatch namespaces keep their command names apart in the same
// way.
void DispatchServerCommand(CommandHandler *h, const ConcreteCommandPath &path, TLV::TLVReader &reader) {
  switch (path.mCommandId) {
    case Identify::Id:
      // Run deduces Fields from the callback's third parameter, so naming the callback also
      // selects the decoder, and the two cannot disagree.
      return Run(h, path, reader, emberAfIdentifyClusterIdentifyCallback);
    case TriggerEffect::Id:
      return Run(h, path, reader, emberAfIdentifyClusterTriggerEffectCallback);
    default:
      return UnknownCommand(h, path);
  }
}
}  // namespace IdentifyDispatch

namespace GroupsDispatch {
using namespace Clusters::Groups::Commands;
// The cases cover the six ids 0x00 to 0x05 in kGroupsAccepted. The two lists belong together: a
// command that is advertised there but has no case here is answered with UnsupportedCommand.
void DispatchServerCommand(CommandHandler *h, const ConcreteCommandPath &path, TLV::TLVReader &reader) {
  switch (path.mCommandId) {
    case AddGroup::Id:
      return Run(h, path, reader, emberAfGroupsClusterAddGroupCallback);
    case ViewGroup::Id:
      return Run(h, path, reader, emberAfGroupsClusterViewGroupCallback);
    case GetGroupMembership::Id:
      return Run(h, path, reader, emberAfGroupsClusterGetGroupMembershipCallback);
    case RemoveGroup::Id:
      return Run(h, path, reader, emberAfGroupsClusterRemoveGroupCallback);
    case RemoveAllGroups::Id:
      return Run(h, path, reader, emberAfGroupsClusterRemoveAllGroupsCallback);
    case AddGroupIfIdentifying::Id:
      return Run(h, path, reader, emberAfGroupsClusterAddGroupIfIdentifyingCallback);
    default:
      return UnknownCommand(h, path);
  }
}
}  // namespace GroupsDispatch

namespace OnOffDispatch {
using namespace Clusters::OnOff::Commands;
// The ids are not contiguous: 0x00 to 0x02 are followed by 0x40 to 0x42, as in kOnOffAccepted.
// Anything in the gap ends in UnknownCommand.
void DispatchServerCommand(CommandHandler *h, const ConcreteCommandPath &path, TLV::TLVReader &reader) {
  switch (path.mCommandId) {
    case Off::Id:
      return Run(h, path, reader, emberAfOnOffClusterOffCallback);
    case On::Id:
      return Run(h, path, reader, emberAfOnOffClusterOnCallback);
    case Toggle::Id:
      return Run(h, path, reader, emberAfOnOffClusterToggleCallback);
    case OffWithEffect::Id:
      return Run(h, path, reader, emberAfOnOffClusterOffWithEffectCallback);
    case OnWithRecallGlobalScene::Id:
      return Run(h, path, reader, emberAfOnOffClusterOnWithRecallGlobalSceneCallback);
    case OnWithTimedOff::Id:
      return Run(h, path, reader, emberAfOnOffClusterOnWithTimedOffCallback);
    default:
      return UnknownCommand(h, path);
  }
}
}  // namespace OnOffDispatch

namespace OperationalCredentialsDispatch {
using namespace Clusters::OperationalCredentials::Commands;
// Handles the requests alone. The ids between them, 0x01, 0x03, 0x05 and 0x08, are responses this
// cluster sends, so receiving one as a command gives UnsupportedCommand.
void DispatchServerCommand(CommandHandler *h, const ConcreteCommandPath &path, TLV::TLVReader &reader) {
  switch (path.mCommandId) {
    case AttestationRequest::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterAttestationRequestCallback);
    case CertificateChainRequest::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterCertificateChainRequestCallback);
    case CSRRequest::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterCSRRequestCallback);
    case AddNOC::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterAddNOCCallback);
    case UpdateNOC::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterUpdateNOCCallback);
    case UpdateFabricLabel::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterUpdateFabricLabelCallback);
    case RemoveFabric::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterRemoveFabricCallback);
    case AddTrustedRootCertificate::Id:
      return Run(h, path, reader, emberAfOperationalCredentialsClusterAddTrustedRootCertificateCallback);
    default:
      return UnknownCommand(h, path);
  }
}
}  // namespace OperationalCredentialsDispatch

namespace GeneralDiagnosticsDispatch {
using namespace Clusters::GeneralDiagnostics::Commands;
// The id 0x02 is the reply to TimeSnapshot and therefore has no case.
void DispatchServerCommand(CommandHandler *h, const ConcreteCommandPath &path, TLV::TLVReader &reader) {
  switch (path.mCommandId) {
    case TestEventTrigger::Id:
      return Run(h, path, reader, emberAfGeneralDiagnosticsClusterTestEventTriggerCallback);
    case TimeSnapshot::Id:
      return Run(h, path, reader, emberAfGeneralDiagnosticsClusterTimeSnapshotCallback);
    default:
      return UnknownCommand(h, path);
  }
}
}  // namespace GeneralDiagnosticsDispatch

namespace AdministratorCommissioningDispatch {
using namespace Clusters::AdministratorCommissioning::Commands;
// The cases match the accepted ids 0x00 and 0x02; 0x01 is not offered by this device and falls to
// the default.
void DispatchServerCommand(CommandHandler *h, const ConcreteCommandPath &path, TLV::TLVReader &reader) {
  switch (path.mCommandId) {
    case OpenCommissioningWindow::Id:
      return Run(h, path, reader, emberAfAdministratorCommissioningClusterOpenCommissioningWindowCallback);
    case RevokeCommissioning::Id:
      return Run(h, path, reader, emberAfAdministratorCommissioningClusterRevokeCommissioningCallback);
    default:
      return UnknownCommand(h, path);
  }
}
}  // namespace AdministratorCommissioningDispatch

namespace GroupKeyManagementDispatch {
using namespace Clusters::GroupKeyManagement::Commands;
// Ids 0x02 and 0x05 are the replies to KeySetRead and KeySetReadAllIndices, so they are missing
// from the cases.
void DispatchServerCommand(CommandHandler *h, const ConcreteCommandPath &path, TLV::TLVReader &reader) {
  switch (path.mCommandId) {
    case KeySetWrite::Id:
      return Run(h, path, reader, emberAfGroupKeyManagementClusterKeySetWriteCallback);
    case KeySetRead::Id:
      return Run(h, path, reader, emberAfGroupKeyManagementClusterKeySetReadCallback);
    case KeySetRemove::Id:
      return Run(h, path, reader, emberAfGroupKeyManagementClusterKeySetRemoveCallback);
    case KeySetReadAllIndices::Id:
      return Run(h, path, reader, emberAfGroupKeyManagementClusterKeySetReadAllIndicesCallback);
    default:
      return UnknownCommand(h, path);
  }
}
}  // namespace GroupKeyManagementDispatch

}  // namespace

// The first of the two switches. It does not look at the endpoint, which travels inside `path` to
// the callback. Note the argument order: the handler is last here but first in the internal
// functions.
void DispatchSingleClusterCommand(const ConcreteCommandPath &path, TLV::TLVReader &reader, CommandHandler *handler) {
  switch (path.mClusterId) {
    case Clusters::Identify::Id:
      return IdentifyDispatch::DispatchServerCommand(handler, path, reader);
    case Clusters::Groups::Id:
      return GroupsDispatch::DispatchServerCommand(handler, path, reader);
    case Clusters::OnOff::Id:
      return OnOffDispatch::DispatchServerCommand(handler, path, reader);
    case Clusters::GeneralDiagnostics::Id:
      return GeneralDiagnosticsDispatch::DispatchServerCommand(handler, path, reader);
    case Clusters::AdministratorCommissioning::Id:
      return AdministratorCommissioningDispatch::DispatchServerCommand(handler, path, reader);
    case Clusters::OperationalCredentials::Id:
      return OperationalCredentialsDispatch::DispatchServerCommand(handler, path, reader);
    case Clusters::GroupKeyManagement::Id:
      return GroupKeyManagementDispatch::DispatchServerCommand(handler, path, reader);
    default:
      // The reader has not been touched at this point, so the fields of a command for an unknown
      // cluster are never decoded.
      handler->AddStatus(path, Status::UnsupportedCluster);
      // The id is printed in halves to show the vendor prefix: 0xFFF1FC01 appears as 0xFFF1_FC01,
      // and a standard cluster such as 0x0006 as 0x0000_0006.
      ChipLogError(Zcl, "Unknown cluster 0x%04X_%04X", MEI_HALVES(path.mClusterId));
      return;
  }
}

}  // namespace app
}  // namespace chip
