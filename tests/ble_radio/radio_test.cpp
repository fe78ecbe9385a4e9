// The simulated BLE controller against the world's independent central,
// over the air in virtual time, with the test in the firmware's place: it
// makes the driver's calls (nwp_ble_*) and reads the controller's events.
// Advertising and scanning, the GATT database as the central discovers it,
// reads, writes held for the firmware, notifications within the MTU and
// the notification buffers, pairing (Secure Connections and legacy),
// reconnection with the bond through private addresses, the accept list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "device_test.h"
#include "nwp_ble_link.h"
#include "nwp_ble_sim.h"
#include "nwp_link.h"
#include "nwp_sim.h"
#include "sl_wifi_device.h"
#include "world/ble_air.h"
#include "world/ble_central.h"
#include "world/ble_phone.h"

namespace {

using world::ble::Air;
using world::ble::Central;
using world::ble::CentralConfig;
using Bytes = std::vector<uint8_t>;

// What the firmware's side keeps of the controller's events.
struct Host {
  std::vector<NwpBleEvent> events;
  // Answers the pairing request and LTK requests as the firmware does.
  bool answer_security = true;
  // Keeps the first pairing's keys only, as pump() does not overwrite it. Tests change or clear it
  // to play a firmware with a wrong or lost key.
  std::optional<rsi_bt_event_encryption_enabled_t> bond;

  void pump() {
    NwpBleEvent event;
    while (nwp_ble_take_event(&event)) {
      events.push_back(event);
      if (!answer_security) continue;
      if (event.kind == NwpBleEventKind::SmpResponse) {
        EXPECT_EQ(nwp_ble_pair_response(event.smp_response.dev_addr, 3, 1), 0);
      } else if (event.kind == NwpBleEventKind::EncryptEnabled && !bond) {
        bond = event.encryption;
      } else if (event.kind == NwpBleEventKind::LtkRequest) {
        // The key type carries the Secure Connections flag in its top bit: sc_enable 1 gives 0x81,
        // a legacy bond gives 0x01. Without a bond the answer is 0 with no key, which is the
        // negative reply.
        if (bond) {
          EXPECT_EQ(nwp_ble_ltk_reply(event.ltk_request.dev_addr, static_cast<uint8_t>(1 | (bond->sc_enable << 7)),
                                      bond->localltk),
                    0);
        } else {
          EXPECT_EQ(nwp_ble_ltk_reply(event.ltk_request.dev_addr, 0, nullptr), 0);
        }
      }
    }
  }
  // Each round handles the pending events, tests the condition and then lets 1 ms of virtual time
  // pass, so the limit counts simulated milliseconds. The answers to pairing and key requests are
  // given only from pump(), so a test that expects such an exchange has to wait through here. The
  // last pump catches events that arrive during the final tick.
  bool wait(const std::function<bool()> &done, uint32_t limit_ms = 5000) {
    for (uint32_t t = 0; t < limit_ms; ++t) {
      pump();
      if (done()) return true;
      vTaskDelay(1);
    }
    pump();
    return done();
  }
  // Searches from the newest event backwards. The pointer leads into the events vector, so it
  // holds only until a later pump() records another event; copy what is needed beyond that.
  const NwpBleEvent *last(NwpBleEventKind kind) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->kind == kind) return &*it;
    }
    return nullptr;
  }
  size_t count(NwpBleEventKind kind) const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](auto &e) { return e.kind == kind; }));
  }
};

void boot_nwp() {
  nwp_sim_reset();
  sl_wifi_device_configuration_t configuration = {};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  ASSERT_EQ(nwp_boot(&configuration), SL_STATUS_OK);
}

rsi_ble_req_adv_t open_advertising() {
  rsi_ble_req_adv_t p = {};
  p.status = 1;
  p.adv_type = RSI_BLE_ADV_TYPE_CONNECTABLE_UNDIRECTED;
  p.adv_int_min = 256;
  p.adv_int_max = 512;
  p.adv_channel_map = 7;
  return p;
}

uuid_t uuid16(uint16_t value) {
  uuid_t u = {};
  u.size = 2;
  u.val.val16 = value;
  return u;
}

// A Battery-like service: 0x180F, one notifying characteristic 0x2A19 at
// S+1/S+2 with its CCCD at S+3. Returns S.
uint16_t add_battery() {
  rsi_ble_resp_add_serv_t service = {};
  EXPECT_EQ(nwp_ble_add_service(uuid16(0x180F), &service), 0);
  const uint16_t s = service.start_handle;
  rsi_ble_req_add_att_t declaration = {};
  declaration.serv_handler = service.serv_handler;
  declaration.handle = static_cast<uint16_t>(s + 1);
  declaration.att_uuid = uuid16(0x2803);
  declaration.property = 0x02;
  // The characteristic declaration's value: the properties (0x12, read and notify), a zero byte,
  // the value's handle with the low byte first, then the UUID 0x2A19 with the low byte first. Only
  // the low byte of the handle is filled in, so S+2 must stay below 256; with S = 12 it is 14.
  const uint8_t decl[6] = {0x12, 0, static_cast<uint8_t>(s + 2), 0, 0x19, 0x2A};
  std::memcpy(declaration.data, decl, sizeof decl);
  declaration.data_len = 6;
  EXPECT_EQ(nwp_ble_add_attribute(declaration), 0);
  rsi_ble_req_add_att_t value = {};
  value.serv_handler = service.serv_handler;
  value.handle = static_cast<uint16_t>(s + 2);
  value.att_uuid = uuid16(0x2A19);
  value.property = 0x12;
  value.config_bitmap = RSI_BLE_ATT_WRITE_TO_HOST;
  value.data[0] = 50;
  value.data_len = 1;
  EXPECT_EQ(nwp_ble_add_attribute(value), 0);
  rsi_ble_req_add_att_t cccd = {};
  cccd.serv_handler = service.serv_handler;
  cccd.handle = static_cast<uint16_t>(s + 3);
  cccd.att_uuid = uuid16(0x2902);
  cccd.property = 0x0A;
  // A write to the CCCD is held for the firmware as well, so a test that subscribes must answer
  // with nwp_ble_write_response() before the central's operation ends.
  cccd.config_bitmap = RSI_BLE_ATT_WRITE_TO_HOST;
  cccd.data_len = 2;
  EXPECT_EQ(nwp_ble_add_attribute(cccd), 0);
  return s;
}

// A writable value (0x08) at S+2 of a 128-bit service.
uint16_t add_uart() {
  uuid_t service_uuid = {};
  service_uuid.size = 16;
  service_uuid.val.val128 = {0x6E400001, 0xB5A3, 0xF393, {0xA9, 0xE0, 0x0E, 0xE5, 0x9E, 0xCA, 0xDC, 0x24}};
  rsi_ble_resp_add_serv_t service = {};
  EXPECT_EQ(nwp_ble_add_service(service_uuid, &service), 0);
  const uint16_t s = service.start_handle;
  uuid_t rx = service_uuid;
  rx.val.val128.data1 = 0x6E400002;
  rsi_ble_req_add_att_t declaration = {};
  declaration.serv_handler = service.serv_handler;
  declaration.handle = static_cast<uint16_t>(s + 1);
  declaration.att_uuid = uuid16(0x2803);
  declaration.data[0] = 0x08;
  declaration.data[2] = static_cast<uint8_t>(s + 2);
  // A 128-bit UUID makes the declaration 20 bytes long: 4 bytes of properties and handle, then 16
  // of UUID. It is copied in the driver's own field layout, not in the order it has over the air,
  // which the constant for the central's side spells out.
  std::memcpy(declaration.data + 4, &rx.val.val128, 16);
  declaration.data_len = 20;
  EXPECT_EQ(nwp_ble_add_attribute(declaration), 0);
  rsi_ble_req_add_att_t value = {};
  value.serv_handler = service.serv_handler;
  value.handle = static_cast<uint16_t>(s + 2);
  value.att_uuid = rx;
  value.property = 0x08;
  value.config_bitmap = RSI_BLE_ATT_WRITE_TO_HOST;
  value.data_len = 4;
  EXPECT_EQ(nwp_ble_add_attribute(value), 0);
  return s;
}

const Bytes kNordicRx = {0x9E, 0xCA, 0xDC, 0x24, 0x0E, 0xE5, 0xA9, 0xE0,
                         0x93, 0xF3, 0xA3, 0xB5, 0x02, 0x00, 0x40, 0x6E};

// Gives each test a freshly booted network processor, its own air and an empty event record. An
// ASSERT that fails in the body leaves only the body, so the simulator's BLE state is still reset
// before the air is destroyed. A halt of the simulated device fails the test with its reason.
void run(const std::function<void(Host &, Air &)> &body) {
  const device_test::Result result = device_test::run([&] {
    boot_nwp();
    Air air;
    Host host;
    body(host, air);
    nwp_ble_sim_reset();
  });
  EXPECT_FALSE(result.halted) << result.halt_reason;
}

// The interval 12 is in units of 1.25 ms, so the link starts with a connection event every 15 ms.
// Advertising must already be on. central.connect() only begins the attempt; the wait lets both
// ends see the link.
bool connect(Host &host, Central &central) {
  if (!central.connect(12)) return false;
  return host.wait([&] { return central.connected() && host.last(NwpBleEventKind::EnhanceConnect) != nullptr; });
}

TEST(BleRadio, AScannerSeesTheAdvertisingDataAndTheAddressKind) {
  run([](Host &host, Air &air) {
    const uint8_t data[] = {0x02, 0x01, 0x06, 0x04, 0x09, 'P', 'a', 'd'};
    ASSERT_EQ(nwp_ble_set_advertise_data(data, sizeof data), 0);
    EXPECT_FALSE(air.scan().has_value());
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    // Starting again while advertising is an error and leaves the running advertising as it was,
    // which the scan below confirms.
    EXPECT_EQ(nwp_ble_start_advertising(open_advertising()), RSI_ERROR_BLE_BUSY);
    const auto report = air.scan();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->data, Bytes(std::begin(data), std::end(data)));
    EXPECT_EQ(report->address.type, 0);
    EXPECT_EQ(report->address.address, nwp_ble_sim_state().advertising.address.address);
    EXPECT_EQ(report->interval_min, 256);
    EXPECT_EQ(report->interval_max, 512);
    ASSERT_EQ(nwp_ble_stop_advertising(), 0);
    EXPECT_FALSE(air.scan().has_value());
    // Bonded-only advertising needs someone on the accept list.
    rsi_ble_req_adv_t bonded = open_advertising();
    bonded.filter_type = RSI_BLE_ADV_FILTER_ACCEPT_LIST;
    EXPECT_EQ(nwp_ble_start_advertising(bonded), static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER));
  });
}

TEST(BleRadio, TheCentralDiscoversTheDatabaseWithTheHandlesTheFirmwareChose) {
  run([](Host &host, Air &air) {
    const uint16_t battery = add_battery();
    const uint16_t uart = add_uart();
    // The network processor's own two services take the handles below 12. The battery service then
    // uses 12 to 15 (service, declaration, value, CCCD), so the next service starts at 16.
    EXPECT_EQ(battery, 12);
    EXPECT_EQ(uart, battery + 4);
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    Central central(air);
    ASSERT_TRUE(connect(host, central));
    central.exchange_mtu();
    central.discover();
    // The MTU exchange and the discovery are issued back to back, and this one wait covers both.
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    EXPECT_EQ(central.mtu(), 247);
    ASSERT_NE(host.last(NwpBleEventKind::Mtu), nullptr);
    EXPECT_EQ(host.last(NwpBleEventKind::Mtu)->mtu.mtu_size, 247);
    const auto &services = central.services();
    ASSERT_EQ(services.size(), 4u);
    EXPECT_EQ(services[0].uuid, Bytes({0x00, 0x18}));
    EXPECT_EQ(services[1].uuid, Bytes({0x01, 0x18}));
    EXPECT_EQ(services[2].uuid, Bytes({0x0F, 0x18}));
    EXPECT_EQ(services[2].start, battery);
    EXPECT_EQ(services[2].end, battery + 3);
    ASSERT_EQ(services[2].characteristics.size(), 1u);
    EXPECT_EQ(services[2].characteristics[0].declaration, battery + 1);
    EXPECT_EQ(services[2].characteristics[0].value_handle, battery + 2);
    EXPECT_EQ(services[2].characteristics[0].properties, 0x12);
    EXPECT_EQ(services[2].characteristics[0].cccd, battery + 3);
    Bytes nordic_service = kNordicRx;
    // The UUID is in over-the-air order, least significant byte first, so byte 12 is the low byte
    // of its leading 32-bit group. Changing 0x02 to 0x01 there turns the characteristic's 6E400002
    // into the service's 6E400001.
    nordic_service[12] = 0x01;
    EXPECT_EQ(services[3].uuid, nordic_service);
    const world::ble::Characteristic *rx = central.characteristic(kNordicRx);
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->value_handle, uart + 2);
    EXPECT_EQ(rx->cccd, 0);
    // The network processor's own GAP service: name and preferred parameters.
    const world::ble::Characteristic *preferred = central.characteristic({0x04, 0x2A});
    ASSERT_NE(preferred, nullptr);
    central.read(preferred->value_handle);
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    // Four 16-bit values, low byte first: interval 12 to 24 (15 to 30 ms), latency 0 and
    // supervision time-out 0x0190 = 400, in units of 10 ms, which is 4 s.
    EXPECT_EQ(central.last().value, Bytes({12, 0, 24, 0, 0, 0, 0x90, 0x01}));
    // A write-only value cannot be read.
    central.read(rx->value_handle);
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    EXPECT_FALSE(central.last().ok);
    // ATT error 0x02 is Read Not Permitted. The value was added with property 0x08 alone, so the
    // refusal comes without the firmware being asked.
    EXPECT_EQ(central.last().att_error, 0x02);
  });
}

TEST(BleRadio, AWriteWaitsForTheFirmwareAndItsAnswerReachesTheCentral) {
  run([](Host &host, Air &air) {
    const uint16_t uart = add_uart();
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    Central central(air);
    ASSERT_TRUE(connect(host, central));
    central.write(uart + 2, {'h', 'i'});
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::Write) != nullptr; }));
    // Copied, not referenced, because the waits below add events and the peer address in it is
    // used for the later answers.
    const rsi_ble_event_write_t write = host.last(NwpBleEventKind::Write)->write;
    EXPECT_EQ(write.handle, uart + 2);
    EXPECT_EQ(write.pkt_type, RSI_BLE_WRITE_REQUEST);
    EXPECT_EQ(write.length, 2);
    // Held: the central's write does not end while the firmware is silent.
    vTaskDelay(200);
    EXPECT_TRUE(central.busy());
    EXPECT_TRUE(nwp_ble_sim_state().write_pending);
    ASSERT_EQ(nwp_ble_write_response(write.dev_addr, 0), 0);
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    EXPECT_TRUE(central.last().ok);
    EXPECT_EQ(nwp_ble_sim_attribute(uart + 2), Bytes({'h', 'i'}));
    // One write takes one answer: the first response used up the pending write, so another has
    // nothing to answer.
    EXPECT_EQ(nwp_ble_write_response(write.dev_addr, 0), RSI_ERROR_BLE_NO_WRITE_PENDING);

    // An error answer reaches the central as its ATT error; the value stays.
    central.write(uart + 2, {'n', 'o'});
    // The first write's event is still in the record, so only the count shows that the second has
    // arrived.
    ASSERT_TRUE(host.wait([&] { return host.count(NwpBleEventKind::Write) == 2; }));
    ASSERT_EQ(nwp_ble_error_response(write.dev_addr, uart + 2, 0x12, 0x0D), 0);
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    EXPECT_EQ(central.last().att_error, 0x0D);
    EXPECT_EQ(nwp_ble_sim_attribute(uart + 2), Bytes({'h', 'i'}));

    // Longer than any attribute holds: refused by the network processor
    // itself (the frame crosses connection events at the default length).
    central.exchange_mtu();
    // With 3 bytes of ATT header the request has 244 bytes and fits the MTU of 247, so it is the
    // attribute's length limit that refuses it. The event count stays at 2 because the firmware is
    // never asked.
    central.write(uart + 2, Bytes(241, 'x'));
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    EXPECT_EQ(central.last().att_error, 0x0D);
    EXPECT_EQ(host.count(NwpBleEventKind::Write), 2u);
  });
}

TEST(BleRadio, NotificationsFollowTheSubscriptionTheMtuAndTheBuffers) {
  run([](Host &host, Air &air) {
    const uint16_t battery = add_battery();
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    Central central(air);
    ASSERT_TRUE(connect(host, central));
    const uint8_t level[1] = {77};
    // Not subscribed: the value changes, nothing is sent.
    ASSERT_EQ(nwp_ble_set_local_value(battery + 2, 1, level, 1), 0);
    central.subscribe(battery + 2, 1);
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::Write) != nullptr; }));
    ASSERT_EQ(nwp_ble_write_response(host.last(NwpBleEventKind::Write)->write.dev_addr, 0), 0);
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    // The value set before the subscription is not sent afterwards: subscribing starts
    // notifications for later changes only.
    EXPECT_TRUE(central.received().empty());

    // One buffer: the second notification waits for the first to go.
    const Bytes big(100, 'v');
    ASSERT_EQ(nwp_ble_set_local_value(battery + 2, 100, big.data(), 2), 0);
    // The in-progress status does not mean that the value was dropped. Both notifications arrive
    // below without the test repeating the call.
    ASSERT_EQ(nwp_ble_set_local_value(battery + 2, 1, level, 3), static_cast<int32_t>(SL_STATUS_IN_PROGRESS));
    ASSERT_TRUE(host.wait([&] { return central.received().size() == 2; }));
    // At the default MTU of 23 a notification carries 20 bytes.
    EXPECT_EQ(central.received()[0].value, Bytes(20, 'v'));
    EXPECT_EQ(central.received()[1].value, Bytes({77}));
    EXPECT_EQ(central.received()[0].handle, battery + 2);
    // The buffer becomes free only as the link makes progress, so the two arrive at least one
    // connection interval apart: 12 * 1.25 ms = 15 ms, or 15000000 ns.
    EXPECT_GE(central.received()[1].at_ns - central.received()[0].at_ns, 15000000u);
    EXPECT_EQ(nwp_ble_sim_state().notifications_sent, 2u);
  });
}

TEST(BleRadio, SecureConnectionsPairingDistributesKeysAndABondReconnectsThroughPrivateAddresses) {
  run([](Host &host, Air &air) {
    const uint8_t local_irk[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(nwp_ble_set_local_irk(local_irk), 0);
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    CentralConfig config;
    Central central(air, config);
    ASSERT_TRUE(connect(host, central));
    central.pair();
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    ASSERT_TRUE(central.pairing().ok);
    EXPECT_TRUE(central.pairing().secure_connections);
    EXPECT_TRUE(central.encrypted());
    // The keys are distributed over the encrypted link, and their event may reach the host after
    // the central has finished, hence a wait of its own.
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::SecurityKeys) != nullptr; }));
    const NwpBleEvent *encryption = host.last(NwpBleEventKind::EncryptEnabled);
    ASSERT_NE(encryption, nullptr);
    EXPECT_EQ(encryption->encryption.sc_enable, 1);
    const rsi_bt_event_le_security_keys_t keys = host.last(NwpBleEventKind::SecurityKeys)->keys;
    EXPECT_EQ(std::memcmp(keys.local_irk, local_irk, 16), 0);
    EXPECT_EQ(keys.Identity_addr_type, config.identity.type);
    EXPECT_EQ(std::memcmp(keys.Identity_addr, config.identity.address.data(), 6), 0);
    uint8_t central_irk[16];
    // The driver reports keys in the opposite byte order to the central's configuration, so the
    // IRK is reversed before it is compared.
    std::reverse_copy(config.irk.begin(), config.irk.end(), central_irk);
    EXPECT_EQ(std::memcmp(keys.remote_irk, central_irk, 16), 0);
    // The central learnt the device's identity and IRK.
    ASSERT_TRUE(central.bond().has_value());
    EXPECT_EQ(central.bond()->identity.address, nwp_ble_sim_state().advertising.address.address);

    // Bonded-only advertising from a private address of the local IRK.
    central.disconnect();
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::Disconnect) != nullptr; }));
    // The resolving list ties the central's identity to two keys: the remote IRK recognises the
    // central behind its changing addresses, and the local IRK generates the device's own private
    // address. The accept list below then holds the identity, not an address seen on the air. It
    // must be filled before advertising starts, since a filtered start with an empty list is
    // refused.
    ASSERT_EQ(nwp_ble_resolving_list(RSI_BLE_RESOLVLIST_ADD, keys.Identity_addr_type, keys.Identity_addr,
                                     keys.remote_irk, keys.local_irk),
              0);
    ASSERT_EQ(nwp_ble_address_resolution(1, 900), 0);
    ASSERT_EQ(nwp_ble_clear_accept_list(), 0);
    ASSERT_EQ(nwp_ble_add_to_accept_list(keys.Identity_addr, keys.Identity_addr_type), 0);
    rsi_ble_req_adv_t bonded = open_advertising();
    bonded.filter_type = RSI_BLE_ADV_FILTER_ACCEPT_LIST;
    bonded.own_addr_type = RSI_BLE_OWN_ADDR_RPA_OR_RANDOM;
    ASSERT_EQ(nwp_ble_start_advertising(bonded), 0);
    const auto report = air.scan();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->address.type, 1);
    // In a random address the top two bits give its kind, and 01 marks a resolvable private
    // address. Byte 5 is the most significant one.
    EXPECT_EQ(report->address.address[5] & 0xC0, 0x40);
    EXPECT_TRUE(central.from_bonded_peripheral(*report));

    // A stranger is refused; the bonded central comes back with a new
    // private address, is resolved to its identity and encrypts.
    CentralConfig stranger_config;
    // Both the identity and the IRK must differ. With the bonded central's IRK, the stranger's
    // private addresses would resolve to the accepted identity.
    stranger_config.identity.address[0] = 0x55;
    stranger_config.irk[0] ^= 0xFF;
    Central stranger(air, stranger_config);
    EXPECT_FALSE(stranger.from_bonded_peripheral(*report));
    // Success here only means that the attempt was sent. The advertiser ignores it, so the link is
    // never established and ends with 0x3E. Advertising goes on, which is why the bonded central
    // can connect below without a new start.
    ASSERT_TRUE(stranger.connect(12));
    ASSERT_TRUE(host.wait([&] { return stranger.disconnect_reason() == 0x3E; }));
    EXPECT_FALSE(stranger.connected());

    const BleDeviceAddress before = central.address_in_use();
    ASSERT_TRUE(connect(host, central));
    EXPECT_NE(central.address_in_use(), before);
    const rsi_ble_event_enhance_conn_status_t connection = host.last(NwpBleEventKind::EnhanceConnect)->connect;
    // Type 3 is a random identity address that was found by resolving a private one. The firmware
    // therefore sees the identity it stored with the bond, although the address on the air has
    // changed.
    EXPECT_EQ(connection.dev_addr_type, 3);
    EXPECT_EQ(std::memcmp(connection.dev_addr, config.identity.address.data(), 6), 0);
    central.encrypt();
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    EXPECT_TRUE(central.encrypted());
    EXPECT_TRUE(nwp_ble_sim_state().encrypted);
    // Pairing encrypts with the key it has just made, so only the reconnection asks the firmware
    // for one.
    EXPECT_EQ(host.count(NwpBleEventKind::LtkRequest), 1u);
  });
}

// Legacy pairing uses the key that the device distributes, found again by its EDIV, where Secure
// Connections has both ends derive it. The test connects three times: to pair, to reconnect with
// the right key, and to fail with a changed one.
TEST(BleRadio, LegacyPairingWhenTheCentralAsksAndAKeyMismatchEndsTheLink) {
  run([](Host &host, Air &air) {
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    CentralConfig config;
    config.secure_connections = false;
    config.private_address = false;
    Central central(air, config);
    ASSERT_TRUE(connect(host, central));
    central.pair();
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    ASSERT_TRUE(central.pairing().ok);
    EXPECT_FALSE(central.pairing().secure_connections);
    const rsi_bt_event_encryption_enabled_t encryption = host.last(NwpBleEventKind::EncryptEnabled)->encryption;
    EXPECT_EQ(encryption.sc_enable, 0);
    // The bond's key is the one the device distributed.
    ASSERT_TRUE(central.bond().has_value());
    EXPECT_EQ(central.bond()->ediv, encryption.localediv);
    uint8_t ltk[16];
    std::reverse_copy(central.bond()->ltk.begin(), central.bond()->ltk.end(), ltk);
    EXPECT_EQ(std::memcmp(ltk, encryption.localltk, 16), 0);

    central.disconnect();
    ASSERT_TRUE(host.wait([&] { return !central.connected(); }));
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    ASSERT_TRUE(connect(host, central));
    central.encrypt();
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    EXPECT_TRUE(central.encrypted());
    const rsi_bt_event_le_ltk_request_t request = host.last(NwpBleEventKind::LtkRequest)->ltk_request;
    EXPECT_EQ(request.localediv, encryption.localediv);

    // The firmware answers with another key: the first encrypted packet fails.
    central.disconnect();
    ASSERT_TRUE(host.wait([&] { return !central.connected(); }));
    // One flipped bit is enough. pump() goes on answering from this copy, since a bond that is
    // present is never replaced.
    host.bond->localltk[0] ^= 1;
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    ASSERT_TRUE(connect(host, central));
    central.encrypt();
    ASSERT_TRUE(host.wait([&] { return !central.connected(); }));
    // 0x3D is the reason for a failed message integrity check: the ends hold different keys, so
    // the first encrypted packet does not authenticate. Both ends must report it.
    EXPECT_EQ(central.disconnect_reason(), 0x3D);
    EXPECT_EQ(host.last(NwpBleEventKind::Disconnect)->reason, 0x3D);
  });
}

TEST(BleRadio, ANegativeKeyAnswerLeavesTheLinkUnencrypted) {
  run([](Host &host, Air &air) {
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    Central central(air);
    ASSERT_TRUE(connect(host, central));
    central.pair();
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    central.disconnect();
    ASSERT_TRUE(host.wait([&] { return !central.connected(); }));
    host.bond.reset();  // the firmware forgot the bond
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    ASSERT_TRUE(connect(host, central));
    central.encrypt();
    ASSERT_TRUE(host.wait([&] { return !central.busy(); }));
    // A missing key differs from a wrong one: the central learns that encryption was refused, but
    // no packet fails its check, so the link stays up in the clear.
    EXPECT_TRUE(central.encryption_failed());
    EXPECT_FALSE(central.encrypted());
    EXPECT_TRUE(central.connected());
  });
}

TEST(BleRadio, LinkControlAndSupervisionLoss) {
  run([](Host &host, Air &air) {
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    Central central(air);
    ASSERT_TRUE(connect(host, central));
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::RemoteFeatures) != nullptr; }));
    const auto &features = host.last(NwpBleEventKind::RemoteFeatures)->features.remote_features;
    // These bits are data length extension and the 2M PHY. The central has to offer both for the
    // two requests that follow to take effect.
    EXPECT_TRUE(features[0] & 0x20);
    EXPECT_TRUE(features[1] & 0x01);
    const uint8_t *address = host.last(NwpBleEventKind::EnhanceConnect)->connect.dev_addr;
    ASSERT_EQ(nwp_ble_set_data_length(address, 251, 17040), 0);
    ASSERT_EQ(nwp_ble_set_phy(address, 2, 2), 0);
    ASSERT_TRUE(host.wait([&] {
      return host.last(NwpBleEventKind::DataLength) != nullptr && host.last(NwpBleEventKind::PhyUpdate) != nullptr;
    }));
    EXPECT_EQ(host.last(NwpBleEventKind::DataLength)->data_length.MaxTxOctets, 251);
    EXPECT_EQ(host.last(NwpBleEventKind::PhyUpdate)->phy.TxPhy, 2);
    central.update_connection(24);
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::ConnUpdate) != nullptr; }));
    // The interval goes from 12 to 24, that is from 15 ms to 30 ms, and the controller's event and
    // the air must agree on it.
    EXPECT_EQ(host.last(NwpBleEventKind::ConnUpdate)->conn_update.conn_interval, 24);
    EXPECT_EQ(air.interval(), 24);

    // Out of range for longer than the 4 s supervision time-out.
    air.set_out_of_range(true);
    // The loss shows only after 4 s without a packet, so the limit is raised to 6000 ms for a
    // clear margin. Each end notices it by its own timer and reports 0x08, connection time-out.
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::Disconnect) != nullptr; }, 6000));
    EXPECT_EQ(host.last(NwpBleEventKind::Disconnect)->reason, 0x08);
    EXPECT_EQ(central.disconnect_reason(), 0x08);
    EXPECT_EQ(nwp_ble_set_phy(address, 2, 2), RSI_ERROR_BLE_NOT_CONNECTED);
  });
}

TEST(BleRadio, ConnectionParametersOutsideTheLinkLayersRangesEndTheLink) {
  struct Case {
    uint16_t interval, latency, timeout;  // 1.25 ms, events, 10 ms
    bool kept;
  };
  // The accepted ranges are interval 6 to 3200, latency 0 to 499 and time-out 10 to 3200, and the
  // time-out must also exceed 2 * (1 + latency) * interval. With 24/499/3200 that is 2 * 500 * 30
  // ms = 30 s against 32 s, so the link is kept. With 24/3/24 both sides are 240 ms, and equality
  // is refused. The other refused rows miss a single bound or, like 3200/0/100, have a time-out of
  // 1 s against 8 s.
  const Case cases[] = {
      {24, 0, 400, true},    {6, 0, 10, true},      {3200, 0, 3200, true}, {24, 499, 3200, true},
      {0, 0, 400, false},    {5, 0, 400, false},    {3201, 0, 3200, false}, {24, 500, 3200, false},
      {24, 0, 9, false},     {24, 0, 3201, false},  {3200, 0, 100, false}, {24, 3, 24, false},
  };
  run([&](Host &host, Air &air) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.interval << "/" << c.latency << "/" << c.timeout);
      ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
      Central central(air);
      ASSERT_TRUE(connect(host, central));
      // One host records events across the whole table, so each case compares counts with those at
      // its start instead of looking for the first event.
      const size_t updates = host.count(NwpBleEventKind::ConnUpdate);
      const size_t disconnects = host.count(NwpBleEventKind::Disconnect);
      BleLlControl update;
      update.op = BleLlControl::Op::ConnUpdateInd;
      update.interval = c.interval;
      update.latency = c.latency;
      update.timeout = c.timeout;
      central.send_raw_control(update);
      if (c.kept) {
        ASSERT_TRUE(host.wait([&] { return host.count(NwpBleEventKind::ConnUpdate) > updates; }));
        EXPECT_EQ(host.last(NwpBleEventKind::ConnUpdate)->conn_update.conn_interval, c.interval);
        EXPECT_EQ(air.interval(), c.interval);
        central.disconnect();
      }
      // Both kinds of case end here: a kept link by the central's disconnect, a refused one by
      // itself. At interval 3200 connection events are 4 s apart, so the default limit of 5 s
      // would leave little room.
      ASSERT_TRUE(host.wait([&] { return host.count(NwpBleEventKind::Disconnect) > disconnects; }, 10000));
      EXPECT_FALSE(air.connected());
      if (!c.kept) {
        // 0x1E is Invalid LL Parameters. No update event may be reported, because the refused
        // parameters never came into force.
        EXPECT_EQ(host.last(NwpBleEventKind::Disconnect)->reason, 0x1E);
        EXPECT_EQ(central.disconnect_reason(), 0x1E);
        EXPECT_EQ(host.count(NwpBleEventKind::ConnUpdate), updates);
      }
    }
  });
}

TEST(BleRadio, ACentralsTerminateIndEndsTheLinkOnBothEndsAndAParameterUpdateAfterItIsNotRun) {
  run([](Host &host, Air &air) {
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    Central central(air);
    ASSERT_TRUE(connect(host, central));
    BleLlControl terminate;
    terminate.op = BleLlControl::Op::TerminateInd;
    terminate.error = 0x13;
    BleLlControl update;
    update.op = BleLlControl::Op::ConnUpdateInd;
    update.interval = 40;
    update.timeout = 400;
    central.send_raw_control(terminate);
    // Both are handed over before any virtual time passes, so the update is already waiting behind
    // the terminate. Its interval of 40 differs from the link's 12, so the check on the air's
    // interval below would reveal an update that had been run.
    central.send_raw_control(update);
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::Disconnect) != nullptr; }));
    EXPECT_EQ(host.last(NwpBleEventKind::Disconnect)->reason, 0x13);
    ASSERT_TRUE(host.wait([&] { return !central.connected(); }));
    EXPECT_FALSE(air.connected());
    EXPECT_EQ(central.disconnect_reason(), 0x13);
    EXPECT_EQ(air.interval(), 12);
    EXPECT_EQ(host.last(NwpBleEventKind::ConnUpdate), nullptr);
    // The peripheral can advertise and take a central again.
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    ASSERT_TRUE(connect(host, central));
  });
}

TEST(BleRadio, EveryCallAnswersOffAndInjectedFaults) {
  run([](Host &, Air &) {
    // Walks the enum by number up to its Count entry, so a call added before Count is covered
    // without a change here.
    for (size_t call = 0; call < static_cast<size_t>(NwpBleCall::Count); ++call) {
      SCOPED_TRACE(call);
      const auto c = static_cast<NwpBleCall>(call);
      EXPECT_EQ(nwp_ble_admit(c), 0);
      // The injected fault lets one call pass, fails the next with the given code and is then used
      // up, which gives the sequence 0, 0x4E62, 0.
      nwp_ble_sim_inject_fault(c, 0x4E62, 1, 1);
      EXPECT_EQ(nwp_ble_admit(c), 0);
      EXPECT_EQ(nwp_ble_admit(c), 0x4E62);
      EXPECT_EQ(nwp_ble_admit(c), 0);
    }
    nwp_sim_set_unresponsive(true);
    EXPECT_EQ(nwp_ble_admit(NwpBleCall::SetLocalName), static_cast<int32_t>(SL_STATUS_TIMEOUT));
    nwp_sim_set_unresponsive(false);
    // The unresponsive state is lifted first, so the status checked next comes from the power
    // being off and not from a time-out.
    nwp_power_off();
    EXPECT_EQ(nwp_ble_admit(NwpBleCall::SetLocalName), static_cast<int32_t>(SL_STATUS_NOT_INITIALIZED));
  });
}

}  // namespace

namespace {

// The phone's command lines for a person, and what it reports.
TEST(BlePhone, ReportsScanConnectDiscoveryReadsAndNotificationsAsLines) {
  run([](Host &host, Air &air) {
    std::vector<std::string> lines;
    world::ble::Phone phone(air, [&](const std::string &line) { lines.push_back(line); });
    // Searches every line reported so far, not just the newest. A step's text must therefore not
    // occur in earlier output, or its wait would end at once.
    const auto said = [&](const std::string &text) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(phone.command("light"), "");
    // The return value only says that the command was accepted; the scan's result comes later as a
    // line. A command without the "ble" prefix gives an empty answer.
    EXPECT_EQ(phone.command("ble scan"), "ble: ok");
    ASSERT_TRUE(host.wait([&] { return said("ble: nothing advertises"); }));
    const uint16_t battery = add_battery();
    const uint8_t data[] = {0x02, 0x01, 0x06, 0x04, 0x09, 'P', 'a', 'd'};
    ASSERT_EQ(nwp_ble_set_advertise_data(data, sizeof data), 0);
    ASSERT_EQ(nwp_ble_start_advertising(open_advertising()), 0);
    phone.command("ble scan");
    // Advertising intervals count in units of 0.625 ms, so 256 and 512 are printed as 160.0 and
    // 320.0 ms. The name comes from the advertising data set above.
    ASSERT_TRUE(host.wait([&] { return said("\"Pad\" at") && said("(public), every 160.0-320.0 ms"); }));
    phone.command("ble connect");
    ASSERT_TRUE(host.wait([&] { return said("ble: connected as") && said("(private)"); }));
    phone.command("ble discover");
    ASSERT_TRUE(host.wait([&] { return said("ble: discovered") && said("battery-level"); }));
    phone.command("ble read battery-level");
    // The value is printed in hexadecimal: 0x32 is the 50 that add_battery() stored.
    ASSERT_TRUE(host.wait([&] { return said("ble: read Battery Level: 32"); }));
    phone.command("ble subscribe battery-level");
    // The phone's subscription is a held CCCD write, and Host does not answer writes by itself, so
    // the test must do it before the phone can report success.
    ASSERT_TRUE(host.wait([&] { return host.last(NwpBleEventKind::Write) != nullptr; }));
    ASSERT_EQ(nwp_ble_write_response(host.last(NwpBleEventKind::Write)->write.dev_addr, 0), 0);
    ASSERT_TRUE(host.wait([&] { return said("ble: subscribed to Battery Level"); }));
    const uint8_t level[2] = {'o', 'k'};
    ASSERT_EQ(nwp_ble_set_local_value(battery + 2, 2, level, 1), 0);
    // A value of printable characters is shown as quoted text, unlike the single byte read above.
    ASSERT_TRUE(host.wait([&] { return said("ble: notified Battery Level: \"ok\""); }));
    phone.command("ble read nothing");
    ASSERT_TRUE(host.wait([&] { return said("unknown or undiscovered characteristic"); }));
    phone.command("ble disconnect");
    ASSERT_TRUE(host.wait([&] { return said("ble: disconnected, reason 0x13"); }));
  });
}

}  // namespace
