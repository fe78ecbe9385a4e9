// The device's onboarding codes from its providers.
#include "matter/core/logging.h"
#include "matter/device_layer/commissionable_data_provider.h"
#include "matter/device_layer/device_instance_info_provider.h"
#include "matter/server/server.h"

namespace chip {

// Fills a setup payload from the commissionable data and device instance providers and renders it
// as a QR code or a manual pairing code. Both renderings start from GetPayloadContents, so they
// carry the same passcode and are based on the same discriminator. The two providers must be set
// first, otherwise the call fails with CHIP_ERROR_INCORRECT_STATE.
CHIP_ERROR GetPayloadContents(SetupPayload &payload, RendezvousInformationFlags rendezvous) {
  DeviceLayer::CommissionableDataProvider *commissionable = DeviceLayer::GetCommissionableDataProvider();
  DeviceLayer::DeviceInstanceInfoProvider *instance = DeviceLayer::GetDeviceInstanceInfoProvider();
  VerifyOrReturnError(commissionable != nullptr && instance != nullptr, CHIP_ERROR_INCORRECT_STATE);
  // Nothing from an earlier use of the caller's payload remains. A provider error further down
  // leaves it partly filled, so its contents count only on success.
  payload = SetupPayload();
  payload.version = 0;
  payload.rendezvousInformation = rendezvous;
  payload.commissioningFlow = CommissioningFlow::kStandard;
  uint32_t passcode = 0;
  ReturnErrorOnFailure(commissionable->GetSetupPasscode(passcode));
  payload.setUpPINCode = passcode;
  uint16_t discriminator = 0;
  ReturnErrorOnFailure(commissionable->GetSetupDiscriminator(discriminator));
  // The full 12-bit value is kept here; the manual code carries only its top 4 bits, so 0xF00
  // becomes 0xF there.
  payload.discriminator.SetLongValue(discriminator);
  ReturnErrorOnFailure(instance->GetVendorId(payload.vendorID));
  ReturnErrorOnFailure(instance->GetProductId(payload.productID));
  return CHIP_NO_ERROR;
}

CHIP_ERROR GetQRCode(MutableCharSpan &qrCode, RendezvousInformationFlags rendezvous) {
  SetupPayload payload;
  ReturnErrorOnFailure(GetPayloadContents(payload, rendezvous));
  return QRCodeSetupPayloadGenerator(payload).payloadBase38Representation(qrCode);
}

CHIP_ERROR GetManualPairingCode(MutableCharSpan &manualCode, RendezvousInformationFlags rendezvous) {
  SetupPayload payload;
  ReturnErrorOnFailure(GetPayloadContents(payload, rendezvous));
  return ManualSetupPayloadGenerator(payload).payloadDecimalStringRepresentation(manualCode);
}

}  // namespace chip
