// DiagnosticDataProvider: what the General Diagnostics cluster and other
// diagnostic readers ask for. Every operation answers 0x6C (unsupported)
// here; the device's provider overrides what it has. The cluster server
// turns 0x6C into a zero or empty value.
//
// Called on the loop thread. Lists are heap records freed by their
// Release calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/optional.h"
#include "matter/core/span.h"
#include "matter/inet/inet_interface.h"

namespace chip {
namespace DeviceLayer {

// Characters without the terminator; NameBuf adds one byte for it.
constexpr size_t kMaxThreadNameLength = 8;
constexpr size_t kMaxIPv6Addrs = 8;
constexpr size_t kMaxHardwareAddrSize = 8;

// One node of a singly linked list whose last Next is null. The stack figures start out empty, so
// a reader can tell an unknown figure from a measured 0.
struct ThreadMetrics {
  uint64_t id = 0;
  Optional<uint32_t> stackFreeCurrent;
  Optional<uint32_t> stackFreeMinimum;
  Optional<uint32_t> stackSize;
  // Holds 8 characters and a terminator: a 9-character name such as "scheduler" has to be cut to
  // "schedule" to keep the final zero.
  char NameBuf[kMaxThreadNameLength + 1] = {0};
  ThreadMetrics *Next = nullptr;
};

struct NetworkInterface {
  char Name[Inet::InterfaceIterator::kMaxIfNameLength] = {0};
  bool isOperational = false;
  // Null, the starting state, means reachability is unknown, which differs from a known false.
  app::DataModel::Nullable<bool> offPremiseServicesReachableIPv4;
  app::DataModel::Nullable<bool> offPremiseServicesReachableIPv6;
  uint8_t MacAddress[kMaxHardwareAddrSize] = {0};
  // How many bytes of MacAddress are valid: 6 for a usual Wi-Fi or Ethernet address, at most 8.
  size_t MacAddressLength = 0;
  Inet::InterfaceType type = Inet::InterfaceType::Unknown;
  // One 16-byte address per row, 128 bytes in all. IPv6AddressCount gives the rows in use, so a
  // provider must stop filling at 8.
  uint8_t Ipv6AddressesBuffer[kMaxIPv6Addrs][16] = {};
  size_t IPv6AddressCount = 0;
  // A count only: the record has no room for the IPv4 addresses themselves.
  size_t IPv4AddressCount = 0;
  NetworkInterface *Next = nullptr;
};

// The General Diagnostics cluster's fault lists (empty here).
template <size_t N>
struct GeneralFaults {
  uint8_t faults[N] = {0};
  // Entries of faults in use, from 0 to N. A new object reports no faults, whatever the array
  // holds.
  size_t size = 0;
};
// While these three limits are equal, the three fault getters take the same type,
// GeneralFaults<4>. Changing one gives that getter a type of its own, and overrides must follow.
constexpr size_t kMaxHardwareFaults = 4;
constexpr size_t kMaxRadioFaults = 4;
constexpr size_t kMaxNetworkFaults = 4;

// The defaults leave their output arguments untouched, so a caller must check the result before
// using them. Since nothing is pure, an override with a slightly different signature compiles as a
// new method unless marked override, and the default keeps answering.
class DiagnosticDataProvider {
 public:
  virtual ~DiagnosticDataProvider() = default;

  // Agrees with the defaults of GetCurrentHeapHighWatermark and ResetWatermarks; a provider that
  // implements those should override this too.
  virtual bool SupportsWatermarks() { return false; }
  virtual CHIP_ERROR GetCurrentHeapFree(uint64_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetCurrentHeapUsed(uint64_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetCurrentHeapHighWatermark(uint64_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR ResetWatermarks() { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetThreadMetrics(ThreadMetrics **) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  // Does nothing because the default GetThreadMetrics hands out no list. A provider that allocates
  // records must override both, or the records leak.
  virtual void ReleaseThreadMetrics(ThreadMetrics *) {}

  // 16 bits here, but 32 in ConfigurationManager::GetRebootCount. A provider that forwards that
  // counter has to narrow it, and a plain cast turns 65536 into 0.
  virtual CHIP_ERROR GetRebootCount(uint16_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetUpTime(uint64_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetTotalOperationalHours(uint32_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetBootReason(uint8_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetActiveHardwareFaults(GeneralFaults<kMaxHardwareFaults> &) {
    return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE;
  }
  virtual CHIP_ERROR GetActiveRadioFaults(GeneralFaults<kMaxRadioFaults> &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetActiveNetworkFaults(GeneralFaults<kMaxNetworkFaults> &) {
    return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE;
  }
  virtual CHIP_ERROR GetNetworkInterfaces(NetworkInterface **) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  // Pairs with GetNetworkInterfaces in the same way: override both together.
  virtual void ReleaseNetworkInterfaces(NetworkInterface *) {}

  virtual CHIP_ERROR GetAverageWearCount(uint32_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetEthPHYRate(uint8_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetEthFullDuplex(bool &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetEthPacketRxCount(uint64_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetEthPacketTxCount(uint64_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR ResetEthNetworkDiagnosticsCounts() { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  // The span is passed by reference, so a provider can shrink it to the bytes it wrote.
  virtual CHIP_ERROR GetWiFiBssId(MutableByteSpan &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiSecurityType(uint8_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiVersion(uint8_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiChannelNumber(uint16_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiRssi(int8_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiBeaconLostCount(uint32_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiPacketUnicastRxCount(uint32_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiPacketUnicastTxCount(uint32_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR GetWiFiOverrunCount(uint64_t &) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
  virtual CHIP_ERROR ResetWiFiNetworkDiagnosticsCounts() { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
};

DiagnosticDataProvider &GetDiagnosticDataProvider();
void SetDiagnosticDataProvider(DiagnosticDataProvider *provider);

}  // namespace DeviceLayer
}  // namespace chip
