// The network processor refusing each BLE call the firmware makes: the
// failure is logged with its status and the rest goes on as far as it can;
// nothing stops the system.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ble_fixture.h"
#include "nwp_sim.h"

namespace {

using namespace ble_test;
using world::ble::Central;

constexpr int32_t kRefused = 0x4E62;

struct FaultCase {
  const char *name;
  NwpBleCall call;
  uint32_t after;       // admitted calls that still succeed first
  const char *logged;   // what the firmware logs
  bool reaches_ready;   // the four services still become ready
  bool pairs;           // a central still pairs and is reported
  bool reconnect = false;  // and comes back with its bond
  int32_t status = kRefused;
};

class BleNwpFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(BleNwpFaults, AreLoggedAndTheRestGoesOn) {
  const FaultCase c = GetParam();
  Options options;
  options.before_start = [c] { nwp_ble_sim_inject_fault(c.call, c.status, kNwpFaultForever, c.after); };
  const Outcome outcome = run(
      [&](World &world) {
        // The central stays until the end: what follows the connection
        // (data length, PHY) is logged while it is there.
        Central central(*world.air);
        const bool up = bring_up(world);
        EXPECT_EQ(world.host->ready() && up, c.reaches_ready);
        if (c.reaches_ready) {
          if (nwp_ble_sim_state().advertising.on) {
            EXPECT_EQ(connect_and_pair(world, central), c.pairs);
            if (c.reconnect) {
              central.disconnect();
              ASSERT_TRUE(wait_until([&] { return nwp_ble_sim_state().advertising.on; }));
              ASSERT_TRUE(central.connect(12));
              ASSERT_TRUE(wait_until([&] { return central.connected(); }));
              central.encrypt();
              EXPECT_TRUE(wait_until([&] { return ble_get_status(world.ble) == BleServiceStatusConnected; }));
            }
          } else {
            EXPECT_FALSE(c.pairs);
          }
        }
        EXPECT_TRUE(wait_until([&] { return log().find(c.logged) != std::string::npos; }, 1000)) << c.logged << "\n" << log();
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BleNwpFaults,
    testing::Values(
        FaultCase{"SetLocalName", NwpBleCall::SetLocalName, 0, "Failed to set default local name, error code : 0x00004e62",
                  true, true},
        FaultCase{"SetRandomAddress", NwpBleCall::SetRandomAddress, 0, "Failed to set address: 00004E62", true, true},
        FaultCase{"SetLocalIrk", NwpBleCall::SetLocalIrk, 0, "Failed to set generated IRK: 00004E62", true, true},
        FaultCase{"GetLocalValue", NwpBleCall::GetLocalValue, 0, "[I][BleUtil] \x1b[0mExit", true, true},
        FaultCase{"AddService", NwpBleCall::AddService, 0, "Failed to register service", false, false},
        FaultCase{"AddAttribute", NwpBleCall::AddAttribute, 0, "Status: 4E62", true, true},
        FaultCase{"SetAdvertiseData", NwpBleCall::SetAdvertiseData, 0, "Failed to set advertise data", true, true},
        FaultCase{"StartAdvertising", NwpBleCall::StartAdvertising, 0,
                  "Failed to start advertising, error code : 0x00004e62", true, false},
        FaultCase{"PairResponse", NwpBleCall::PairResponse, 0, "Passkey Status: 4E62", true, false},
        FaultCase{"ResolvingList", NwpBleCall::ResolvingList, 0, "rsi_ble_resolvlist status: 0x00004e62", true, false},
        FaultCase{"SetDataLength", NwpBleCall::SetDataLength, 0,
                  "Failed to set data length, error code : 0x00004e62", true, true, true},
        FaultCase{"SetNotifyBuffers", NwpBleCall::SetNotifyBuffers, 0,
                  "Failed to set the buffer configuration mode, error: 0x00004e62", true, true},
        // Privacy cannot be enabled with the central's keys: no bond is
        // saved and the host never hears of the central.
        FaultCase{"ResolvingListSize", NwpBleCall::ResolvingListSize, 0,
                  "Failed to get resolving list size: 0x00004e62", true, false},
        FaultCase{"AddressResolution", NwpBleCall::AddressResolution, 0, "line 263 -> status: 0x4e62", true, false},
        FaultCase{"PrivacyMode", NwpBleCall::PrivacyMode, 0, "line 271 -> status: 0x4e62", true, false},
        FaultCase{"SetPhy", NwpBleCall::SetPhy, 0, "Failed to set phy, error code : 0x00004e62", true, true, true},
        FaultCase{"SetPhyBusyIsRetried", NwpBleCall::SetPhy, 0, "Retry setphy", true, true, true, 0x4E0C}),
    [](const auto &info) { return std::string(info.param.name); });

// Without the device's own address the worker cannot advertise as itself:
// the system stops. The halted run keeps its body's objects for good, so it
// runs in a child process that reports by its exit status.
void refused_address_halts() {
  Options options;
  options.before_start = [] { nwp_sim_inject_fault(NwpCommand::BtAddress, kRefused, kNwpFaultForever); };
  const Outcome outcome = run(
      [](World &world) {
        bring_up(world);
        ADD_FAILURE() << "the system ran on";
      },
      options);
  const bool logged = log().find("Get local device address failed = 0x00004e62") != std::string::npos;
  _exit(outcome.link.result.halted && logged ? 0 : 1);
}

TEST(BleNwpFaultsFatal, ARefusedLocalAddressStopsTheSystem) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(refused_address_halts(), ::testing::ExitedWithCode(0), "");
}

// A reconnecting central whose key request the network processor does not
// let the device answer stays unencrypted: the host is not told it came.
TEST(BleNwpFaultsWhileConnected, ARefusedKeyReplyIsNotReportedAsConnected) {
  Options options;
  options.bring_up = true;
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        central.disconnect();
        ASSERT_TRUE(wait_until([&] { return nwp_ble_sim_state().advertising.on; }));
        nwp_ble_sim_inject_fault(NwpBleCall::LtkReply, kRefused);
        ASSERT_TRUE(central.connect(12));
        ASSERT_TRUE(wait_until([&] { return central.connected(); }));
        central.encrypt();
        ASSERT_TRUE(wait_until([] { return log().find("ltk req reply cmd failed with reason = 4e62") != std::string::npos; }));
        vTaskDelay(500);
        EXPECT_FALSE(central.encrypted());
        EXPECT_NE(ble_get_status(world.ble), BleServiceStatusConnected);
        const std::vector<hb::Frame> all = frames();
        ASSERT_FALSE(all.empty());
        for (auto f = all.rbegin(); f != all.rend(); ++f) {
          if (f->header.command != static_cast<uint8_t>(hb::SystemCommand::SetStatus)) continue;
          const auto state = hb::decode_state(f->data);
          ASSERT_TRUE(state);
          EXPECT_NE(state->status, hb::Status::Connected);
          break;
        }
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

TEST(BleNwpFaultsWhileConnected, SendAndConfirmFailuresAreLogged) {
  Options options;
  options.bring_up = true;
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const uint16_t tx = central.characteristic({0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00,
                                                    0x00, 0xE1, 0xFF, 0x00, 0x00})
                                ->value_handle;
        central.subscribe(tx, 1);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        nwp_ble_sim_inject_fault(NwpBleCall::SetLocalValue, kRefused);
        send(*world.host->mirror().update_frame(hb::Service::Hm10Uart, 1, {'a', 'b'}));
        ASSERT_TRUE(wait_until([] { return log().find("Send fail 00004E62") != std::string::npos; }));
        EXPECT_TRUE(wait_until([] { return log().find("Tx terminated!") != std::string::npos; }));
        // The write's answer fails: logged, the next write still goes.
        nwp_ble_sim_inject_fault(NwpBleCall::WriteResponse, kRefused);
        size_t from = frames().size();
        central.write(central.characteristic({0x9E, 0xCA, 0xDC, 0x24, 0x0E, 0xE5, 0xA9, 0xE0, 0x93, 0xF3, 0xA3,
                                              0xB5, 0x02, 0x00, 0x40, 0x6E})
                          ->value_handle,
                      {'z'});
        ASSERT_TRUE(wait_until([&] {
          serve_host(world, &from);
          return log().find("Recv fail 00004E62") != std::string::npos;
        }));
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace
