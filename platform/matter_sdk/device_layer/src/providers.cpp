// The installed providers.
#include "matter/device_layer/commissionable_data_provider.h"
#include "matter/device_layer/device_attestation_credentials_provider.h"
#include "matter/device_layer/device_info_provider.h"
#include "matter/device_layer/device_instance_info_provider.h"

namespace chip {
namespace DeviceLayer {
namespace {
// Keeps one process-wide pointer per provider kind, set by the application side and read back
// through the getters. The setters store the bare pointer without copying or taking ownership, so
// an installed object must stay alive while it can still be fetched. Nothing here locks. Except
// for diagnostics, a getter returns null until a provider is installed.
CommissionableDataProvider *sCommissionableDataProvider = nullptr;
DeviceInstanceInfoProvider *sDeviceInstanceInfoProvider = nullptr;
DeviceInfoProvider *sDeviceInfoProvider = nullptr;
}  // namespace

CommissionableDataProvider *GetCommissionableDataProvider() { return sCommissionableDataProvider; }
void SetCommissionableDataProvider(CommissionableDataProvider *provider) { sCommissionableDataProvider = provider; }
DeviceInstanceInfoProvider *GetDeviceInstanceInfoProvider() { return sDeviceInstanceInfoProvider; }
void SetDeviceInstanceInfoProvider(DeviceInstanceInfoProvider *provider) { sDeviceInstanceInfoProvider = provider; }
DeviceInfoProvider *GetDeviceInfoProvider() { return sDeviceInfoProvider; }
void SetDeviceInfoProvider(DeviceInfoProvider *provider) { sDeviceInfoProvider = provider; }

}  // namespace DeviceLayer

namespace Credentials {
namespace {
DeviceAttestationCredentialsProvider *sAttestationProvider = nullptr;
}  // namespace

DeviceAttestationCredentialsProvider *GetDeviceAttestationCredentialsProvider() { return sAttestationProvider; }
void SetDeviceAttestationCredentialsProvider(DeviceAttestationCredentialsProvider *provider) {
  sAttestationProvider = provider;
}

}  // namespace Credentials
}  // namespace chip

#include "matter/device_layer/diagnostic_data_provider.h"

namespace chip {
namespace DeviceLayer {
namespace {
// The fallback object; the pointer below starts at its address, so diagnostics are available
// without any set call.
DiagnosticDataProvider sDefaultDiagnostics;
DiagnosticDataProvider *sDiagnostics = &sDefaultDiagnostics;
}  // namespace

DiagnosticDataProvider &GetDiagnosticDataProvider() { return *sDiagnostics; }
void SetDiagnosticDataProvider(DiagnosticDataProvider *provider) {
  // Null selects the fallback again instead of being stored, because GetDiagnosticDataProvider()
  // dereferences the pointer unchecked to return a reference.
  sDiagnostics = provider != nullptr ? provider : &sDefaultDiagnostics;
}

}  // namespace DeviceLayer
}  // namespace chip
