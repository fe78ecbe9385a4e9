// The Administrator Commissioning cluster's commands:
//   OpenCommissioningWindow: an enhanced window for the administrator's
//     verifier, salt and iterations, for 180 to 900 s (InvalidCommand
//     outside); Busy while a window is open or the fail-safe is armed,
//     PAKEParameterError for a verifier, salt or iteration count the window
//     refuses;
//   RevokeCommissioning: closes the window, ends its PASE session and
//     expires the fail-safe; WindowNotOpen without a window.
// and its attributes: WindowStatus (not open, enhanced or basic window),
// AdminFabricIndex and AdminVendorId of the administrator that opened an
// enhanced window (null with no window, a basic window, or once the
// opener's fabric is gone).
#include "matter/app/cluster_callbacks.h"
#include "matter/app/cluster_objects.h"
#include "matter/server/server.h"

using chip::Protocols::InteractionModel::Status;
namespace AC = chip::app::Clusters::AdministratorCommissioning;

bool emberAfAdministratorCommissioningClusterOpenCommissioningWindowCallback(
    chip::app::CommandHandler *handler, const chip::app::ConcreteCommandPath &path,
    const AC::Commands::OpenCommissioningWindow::DecodableType &data) {
  chip::Server &server = chip::Server::GetInstance();
  chip::CommissioningWindowManager &window = server.GetCommissioningWindowManager();
  if (window.IsCommissioningWindowOpen() || server.GetFailSafeContext().IsFailSafeArmed()) {
    handler->AddClusterSpecificFailure(path, static_cast<uint8_t>(AC::StatusCode::kBusy));
    return true;
  }
  if (data.commissioningTimeout < chip::CommissioningWindowManager::kMinCommissioningTimeoutSeconds ||
      data.commissioningTimeout > chip::CommissioningWindowManager::kMaxCommissioningTimeoutSeconds) {
    handler->AddStatus(path, Status::InvalidCommand);
    return true;
  }
  if (window.OpenEnhancedCommissioningWindow(chip::System::Clock::Seconds32(data.commissioningTimeout),
                                             data.discriminator, data.PAKEPasscodeVerifier, data.iterations,
                                             data.salt) != CHIP_NO_ERROR) {
    handler->AddClusterSpecificFailure(path, static_cast<uint8_t>(AC::StatusCode::kPAKEParameterError));
    return true;
  }
  const chip::FabricIndex opener = handler->GetAccessingFabricIndex();
  const chip::FabricInfo *fabric = server.GetFabricTable().FindFabricWithIndex(opener);
  window.SetOpener(opener, fabric != nullptr ? fabric->vendorId : chip::VendorId{0});
  handler->AddStatus(path, Status::Success);
  return true;
}

bool emberAfAdministratorCommissioningClusterRevokeCommissioningCallback(
    chip::app::CommandHandler *handler, const chip::app::ConcreteCommandPath &path,
    const AC::Commands::RevokeCommissioning::DecodableType &) {
  chip::Server &server = chip::Server::GetInstance();
  if (!server.GetCommissioningWindowManager().IsCommissioningWindowOpen()) {
    handler->AddClusterSpecificFailure(path, static_cast<uint8_t>(AC::StatusCode::kWindowNotOpen));
    return true;
  }
  server.GetCommissioningWindowManager().CloseCommissioningWindow();
  server.ExpirePaseSessions();
  if (server.GetFailSafeContext().IsFailSafeArmed()) server.GetFailSafeContext().ForceFailSafeTimerExpiry();
  handler->AddStatus(path, Status::Success);
  return true;
}

namespace chip {
namespace app {
namespace Clusters {
namespace {

class AdministratorCommissioningAttrAccess : public AttributeAccessInterface {
 public:
  AdministratorCommissioningAttrAccess()
      : AttributeAccessInterface(MakeOptional(kRootEndpointId), AdministratorCommissioning::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    Server &server = Server::GetInstance();
    const CommissioningWindowManager &window = server.GetCommissioningWindowManager();
    const FabricIndex opener = window.GetOpenerFabricIndex();
    const FabricInfo *fabric =
        opener == kUndefinedFabricIndex ? nullptr : server.GetFabricTable().FindFabricWithIndex(opener);
    switch (path.mAttributeId) {
      case AC::Attributes::WindowStatus::Id: {
        AC::CommissioningWindowStatusEnum status = AC::CommissioningWindowStatusEnum::kWindowNotOpen;
        if (window.IsEnhancedWindow()) {
          status = AC::CommissioningWindowStatusEnum::kEnhancedWindowOpen;
        } else if (window.IsCommissioningWindowOpen()) {
          status = AC::CommissioningWindowStatusEnum::kBasicWindowOpen;
        }
        return encoder.Encode(static_cast<uint8_t>(status));
      }
      case AC::Attributes::AdminFabricIndex::Id:
        return fabric != nullptr ? encoder.Encode(opener) : encoder.EncodeNull();
      case AC::Attributes::AdminVendorId::Id:
        return fabric != nullptr ? encoder.Encode(window.GetOpenerVendorId()) : encoder.EncodeNull();
      default:
        return CHIP_NO_ERROR;
    }
  }
};

AdministratorCommissioningAttrAccess sAdministratorCommissioningAttrAccess;

}  // namespace

void RegisterAdministratorCommissioningAttributeAccess() {
  registerAttributeAccessOverride(&sAdministratorCommissioningAttrAccess);
}

}  // namespace Clusters
}  // namespace app
}  // namespace chip
