// The device's diagnostics (see qvn/diagnostic_data_provider_impl.h).
#include "qvn/diagnostic_data_provider_impl.h"

#include <string.h>

#include <new>

#include "matter/core/logging.h"
#include "matter/core/memory.h"
#include "matter/device_layer/configuration_manager.h"

namespace chip {
namespace DeviceLayer {

DiagnosticDataProviderImpl &DiagnosticDataProviderImpl::GetDefaultInstance() {
  static DiagnosticDataProviderImpl sInstance;
  return sInstance;
}

DiagnosticDataProvider &GetDiagnosticDataProviderImpl() { return DiagnosticDataProviderImpl::GetDefaultInstance(); }

CHIP_ERROR DiagnosticDataProviderImpl::GetThreadMetrics(ThreadMetrics **threadMetricsOut) {
  *threadMetricsOut = nullptr;
  return CHIP_NO_ERROR;
}

void DiagnosticDataProviderImpl::ReleaseThreadMetrics(ThreadMetrics *threadMetrics) {
  while (threadMetrics != nullptr) {
    ThreadMetrics *next = threadMetrics->Next;
    Platform::Delete(threadMetrics);
    threadMetrics = next;
  }
}

CHIP_ERROR DiagnosticDataProviderImpl::GetRebootCount(uint16_t &rebootCount) {
  uint32_t count = 0;
  ReturnErrorOnFailure(ConfigurationMgr().GetRebootCount(count));
  VerifyOrReturnError(count <= UINT16_MAX, CHIP_ERROR_INVALID_INTEGER_VALUE);
  rebootCount = static_cast<uint16_t>(count);
  return CHIP_NO_ERROR;
}

CHIP_ERROR DiagnosticDataProviderImpl::GetUpTime(uint64_t &) { return CHIP_ERROR_VALUE_UNAVAILABLE; }

CHIP_ERROR DiagnosticDataProviderImpl::GetTotalOperationalHours(uint32_t &totalOperationalHours) {
  return ConfigurationMgr().GetTotalOperationalHours(totalOperationalHours);
}

CHIP_ERROR DiagnosticDataProviderImpl::GetBootReason(uint8_t &bootReason) {
  uint32_t reason = 0;
  ReturnErrorOnFailure(ConfigurationMgr().GetBootReason(reason));
  VerifyOrReturnError(reason <= UINT8_MAX, CHIP_ERROR_INVALID_INTEGER_VALUE);
  bootReason = static_cast<uint8_t>(reason);
  return CHIP_NO_ERROR;
}

CHIP_ERROR DiagnosticDataProviderImpl::GetActiveHardwareFaults(GeneralFaults<kMaxHardwareFaults> &hardwareFaults) {
  hardwareFaults.size = 0;
  return CHIP_NO_ERROR;
}
CHIP_ERROR DiagnosticDataProviderImpl::GetActiveRadioFaults(GeneralFaults<kMaxRadioFaults> &radioFaults) {
  radioFaults.size = 0;
  return CHIP_NO_ERROR;
}
CHIP_ERROR DiagnosticDataProviderImpl::GetActiveNetworkFaults(GeneralFaults<kMaxNetworkFaults> &networkFaults) {
  networkFaults.size = 0;
  return CHIP_NO_ERROR;
}

CHIP_ERROR DiagnosticDataProviderImpl::GetNetworkInterfaces(NetworkInterface **netifpp) {
  NetworkInterface *head = nullptr;
  NetworkInterface **tail = &head;
  for (Inet::InterfaceIterator it; it.HasCurrent(); it.Next()) {
    NetworkInterface *record = Platform::New<NetworkInterface>();
    (void)it.GetInterfaceName(record->Name, sizeof record->Name);
    record->isOperational = true;
    record->offPremiseServicesReachableIPv4.SetNull();
    record->offPremiseServicesReachableIPv6.SetNull();

    Inet::InterfaceType type = Inet::InterfaceType::Unknown;
    const CHIP_ERROR typeErr = it.GetInterfaceType(type);
    if (typeErr == CHIP_NO_ERROR) {
      switch (type) {
        case Inet::InterfaceType::Unknown:
        case Inet::InterfaceType::Ethernet:
        case Inet::InterfaceType::Cellular:
        case Inet::InterfaceType::Thread:
          record->type = type;
          break;
        default:
          record->type = Inet::InterfaceType::WiFi;
          break;
      }
    } else if (typeErr == CHIP_ERROR_NOT_IMPLEMENTED) {
      record->type = Inet::InterfaceType::Unknown;
    } else {
      ChipLogError(DeviceLayer, "Failed to get interface type");
    }

    uint8_t size = 0;
    if (it.GetHardwareAddress(record->MacAddress, size, sizeof record->MacAddress) == CHIP_NO_ERROR) {
      record->MacAddressLength = size;
    } else {
      ChipLogError(DeviceLayer, "Failed to get network hardware address");
    }

    for (Inet::InterfaceAddressIterator addresses; addresses.HasCurrent() && record->IPv6AddressCount < kMaxIPv6Addrs;
         addresses.Next()) {
      if (addresses.GetInterfaceId() != it.GetInterfaceId()) continue;
      Inet::IPAddress address;
      if (addresses.GetAddress(address) != CHIP_NO_ERROR) continue;
      address.ToBytes(record->Ipv6AddressesBuffer[record->IPv6AddressCount++]);
    }
    *tail = record;
    tail = &record->Next;
  }
  *netifpp = head;
  return CHIP_NO_ERROR;
}

void DiagnosticDataProviderImpl::ReleaseNetworkInterfaces(NetworkInterface *netifp) {
  while (netifp != nullptr) {
    NetworkInterface *next = netifp->Next;
    Platform::Delete(netifp);
    netifp = next;
  }
}

}  // namespace DeviceLayer
}  // namespace chip
