// The GATT mirror end to end: the database as the central discovers it
// (handles in the host's Init order, the four 128-bit UUIDs, the Battery and
// UART layouts), the host's values read and notified, the central's writes
// through the host's confirmation, chunks within the MTU, indications with
// their confirmation, and the writes the service refuses.
#include <gtest/gtest.h>

#include "ble_fixture.h"

namespace {

using namespace ble_test;
using world::ble::Central;
using world::ble::CentralConfig;
using Bytes = std::vector<uint8_t>;

// Air-order UUIDs.
Bytes nordic(uint8_t low) { return {0x9E, 0xCA, 0xDC, 0x24, 0x0E, 0xE5, 0xA9, 0xE0, 0x93, 0xF3, 0xA3, 0xB5, low, 0x00, 0x40, 0x6E}; }
// A 16-bit UUID inside the Bluetooth base UUID, least significant byte first. hm10(0xE0) is
// 0000ffe0-0000-1000-8000-00805f9b34fb: the low byte lands at position 12 with 0xFF after it.
Bytes hm10(uint8_t low) { return {0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00, low, 0xFF, 0x00, 0x00}; }

// Options for tests that need a device already advertising with the host's four services.
Options up() {
  Options options;
  options.bring_up = true;
  return options;
}

TEST(BleGattMirror, TheCentralDiscoversTheServicesInTheHostsInitOrder) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const auto &services = central.services();
        // The network processor's GAP and GATT services, then the host's four
        // in the order its Init frames came (the default host: as listed).
        ASSERT_EQ(services.size(), 6u);
        // 16-bit UUIDs also arrive low byte first: 0x180A is Device Information, and 0x180F on the
        // next line is Battery.
        EXPECT_EQ(services[2].uuid, Bytes({0x0A, 0x18}));
        EXPECT_EQ(services[3].uuid, Bytes({0x0F, 0x18}));
        EXPECT_EQ(services[4].uuid, nordic(0x01));
        EXPECT_EQ(services[5].uuid, hm10(0xE0));
        // Each of these services must begin right after the previous one ends. A gap or an overlap
        // would shift the handles worked out below from the start of a service.
        for (size_t n = 3; n < services.size(); ++n) EXPECT_EQ(services[n].start, services[n - 1].end + 1);

        // Battery at S: declaration S+1, value S+2, CCCD S+3, then S+4, S+5, S+6.
        const uint16_t s = services[3].start;
        ASSERT_EQ(services[3].characteristics.size(), 2u);
        EXPECT_EQ(services[3].characteristics[0].declaration, s + 1);
        EXPECT_EQ(services[3].characteristics[0].value_handle, s + 2);
        EXPECT_EQ(services[3].characteristics[0].cccd, s + 3);
        EXPECT_EQ(services[3].characteristics[1].declaration, s + 4);
        EXPECT_EQ(services[3].characteristics[1].value_handle, s + 5);
        EXPECT_EQ(services[3].characteristics[1].cccd, s + 6);
        EXPECT_EQ(services[3].characteristics[1].uuid, Bytes({0xED, 0x2B}));
        // Nordic UART at S: Rx S+1/S+2, Tx S+3/S+4 with CCCD S+5, Cnt S+6/S+7.
        const uint16_t u = services[4].start;
        const auto &uart = services[4].characteristics;
        ASSERT_EQ(uart.size(), 3u);
        EXPECT_EQ(uart[0].uuid, nordic(0x02));
        EXPECT_EQ(uart[0].value_handle, u + 2);
        // The property bits are those of the GATT standard: 0x02 read, 0x08 write, 0x10 notify,
        // 0x20 indicate. This one can only be written; the Tx below has 0x22, read and indicate.
        EXPECT_EQ(uart[0].properties, 0x08);
        EXPECT_EQ(uart[1].uuid, nordic(0x03));
        EXPECT_EQ(uart[1].value_handle, u + 4);
        EXPECT_EQ(uart[1].cccd, u + 5);
        EXPECT_EQ(uart[1].properties, 0x22);
        EXPECT_EQ(uart[2].uuid, nordic(0x04));
        EXPECT_EQ(uart[2].value_handle, u + 7);
        // The service ends at the last value handle, so the third characteristic has no CCCD
        // behind it.
        EXPECT_EQ(services[4].end, u + 7);
        const auto &hm = services[5].characteristics;
        ASSERT_EQ(hm.size(), 2u);
        EXPECT_EQ(hm[0].uuid, hm10(0xE2));
        // 0x0A is read and write; 0x12 for the other one is read and notify. The HM-10 side thus
        // notifies where the Nordic side indicates, and later tests pick their characteristic by
        // that.
        EXPECT_EQ(hm[0].properties, 0x0A);
        EXPECT_EQ(hm[1].uuid, hm10(0xE1));
        EXPECT_EQ(hm[1].properties, 0x12);

        // The host's values, read by the central; the GAP appearance the worker set.
        central.read(central.characteristic({0x25, 0x2A})->value_handle);
        central.read(central.characteristic({0x19, 0x2A})->value_handle);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        EXPECT_EQ(central.last().value, Bytes({87}));
        central.read(central.characteristic({0x25, 0x2A})->value_handle);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        EXPECT_EQ(central.last().value, Bytes({'V', 'U', 'N', 'O', '-', '0', '0', '0', '1'}));
        central.read(central.characteristic({0x01, 0x2A})->value_handle);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        // The appearance is a 16-bit number sent low byte first, so these bytes mean 0x00C0.
        EXPECT_EQ(central.last().value, Bytes({0xC0, 0x00}));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

struct ChunkCase {
  const char *name;
  uint16_t mtu;            // what the central asks for; 0: no exchange
  bool reported_as_asked;  // the controller passes the central's MTU on unclamped
  size_t value_size;
  // Expected payload sizes in order of arrival; they must add up to value_size, because the joined
  // chunks are compared with the value sent.
  std::vector<size_t> chunks;
};

class BleChunks : public testing::TestWithParam<ChunkCase> {};

TEST_P(BleChunks, AHostValueReachesTheSubscribedCentralInChunksWithinTheMtu) {
  const ChunkCase c = GetParam();
  const Outcome outcome = run(
      [&](World &world) {
        // Set inside the body because run() resets the simulator before it, and ahead of connect()
        // so that it holds when the MTU is exchanged.
        nwp_ble_sim_report_mtu_as_asked(c.reported_as_asked);
        CentralConfig config;
        // With 0 the configured MTU is left alone, and as no exchange is made below either, the
        // connection stays at the default of 23.
        if (c.mtu != 0) config.mtu = c.mtu;
        Central central(*world.air, config);
        ASSERT_TRUE(central.connect(12));
        ASSERT_TRUE(wait_until([&] { return central.connected(); }));
        if (c.mtu != 0) central.exchange_mtu();
        central.discover();
        central.pair();
        size_t from = frames().size();
        ASSERT_TRUE(wait_until([&] {
          serve_host(world, &from);
          return !central.busy() && ble_get_status(world.ble) == BleServiceStatusConnected;
        }));
        const uint16_t tx = central.characteristic(hm10(0xE1))->value_handle;
        // The number is the CCCD value: 1 asks for notifications, 2 for indications, 3 for both.
        central.subscribe(tx, 1);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        ASSERT_TRUE(central.last().ok);
        Bytes value(c.value_size);
        // The letters repeat every 26 bytes while full chunks at the default MTU carry 20, so
        // neighbouring chunks differ and a swapped or doubled one spoils the comparison of the
        // joined value.
        for (size_t n = 0; n < value.size(); ++n) value[n] = static_cast<uint8_t>('a' + n % 26);
        const auto update = world.host->mirror().update_frame(hb::Service::Hm10Uart, 1, value);
        ASSERT_TRUE(update);
        send(*update);
        ASSERT_TRUE(wait_until([&] { return central.received().size() == c.chunks.size(); }))
            << central.received().size();
        // The wait above ends as soon as the expected count is reached. This pause gives a surplus
        // chunk time to arrive, and the count is then checked again.
        vTaskDelay(200);
        ASSERT_EQ(central.received().size(), c.chunks.size());
        Bytes joined;
        for (size_t n = 0; n < c.chunks.size(); ++n) {
          EXPECT_EQ(central.received()[n].value.size(), c.chunks[n]) << n;
          joined.insert(joined.end(), central.received()[n].value.begin(), central.received()[n].value.end());
        }
        EXPECT_EQ(joined, value);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// A notification spends 3 bytes of the MTU on its opcode and handle, so 23 leaves 20. Eleven full
// chunks carry 220 bytes and the twelfth the remaining 17 of 237.
const std::vector<size_t> kTwelveChunksAtMtu23 = {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 17};

INSTANTIATE_TEST_SUITE_P(
    Mtu, BleChunks,
    testing::Values(ChunkCase{"Mtu23Value237", 0, false, 237, kTwelveChunksAtMtu23},
                    ChunkCase{"Mtu247Value237", 247, false, 237, {237}},
                    ChunkCase{"Mtu100Value237", 100, false, 237, {97, 97, 43}},
                    ChunkCase{"Mtu23Value20", 0, false, 20, {20}},
                    ChunkCase{"Mtu23Value21", 0, false, 21, {20, 1}},
                    // A central asking for less than the ATT minimum: the
                    // payload stays that of MTU 23.
                    ChunkCase{"Mtu10ReportedAsAskedCountsAs23", 10, true, 237, kTwelveChunksAtMtu23}),
    [](const auto &info) { return std::string(info.param.name); });

// Reconnects a bonded central (bonded-only advertising), discovers and
// encrypts.
bool reconnect(World &world, Central &central) {
  // After a disconnection the service has to start advertising again; connecting earlier would
  // find nothing to connect to.
  if (!wait_until([] { return nwp_ble_sim_state().advertising.on; })) return false;
  if (!central.connect(12)) return false;
  if (!wait_until([&] { return central.connected(); })) return false;
  central.discover();
  // Encrypts with the keys of the earlier pairing instead of pairing again, so the central passed
  // in must be one that has already paired.
  central.encrypt();
  // Unlike connect_and_pair(), this does not serve the host script. A write request left over from
  // the last connection stays unconfirmed, and the disconnection test below depends on that.
  return wait_until([&] { return !central.busy() && ble_get_status(world.ble) == BleServiceStatusConnected; });
}

// The payload size belongs to a connection: the next central that makes no
// exchange gets chunks of the default MTU, not the last central's.
TEST(BleGattMirror, TheNextConnectionStartsAtTheDefaultMtu) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        // Makes sure the first connection really had a larger MTU. Without it the test could pass
        // although the size was never raised.
        ASSERT_EQ(central.mtu(), 247);
        central.disconnect();
        ASSERT_TRUE(wait_until([&] { return !central.connected(); }));
        ASSERT_TRUE(reconnect(world, central));
        // The reconnection makes no exchange. If the service still used 247, the 237 bytes would
        // arrive as one chunk and the count of twelve would not be reached.
        ASSERT_EQ(central.mtu(), 23);
        central.subscribe(central.characteristic(hm10(0xE1))->value_handle, 1);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        Bytes value(237, 'v');
        send(*world.host->mirror().update_frame(hb::Service::Hm10Uart, 1, value));
        ASSERT_TRUE(wait_until([&] { return central.received().size() == kTwelveChunksAtMtu23.size(); }))
            << central.received().size();
        for (size_t n = 0; n < kTwelveChunksAtMtu23.size(); ++n) {
          EXPECT_EQ(central.received()[n].value.size(), kTwelveChunksAtMtu23[n]) << n;
        }
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

TEST(BleGattMirror, ACentralsWriteReachesTheHostAndIsAnsweredOnceTheHostConfirms) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const uint16_t rx = central.characteristic(nordic(0x02))->value_handle;
        // Taken before the write and moved only by serve_host(), so the request looked at here is
        // still ahead of this position and gets its confirmation later.
        size_t from = frames().size();
        central.write(rx, {'h', 'e', 'l', 'l', 'o'});
        const auto request = wait_frame(
            [](const hb::Frame &f) {
              return f.header.source == hb::Source::Service && f.header.frame_type == hb::FrameType::Request;
            },
            from);
        ASSERT_TRUE(request);
        // The request names the service and its record names the characteristic: service 2 is the
        // Nordic UART, and index 0 its Rx value.
        EXPECT_EQ(request->header.service_index, 2);
        const auto records = hb::decode_records(request->data);
        ASSERT_TRUE(records);
        ASSERT_EQ(records->size(), 1u);
        EXPECT_EQ((*records)[0].index, 0);
        EXPECT_EQ((*records)[0].value, Bytes({'h', 'e', 'l', 'l', 'o'}));
        // Unconfirmed, the central's write stays open.
        vTaskDelay(300);
        EXPECT_TRUE(central.busy());
        std::vector<hb::Mirror::Written> written;
        // Serving the script sends the confirmation the device waits for, and that ends the
        // central's write. What the script reports as written is gathered over several polls.
        ASSERT_TRUE(wait_until([&] {
          const auto seen = serve_host(world, &from);
          written.insert(written.end(), seen.begin(), seen.end());
          return !central.busy();
        }));
        EXPECT_TRUE(central.last().ok);
        // One write of the central must reach the host once, not once for every poll.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].value, Bytes({'h', 'e', 'l', 'l', 'o'}));
        // A second write works the same way (the receive semaphore came back).
        central.write(central.characteristic(hm10(0xE2))->value_handle, {'x'});
        ASSERT_TRUE(wait_until([&] {
          serve_host(world, &from);
          return !central.busy();
        }));
        EXPECT_TRUE(central.last().ok);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

struct RefusedCase {
  const char *name;
  // Whether the central pairs first. Without pairing the link stays unencrypted, and the write is
  // refused for that reason, whatever its size.
  bool pair;
  size_t size;
  // The ATT error expected: 0x0D is an invalid attribute value length, 0x05 insufficient
  // authentication.
  uint8_t error;
};

class BleRefusedWrites : public testing::TestWithParam<RefusedCase> {};

// Refused writes are answered at once, and the next write still goes through.
TEST_P(BleRefusedWrites, AreAnsweredAtOnceWithAnError) {
  const RefusedCase c = GetParam();
  const Outcome outcome = run(
      [&](World &world) {
        Central central(*world.air);
        if (c.pair) {
          ASSERT_TRUE(connect_and_pair(world, central));
        } else {
          ASSERT_TRUE(central.connect(12));
          ASSERT_TRUE(wait_until([&] { return central.connected(); }));
          central.discover();
          ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        }
        const uint16_t count = central.characteristic(nordic(0x04))->value_handle;
        const size_t before = frames().size();
        // Virtual time, so the 100 ms limit below does not depend on the speed of the machine that
        // runs the test. It tells an immediate refusal from a write that waited for the host.
        const double sent = now_ms();
        central.write(count, Bytes(c.size, 1));
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }, 2000));
        EXPECT_FALSE(central.last().ok);
        EXPECT_EQ(central.last().att_error, c.error);
        EXPECT_LT(now_ms() - sent, 100.0);
        // Nothing reached the host.
        for (size_t n = before; n < frames().size(); ++n) EXPECT_NE(frames()[n].header.source, hb::Source::Service);
        // The second write can only succeed on an encrypted link, so the unpaired case ends here.
        if (!c.pair) return;
        size_t from = frames().size();
        // Four bytes fit this characteristic where five did not. If the refusal had kept hold of
        // something the next write needs, this one would fail or stay open.
        central.write(count, {1, 2, 3, 4});
        ASSERT_TRUE(wait_until([&] {
          serve_host(world, &from);
          return !central.busy();
        }));
        EXPECT_TRUE(central.last().ok);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, BleRefusedWrites,
                         testing::Values(RefusedCase{"TooLongForTheCharacteristic", true, 5, 0x0D},
                                         RefusedCase{"OnAnUnencryptedLink", false, 4, 0x05}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BleGattMirror, IndicationsWaitForTheirOwnConfirmation) {
  const Outcome outcome = run(
      [](World &world) {
        CentralConfig config;
        config.confirm_delay_ms = 1500;  // later than the device waits
        Central central(*world.air, config);
        ASSERT_TRUE(connect_and_pair(world, central));
        const uint16_t tx = central.characteristic(nordic(0x03))->value_handle;
        // Asks for indications, which the central has to confirm, unlike notifications.
        central.subscribe(tx, 2);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        size_t from = frames().size();
        for (uint8_t round : {uint8_t{'1'}, uint8_t{'2'}}) {
          const auto update = world.host->mirror().update_frame(hb::Service::NordicUart, 1, {round});
          send(*update);
          // Waits until the mirror no longer holds the update as pending, that is, until the host
          // has the device's answer to it. The next round may then update the same value.
          ASSERT_TRUE(wait_until([&] {
            serve_host(world, &from);
            return world.host->mirror().value(hb::Service::NordicUart, 1).pending == false;
          }));
          // Leaves time for the late confirmation to come in between the rounds. If the device
          // kept it, the second indication would count as confirmed at once and log no timeout.
          vTaskDelay(2000);
        }
        // Each indication timed out on its own: the first one's late
        // confirmation did not count for the second.
        size_t timeouts = 0;
        // Counts the occurrences by searching on from one past the last hit. The log only grows
        // during a run, so a position found in one copy still fits the next.
        for (size_t at = log().find("Indicate timeout expired"); at != std::string::npos;
             at = log().find("Indicate timeout expired", at + 1)) {
          ++timeouts;
        }
        EXPECT_EQ(timeouts, 2u);
        ASSERT_EQ(central.received().size(), 2u);
        EXPECT_TRUE(central.received()[0].indication);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// A central asking a notify-only value for indications too gets
// notifications: the subscription keeps what the properties allow.
TEST(BleGattMirror, ASubscriptionIsMaskedWithTheCharacteristicsProperties) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        // 3 asks for notifications and indications, but this value has the properties 0x12, which
        // include notify and not indicate. Of the two bits the notification bit remains, so the
        // value must arrive as a notification.
        central.subscribe(central.characteristic(hm10(0xE1))->value_handle, 3);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        send(*world.host->mirror().update_frame(hb::Service::Hm10Uart, 1, {'n', 'o', 't', 'e'}));
        ASSERT_TRUE(wait_until([&] { return !central.received().empty(); }));
        EXPECT_FALSE(central.received()[0].indication);
        EXPECT_EQ(central.received()[0].value, Bytes({'n', 'o', 't', 'e'}));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// A request from the service side is how a central's write reaches the host. The test above on
// refused writes relies on the same source to show that nothing was passed on.
bool is_service_request(const hb::Frame &f) {
  return f.header.source == hb::Source::Service && f.header.frame_type == hb::FrameType::Request;
}

// A disconnection frees the write that waited for the host ("Rx confirm not
// sent!"); the host's late confirmation answers nothing. Until it comes the
// characteristic waits for the host with the old value, so the reconnected
// central's write to it is refused at once, not left open; once the host
// has confirmed, writes go through again.
TEST(BleGattMirror, AWriteLeftOpenByADisconnectionIsReleasedAndItsBusyTokenRefusesTheNextWriteAtOnce) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const uint16_t count = central.characteristic(nordic(0x04))->value_handle;
        // Kept for the whole test: the host script is served from here later, and so finds the
        // first write's request even though a reconnection lies in between.
        const size_t before = frames().size();
        central.write(count, {1, 2, 3, 4});
        // The central may disconnect only after the request has reached the host. Before that, the
        // write would not yet be waiting for a confirmation.
        ASSERT_TRUE(wait_frame(is_service_request, before));
        central.disconnect();
        ASSERT_TRUE(wait_until([] { return log().find("Rx confirm not sent!") != std::string::npos; }));
        ASSERT_TRUE(reconnect(world, central));

        const double sent = now_ms();
        // Different bytes from the first write, so that the value the host confirms below can be
        // told apart from this refused one.
        central.write(count, {5, 6, 7, 8});
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }, 2000));
        EXPECT_FALSE(central.last().ok);
        EXPECT_EQ(central.last().att_error, 0x11);  // insufficient resources
        EXPECT_LT(now_ms() - sent, 100.0);

        // The host confirms the first value now: nothing is answered twice.
        size_t from = before;
        const auto written = serve_host(world, &from);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].value, Bytes({1, 2, 3, 4}));
        vTaskDelay(300);
        // The late confirmation must neither answer a write on the new connection nor end that
        // connection.
        EXPECT_FALSE(nwp_ble_sim_state().write_pending);
        EXPECT_EQ(nwp_ble_sim_state().connected, true);

        // With the old value confirmed the characteristic is free again, so this write has to go
        // the whole way to the host and back.
        central.write(count, {9, 9, 9, 9});
        std::vector<hb::Mirror::Written> later;
        ASSERT_TRUE(wait_until([&] {
          const auto seen = serve_host(world, &from);
          later.insert(later.end(), seen.begin(), seen.end());
          return !central.busy();
        }));
        EXPECT_TRUE(central.last().ok);
        ASSERT_EQ(later.size(), 1u);
        EXPECT_EQ(later[0].value, Bytes({9, 9, 9, 9}));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// A host value for a characteristic whose central write the host has not
// confirmed yet is refused: the central's value wins.
TEST(BleGattMirror, AHostValueForAnUnconfirmedCentralWriteIsRefused) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const uint16_t rx = central.characteristic(hm10(0xE2))->value_handle;
        const size_t before = frames().size();
        central.write(rx, {'a', 'b', 'c'});
        ASSERT_TRUE(wait_frame(is_service_request, before));
        // Index 0 is the Rx value the central has just written. The bytes differ from the
        // central's, so the read at the end shows which side won.
        send(*world.host->mirror().update_frame(hb::Service::Hm10Uart, 0, {'z', 'z'}));
        // The refusal has to be seen before the host confirms. Once confirmed, the characteristic
        // would no longer be waiting and the update could be accepted.
        ASSERT_TRUE(wait_until([] { return log().find("HM10 Rx - DECODE_ERROR!") != std::string::npos; }));
        size_t from = before;
        ASSERT_TRUE(wait_until([&] {
          serve_host(world, &from);
          return !central.busy();
        }));
        central.read(rx);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        EXPECT_EQ(central.last().value, Bytes({'a', 'b', 'c'}));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// Builds the frame by hand instead of through the mirror, so that a test can choose a failed
// result or a sequence number that does not follow the last one.
hb::Frame battery_update(bool result, uint32_t seq, uint8_t level) {
  hb::Frame frame;
  frame.header.result = result;
  frame.header.command = static_cast<uint8_t>(hb::ServiceCommand::Update);
  frame.header.service_index = static_cast<uint16_t>(hb::Service::Battery);
  frame.header.source = hb::Source::Service;
  frame.header.frame_type = hb::FrameType::Request;
  // One record for index 0, the battery level, with a single byte as its value.
  frame.data = hb::encode_records({{0, hb::FrameType::Request, seq, {level}}});
  return frame;
}

struct BatteryUpdateCase {
  const char *name;
  bool result;
  uint32_t seq;
  // Text that must appear in the log. It is also the signal that the device has dealt with the
  // frame, so it has to match the firmware's message exactly.
  const char *logged;
  uint8_t level_after;  // as the central reads it (the host's Init set 87)
};

class BleServiceFrames : public testing::TestWithParam<BatteryUpdateCase> {};

TEST_P(BleServiceFrames, AHostUpdateIsAppliedOrRecordedAsAnError) {
  const BatteryUpdateCase c = GetParam();
  const Outcome outcome = run(
      [&](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        send(battery_update(c.result, c.seq, 42));
        ASSERT_TRUE(wait_until([&] { return log().find(c.logged) != std::string::npos; })) << log();
        // The message may be logged before the value is stored, so the update gets a moment to
        // take effect before the central reads it.
        vTaskDelay(100);
        central.read(central.characteristic({0x19, 0x2A})->value_handle);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        EXPECT_EQ(central.last().value, Bytes({c.level_after}));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// The first case has the right sequence number, so the failed result alone must keep the level at
// 87. The second has a good result and the wrong number, 5 instead of 1, and the 42 is still
// applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, BleServiceFrames,
    testing::Values(
        BatteryUpdateCase{"AFailedFrameChangesNoValue", false, 1, "Battery Service - Error, frame_type: 1, cmd: 4", 87},
        // The Init's record took sequence number 0; the next is 1.
        BatteryUpdateCase{"ASequenceMismatchIsLoggedAndApplied", true, 5, "Battery Level - sequence mismatch 5 != 1",
                          42}),
    [](const auto &info) { return std::string(info.param.name); });

// The default host initialises the two UARTs with no values: each answer
// holds one empty Response record per characteristic, in index order.
TEST(BleGattMirror, AnInitWithNoRecordsIsAnsweredForEveryCharacteristic) {
  const Outcome outcome = run(
      [](World &) {
        size_t answers = 0;
        // No wait is needed: the bring-up finished before the body started, so its answers are
        // already among the frames received.
        for (const hb::Frame &f : frames()) {
          if (f.header.source != hb::Source::Service || f.header.command != static_cast<uint8_t>(hb::ServiceCommand::Init)) {
            continue;
          }
          if (f.header.service_index != static_cast<uint16_t>(hb::Service::NordicUart) &&
              f.header.service_index != static_cast<uint16_t>(hb::Service::Hm10Uart)) {
            continue;
          }
          ++answers;
          EXPECT_EQ(f.header.frame_type, hb::FrameType::Response);
          const auto records = hb::decode_records(f.data);
          ASSERT_TRUE(records);
          // Three characteristics in the Nordic UART (Rx, Tx and Cnt) and two in the HM-10 UART.
          const size_t expected = f.header.service_index == static_cast<uint16_t>(hb::Service::NordicUart) ? 3 : 2;
          ASSERT_EQ(records->size(), expected);
          for (size_t n = 0; n < records->size(); ++n) {
            // Compares whole records: the index equals the position, the type is Response, the
            // sequence number is 0 and the value is empty.
            EXPECT_EQ((*records)[n], (hb::Record{static_cast<uint16_t>(n), hb::FrameType::Response, 0, {}}));
          }
        }
        // Guards the loop above, which would pass without checking anything if no frame matched.
        EXPECT_EQ(answers, 2u);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

TEST(BleGattMirror, AServiceInitBeforeTheSystemInitIsRefused) {
  // Uses the default options, so the host has sent nothing yet and the service still waits for the
  // system Init.
  const Outcome outcome = run([](World &world) {
    send(world.host->mirror().init_frame(hb::Service::Battery, {{0, {50}}}));
    // A refused Init gets no answer, so the log line is the only sign that the frame was handled.
    // The list of frames is checked after it, when an answer would have been due.
    ASSERT_TRUE(wait_until([] { return log().find("init before the system init, refused") != std::string::npos; }));
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusReset);
  });
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace
