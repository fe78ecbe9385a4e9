// "ble_ibeacon" typed at a shell on a device whose network processor sits
// in the world's BLE air: the beacon as a scanning central decodes it, a
// connection and a disconnection, the failed steps, and a processor the
// services run given back to them with their GAP events.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ble_callbacks.h"
#include "ble_ibeacon.h"
#include "nwp_ble_sim.h"
#include "nwp_sim.h"
#include "sl_wifi.h"
#include "sl_wifi_device.h"
#include "support/ble_session.h"
#include "support/terminal.h"
#include "vuno/kernel.h"
#include "world/ble_air.h"
#include "world/ble_central.h"

namespace {

using Bytes = std::vector<uint8_t>;
using world::ble::Air;
using world::ble::Central;

// The closing reset and erase codes are part of the match, so the text has to end where the
// expected one does; a longer message with the same beginning is not accepted.
std::string notification(const std::string &text) { return "\033[96m[ibeacon]\033[0m " + text + "\033[0m\033[0K"; }

// What a scanner makes of an iBeacon's advertising data.
struct Beacon {
  std::array<uint8_t, 16> uuid{};
  uint16_t major = 0;
  uint16_t minor = 0;
  int8_t measured_power = 0;
};

// Walks the AD structures; the beacon is the Apple manufacturer data of
// type 0x02 and length 0x15.
std::optional<Beacon> decode_beacon(const Bytes &data) {
  // Each structure is a length byte followed by that many bytes, the type among them, so the next
  // one is 1 + length further on: 02 01 1A at 0 leads to offset 3. A zero length ends the data
  // early.
  for (size_t at = 0; at + 1 < data.size() && data[at] != 0; at += 1u + data[at]) {
    const size_t length = data[at];
    // Checked before the field is read. A structure that runs past the end makes the whole data
    // malformed, not just this entry.
    if (at + 1 + length > data.size()) return std::nullopt;
    const uint8_t *field = &data[at + 1];
    // 26 is the type byte, two company bytes, the beacon's type and length, and the 0x15 = 21
    // bytes they announce: 16 of UUID, two each of major and minor, and one of power. It also
    // keeps field[25] in range.
    if (field[0] != 0xFF || length != 26) continue;
    // The company identifier is sent low byte first, so 4C 00 is 0x004C.
    if (field[1] != 0x4C || field[2] != 0x00 || field[3] != 0x02 || field[4] != 0x15) continue;
    Beacon beacon;
    std::copy(field + 5, field + 21, beacon.uuid.begin());
    // Major and minor are sent high byte first, unlike the company identifier: 0x11 0x22 gives
    // 0x1122, the 4386 expected below.
    beacon.major = static_cast<uint16_t>(field[21] << 8 | field[22]);
    beacon.minor = static_cast<uint16_t>(field[23] << 8 | field[24]);
    beacon.measured_power = static_cast<int8_t>(field[25]);
    return beacon;
  }
  return std::nullopt;
}

// Returns the first complete name (type 0x09), or an empty string if there is none. The length
// counts the type byte, so a structure at offset 3 with length 11 yields the ten characters from 5
// to 14.
std::string complete_local_name(const Bytes &data) {
  for (size_t at = 0; at + 1 < data.size() && data[at] != 0; at += 1u + data[at]) {
    if (data[at + 1] == 0x09 && at + 1 + data[at] <= data.size()) {
      return std::string(data.begin() + static_cast<long>(at) + 2, data.begin() + static_cast<long>(at) + 1 + data[at]);
    }
  }
  return {};
}

// Each call gets its own simulated processor, air and shell, so a test can call it repeatedly,
// once per case.
void run(const std::function<void(Air &, cli_test::Terminal &)> &body) {
  ble_test::run({{"ble_ibeacon", ble_ibeacon_command}}, body);
}

using ble_test::leave;
using ble_test::wait_until;

const std::string kBanner =
    "\r\n+-------------------------------+\r\n"
    "| Welcome to BLE iBeacon shell! |\r\n"
    "+-------------------------------+\r\n\r\n"
    "This application emulates an iBeacon beacon named \"iBeaconQVN\" with the ability to connect to it\r\n";

TEST(BleIbeacon, AScannerDecodesTheBeaconAndItsName) {
  run([](Air &air, cli_test::Terminal &terminal) {
    terminal.send("ble_ibeacon\r");
    ASSERT_TRUE(terminal.wait_for(notification("Start advertising ..."), 5000)) << terminal.output();
    // The message alone does not prove that anything is on the air, so the scan is polled as well.
    ASSERT_TRUE(wait_until([&] { return air.scan().has_value(); }));
    const std::optional<world::ble::AdvertisingReport> report = air.scan();
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->connectable);
    // Three bytes of flags, then the beacon's length byte and its 26 bytes: 3 + 1 + 26.
    ASSERT_EQ(report->data.size(), 30u);
    EXPECT_EQ(Bytes(report->data.begin(), report->data.begin() + 3), (Bytes{0x02, 0x01, 0x1A}));
    const std::optional<Beacon> beacon = decode_beacon(report->data);
    ASSERT_TRUE(beacon.has_value());
    const std::array<uint8_t, 16> uuid = {0xFB, 0x0B, 0x57, 0xA2, 0x82, 0x28, 0x44, 0xCD,
                                          0x91, 0x3A, 0x94, 0xA1, 0x22, 0xBA, 0x12, 0x06};
    EXPECT_EQ(beacon->uuid, uuid);
    EXPECT_EQ(beacon->major, 4386);
    EXPECT_EQ(beacon->minor, 13124);
    EXPECT_EQ(beacon->measured_power, 0x33);
    // 31 bytes is the most that a legacy scan response can carry.
    ASSERT_EQ(report->scan_response.size(), 31u);
    EXPECT_EQ(complete_local_name(report->scan_response), "iBeaconQVN");
    EXPECT_EQ(Bytes(report->scan_response.begin(), report->scan_response.begin() + 3), (Bytes{0x02, 0x01, 0x06}));
    EXPECT_EQ(nwp_ble_sim_state().local_name, (Bytes{'i', 'B', 'e', 'a', 'c', 'o', 'n', 'Q', 'V', 'N'}));
    leave(terminal);
    EXPECT_FALSE(nwp_sim_state().running);
    EXPECT_FALSE(air.scan().has_value());
  });
}

TEST(BleIbeacon, ReportsEachStepAsANotification) {
  run([](Air &, cli_test::Terminal &terminal) {
    terminal.send("ble_ibeacon\r");
    ASSERT_TRUE(terminal.wait_for(notification("Start advertising ..."), 5000)) << terminal.output();
    // The last expected step has the same text as an earlier one, so waiting for the text would
    // stop at the first. The two searches differ only once it has appeared twice; with no match
    // both give npos and the wait goes on.
    ASSERT_TRUE(wait_until([&] {
      const std::string &o = terminal.output();
      return o.find("Start advertising ...") != o.rfind("Start advertising ...");
    }));
    const std::string &output = terminal.output();
    EXPECT_NE(output.find(kBanner), std::string::npos) << output;
    const std::vector<std::string> steps = {
        "Wi-Fi coex mode initialization is successful",
        "Firmware version is: ",
        "Local device address ",
        "Local name set to: iBeaconQVN",
        "Start advertising ...",
        "Set Advertise Data Success",
        "Set Scan Response Data Success",
        "Start advertising ...",
    };
    // Each search starts just past the previous match, which enforces the order and keeps the
    // repeated step from matching its first occurrence again.
    size_t at = 0;
    for (const std::string &step : steps) {
      const size_t found = output.find("\033[96m[ibeacon]\033[0m " + step, at);
      ASSERT_NE(found, std::string::npos) << step << " after " << at << " in " << output;
      at = found + 1;
    }
    leave(terminal);
  });
}

TEST(BleIbeacon, AConnectionIsReportedAndAdvertisingResumesAfterIt) {
  run([](Air &air, cli_test::Terminal &terminal) {
    terminal.send("ble_ibeacon\r");
    ASSERT_TRUE(wait_until([&] { return air.scan().has_value(); }));
    world::ble::CentralConfig config;
    // Without a private address the central shows the fixed one that the message below is compared
    // with.
    config.private_address = false;
    config.rssi = -63;
    Central central(air, config);
    terminal.clear_output();
    ASSERT_TRUE(central.connect());
    ASSERT_TRUE(terminal.wait_for(notification("Connected to address : C7:08:09:0A:0B:0C RSSI : -63"), 5000))
        << terminal.output();
    EXPECT_FALSE(air.scan().has_value());
    // The start-up has already printed "Start advertising ...". Without clearing, the wait below
    // could succeed on that old line.
    terminal.clear_output();
    central.disconnect();
    ASSERT_TRUE(terminal.wait_for(notification("Start advertising ..."), 5000)) << terminal.output();
    // A missing "Disconnected" fails here too, since find then returns npos, the largest value.
    EXPECT_LT(terminal.output().find(notification("Disconnected")), terminal.output().find("Start advertising"));
    ASSERT_TRUE(wait_until([&] { return air.scan().has_value(); }));
    EXPECT_TRUE(decode_beacon(air.scan()->data).has_value());
    leave(terminal);
  });
}

// A failed required step ends the worker without advertising; the shell
// stays until the user leaves, and leaving stops the processor the tool
// started.
TEST(BleIbeacon, AFailedStepEndsTheWorkerWithoutAdvertising) {
  struct Case {
    NwpBleCall call;
    std::string message;
  };
  const Case cases[] = {
      {NwpBleCall::SetLocalName, "Failed to set local name, error code : 4e62"},
      {NwpBleCall::GetLocalName, "Failed to get local name, error code : 4e62"},
      {NwpBleCall::SetScanResponseData, "Set Scan Response Data Failed, error code : 4e62"},
      {NwpBleCall::StartAdvertising, "Failed to start advertising, error code : 4e62"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    run([&](Air &air, cli_test::Terminal &terminal) {
      // Set before the command is typed, because the steps run as soon as the tool starts.
      nwp_ble_sim_inject_fault(c.call, 0x4E62);
      terminal.send("ble_ibeacon\r");
      ASSERT_TRUE(terminal.wait_for(notification(c.message), 5000)) << terminal.output();
      // Gives a worker that went on regardless the time to show itself before its absence is
      // checked.
      terminal.run_for(200);
      EXPECT_FALSE(air.scan().has_value());
      // Looks for a "Start advertising ..." line directly followed by one that begins with "Set".
      // The first line alone is not counted as a failure.
      EXPECT_EQ(terminal.output().find("Start advertising ...\033[0m\033[0K\r\n\033[96m[ibeacon]\033[0m Set"),
                std::string::npos);
      leave(terminal);
      EXPECT_FALSE(nwp_sim_state().running);
    });
  }
}

// The services' GAP owner, as the BLE service registers it.
struct ServiceOwner {
  // The callbacks are plain functions without a context argument, so the counters are static, and
  // a test has to zero them before it counts.
  static inline int connects = 0;
  static inline int disconnects = 0;
  static void on_enhance_connect(rsi_ble_event_enhance_conn_status_t *) { ++connects; }
  static void on_disconnect(rsi_ble_event_disconnect_t *, uint16_t) { ++disconnects; }
};

// Under the running services the tool borrows the processor: it leaves it
// running, stops only its own advertising, and the GAP events go back to
// the services' owner.
TEST(BleIbeacon, ARunningProcessorIsGivenBackWithItsGapEvents) {
  run([](Air &air, cli_test::Terminal &terminal) {
    // Comes before the command, so that the tool finds a processor already running and does not
    // start its own.
    ble_test::boot_as_the_services_do();
    BleCallbacks owner = {};
    owner.gap.enhance_connect = ServiceOwner::on_enhance_connect;
    owner.gap.disconnect = ServiceOwner::on_disconnect;
    ble_callbacks_set_owner(&owner);
    ServiceOwner::connects = 0;
    ServiceOwner::disconnects = 0;
    ASSERT_EQ(rsi_ble_start_advertising(), 0);  // the service advertises

    terminal.send("ble_ibeacon\r");
    // The service's advertising already answers a scan, so a report alone proves nothing; the wait
    // is for data that decodes as a beacon.
    ASSERT_TRUE(wait_until([&] { return air.scan() && decode_beacon(air.scan()->data).has_value(); }));
    world::ble::CentralConfig config;
    config.private_address = false;
    {
      // The block ends this central's life before the second one is created in the same air.
      Central central(air, config);
      ASSERT_TRUE(central.connect());
      ASSERT_TRUE(terminal.wait_for("Connected to address", 5000)) << terminal.output();
      EXPECT_EQ(ServiceOwner::connects, 0);
      // Leaving ends the beacon's link too; the services see none of it.
      leave(terminal);
      EXPECT_FALSE(central.connected());
      EXPECT_EQ(ServiceOwner::disconnects, 0);
    }
    EXPECT_TRUE(nwp_sim_state().running);
    EXPECT_FALSE(air.scan().has_value());

    // Leaving the tool ended all advertising, as the empty scan above shows, so the service has to
    // start its own again.
    ASSERT_EQ(rsi_ble_start_advertising(), 0);
    Central central(air, config);
    ASSERT_TRUE(central.connect());
    // Exactly one: the link made under the tool was not counted, and this one is.
    EXPECT_TRUE(wait_until([] { return ServiceOwner::connects == 1; }));
    central.disconnect();
    ASSERT_TRUE(wait_until([&] { return !central.connected(); }));
    // The test booted the processor itself and the tool leaves it running, so the test must also
    // clear the owner and shut it down.
    ble_callbacks_set_owner(nullptr);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

}  // namespace
