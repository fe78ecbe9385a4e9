// The General Commissioning cluster's commands.
#include "matter/server/general_commissioning_server.h"

#include <string.h>

#include "matter/app/cluster_objects.h"
#include "matter/app/generated.h"
#include "matter/app/interaction_model.h"
#include "matter/core/logging.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/server/server.h"

namespace chip {
namespace app {
namespace Clusters {
namespace GeneralCommissioningServer {
namespace {

using namespace GeneralCommissioning::Commands;
using GeneralCommissioning::CommissioningErrorEnum;
using GeneralCommissioning::RegulatoryLocationTypeEnum;
using Protocols::InteractionModel::Status;

// Carries out the cluster's three commands: Handler decodes the payload and calls a Handle
// function, which answers once, either through Respond with a commissioning error code or with a
// plain interaction status. The commands share the server's fail-safe context and fabric table.
// ArmFailSafe opens the period in which the Operational Credentials commands may leave a fabric or
// certificate pending, and CommissioningComplete commits that and disarms. Register has to succeed
// before commands arrive here.
template <CommandId kId>
void Respond(CommandHandler &handler, const ConcreteCommandPath &path, CommissioningErrorEnum error,
             const char *text = "") {
  CommissioningResponse<kId> response;
  response.errorCode = error;
  response.debugText = CharSpan(text, strlen(text));
  handler.AddResponse(path, response);
}

void HandleArmFailSafe(CommandHandler &handler, const ConcreteCommandPath &path, const ArmFailSafe::Type &fields) {
  FailSafeContext &failSafe = Server::GetInstance().GetFailSafeContext();
  const FabricIndex accessing = handler.GetAccessingFabricIndex();
  // While fabric 1 holds the fail-safe, fabric 2 over CASE is told kBusyWithOtherAdmin. A PASE
  // session passes even when the indexes differ: it may have no fabric of its own yet, while
  // AddNOC hands the fail-safe the new fabric's index.
  if (failSafe.IsFailSafeArmed() && failSafe.GetFabricIndex() != accessing &&
      !Server::GetInstance().CurrentSessionIsPase()) {
    return Respond<ArmFailSafeResponse::Id>(handler, path, CommissioningErrorEnum::kBusyWithOtherAdmin);
  }
  // An expiry of 0 also goes through here: it expires an armed fail-safe at once, does nothing to
  // an idle one, and is answered with kOk in both cases.
  if (failSafe.ArmFailSafe(accessing, fields.expiryLengthSeconds) != CHIP_NO_ERROR) {
    return handler.AddStatus(path, Status::Failure);
  }
  // A request that ends the fail-safe does not store its breadcrumb.
  if (fields.expiryLengthSeconds != 0) {
    (void)GeneralCommissioning::Attributes::Breadcrumb::Set(kRootEndpointId, fields.breadcrumb);
  }
  Respond<ArmFailSafeResponse::Id>(handler, path, CommissioningErrorEnum::kOk);
}

// Both range checks come before the first store, so a request they refuse leaves the stored
// location and country code as they were.
void HandleSetRegulatoryConfig(CommandHandler &handler, const ConcreteCommandPath &path,
                               const SetRegulatoryConfig::Type &fields) {
  if (fields.countryCode.size() != 2) return handler.AddStatus(path, Status::ConstraintError);
  uint8_t capability = 0;
  (void)DeviceLayer::ConfigurationMgr().GetLocationCapability(capability);
  const uint8_t location = static_cast<uint8_t>(fields.newRegulatoryConfig);
  // A device capable of both accepts each of the three locations, any other just its own. With
  // indoor 0, outdoor 1 and both 2, a capability of 1 accepts 1 and refuses 0 and 2. The first
  // test stops values beyond the enum, which a capability of both would otherwise let through.
  if (location > static_cast<uint8_t>(RegulatoryLocationTypeEnum::kIndoorOutdoor) ||
      (capability != static_cast<uint8_t>(RegulatoryLocationTypeEnum::kIndoorOutdoor) && location != capability)) {
    return Respond<SetRegulatoryConfigResponse::Id>(handler, path, CommissioningErrorEnum::kValueOutsideRange,
                                                    "location outside the capability");
  }
  if (DeviceLayer::ConfigurationMgr().StoreRegulatoryLocation(location) != CHIP_NO_ERROR ||
      DeviceLayer::ConfigurationMgr().StoreCountryCode(fields.countryCode.data(), fields.countryCode.size()) !=
          CHIP_NO_ERROR) {
    return handler.AddStatus(path, Status::Failure);
  }
  (void)GeneralCommissioning::Attributes::Breadcrumb::Set(kRootEndpointId, fields.breadcrumb);
  Respond<SetRegulatoryConfigResponse::Id>(handler, path, CommissioningErrorEnum::kOk);
}

// Makes the pending fabric or certificate permanent. The order is fixed: check that something is
// pending, check who asks, commit, then disarm.
void HandleCommissioningComplete(CommandHandler &handler, const ConcreteCommandPath &path) {
  Server &server = Server::GetInstance();
  FailSafeContext &failSafe = server.GetFailSafeContext();
  FabricTable &fabrics = server.GetFabricTable();
  // An update of a committed fabric's certificate, or a new fabric.
  const bool update = failSafe.UpdateNocCommandHasBeenInvoked() && fabrics.HasPendingUpdate();
  // An armed fail-safe is not enough. A NOC command must have succeeded and its result must still
  // be pending, otherwise there is nothing to commit.
  if (!failSafe.IsFailSafeArmed() ||
      (!update && (!failSafe.AddNocCommandHasBeenInvoked() || !fabrics.HasPendingFabric()))) {
    return Respond<CommissioningCompleteResponse::Id>(handler, path, CommissioningErrorEnum::kNoFailSafe);
  }
  // The command must come over CASE from the fabric that holds the fail-safe. For a new fabric
  // this shows that a session with its credentials can be set up before they become permanent.
  if (server.CurrentSessionIsPase() || handler.GetAccessingFabricIndex() != failSafe.GetFabricIndex()) {
    return Respond<CommissioningCompleteResponse::Id>(handler, path, CommissioningErrorEnum::kInvalidAuthentication);
  }
  if (update) {
    // The commit precedes the disarm: if it fails, the fail-safe stays armed and its expiry can
    // still revert the pending data.
    if (fabrics.CommitPendingFabricData() != CHIP_NO_ERROR) return handler.AddStatus(path, Status::Failure);
    failSafe.DisarmFailSafe();
    (void)GeneralCommissioning::Attributes::Breadcrumb::Set(kRootEndpointId, 0);
    // An update ends here. Its fabric was commissioned before, so no PASE session or window is
    // closed and no kCommissioningComplete event is posted.
    return Respond<CommissioningCompleteResponse::Id>(handler, path, CommissioningErrorEnum::kOk);
  }
  const FabricInfo *pending = fabrics.FindFabricWithIndex(fabrics.PendingFabricIndex());
  // Node id and index are copied now because the event needs them after the commit, when the
  // pending entry may no longer be there to read.
  const NodeId node = pending->nodeId;
  const FabricIndex index = pending->fabricIndex;
  if (fabrics.CommitPendingFabricData() != CHIP_NO_ERROR) return handler.AddStatus(path, Status::Failure);
  failSafe.DisarmFailSafe();
  (void)GeneralCommissioning::Attributes::Breadcrumb::Set(kRootEndpointId, 0);
  // This waits for the commit, so a failed commit leaves the PASE sessions and the commissioning
  // window as they were.
  server.ExpirePaseSessions();
  server.GetCommissioningWindowManager().CloseCommissioningWindow();
  Respond<CommissioningCompleteResponse::Id>(handler, path, CommissioningErrorEnum::kOk);

  DeviceLayer::ChipDeviceEvent event{};
  event.Type = DeviceLayer::DeviceEventType::kCommissioningComplete;
  event.CommissioningComplete.nodeId = node;
  event.CommissioningComplete.fabricIndex = index;
  // By now the fabric is committed and the answer is kOk, so a failed post loses the event and
  // nothing else.
  if (DeviceLayer::PlatformMgr().PostEvent(&event) != CHIP_NO_ERROR) {
    ChipLogError(AppServer, "Commissioning complete not posted");
  }
}

class Handler final : public CommandHandlerInterface {
 public:
  Handler() : CommandHandlerInterface(MakeOptional(kRootEndpointId), GeneralCommissioning::Id) {}

  void InvokeCommand(HandlerContext &context) override {
    const ConcreteCommandPath &path = context.mRequestPath;
    CommandHandler &handler = context.mCommandHandler;
    // The command is claimed before it is decoded, so each path below, unsupported commands and
    // decoding errors included, has to add its own answer.
    context.SetCommandHandled();
    CHIP_ERROR err = CHIP_NO_ERROR;
    switch (path.mCommandId) {
      case ArmFailSafe::Id: {
        ArmFailSafe::Type fields;
        if ((err = DataModel::Decode(context.mPayload, fields)) == CHIP_NO_ERROR) HandleArmFailSafe(handler, path, fields);
        break;
      }
      case SetRegulatoryConfig::Id: {
        SetRegulatoryConfig::Type fields;
        if ((err = DataModel::Decode(context.mPayload, fields)) == CHIP_NO_ERROR) {
          HandleSetRegulatoryConfig(handler, path, fields);
        }
        break;
      }
      case CommissioningComplete::Id: {
        CommissioningComplete::Type fields;
        // The decoded fields are not used, but decoding still turns away a malformed payload.
        if ((err = DataModel::Decode(context.mPayload, fields)) == CHIP_NO_ERROR) HandleCommissioningComplete(handler, path);
        break;
      }
      default:
        handler.AddStatus(path, Status::UnsupportedCommand);
        return;
    }
    // Only decoding errors reach this point in err; the Handle functions answer their own failures
    // and return nothing.
    if (err != CHIP_NO_ERROR) {
      handler.AddStatus(path, Status::InvalidCommand);
      ChipLogProgress(Zcl, "Failed to decode command, TLVError=%lx", CHIP_ERROR_INTEGER(err));
    }
  }
};

Handler handler_instance;
bool registered = false;

}  // namespace

// Repeated calls succeed without registering again. The flag is set after RegisterCommandHandler
// succeeds, so a failed call can be repeated.
CHIP_ERROR Register() {
  if (registered) return CHIP_NO_ERROR;
  ReturnErrorOnFailure(RegisterCommandHandler(&handler_instance));
  registered = true;
  return CHIP_NO_ERROR;
}

}  // namespace GeneralCommissioningServer
}  // namespace Clusters
}  // namespace app
}  // namespace chip
