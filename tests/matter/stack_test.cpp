// The whole stack start on "MatterSrv" and what runs on it: the
// configuration manager (unique id, boot count, the fixed answers,
// regulatory location, persisted counters, factory reset), the hourly
// operational-hours count, the connectivity manager's events for the
// Wi-Fi states, the UDP end-point pool, and the diagnostics counts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "matter/device_layer/platform_manager.h"
#include "matter/device_layer/system_layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "qvn/configuration_manager_impl.h"
#include "qvn/connectivity_manager_impl.h"
#include "qvn/diagnostic_data_provider_impl.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/platform_manager_impl.h"
#include "qvn/silabs_config.h"
#include "vuno/kernel.h"

namespace {

using chip::DeviceLayer::ChipDeviceEvent;
using chip::DeviceLayer::ConfigurationMgr;
using chip::DeviceLayer::ConfigurationMgrImpl;
using chip::DeviceLayer::PlatformMgr;
using chip::DeviceLayer::Internal::SilabsConfig;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
namespace DeviceEventType = chip::DeviceLayer::DeviceEventType;
using matter_test::on_loop;

void expect_clean(const matter_test::Outcome &out) {
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

// The stack started on a running loop; `body` then runs on the test
// thread.
matter_test::Outcome with_stack(const std::function<void()> &body, matter_test::Setup setup = {}) {
  return matter_test::run(
      [&] {
        ASSERT_EQ(matter_test::start_stack(), 0u);
        body();
      },
      setup);
}

uint32_t u32_record(uint32_t key) {
  uint32_t value = 0xDEADBEEF;
  (void)SilabsConfig::ReadConfigValue(key, value);
  return value;
}

std::string unique_id() {
  char buf[40] = {0};
  size_t length = 0;
  (void)SilabsConfig::ReadConfigValueStr(SilabsConfig::kConfigKey_UniqueId, buf, sizeof buf, length);
  return std::string(buf, length);
}

// The configuration manager's start at every stack start: the unique id is
// made once and kept, the boot count rises by one. (A second start of the
// configuration manager stands for the next boot: the firmware's other
// objects cannot be started twice in one process.)
TEST(StackStart, TheFirstStartMakesAUniqueIdAndTheNextKeepsItAndCountsTheBoot) {
  auto out = with_stack([] {
    const std::string first_id = unique_id();
    ASSERT_EQ(first_id.size(), 16u);
    for (char ch : first_id) {
      EXPECT_TRUE(isxdigit(static_cast<unsigned char>(ch)) && !islower(static_cast<unsigned char>(ch))) << first_id;
    }
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_BootCount), 1u);
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_MigrationCounter), 4u);
    // Real time starts at the Matter epoch.
    chip::System::Clock::Milliseconds64 now;
    ASSERT_EQ(chip::System::SystemClock().GetClock_RealTimeMS(now), CHIP_NO_ERROR);
    EXPECT_GE(now.count(), 946684800000ull);
    EXPECT_LE(now.count(), 946684800000ull + vuno_get_tick());
    // A second stack start is a no-op; the configuration manager's next
    // start keeps the id and counts the boot.
    on_loop([] {
      EXPECT_EQ(PlatformMgr().InitChipStack(), CHIP_NO_ERROR);
      EXPECT_EQ(ConfigurationMgr().Init(), CHIP_NO_ERROR);
    });
    EXPECT_EQ(unique_id(), first_id);
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_BootCount), 2u);
    uint32_t count = 0;
    on_loop([&] { EXPECT_EQ(ConfigurationMgr().GetRebootCount(count), CHIP_NO_ERROR); });
    EXPECT_EQ(count, 2u);
  });
  expect_clean(out);
}

// Each full hour of uptime adds one to the stored total; with nothing
// stored the first hour stores 1 (an absent total reads as 0).
TEST(StackStart, OperationalHoursAdvanceOncePerHour) {
  auto out = with_stack([] {
    uint32_t hours = 99;
    on_loop([&] { EXPECT_EQ(ConfigurationMgr().GetTotalOperationalHours(hours), CHIP_NO_ERROR); });
    EXPECT_EQ(hours, 0u);
    uint32_t due = 0;
    on_loop([&] {
      due = vuno_get_tick() + chip::DeviceLayer::SystemLayer()
                                  .GetRemainingTime(chip::DeviceLayer::PlatformManagerImpl::UpdateOperationalHours, nullptr)
                                  .count();
    });
    EXPECT_GT(due, 3590000u);
    vuno_delay_tick(due - 1 - vuno_get_tick());
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_TotalOperationalHours));
    vuno_delay_tick(2);
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_TotalOperationalHours), 1u);
    vuno_delay_tick(3600000);
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_TotalOperationalHours), 2u);
  });
  expect_clean(out);
  EXPECT_EQ(out.log.find("Failed to get total operational hours"), std::string::npos);
}

// An unreadable total (a record of the wrong width) is logged every hour
// and the count goes on trying.
TEST(StackStart, AnUnreadableOperationalHoursTotalIsLoggedAndTheTimerKeepsRunning) {
  matter_test::Setup setup;
  auto out = matter_test::run([] {
    ASSERT_EQ(SilabsConfig::Init(), CHIP_NO_ERROR);
    ASSERT_EQ(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_TotalOperationalHours, uint16_t{5}), CHIP_NO_ERROR);
    ASSERT_EQ(matter_test::start_stack(), 0u);
    vuno_delay_tick(2 * 3600000 + 10);
    on_loop([] {
      EXPECT_TRUE(chip::DeviceLayer::SystemLayer().IsTimerActive(chip::DeviceLayer::PlatformManagerImpl::UpdateOperationalHours,
                                                                 nullptr));
    });
  });
  EXPECT_FALSE(out.halted) << out.reason;
  const std::string line = "Failed to get total operational hours of the Node";
  const size_t first = out.log.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.log.find(line, first + 1), std::string::npos);
}

TEST(ConfigurationManager, GivesTheDevicesFixedAnswers) {
  auto out = with_stack([] {
    on_loop([] {
      auto &config = ConfigurationMgr();
      uint32_t u32 = 0;
      EXPECT_EQ(config.GetSoftwareVersion(u32), CHIP_NO_ERROR);
      EXPECT_EQ(u32, 3u);
      char buf[16];
      EXPECT_EQ(config.GetSoftwareVersionString(buf, sizeof buf), CHIP_NO_ERROR);
      EXPECT_STREQ(buf, "3");
      uint8_t mac[8];
      EXPECT_EQ(config.GetPrimaryWiFiMACAddress(mac), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
      EXPECT_EQ(config.GetPrimary802154MACAddress(mac), CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND);
      memset(mac, 0xAA, sizeof mac);
      EXPECT_EQ(config.GetPrimaryMACAddress(chip::MutableByteSpan(mac, 6)), CHIP_ERROR_MAC_UNAVAILABLE);
      EXPECT_EQ(mac[0], 0);
      EXPECT_EQ(mac[5], 0);
      EXPECT_EQ(config.GetPrimaryMACAddress(chip::MutableByteSpan(mac, 8)), CHIP_ERROR_INVALID_ARGUMENT);
      EXPECT_EQ(config.GetBootReason(u32), CHIP_NO_ERROR);
      EXPECT_EQ(u32, 0u);
      EXPECT_EQ(config.StoreRebootCount(9), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
      EXPECT_EQ(config.StoreBootReason(1), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
      EXPECT_EQ(config.StoreSoftwareVersion(4), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
      EXPECT_EQ(config.GetDeviceTypeId(u32), CHIP_NO_ERROR);
      EXPECT_EQ(u32, 0xFFFFu);
      EXPECT_FALSE(config.IsCommissionableDeviceTypeEnabled());
      EXPECT_FALSE(config.IsCommissionableDeviceNameEnabled());
      EXPECT_EQ(config.GetCommissionableDeviceName(buf, 12), CHIP_ERROR_BUFFER_TOO_SMALL);
      EXPECT_EQ(config.GetCommissionableDeviceName(buf, 13), CHIP_NO_ERROR);
      EXPECT_STREQ(buf, "Test Kitchen");
      uint16_t hint = 0;
      EXPECT_EQ(config.GetInitialPairingHint(hint), CHIP_NO_ERROR);
      EXPECT_EQ(hint, 0x21);
      EXPECT_EQ(config.GetSecondaryPairingHint(hint), CHIP_NO_ERROR);
      EXPECT_EQ(hint, 0x24);
      EXPECT_EQ(config.GetInitialPairingInstruction(buf, 0), CHIP_ERROR_BUFFER_TOO_SMALL);
      buf[0] = 'x';
      EXPECT_EQ(config.GetSecondaryPairingInstruction(buf, 1), CHIP_NO_ERROR);
      EXPECT_EQ(buf[0], 0);
      EXPECT_TRUE(config.IsFullyProvisioned());
      EXPECT_TRUE(config.CanFactoryReset());
      uint8_t location = 7;
      EXPECT_EQ(config.GetLocationCapability(location), CHIP_NO_ERROR);
      EXPECT_EQ(location, 0);
      chip::System::Clock::Seconds32 build;
      EXPECT_EQ(config.GetFirmwareBuildChipEpochTime(build), CHIP_NO_ERROR);
      EXPECT_EQ(build.count(), 750270532u);
      EXPECT_EQ(config.SetFirmwareBuildChipEpochTime(chip::System::Clock::Seconds32(800000000)), CHIP_NO_ERROR);
      EXPECT_EQ(config.GetFirmwareBuildChipEpochTime(build), CHIP_NO_ERROR);
      EXPECT_EQ(build.count(), 800000000u);
    });
  });
  expect_clean(out);
}

TEST(ConfigurationManager, RegulatoryLocationIsStoredOnFirstRead) {
  auto out = with_stack([] {
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_RegulatoryLocation));
    on_loop([] {
      uint8_t location = 9;
      EXPECT_EQ(ConfigurationMgr().GetRegulatoryLocation(location), CHIP_NO_ERROR);
      EXPECT_EQ(location, 0);
    });
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_RegulatoryLocation), 0u);
    on_loop([] {
      EXPECT_EQ(ConfigurationMgr().StoreRegulatoryLocation(2), CHIP_NO_ERROR);
      uint8_t location = 9;
      EXPECT_EQ(ConfigurationMgr().GetRegulatoryLocation(location), CHIP_NO_ERROR);
      EXPECT_EQ(location, 2);
      char code[4];
      size_t length = 0;
      EXPECT_EQ(ConfigurationMgr().StoreCountryCode("CH", 2), CHIP_NO_ERROR);
      EXPECT_EQ(ConfigurationMgr().GetCountryCode(code, sizeof code, length), CHIP_NO_ERROR);
      EXPECT_STREQ(code, "CH");
      bool armed = true;
      EXPECT_EQ(ConfigurationMgr().GetFailSafeArmed(armed), CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND);
      EXPECT_EQ(ConfigurationMgr().SetFailSafeArmed(true), CHIP_NO_ERROR);
      EXPECT_EQ(ConfigurationMgr().GetFailSafeArmed(armed), CHIP_NO_ERROR);
      EXPECT_TRUE(armed);
    });
  });
  expect_clean(out);
}

TEST(ConfigurationManager, PersistedCountersUseTheKeysLowByte) {
  auto out = with_stack([] {
    on_loop([] {
      uint32_t value = 0;
      EXPECT_EQ(ConfigurationMgr().ReadPersistedStorageValue(0x1205, value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
      EXPECT_EQ(ConfigurationMgr().WritePersistedStorageValue(0x1205, 77), CHIP_NO_ERROR);
      EXPECT_EQ(ConfigurationMgr().ReadPersistedStorageValue(0x05, value), CHIP_NO_ERROR);
      EXPECT_EQ(value, 77u);
    });
    uint32_t counter = 0;
    EXPECT_EQ(SilabsConfig::ReadConfigValueCounter(5, counter), CHIP_NO_ERROR);
    EXPECT_EQ(counter, 77u);
  });
  expect_clean(out);
}

// The unique id: 0x19 when it does not fit with its terminator, 0x1E when
// the stored text ends before its length.
TEST(ConfigurationManager, UniqueIdChecksItsRoom) {
  auto out = with_stack([] {
    on_loop([] {
      char buf[17];
      EXPECT_EQ(ConfigurationMgr().GetUniqueId(buf, 16), CHIP_ERROR_BUFFER_TOO_SMALL);
      EXPECT_EQ(ConfigurationMgr().GetUniqueId(buf, 17), CHIP_NO_ERROR);
      EXPECT_EQ(strlen(buf), 16u);
      const uint8_t broken[4] = {'A', 0, 'B', 'C'};
      ASSERT_EQ(SilabsConfig::WriteConfigValueBin(SilabsConfig::kConfigKey_UniqueId, broken, 4), CHIP_NO_ERROR);
      EXPECT_EQ(ConfigurationMgr().GetUniqueId(buf, 17), CHIP_ERROR_INVALID_STRING_LENGTH);
      EXPECT_EQ(ConfigurationMgr().GenerateUniqueId(buf, 16), CHIP_ERROR_BUFFER_TOO_SMALL);
    });
  });
  expect_clean(out);
}

// A factory reset clears the configuration range and the key-value store;
// factory data and counters (the migration counter too) stay, and the next
// start makes a new unique id and counts from 1.
TEST(ConfigurationManager, FactoryResetKeepsFactoryDataAndCounters) {
  auto out = with_stack([] {
    const std::string first_id = unique_id();
    ASSERT_EQ(SilabsConfig::WriteConfigValueStr(SilabsConfig::kConfigKey_SerialNum, "SN-1"), CHIP_NO_ERROR);
    ASSERT_EQ(SilabsConfig::WriteConfigValueCounter(0x10, 5), CHIP_NO_ERROR);
    on_loop([] {
      ASSERT_EQ(ConfigurationMgr().StoreTotalOperationalHours(12), CHIP_NO_ERROR);
      ASSERT_EQ(KeyValueStoreMgr().Put("f/1/n", "noc", 3), CHIP_NO_ERROR);
    });
    static matter_test::Signal *done;
    matter_test::Signal signal;
    done = &signal;
    on_loop([] {
      ConfigurationMgr().InitiateFactoryReset();
      PlatformMgr().ScheduleWork([](intptr_t) { done->give(); });
    });
    signal.take();
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_UniqueId));
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_BootCount));
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_TotalOperationalHours));
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_KvsStringKeyMap));
    EXPECT_FALSE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_KvsFirstKeySlot));
    EXPECT_TRUE(SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_SerialNum));
    EXPECT_TRUE(SilabsConfig::ConfigValueExists(0x87410));
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_MigrationCounter), 4u);
    on_loop([] {
      char value[4];
      EXPECT_EQ(KeyValueStoreMgr().Get("f/1/n", value, sizeof value), CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND);
      // The next start of the configuration manager makes a new id.
      EXPECT_EQ(ConfigurationMgr().Init(), CHIP_NO_ERROR);
    });
    EXPECT_EQ(unique_id().size(), 16u);
    EXPECT_NE(unique_id(), first_id);
    EXPECT_EQ(u32_record(SilabsConfig::kConfigKey_BootCount), 1u);
  });
  expect_clean(out);
  EXPECT_NE(out.log.find("Performing factory reset"), std::string::npos);
}

// The connectivity manager: each "wifi" publication posts the four events
// in order; Connected means established and IPv6 assigned, anything else
// lost.
struct SeenEvent {
  uint16_t type;
  int value;
};
std::vector<SeenEvent> seen;
matter_test::Signal *dnssd_seen = nullptr;

void record_event(const ChipDeviceEvent *event, intptr_t) {
  int value = 0;
  switch (event->Type) {
    case DeviceEventType::kWiFiConnectivityChange:
      value = event->WiFiConnectivityChange.Result;
      break;
    case DeviceEventType::kInternetConnectivityChange:
      value = event->InternetConnectivityChange.IPv4 * 10 + event->InternetConnectivityChange.IPv6;
      break;
    case DeviceEventType::kInterfaceIpAddressChanged:
      value = static_cast<int>(event->InterfaceIpAddressChanged.Type);
      break;
    default:
      break;
  }
  seen.push_back({event->Type, value});
  if (event->Type == DeviceEventType::kDnssdRestartNeeded && dnssd_seen != nullptr) dnssd_seen->give();
}

struct WifiCase {
  const char *name;
  uint8_t state;
  bool connected;
};

class ConnectivityEvents : public ::testing::TestWithParam<WifiCase> {};

TEST_P(ConnectivityEvents, FourEventsPerPublication) {
  static WifiCase c;
  c = GetParam();
  auto out = with_stack([] {
    seen.clear();
    matter_test::Signal signal;
    dnssd_seen = &signal;
    PlatformMgr().AddEventHandler(record_event, 0);
    matter_test::publish_wifi(c.state);
    signal.take();
    const int change = c.connected ? 1 : -1;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, 0x8000);
    EXPECT_EQ(seen[0].value, change);
    EXPECT_EQ(seen[1].type, 0x8002);
    EXPECT_EQ(seen[1].value, change);  // IPv4 no change, IPv6 the change
    EXPECT_EQ(seen[2].type, 0x800E);
    EXPECT_EQ(seen[2].value, c.connected ? 2 : 3);
    EXPECT_EQ(seen[3].type, 0x8013);
    EXPECT_EQ(chip::DeviceLayer::ConnectivityMgrImpl().IsConnected(), c.connected);
    PlatformMgr().RemoveEventHandler(record_event, 0);
    dnssd_seen = nullptr;
  });
  expect_clean(out);
  EXPECT_NE(out.log.find("ConnectivityManagerImpl::WifiEvent(" + std::to_string(c.state) + ")"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(States, ConnectivityEvents,
                         ::testing::Values(WifiCase{"Disconnected", 0, false}, WifiCase{"Connected", 1, true},
                                           WifiCase{"Reconnecting", 2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ConnectivityEvents, ReconnectingAfterConnectedReportsTheLinkLost) {
  auto out = with_stack([] {
    seen.clear();
    matter_test::Signal signal;
    dnssd_seen = &signal;
    PlatformMgr().AddEventHandler(record_event, 0);
    matter_test::publish_wifi(1);
    signal.take();
    matter_test::publish_wifi(2);
    signal.take();
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[4].value, -1);
    EXPECT_EQ(seen[6].value, 3);
    EXPECT_FALSE(chip::DeviceLayer::ConnectivityMgrImpl().IsConnected());
    PlatformMgr().RemoveEventHandler(record_event, 0);
    dnssd_seen = nullptr;
  });
  expect_clean(out);
}

TEST(ConnectivityManager, TheSixtyFifthUdpEndPointCannotBeMade) {
  auto out = with_stack([] {
    on_loop([] {
      auto &connectivity = chip::DeviceLayer::ConnectivityMgrImpl();
      std::vector<chip::Inet::UDPEndPoint *> endpoints;
      for (int n = 0; n < 64; ++n) {
        chip::Inet::UDPEndPoint *endpoint = connectivity.CreateEndPoint();
        ASSERT_NE(endpoint, nullptr) << n;
        endpoints.push_back(endpoint);
      }
      EXPECT_EQ(connectivity.CreateEndPoint(), nullptr);
      chip::Inet::UDPEndPoint *through_manager = nullptr;
      EXPECT_EQ(chip::DeviceLayer::ConnectivityMgr().UDPEndPointManager().NewEndPoint(&through_manager),
                CHIP_ERROR_ENDPOINT_POOL_FULL);
      connectivity.ReleaseEndPoint(endpoints.back());
      endpoints.pop_back();
      EXPECT_EQ(chip::DeviceLayer::ConnectivityMgr().UDPEndPointManager().NewEndPoint(&through_manager), CHIP_NO_ERROR);
      endpoints.push_back(through_manager);
      for (auto *endpoint : endpoints) endpoint->Free();
      EXPECT_EQ(chip::DeviceLayer::ConnectivityMgr().UDPEndPointManager().LiveEndPoints(), 0u);
      // The manager was started with the stack: a second Init is refused.
      EXPECT_EQ(chip::DeviceLayer::ConnectivityMgr().UDPEndPointManager().Init(chip::DeviceLayer::SystemLayer()),
                CHIP_ERROR_INCORRECT_STATE);
    });
  });
  expect_clean(out);
}

// Diagnostics from the configuration manager.
struct RebootCase {
  const char *name;
  uint32_t stored;
  CHIP_ERROR result;
};

class DiagnosticsCounts : public ::testing::TestWithParam<RebootCase> {};

TEST_P(DiagnosticsCounts, RebootCountMustFitSixteenBits) {
  static RebootCase c;
  c = GetParam();
  auto out = with_stack([] {
    ASSERT_EQ(SilabsConfig::WriteConfigValue(SilabsConfig::kConfigKey_BootCount, c.stored), CHIP_NO_ERROR);
    on_loop([] {
      auto &diagnostics = chip::DeviceLayer::DiagnosticDataProviderImpl::GetDefaultInstance();
      uint16_t count = 0;
      EXPECT_EQ(diagnostics.GetRebootCount(count), c.result);
      if (c.result == CHIP_NO_ERROR) { EXPECT_EQ(count, c.stored); }
      uint8_t reason = 9;
      EXPECT_EQ(diagnostics.GetBootReason(reason), CHIP_NO_ERROR);
      EXPECT_EQ(reason, 0);
      uint64_t up = 0;
      EXPECT_EQ(diagnostics.GetUpTime(up), CHIP_ERROR_VALUE_UNAVAILABLE);
      uint32_t hours = 5;
      EXPECT_EQ(diagnostics.GetTotalOperationalHours(hours), CHIP_NO_ERROR);
      EXPECT_EQ(hours, 0u);
      EXPECT_TRUE(diagnostics.SupportsWatermarks());
      uint64_t heap = 0;
      EXPECT_EQ(diagnostics.GetCurrentHeapFree(heap), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
      EXPECT_EQ(diagnostics.ResetWatermarks(), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
      int8_t rssi = 0;
      EXPECT_EQ(diagnostics.GetWiFiRssi(rssi), CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE);
      chip::DeviceLayer::ThreadMetrics *metrics = reinterpret_cast<chip::DeviceLayer::ThreadMetrics *>(1);
      EXPECT_EQ(diagnostics.GetThreadMetrics(&metrics), CHIP_NO_ERROR);
      EXPECT_EQ(metrics, nullptr);
      chip::DeviceLayer::GeneralFaults<chip::DeviceLayer::kMaxHardwareFaults> faults;
      faults.size = 3;
      EXPECT_EQ(diagnostics.GetActiveHardwareFaults(faults), CHIP_NO_ERROR);
      EXPECT_EQ(faults.size, 0u);
    });
  });
  expect_clean(out);
}

INSTANTIATE_TEST_SUITE_P(Counts, DiagnosticsCounts,
                         ::testing::Values(RebootCase{"Small", 3, CHIP_NO_ERROR}, RebootCase{"Largest", 65535, CHIP_NO_ERROR},
                                           RebootCase{"TooLarge", 70000, CHIP_ERROR_INVALID_INTEGER_VALUE}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
