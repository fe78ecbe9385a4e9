// The connectivity manager behind the real Wi-Fi service: the service on
// the simulated network processor joins the air's access point when the
// host asks and loses it when the access point vanishes, and each state it
// publishes on "wifi" reaches the Matter stack's event loop as the four
// connectivity events (the link, the Internet's IPv6 side, the IPv6 address
// and a DNS-SD restart), with the manager's station state following.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "chip_flash.h"
#include "lwip/memp.h"
#include "lwip/tcpip.h"
#include "matter/device_layer/platform_manager.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "nor_flash.h"
#include "nvm.h"
#include "psa/crypto.h"
#include "qvn/connectivity_manager_impl.h"
#include "task.h"
#include "vuno/heap.h"
#include "vuno/thread.h"
#include "vuno_hal/crypto.h"
#include "wifi_fixture.h"

namespace {

using chip::DeviceLayer::ChipDeviceEvent;
using chip::DeviceLayer::ConnectivityMgrImpl;
using chip::DeviceLayer::PlatformMgr;
namespace DeviceEventType = chip::DeviceLayer::DeviceEventType;

struct SeenEvent {
  uint16_t type;
  int value;  // the change (1 established, -1 lost) or the address change (2 assigned, 3 lost)
  bool operator==(const SeenEvent &other) const { return type == other.type && value == other.value; }
};

void PrintTo(const SeenEvent &event, std::ostream *out) {
  *out << std::hex << "{0x" << event.type << ", " << std::dec << event.value << "}";
}

// Written by the loop thread while it dispatches (under the stack lock).
std::vector<SeenEvent> seen;

void record_event(const ChipDeviceEvent *event, intptr_t) {
  switch (event->Type) {
    case DeviceEventType::kWiFiConnectivityChange:
      seen.push_back({event->Type, event->WiFiConnectivityChange.Result});
      break;
    case DeviceEventType::kInternetConnectivityChange:
      // IPv4 stays unchanged: only the IPv6 side moves.
      EXPECT_EQ(event->InternetConnectivityChange.IPv4, chip::DeviceLayer::kConnectivity_NoChange);
      seen.push_back({event->Type, event->InternetConnectivityChange.IPv6});
      break;
    case DeviceEventType::kInterfaceIpAddressChanged:
      seen.push_back({event->Type, static_cast<int>(event->InterfaceIpAddressChanged.Type)});
      break;
    case DeviceEventType::kDnssdRestartNeeded:
      seen.push_back({event->Type, 0});
      break;
    default:
      break;
  }
}

// "Init"'s part, as at boot: threads that end are deleted and marked
// Stopped (the key-value store's clean-up thread frees itself then).
StaticTask_t init_tcb;
StackType_t init_stack[1024];
void init_entry(void *) { vuno_thread_scrub(); }

// What each of lwIP's pools has handed out, but for the multicast groups:
// the interface joins its link-local address's group at the first link-up
// and keeps it for its life.
std::vector<uint16_t> pools_in_use() {
  std::vector<uint16_t> used;
  LOCK_TCPIP_CORE();
  for (int pool = 0; pool < MEMP_MAX; ++pool) {
    if (pool != MEMP_MLD6_GROUP) used.push_back(memp_pools[pool]->stats->used);
  }
  UNLOCK_TCPIP_CORE();
  return used;
}

size_t seen_count() {
  PlatformMgr().LockChipStack();
  const size_t count = seen.size();
  PlatformMgr().UnlockChipStack();
  return count;
}

// One publication's events: established or lost.
std::vector<SeenEvent> publication(bool connected) {
  const int change = connected ? 1 : -1;
  return {{0x8000, change}, {0x8002, change}, {0x800E, connected ? 2 : 3}, {0x8013, 0}};
}

TEST(ConnectivityFromTheWifiService, AJoinAndALossReachTheConnectivityManager) {
  NorFlash flash(kChipFlashGeometry);
  wifi_test::Options options;
  options.before = [&] { chip_flash_install(&flash); };
  static std::vector<SeenEvent> after_join, after_loss;
  static std::vector<WifiBackendState> published;
  static bool connected_after_join, connected_after_loss;
  static long heap_change;
  static std::vector<uint16_t> pools_before, pools_after;
  after_join.clear();
  after_loss.clear();
  seen.clear();
  const link_test::Outcome outcome = wifi_test::run(
      [] {
        xTaskCreateStatic(init_entry, "Init", sizeof init_stack / sizeof init_stack[0], nullptr, 4, init_stack,
                          &init_tcb);
        wifi_test::start();
        // The platform the stack stands on, as the boot brings it up behind
        // the Wi-Fi service: mbedTLS, then storage (it waits for "wifi").
        sl_mbedtls_init();
        vuno_hal_crypto_mbedtls_lock();
        psa_crypto_init();
        vuno_hal_crypto_mbedtls_unlock();
        nvm_on_system_start();
        ASSERT_EQ(matter_test::start_stack(), 0u);
        const size_t heap_before = memmgr_get_free_heap();
        pools_before = pools_in_use();
        matter_test::on_loop([] { PlatformMgr().AddEventHandler(record_event, 0); });

        wifi_test::connect_home();
        ASSERT_TRUE(wifi_test::wait_until([] { return seen_count() >= 4; }, 20000));
        matter_test::on_loop([] {
          after_join = seen;
          connected_after_join = ConnectivityMgrImpl().IsConnected();
        });

        // Gone from the air: the service reconnects, then gives up.
        wifi_test::air().remove("home");
        ASSERT_TRUE(wifi_test::wait_until([] { return seen_count() >= 12; }, 20000));
        matter_test::on_loop([] {
          after_loss = seen;
          connected_after_loss = ConnectivityMgrImpl().IsConnected();
          PlatformMgr().RemoveEventHandler(record_event, 0);
        });
        published = wifi_test::published();
        heap_change = static_cast<long>(memmgr_get_free_heap()) - static_cast<long>(heap_before);
        pools_after = pools_in_use();
      },
      options);
  chip_flash_install(nullptr);
  ASSERT_FALSE(outcome.result.halted) << outcome.result.halt_reason << "\n" << outcome.log;

  EXPECT_EQ(after_join, publication(true));
  EXPECT_TRUE(connected_after_join);
  // Reconnecting and then Disconnected: lost twice.
  std::vector<SeenEvent> expected = publication(true);
  for (int lost = 0; lost < 2; ++lost) {
    const std::vector<SeenEvent> events = publication(false);
    expected.insert(expected.end(), events.begin(), events.end());
  }
  EXPECT_EQ(after_loss, expected);
  EXPECT_FALSE(connected_after_loss);
  EXPECT_EQ(published, (std::vector<WifiBackendState>{WifiBackendStateConnected, WifiBackendStateReconnecting,
                                                      WifiBackendStateDisconnected}));

  // The manager heard each state the service published, in order.
  const size_t joined = outcome.log.find("[DL] ConnectivityManagerImpl::WifiEvent(1)");
  ASSERT_NE(joined, std::string::npos) << outcome.log;
  const size_t reconnecting = outcome.log.find("ConnectivityManagerImpl::WifiEvent(2)", joined);
  EXPECT_NE(reconnecting, std::string::npos);
  EXPECT_NE(outcome.log.find("ConnectivityManagerImpl::WifiEvent(0)", reconnecting), std::string::npos);

  EXPECT_EQ(heap_change, 0);
  EXPECT_EQ(pools_after, pools_before);
}

}  // namespace
