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
Bytes hm10(uint8_t low) { return {0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00, low, 0xFF, 0x00, 0x00}; }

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
        EXPECT_EQ(services[2].uuid, Bytes({0x0A, 0x18}));
        EXPECT_EQ(services[3].uuid, Bytes({0x0F, 0x18}));
        EXPECT_EQ(services[4].uuid, nordic(0x01));
        EXPECT_EQ(services[5].uuid, hm10(0xE0));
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
        EXPECT_EQ(uart[0].properties, 0x08);
        EXPECT_EQ(uart[1].uuid, nordic(0x03));
        EXPECT_EQ(uart[1].value_handle, u + 4);
        EXPECT_EQ(uart[1].cccd, u + 5);
        EXPECT_EQ(uart[1].properties, 0x22);
        EXPECT_EQ(uart[2].uuid, nordic(0x04));
        EXPECT_EQ(uart[2].value_handle, u + 7);
        EXPECT_EQ(services[4].end, u + 7);
        const auto &hm = services[5].characteristics;
        ASSERT_EQ(hm.size(), 2u);
        EXPECT_EQ(hm[0].uuid, hm10(0xE2));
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
        EXPECT_EQ(central.last().value, Bytes({0xC0, 0x00}));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

struct ChunkCase {
  bool exchange_mtu;
  size_t value_size;
  std::vector<size_t> chunks;
};

class BleChunks : public testing::TestWithParam<ChunkCase> {};

TEST_P(BleChunks, AHostValueReachesTheSubscribedCentralInChunksWithinTheMtu) {
  const ChunkCase c = GetParam();
  const Outcome outcome = run(
      [&](World &world) {
        CentralConfig config;
        Central central(*world.air, config);
        ASSERT_TRUE(central.connect(12));
        ASSERT_TRUE(wait_until([&] { return central.connected(); }));
        if (c.exchange_mtu) central.exchange_mtu();
        central.discover();
        central.pair();
        size_t from = frames().size();
        ASSERT_TRUE(wait_until([&] {
          serve_host(world, &from);
          return !central.busy() && ble_get_status(world.ble) == BleServiceStatusConnected;
        }));
        const uint16_t tx = central.characteristic(hm10(0xE1))->value_handle;
        central.subscribe(tx, 1);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        ASSERT_TRUE(central.last().ok);
        Bytes value(c.value_size);
        for (size_t n = 0; n < value.size(); ++n) value[n] = static_cast<uint8_t>('a' + n % 26);
        const auto update = world.host->mirror().update_frame(hb::Service::Hm10Uart, 1, value);
        ASSERT_TRUE(update);
        send(*update);
        ASSERT_TRUE(wait_until([&] { return central.received().size() == c.chunks.size(); }));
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

INSTANTIATE_TEST_SUITE_P(
    Mtu, BleChunks,
    testing::Values(ChunkCase{false, 237, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 17}},
                    ChunkCase{true, 237, {237}}, ChunkCase{false, 20, {20}}, ChunkCase{false, 21, {20, 1}}),
    [](const auto &info) {
      return std::string(info.param.exchange_mtu ? "Mtu247" : "Mtu23") + "Value" +
             std::to_string(info.param.value_size);
    });

TEST(BleGattMirror, ACentralsWriteReachesTheHostAndIsAnsweredOnceTheHostConfirms) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const uint16_t rx = central.characteristic(nordic(0x02))->value_handle;
        size_t from = frames().size();
        central.write(rx, {'h', 'e', 'l', 'l', 'o'});
        const auto request = wait_frame(
            [](const hb::Frame &f) {
              return f.header.source == hb::Source::Service && f.header.frame_type == hb::FrameType::Request;
            },
            from);
        ASSERT_TRUE(request);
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
        ASSERT_TRUE(wait_until([&] {
          const auto seen = serve_host(world, &from);
          written.insert(written.end(), seen.begin(), seen.end());
          return !central.busy();
        }));
        EXPECT_TRUE(central.last().ok);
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
  bool pair;
  size_t size;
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
        const double sent = now_ms();
        central.write(count, Bytes(c.size, 1));
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }, 2000));
        EXPECT_FALSE(central.last().ok);
        EXPECT_EQ(central.last().att_error, c.error);
        EXPECT_LT(now_ms() - sent, 100.0);
        // Nothing reached the host.
        for (size_t n = before; n < frames().size(); ++n) EXPECT_NE(frames()[n].header.source, hb::Source::Service);
        if (!c.pair) return;
        size_t from = frames().size();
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
        central.subscribe(tx, 2);
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        size_t from = frames().size();
        for (uint8_t round : {uint8_t{'1'}, uint8_t{'2'}}) {
          const auto update = world.host->mirror().update_frame(hb::Service::NordicUart, 1, {round});
          send(*update);
          ASSERT_TRUE(wait_until([&] {
            serve_host(world, &from);
            return world.host->mirror().value(hb::Service::NordicUart, 1).pending == false;
          }));
          vTaskDelay(2000);
        }
        // Each indication timed out on its own: the first one's late
        // confirmation did not count for the second.
        size_t timeouts = 0;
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

TEST(BleGattMirror, AServiceInitBeforeTheSystemInitIsRefused) {
  const Outcome outcome = run([](World &world) {
    send(world.host->mirror().init_frame(hb::Service::Battery, {{0, {50}}}));
    ASSERT_TRUE(wait_until([] { return log().find("init before the system init, refused") != std::string::npos; }));
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusReset);
  });
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace
