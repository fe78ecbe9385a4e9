// DiagnosticDataProviderImpl: the device's diagnostics for the General
// Diagnostics cluster: reboot count, boot reason and operational hours
// from the configuration manager, no up time, no faults, watermarks
// offered but heap figures not, no thread metrics, and one record per lwIP
// network interface. One instance, a function-local static.
//
// Called on the loop thread. NOT interrupt-safe.
#pragma once

#include "matter/device_layer/diagnostic_data_provider.h"

namespace chip {
namespace DeviceLayer {

class DiagnosticDataProviderImpl final : public DiagnosticDataProvider {
 public:
  static DiagnosticDataProviderImpl &GetDefaultInstance();

  bool SupportsWatermarks() override { return true; }
  CHIP_ERROR GetThreadMetrics(ThreadMetrics **threadMetricsOut) override;
  void ReleaseThreadMetrics(ThreadMetrics *threadMetrics) override;
  // 0x8F when the count does not fit 16 bits.
  CHIP_ERROR GetRebootCount(uint16_t &rebootCount) override;
  CHIP_ERROR GetUpTime(uint64_t &upTime) override;
  CHIP_ERROR GetTotalOperationalHours(uint32_t &totalOperationalHours) override;
  // 0x8F above 255.
  CHIP_ERROR GetBootReason(uint8_t &bootReason) override;
  CHIP_ERROR GetActiveHardwareFaults(GeneralFaults<kMaxHardwareFaults> &hardwareFaults) override;
  CHIP_ERROR GetActiveRadioFaults(GeneralFaults<kMaxRadioFaults> &radioFaults) override;
  CHIP_ERROR GetActiveNetworkFaults(GeneralFaults<kMaxNetworkFaults> &networkFaults) override;
  // One record per lwIP interface in the list's order, each with up to 8 of
  // its IPv6 addresses; null (and no allocation) without interfaces.
  CHIP_ERROR GetNetworkInterfaces(NetworkInterface **netifpp) override;
  void ReleaseNetworkInterfaces(NetworkInterface *netifp) override;

 private:
  DiagnosticDataProviderImpl() = default;
};

DiagnosticDataProvider &GetDiagnosticDataProviderImpl();

}  // namespace DeviceLayer
}  // namespace chip
