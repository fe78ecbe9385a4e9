// Bonding and privacy end to end: pairing (Secure Connections and legacy),
// the host told "Connected" only once the link is encrypted, the bond
// record written once the keys came, bonded-only advertising from a private
// address with the accept list, reconnection through a private address,
// forgetting, renaming, and a bond that outlives a reboot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ble_fixture.h"
#include "ble_worker.h"
#include "chip_flash.h"
#include "nvm.h"
#include "vuno/record.h"

namespace {

using namespace ble_test;
using world::ble::Central;
using world::ble::CentralConfig;
using Bytes = std::vector<uint8_t>;

// The bodies run with these options use advertising straight away and never call bring_up
// themselves.
Options up() {
  Options options;
  options.bring_up = true;
  return options;
}

// The statuses the host was told in SetStatus reports, in order.
std::vector<hb::Status> reported_statuses() {
  // Frames from other sources, other system commands and states that do not decode are skipped, so
  // an empty result means no readable status report rather than no traffic.
  std::vector<hb::Status> out;
  for (const hb::Frame &f : frames()) {
    if (f.header.source == hb::Source::System && f.header.command == static_cast<uint8_t>(hb::SystemCommand::SetStatus)) {
      if (const auto state = hb::decode_state(f.data)) out.push_back(state->status);
    }
  }
  return out;
}

// Gives the raw bytes of the pairing record, with the length the storage itself reports, so
// callers can check size and layout themselves. A missing record and a failed read both give
// nullopt.
std::optional<Bytes> stored_bond() {
  Nvm *nvm = static_cast<Nvm *>(vuno_record_open("nvm"));
  size_t size = 0;
  if (!nvm_exists(nvm, NvmKeyBlePairingData, &size)) return std::nullopt;
  Bytes record(size);
  if (!nvm_read(nvm, NvmKeyBlePairingData, record.data(), size)) return std::nullopt;
  return record;
}

// Addresses are held with the least significant byte first and written with the most significant
// first: bytes 01 02 03 04 05 06 become "06:05:04:03:02:01". That is 17 characters, and the
// buffer's 18th holds the terminator.
std::string text_of(const BleAddress &a) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[5], a[4], a[3], a[2], a[1], a[0]);
  return text;
}

// A central the device has no bond with. Its address and its identity key both differ from the
// default configuration; the XOR with a nonzero value changes the key byte whatever it was.
CentralConfig stranger() {
  CentralConfig config;
  config.identity.address[0] = 0x42;
  config.irk[3] ^= 0x5A;
  config.seed = 99;
  return config;
}

// Brings back a central that already shares a bond with the device: it calls encrypt() and never
// pair(), so it can only succeed with keys from an earlier pairing. It returns false at the first
// step that fails, and true only when the central is idle and the service reports Connected.
bool reconnect(World &world, Central &central) {
  if (!central.connect(12)) return false;
  if (!wait_until([&] { return central.connected(); })) return false;
  central.encrypt();
  return wait_until([&] { return !central.busy() && ble_get_status(world.ble) == BleServiceStatusConnected; });
}

// The flag is used twice: it sets how the central pairs, and it is the value expected back from
// the pairing result and the stored record.
struct PairingCase {
  const char *name;
  bool secure_connections;
};

class BlePairing : public testing::TestWithParam<PairingCase> {};

// Follows one bond through its life: link without encryption, pairing, stored record, report to
// the host, private advertising, a stranger turned away, and the return of the bonded central. The
// order matters, since each stage relies on the state left by the one before.
TEST_P(BlePairing, BondsReportsConnectedOnlyWhenEncryptedAndAdvertisesToTheBondAfterwards) {
  const PairingCase c = GetParam();
  const Outcome outcome = run(
      [&](World &world) {
        CentralConfig config;
        config.secure_connections = c.secure_connections;
        Central central(*world.air, config);
        ASSERT_TRUE(central.connect(12));
        ASSERT_TRUE(wait_until([&] { return central.connected(); }));
        central.discover();
        ASSERT_TRUE(wait_until([&] { return !central.busy(); }));
        // The checks below look for things that must not happen, so a report or record made too
        // early needs time to show up; without the delay they could pass before the firmware had
        // reacted.
        vTaskDelay(200);
        // Connected but not encrypted: the host has heard nothing yet.
        EXPECT_TRUE(reported_statuses().empty());
        // An unencrypted link does not change the service status: it still reads Advertising
        // although a central is connected.
        EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusAdvertising);
        EXPECT_FALSE(stored_bond());
        central.pair();
        // The record is read below without another wait, so the bond has to be in storage by the
        // time the status turns Connected. Saving it after the status change would make this test
        // fail or turn unstable.
        ASSERT_TRUE(wait_until([&] { return ble_get_status(world.ble) == BleServiceStatusConnected; }));
        ASSERT_TRUE(central.pairing().ok);
        EXPECT_EQ(central.pairing().secure_connections, c.secure_connections);
        const auto record = stored_bond();
        ASSERT_TRUE(record);
        // The checks below use fixed offsets into this record: the central's identity address in
        // bytes 73 to 78, the Secure Connections flag in byte 87 and a 16-byte key in bytes 98 to
        // 113. A change of the record's layout has to be followed here.
        ASSERT_EQ(record->size(), 116u);
        // The identity the central distributed, and a key.
        EXPECT_EQ(std::memcmp(record->data() + 73, config.identity.address.data(), 6), 0);
        EXPECT_EQ((*record)[87], c.secure_connections ? 1 : 0);
        EXPECT_NE(Bytes(record->begin() + 98, record->begin() + 114), Bytes(16, 0));
        ASSERT_TRUE(wait_until([] { return !reported_statuses().empty(); }));
        EXPECT_EQ(reported_statuses(), std::vector<hb::Status>{hb::Status::Connected});
        // The address text of the report: the private address the central
        // paired from (nothing resolves it yet).
        const hb::Frame report = *wait_frame([](const hb::Frame &f) {
          return f.header.command == static_cast<uint8_t>(hb::SystemCommand::SetStatus);
        });
        EXPECT_EQ(hb::decode_state(report.data)->central, text_of(central.address_in_use().address));

        // After the disconnection: bonded-only advertising from a private address.
        central.disconnect();
        // With a bond stored the idle status is Connectable, where it was Advertising before the
        // pairing.
        ASSERT_TRUE(wait_until([&] { return ble_get_status(world.ble) == BleServiceStatusConnectable; }));
        ASSERT_TRUE(wait_until([&] { return world.air->scan().has_value(); }));
        const auto report2 = world.air->scan();
        EXPECT_EQ(report2->address.type, 1);
        // In a random address the top two bits give its kind, and 01 marks a resolvable private
        // one: 0x5C & 0xC0 is 0x40 and passes, while 0xC3 & 0xC0 is 0xC0, a static address, and
        // fails.
        EXPECT_EQ(report2->address.address[5] & 0xC0, 0x40);
        // The bits above show only the kind of address; this checks that the central can tie it to
        // the device it bonded with.
        EXPECT_TRUE(central.from_bonded_peripheral(*report2));
        // Policy 3 admits both scan and connection requests from the accept list only; policy 0,
        // expected elsewhere when no bond exists, admits everyone.
        EXPECT_EQ(nwp_ble_sim_state().advertising.filter_policy, 3);

        // A stranger cannot connect; the bonded central comes back through a
        // new private address and is Connected again.
        Central other(*world.air, stranger());
        // connect() returning true only means the attempt began. The refusal shows afterwards as
        // reason 0x3E, connection failed to be established.
        ASSERT_TRUE(other.connect(12));
        ASSERT_TRUE(wait_until([&] { return other.disconnect_reason() == 0x3E; }));
        // The address and the frame count are both taken before the reconnection: the first to
        // prove the address changed, the second so that the search below starts after the first
        // Connected report and cannot match it again.
        const BleDeviceAddress before = central.address_in_use();
        const size_t reports = frames().size();
        ASSERT_TRUE(reconnect(world, central));
        EXPECT_NE(central.address_in_use(), before);
        EXPECT_TRUE(central.encrypted());
        EXPECT_NE(log().find("Paired device"), std::string::npos);
        // Now resolved: the report names the central's identity.
        const auto connected = wait_frame(
            [](const hb::Frame &f) {
              const auto state = hb::decode_state(f.data);
              return f.header.command == static_cast<uint8_t>(hb::SystemCommand::SetStatus) && state &&
                     state->status == hb::Status::Connected;
            },
            reports);
        ASSERT_TRUE(connected);
        EXPECT_EQ(hb::decode_state(connected->data)->central, text_of(config.identity.address));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// The case names become part of the test names, where GoogleTest accepts no spaces or punctuation
// such as dashes.
INSTANTIATE_TEST_SUITE_P(Kinds, BlePairing,
                         testing::Values(PairingCase{"SecureConnections", true}, PairingCase{"Legacy", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The central drops the link once it is encrypted but before the keys are handed over. Encryption
// alone must therefore not create a bond, and the device has to stay open to a different central.
TEST(BleSecurity, APairingCutOffBeforeTheKeysLeavesNoBondAndOpenAdvertising) {
  const Outcome outcome = run(
      [](World &world) {
        CentralConfig config;
        config.leave_after_encryption = true;
        Central central(*world.air, config);
        ASSERT_TRUE(central.connect(12));
        ASSERT_TRUE(wait_until([&] { return central.connected(); }));
        central.pair();
        ASSERT_TRUE(wait_until([&] { return !central.connected(); }));
        ASSERT_TRUE(wait_until([&] { return nwp_ble_sim_state().advertising.on; }));
        EXPECT_FALSE(stored_bond());
        EXPECT_EQ(nwp_ble_sim_state().advertising.filter_policy, 0);
        EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusAdvertising);
        // Anyone may pair now.
        Central other(*world.air, stranger());
        ASSERT_TRUE(connect_and_pair(world, other));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// A stop that wakes the worker together with pairing events ends the worker
// without handling them: no pairing answer, no bond saved, no pairing
// failure handled.
TEST(BleSecurity, AStopArrivingWithPairingEventsEndsTheWorkerWithoutHandlingThem) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(central.connect(12));
        // Both ends are awaited, because the central can see the link before the worker has set
        // its own flag, and the events below are meant for a worker that knows it is connected.
        ASSERT_TRUE(wait_until([&] { return central.connected() && ble_worker_instance->connected; }));
        ASSERT_TRUE(ble_worker_is_running());
        VunoThread *thread = ble_worker_instance->thread;
        // Only log text added after this point is searched, so lines from the bring-up or the
        // connection cannot fail the test.
        const size_t log_before = log().size();
        // One call: the worker wakes once with all four bits.
        const uint32_t events =
            BLEWorkerEvtExit | BLEWorkerSmpResponse | BLEWorkerSmpSecurityKeys | BleWorkerSmpPairingFailed;
        // The assertion leaves the body if the flags are rejected, since a worker that never
        // received the exit bit would not end and the join below would have nothing to wait for.
        ASSERT_NE(vuno_thread_flags_set(vuno_thread_get_id(thread), events), static_cast<uint32_t>(VunoFlagErrorParameter));
        (void)vuno_thread_join(thread);
        // The join has returned, so the worker can add no more lines and both the log and its
        // state are final here.
        const std::string after = log().substr(log_before);
        for (const char *line : {"BLEWorkerSmpResponse", "BLEWorkerSmpSecurityKeys", "BleWorkerSmpPairingFailed"}) {
          EXPECT_EQ(after.find(line), std::string::npos) << line << "\n" << after;
        }
        EXPECT_FALSE(stored_bond());
        EXPECT_EQ(ble_worker_instance->state, BleWorkerStateIdle);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// Deleting the bond and ending the link are separate: the record goes at once, while the open
// connection stays. The effect on advertising is visible only after the central leaves, with
// policy 0 and address type 0 in place of the bonded policy 3 and type 1.
TEST(BleSecurity, ForgettingWhileConnectedKeepsTheLinkAndOpensTheNextAdvertising) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const auto forget = ask(hb::SystemCommand::ForgetPairing);
        ASSERT_TRUE(forget);
        EXPECT_TRUE(forget->header.result);
        EXPECT_FALSE(stored_bond());
        EXPECT_TRUE(central.connected());
        central.disconnect();
        ASSERT_TRUE(wait_until([&] { return nwp_ble_sim_state().advertising.on; }));
        EXPECT_EQ(nwp_ble_sim_state().advertising.filter_policy, 0);
        EXPECT_EQ(nwp_ble_sim_state().advertising.address.type, 0);
        EXPECT_TRUE(wait_until([&] { return ble_get_status(world.ble) == BleServiceStatusAdvertising; }));
        // Forgetting again: nothing to delete.
        const auto again = ask(hb::SystemCommand::ForgetPairing);
        ASSERT_TRUE(again);
        // The second request is still answered, but with a negative result.
        EXPECT_FALSE(again->header.result);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

TEST(BleSecurity, ARenameKeepsAdvertisingToTheBondOnly) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        central.disconnect();
        ASSERT_TRUE(wait_until([&] { return nwp_ble_sim_state().advertising.on; }));
        const auto rename = ask(hb::SystemCommand::SetDeviceName, {'K', 'i', 't', 'c', 'h', 'e', 'n'});
        ASSERT_TRUE(rename);
        EXPECT_TRUE(rename->header.result);
        // There is no wait here: once the rename has been answered, advertising must already be
        // running again with the new data.
        ASSERT_TRUE(nwp_ble_sim_state().advertising.on);
        EXPECT_EQ(nwp_ble_sim_state().advertising.filter_policy, 3);
        const Bytes data = nwp_ble_sim_state().advertising.data;
        // The name field starts at byte 15 of the advertising data. Its length byte counts the
        // type byte and the text but not itself: 1 + 7 letters gives 8. Type 0x09 is the complete
        // local name.
        EXPECT_EQ(Bytes(data.begin() + 15, data.end()), Bytes({8, 0x09, 'K', 'i', 't', 'c', 'h', 'e', 'n'}));
        EXPECT_EQ(nwp_ble_sim_state().local_name, Bytes({'K', 'i', 't', 'c', 'h', 'e', 'n'}));
        Central other(*world.air, stranger());
        ASSERT_TRUE(other.connect(12));
        ASSERT_TRUE(wait_until([&] { return other.disconnect_reason() == 0x3E; }));
        ASSERT_TRUE(reconnect(world, central));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// The advertised name and the local name are separate expectations because they can differ: a long
// name is shortened in the advertising data only, and a refused one leaves the old local name in
// place.
struct NameCase {
  const char *name;
  std::string rename;  // empty: the default name
  Bytes advertised;    // from the name's length byte on
  std::string local_name;
  const char *logged = "";
};

class BleAdvertisedNames : public testing::TestWithParam<NameCase> {};

TEST_P(BleAdvertisedNames, FitTheAdvertisingData) {
  const NameCase c = GetParam();
  const Outcome outcome = run(
      [&](World &) {
        if (!c.rename.empty()) {
          const auto rename = ask(hb::SystemCommand::SetDeviceName, Bytes(c.rename.begin(), c.rename.end()));
          ASSERT_TRUE(rename);
          // Success is expected in every renaming case, including the one whose name the network
          // processor refuses: the advertising data still takes the new name there.
          EXPECT_TRUE(rename->header.result);
        }
        ASSERT_TRUE(wait_until([] { return nwp_ble_sim_state().advertising.on; }));
        const Bytes data = nwp_ble_sim_state().advertising.data;
        // Fifteen bytes precede the name field and legacy advertising data holds 31, which leaves
        // 16 for the field, or 14 for the text. A 15-letter name would need 32 bytes, so 11
        // letters and three dots are advertised, 31 bytes again.
        ASSERT_EQ(data.size(), 15 + c.advertised.size());
        EXPECT_EQ(Bytes(data.begin() + 15, data.end()), c.advertised);
        EXPECT_EQ(nwp_ble_sim_state().local_name, Bytes(c.local_name.begin(), c.local_name.end()));
        EXPECT_NE(log().find(c.logged), std::string::npos);
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// Builds the name field as it appears in the advertising data: "Desk" gives 5, 0x09 and the four
// letters, six bytes in all.
Bytes name_field(const std::string &shown) {
  Bytes field(shown.size() + 2);
  field[0] = static_cast<uint8_t>(shown.size() + 1);
  field[1] = 0x09;
  for (size_t n = 0; n < shown.size(); ++n) field[n + 2] = static_cast<uint8_t>(shown[n]);
  return field;
}

INSTANTIATE_TEST_SUITE_P(
    Names, BleAdvertisedNames,
    testing::Values(NameCase{"Default", "", name_field("YARO Pad"), "YARO Pad"},  // 25 bytes in all
                    NameCase{"FourteenBytesWhole", "ABCDEFGHIJKLMN", name_field("ABCDEFGHIJKLMN"),
                             "ABCDEFGHIJKLMN"},  // 31
                    NameCase{"FifteenBytesShortened", "ABCDEFGHIJKLMNO", name_field("ABCDEFGHIJK..."),
                             "ABCDEFGHIJKLMNO"},
                    NameCase{"EndsAtAZeroByte", std::string("Pad\0junk", 8), name_field("Pad"), "Pad"},
                    // More than the network processor takes: its refusal is
                    // logged and it keeps the name it had.
                    NameCase{"TwentyBytesRefusedByTheNetworkProcessor", "ABCDEFGHIJKLMNOPQRST",
                             name_field("ABCDEFGHIJK..."), "YARO Pad", "Failed to set local name, error code"}),
    [](const auto &info) { return std::string(info.param.name); });

// Renaming while connected leaves the link alone; the name is advertised
// from the next advertising start on.
TEST(BleSecurity, ARenameWhileConnectedTakesEffectAtTheNextAdvertising) {
  const Outcome outcome = run(
      [](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        const auto rename = ask(hb::SystemCommand::SetDeviceName, {'D', 'e', 's', 'k'});
        ASSERT_TRUE(rename);
        // Leaves time for a dropped link or a wrongly started advertising to show before the
        // checks that neither happened.
        vTaskDelay(200);
        EXPECT_TRUE(central.connected());
        EXPECT_FALSE(nwp_ble_sim_state().advertising.on);
        EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusConnected);
        central.disconnect();
        ASSERT_TRUE(wait_until([] { return nwp_ble_sim_state().advertising.on; }));
        const Bytes data = nwp_ble_sim_state().advertising.data;
        EXPECT_EQ(Bytes(data.begin() + 15, data.end()), name_field("Desk"));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// Disable and Deinit stop the worker while a central is connected: the
// service thread waits for the worker's end while the worker reports the
// link's end, and neither waits on the other. BLE comes back afterwards.
struct StopCase {
  const char *name;
  hb::SystemCommand command;
  BleServiceStatus after;
};

class BleStopWhileConnected : public testing::TestWithParam<StopCase> {};

// Stops the service under a live, bonded link, then starts it again by the same requests in both
// cases. The final reconnection uses the old keys, so it also shows that neither command deletes
// the bond.
TEST_P(BleStopWhileConnected, EndsTheLinkAndAnswers) {
  const StopCase c = GetParam();
  const Outcome outcome = run(
      [&](World &world) {
        Central central(*world.air);
        ASSERT_TRUE(connect_and_pair(world, central));
        // Taken before the request is sent, so that only an answer that comes after it counts.
        const size_t before = frames().size();
        // The request is sent without waiting for its answer, so the end of the link can be
        // watched first. Only Disable's answer is awaited below; for Deinit the status and the log
        // show the result.
        send(hb::system_request(c.command));
        ASSERT_TRUE(wait_until([&] { return !central.connected(); }, 3000));
        if (c.command == hb::SystemCommand::Disable) {
          ASSERT_TRUE(wait_answer(c.command, before));
        }
        ASSERT_TRUE(wait_until([&] { return ble_get_status(world.ble) == c.after; }, 3000));
        ASSERT_TRUE(wait_until([] { return log().find("BLE Stopped") != std::string::npos; }, 3000));
        // The mailbox is free: the next requests are answered.
        ASSERT_TRUE(ask(hb::SystemCommand::GetStatus));
        ASSERT_TRUE(ask(hb::SystemCommand::Init));
        ASSERT_TRUE(ask(hb::SystemCommand::Enable));
        ASSERT_TRUE(reconnect(world, central));
      },
      up());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

INSTANTIATE_TEST_SUITE_P(Commands, BleStopWhileConnected,
                         testing::Values(StopCase{"Disable", hb::SystemCommand::Disable, BleServiceStatusReady},
                                         StopCase{"Deinit", hb::SystemCommand::Deinit, BleServiceStatusError}),
                         [](const auto &info) { return std::string(info.param.name); });

// A reboot: a first process pairs through a flash image file and keeps the
// central's side of the bond in a file of its own; this process boots on the
// same flash, and the central comes back with its bond.
std::string temp_path(const char *what) {
  // The process id keeps test runs that go on at the same time from sharing files.
  return ::testing::TempDir() + "ble_reboot_" + what + "_" + std::to_string(getpid());
}

// The body of the child process. It never returns but reports by exit status: 0 when the bond was
// made and written, 1 when the run or the writing failed, 2 when the flash image could not be
// opened.
void first_boot_pairs(const std::string &image, const std::string &bond_file) {
  std::string error;
  std::unique_ptr<NorFlash> flash = NorFlash::open(kChipFlashGeometry, image, &error);
  if (flash == nullptr) std::exit(2);
  Options options = up();
  options.flash = flash.get();
  // Stays false if the body returns early because pairing failed, which then gives exit status 1.
  bool ok = false;
  const Outcome outcome = run(
      [&](World &world) {
        Central central(*world.air);
        if (!connect_and_pair(world, central)) return;
        const world::ble::Bond bond = *central.bond();
        std::FILE *out = std::fopen(bond_file.c_str(), "wb");
        // Closing is part of the success check because buffered bytes may reach the file only
        // then. The bond is written as a raw memory image, which works because the same program
        // reads it back.
        ok = out != nullptr && std::fwrite(&bond, sizeof bond, 1, out) == 1 && std::fclose(out) == 0;
      },
      options);
  // std::exit does not destroy local objects, so the bond has to reach the image without relying
  // on the destructor of flash.
  std::exit(!outcome.link.result.halted && ok ? 0 : 1);
}

TEST(BleSecurity, TheBondOutlivesAReboot) {
  // The "fast" style forks at the EXPECT_EXIT line, so the child gets the paths computed here. A
  // child that started the test over would build other paths from its own process id, and this
  // process would not find its files.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string image = temp_path("flash"), bond_file = temp_path("bond");
  // An image left by an earlier run with the same process id could already contain a bond, so the
  // first boot starts without one.
  std::remove(image.c_str());
  EXPECT_EXIT(first_boot_pairs(image, bond_file), ::testing::ExitedWithCode(0), "");
  world::ble::Bond kept;
  std::FILE *in = std::fopen(bond_file.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(std::fread(&kept, sizeof kept, 1, in), 1u);
  std::fclose(in);
  std::string error;
  std::unique_ptr<NorFlash> flash = NorFlash::open(kChipFlashGeometry, image, &error);
  ASSERT_NE(flash, nullptr) << error;
  Options options = up();
  options.flash = flash.get();
  const Outcome outcome = run(
      [&](World &world) {
        // No central has connected in this process yet, so Connectable can only come from the bond
        // read back from the flash image.
        EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusConnectable);
        EXPECT_EQ(nwp_ble_sim_state().advertising.filter_policy, 3);
        Central central(*world.air);
        // The new central object takes over the saved keys and does not pair again, so the
        // reconnection works only if both sides of the bond survived.
        central.adopt(kept);
        ASSERT_TRUE(reconnect(world, central));
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
  // The flash object is released before the image it was opened on is removed.
  flash.reset();
  std::remove(image.c_str());
  std::remove(bond_file.c_str());
}

TEST(BleSecurity, ARecordOfAnotherSizeIsIgnored) {
  Options options = up();
  // The record has to be in storage before the firmware starts and looks for a bond; written
  // later, it would not be seen at start.
  options.before_start = [] {
    const Bytes wrong(100, 0x5A);
    ASSERT_TRUE(nvm_write(static_cast<Nvm *>(vuno_record_open("nvm")), NvmKeyBlePairingData, wrong.data(), wrong.size()));
  };
  const Outcome outcome = run(
      [](World &world) {
        // The record above is 100 bytes long against the expected 116. It is treated like no bond
        // at all, so the device advertises openly instead of stopping.
        EXPECT_NE(log().find("Wrong entity size 100 != 116"), std::string::npos);
        EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusAdvertising);
        EXPECT_EQ(nwp_ble_sim_state().advertising.filter_policy, 0);
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace
