// The Matter service end to end: the host on channel 8 behind the host
// link, the Matter stack on a provisioned device (the factory's key store
// with its attestation chain), the simulated controller commissioning it
// in process. Boots that must share a flash image run in child processes
// (the stack's objects live once per process, as on the device).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chip_flash.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/cluster_objects.h"
#include "matter/server/server.h"
#include "matter/setup_payload/setup_payload.h"
#include "matter/tlv/tlv.h"
#include "matter_srv.h"
#include "nvm.h"
#include "qvn/silabs_config.h"
#include "vuno/kernel.h"
#include "host_intercom/clients/matter.h"
#include "matter_device.h"
#include "provisioned_device.h"
#include "services_fixture.h"
#include "status_lights.h"
#include "vuno/pubsub.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "world/controller_commands.h"
#include "world/matter_controller.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/device_layer/device_instance_info_provider.h"
#include "matter/device_layer/diagnostic_data_provider.h"

namespace {

using services_test::Bytes;
using chip::Protocols::InteractionModel::Status;
namespace OnOff = chip::app::Clusters::OnOff;
namespace GC = chip::app::Clusters::GeneralCommissioning;

using matter_device::boot_in_child;
using matter_device::BootResult;
using matter_device::count_of;
using matter_device::device_opened_channel;
using matter_device::frame;
using matter_device::frames_of;
using matter_device::initialization;
using matter_device::kChannel;
using matter_device::kDeclaration;
using matter_device::kDiscriminator;
using matter_device::kPasscode;
using matter_device::kVerifierIterations;
using matter_device::last_byte_of;
using matter_device::logged;
using matter_device::open_window;
using matter_device::passcode_verifier;
using matter_device::wait_for;

// Adds the factory's PAA certificate to the provisioned-device fixture, so that a test can build a
// controller which checks the device's attestation chain. A test changes boot_ before it calls
// run, talks to the device inside the body, and may judge the frames and log of the whole run
// afterwards from the outcome that run returns.
class MatterService : public matter_device::ProvisionedDevice {
 protected:
  // A fatal check inside the base SetUp returns from that function alone. The wrapper stops this
  // one too, so the certificate is not looked for in a directory that was not fully set up.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProvisionedDevice::SetUp());
    // The stream is binary because DER bytes must arrive unchanged. A file that cannot be opened
    // gives an empty vector, which the check below turns into a failed set-up.
    std::ifstream in(dir_.file("pki/paa.der"), std::ios::binary);
    paa_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(paa_.empty());
  }
  // Builds fresh options around a copy of the PAA. Tests that go on to attest or commission pass
  // these options. Those that stop at PASE, or use the PASE session just to read and invoke,
  // construct the controller without them.
  world_matter::ControllerOptions controller_options() const {
    world_matter::ControllerOptions options;
    options.paa_certificate = paa_;
    return options;
  }

  // The DER bytes of pki/paa.der, filled in SetUp and not changed after it.
  Bytes paa_;
};

// The body takes its snapshot as its first act. By then the boot has sent Initialization and
// waited for BackendReady, so the start-up frames are all there and nothing has been asked of the
// device yet.
TEST_F(MatterService, StartUpSendsTheSwitchStateTheFabricCountAndBackendReadyInThatOrder) {
  std::vector<Bytes> frames;
  run([&] { frames = services_test::received(kChannel); });
  // This must be a fatal check, because the lines below index the vector. In each frame byte 0 is
  // the type and the payload starts at byte 2.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0][0], MatterIntercomFrameTypeSwitchState);
  EXPECT_EQ(frames[0][2], MatterSwitchStateOff);
  EXPECT_EQ(frames[1][0], MatterIntercomFrameTypeFabricCountUpdate);
  EXPECT_EQ(frames[1][2], 0);
  EXPECT_EQ(frames[2][0], MatterIntercomFrameTypeBackendReady);
  for (const Bytes &f : frames) EXPECT_EQ(f.size(), MATTER_INTERCOM_FRAME_SIZE);
}

// One PairingCodes frame; both codes decode to the provisioned passcode,
// discriminator, vendor and product.
TEST_F(MatterService, CommissionAnswersWithPairingCodesOfTheProvisionedDevice) {
  // Declared outside the body because the codes are parsed after the run has ended.
  Bytes codes;
  auto out = run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    // Element 0 exists here because open_window comes back after the codes have arrived, and the
    // wrapper leaves the body if it failed.
    codes = frames_of(services_test::received(kChannel), MatterIntercomFrameTypePairingCodes)[0];
    // The window opens on the loop: PASE with the passcode runs.
    world_matter::Controller controller;
    EXPECT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
  });
  // Counted over the whole run, so a second answer that arrived after the body's snapshot would
  // also be seen.
  ASSERT_EQ(frames_of(services_test::received(out, kChannel), MatterIntercomFrameTypePairingCodes).size(), 1u);
  // Byte 2 is the success flag. The QR text starts at byte 3 and the manual code at byte 259,
  // which leaves 256 bytes for the QR text. Both are read as C strings, so each needs its
  // terminating zero inside the frame.
  EXPECT_EQ(codes[2], 1);
  const std::string qr(reinterpret_cast<const char *>(&codes[3]));
  const std::string manual(reinterpret_cast<const char *>(&codes[259]));
  ASSERT_EQ(qr.rfind("MT:", 0), 0u) << qr;
  // Eleven digits and two hyphens make 13 characters, grouped as 1234-567-8901, which puts the
  // hyphens at indexes 4 and 8.
  ASSERT_EQ(manual.size(), 13u) << manual;
  EXPECT_EQ(manual[4], '-');
  EXPECT_EQ(manual[8], '-');

  chip::SetupPayload from_qr;
  ASSERT_EQ(chip::QRCodeSetupPayloadParser(qr.c_str()).populatePayload(from_qr), CHIP_NO_ERROR);
  EXPECT_EQ(from_qr.setUpPINCode, kPasscode);
  EXPECT_EQ(from_qr.discriminator.GetLongValue(), kDiscriminator);
  EXPECT_EQ(from_qr.vendorID, 0xFFF1);
  EXPECT_EQ(from_qr.productID, 0x8000);
  EXPECT_TRUE(from_qr.rendezvousInformation.Has(chip::RendezvousInformationFlag::kOnNetwork));
  // The hyphens are for people to read. The parser is given the eleven digits alone.
  std::string digits;
  for (char c : manual) {
    if (c != '-') digits += c;
  }
  chip::SetupPayload from_manual;
  ASSERT_EQ(chip::ManualSetupPayloadParser(digits.c_str()).populatePayload(from_manual), CHIP_NO_ERROR);
  EXPECT_EQ(from_manual.setUpPINCode, kPasscode);
  // A manual code has room for just the upper four bits of the 12-bit discriminator: 3840 is
  // 0xF00, and 0xF00 >> 8 is 15.
  EXPECT_EQ(from_manual.discriminator.GetShortValue(), kDiscriminator >> 8);
}

// PASE, attestation against the factory's chain, CSR, the fabric, and
// CommissioningComplete: Started, then Complete and the new fabric count.
TEST_F(MatterService, TheControllerCommissionsTheDeviceIntoAFabric) {
  // Filled after add_noc and before complete, so its size is the index of the first frame that
  // completing causes. The checks after the run use it that way and need not know how many frames
  // came earlier.
  std::vector<Bytes> after_pase;
  auto out = run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    // The frame travels to the host on its own and may arrive after pase has returned, hence the
    // wait before its status byte is read.
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeCommissionStatus, 1));
    EXPECT_EQ(last_byte_of(MatterIntercomFrameTypeCommissionStatus), MatterCommissioningStatusStarted);
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.add_noc(), CHIP_NO_ERROR) << controller.error();
    // The snapshot must stay between add_noc and complete. Taken later, it could already hold the
    // Complete frame, and the indexes below would be off.
    after_pase = services_test::received(kChannel);
    ASSERT_EQ(controller.complete(), CHIP_NO_ERROR) << controller.error();
    // The count is 2 because start-up already sent one FabricCountUpdate, with 0. Waiting here
    // also keeps the run alive until the last frame that is checked below has arrived.
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeFabricCountUpdate, 2));
    // The declaration the host gave is what the commissioner attests.
    const Bytes &elements = controller.attestation_elements();
    // The attestation elements wrap the declaration in other data, so it is looked for as one
    // unbroken run of bytes. std::search returns the end iterator when there is no match.
    EXPECT_NE(std::search(elements.begin(), elements.end(), kDeclaration.begin(), kDeclaration.end()), elements.end());
  });
  const auto all = services_test::received(out, kChannel);
  // After PASE's Started: Complete, then the fabric count 1.
  ASSERT_GE(all.size(), after_pase.size() + 2);
  const Bytes &complete = all[after_pase.size()];
  const Bytes &count = all[after_pase.size() + 1];
  EXPECT_EQ(complete[0], MatterIntercomFrameTypeCommissionStatus);
  EXPECT_EQ(complete[2], MatterCommissioningStatusComplete);
  EXPECT_EQ(count[0], MatterIntercomFrameTypeFabricCountUpdate);
  EXPECT_EQ(count[2], 1);
}

// A wrong passcode gets no session; the window stays open for the right one.
TEST_F(MatterService, PaseWithAWrongPasscodeFailsAndTheWindowStaysOpen) {
  run([&] {
    // One controller makes all three attempts, so the test also shows that a failed PASE does not
    // spoil a later one from the same peer.
    world_matter::Controller controller;
    EXPECT_NE(controller.pase(kPasscode), CHIP_NO_ERROR);  // window not open yet
    ASSERT_NO_FATAL_FAILURE(open_window());
    EXPECT_NE(controller.pase(kPasscode + 1), CHIP_NO_ERROR);
    // Started is sent for an established session, so neither failed attempt may have produced a
    // CommissionStatus frame.
    EXPECT_EQ(count_of(MatterIntercomFrameTypeCommissionStatus), 0u);
    EXPECT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
  });
}

// The fail-safe runs out before CommissioningComplete: Failed, the fabric
// is forgotten, and its count stays 0.
TEST_F(MatterService, AnExpiringFailSafeFailsTheCommissioning) {
  auto out = run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    // Two seconds is long enough for the steps up to add_noc and short enough to expire well
    // inside the 5000 ms wait below. CommissioningComplete is held back until that has happened.
    ASSERT_EQ(controller.arm(2), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.add_noc(), CHIP_NO_ERROR) << controller.error();
    // The first CommissionStatus is Started from PASE, and the second is the one that the expiry
    // causes.
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeCommissionStatus, 2, 5000));
    EXPECT_EQ(last_byte_of(MatterIntercomFrameTypeCommissionStatus), MatterCommissioningStatusFailed);
    EXPECT_NE(controller.complete(), CHIP_NO_ERROR);
  });
  const auto counts = frames_of(services_test::received(out, kChannel), MatterIntercomFrameTypeFabricCountUpdate);
  // The single frame is the one from start-up. The fabric that add_noc created was dropped without
  // a count ever being announced for it.
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0][2], 0);
}

// A commissioned device: the controller's Toggle reaches the host as one
// SwitchState frame; the host's own SwitchState changes the attribute and
// comes back the same way; Unknown (0) or 3 turn the light off.
TEST_F(MatterService, TheLightFollowsTheControllerAndTheHost) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    // The number of SwitchState frames so far is the baseline. Each step below raises it by one
    // and waits for exactly that count, so a missing frame times out at the step that should have
    // caused it.
    size_t states = count_of(MatterIntercomFrameTypeSwitchState);
    EXPECT_EQ(controller.invoke(1, OnOff::Id, OnOff::Commands::Toggle::Id).status, Status::Success);
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeSwitchState, ++states));
    EXPECT_EQ(last_byte_of(MatterIntercomFrameTypeSwitchState), MatterSwitchStateOn);

    struct Case {
      uint8_t host_state;
      uint8_t expected;
    };
    // The order matters, because a state equal to the current one sends no frame. The light is on
    // after the Toggle, and each case then flips it: off, on, off by Unknown, on, off by 3.
    // Without the On between the two invalid values, the last wait would run out.
    for (const Case c : {Case{MatterSwitchStateOff, MatterSwitchStateOff}, Case{MatterSwitchStateOn, MatterSwitchStateOn},
                         Case{MatterSwitchStateUnknown, MatterSwitchStateOff}, Case{MatterSwitchStateOn, MatterSwitchStateOn},
                         Case{3, MatterSwitchStateOff}}) {
      ASSERT_TRUE(services_test::send(kChannel, frame(MatterIntercomFrameTypeSwitchState, {c.host_state})));
      ASSERT_TRUE(wait_for(MatterIntercomFrameTypeSwitchState, ++states)) << int(c.host_state);
      EXPECT_EQ(last_byte_of(MatterIntercomFrameTypeSwitchState), c.expected) << int(c.host_state);
      // The attribute is read back as well, so that the frame to the host and the cluster's own
      // state are shown to agree. The value arrives as TLV, and the reader must be moved onto its
      // first element with Next before Get can read it.
      Bytes value;
      ASSERT_EQ(controller.read(1, OnOff::Id, OnOff::Attributes::OnOff::Id, &value), Status::Success);
      chip::TLV::TLVReader reader;
      reader.Init(value.data(), value.size());
      bool on = false;
      ASSERT_EQ(reader.Next(), CHIP_NO_ERROR);
      ASSERT_EQ(reader.Get(on), CHIP_NO_ERROR);
      EXPECT_EQ(on, c.expected == MatterSwitchStateOn);
    }
    // An unchanged state sends nothing.
    ASSERT_TRUE(services_test::send(kChannel, frame(MatterIntercomFrameTypeSwitchState, {MatterSwitchStateOff})));
    // The light is already off after the last case, so neither the host's frame nor the
    // controller's Off command changes it, and the frame count must still equal states.
    EXPECT_EQ(controller.invoke(1, OnOff::Id, OnOff::Commands::Off::Id).status, Status::Success);
    EXPECT_EQ(count_of(MatterIntercomFrameTypeSwitchState), states);
  });
}

// The host's start-up mode lands in StartUpOnOff: 0..2 as they are, 3 and
// above as null.
TEST_F(MatterService, TheHostsStartupModeSetsStartUpOnOff) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller;
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    struct Case {
      uint8_t mode;
      int expected;  // -1: null
    };
    // Neighbouring cases expect different values: 2, null, 1, null, 0. A poll therefore cannot
    // succeed on what the case before it left behind, and the order should keep that property.
    for (const Case c : {Case{2, 2}, Case{3, -1}, Case{1, 1}, Case{200, -1}, Case{0, 0}}) {
      ASSERT_TRUE(services_test::send(kChannel, frame(MatterIntercomFrameTypeSwitchStartupMode, {c.mode})));
      // Codes for the failure message: -2 means that no read has succeeded yet, -1 is null, and -3
      // is a value that does not decode as an 8-bit number.
      int got = -2;
      // The test has no frame to wait for after a start-up mode, so it polls the attribute through
      // the controller until the expected value shows up or the wait gives up.
      ASSERT_TRUE(services_test::wait_until([&] {
        Bytes value;
        if (controller.read(1, OnOff::Id, OnOff::Attributes::StartUpOnOff::Id, &value) != Status::Success) return false;
        chip::TLV::TLVReader reader;
        reader.Init(value.data(), value.size());
        if (reader.Next() != CHIP_NO_ERROR) return false;
        uint8_t v = 0;
        // The type is looked at first because null has no number to read. Get is tried for
        // anything else, and its failure maps to -3 rather than to a value that could match a
        // case.
        got = reader.GetType() == chip::TLV::kTLVType_Null ? -1 : (reader.Get(v) == CHIP_NO_ERROR ? v : -3);
        return got == c.expected;
      })) << "mode " << int(c.mode) << " gave " << got;
    }
  });
}

// Removing the fabric tells the host the new count and nothing else.
TEST_F(MatterService, RemovingTheFabricSendsOnlyTheFabricCount) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    // The count for the new fabric must have arrived before the total is taken, or it would be
    // mistaken for a frame that the removal sent.
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeFabricCountUpdate, 2));
    const size_t before = services_test::received(kChannel).size();
    EXPECT_EQ(controller.remove_fabric(), 0);
    // Three updates by now: 0 at start-up, 1 after commissioning, and 0 after the removal.
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeFabricCountUpdate, 3));
    const auto all = services_test::received(kChannel);
    // The total over all types rises by exactly one, which is what rules out any other frame, such
    // as a commissioning status.
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back()[0], MatterIntercomFrameTypeFabricCountUpdate);
    EXPECT_EQ(all.back()[2], 0);
  });
}

// --- Reboots on the same flash image ---------------------------------------

// Sets the light and StartUpOnOff from the host and waits until both are
// stored.
void set_light(bool on, int startup /* -1: null */) {
  ASSERT_TRUE(services_test::send(kChannel, frame(MatterIntercomFrameTypeSwitchState,
                                                  {on ? uint8_t{MatterSwitchStateOn} : uint8_t{MatterSwitchStateOff}})));
  // A negative value stands for null and is sent as MatterSwitchStartupModeLast. The values 0 to 2
  // go out as they are.
  const uint8_t mode = startup < 0 ? uint8_t{MatterSwitchStartupModeLast} : static_cast<uint8_t>(startup);
  ASSERT_TRUE(services_test::send(kChannel, frame(MatterIntercomFrameTypeSwitchStartupMode, {mode})));
  // Both go to the loop in order; a Commission behind them answers once
  // they have run.
  ASSERT_NO_FATAL_FAILURE(open_window());
}

// Gives the light's state as the boot first reported it, before anything the body did could change
// it. Without such a frame it returns 0xFF, which is none of the states the callers expect, so the
// comparison fails.
uint8_t first_switch_state(const BootResult &boot) {
  for (const Bytes &f : boot.frames) {
    if (f[0] == MatterIntercomFrameTypeSwitchState) return f[2];
  }
  return 0xFF;
}

// The fabric and the light's stored state survive a reboot; the boot count
// rises and the unique id stays.
TEST_F(MatterService, ARebootKeepsTheFabricAndTheLightWithANullStartUpOnOff) {
  // The empty image starts this boot on flash of its own. The body runs in the child process, so
  // anything it assigns to captured variables is lost there. What the parent can judge is the
  // BootResult, and the flash in it is what the second boot continues from.
  const BootResult first = boot_in_child(dir_, boot_, {}, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    set_light(true, -1);
  });
  ASSERT_FALSE(first.halted) << first.log;
  // The size is checked here because two empty ids would also compare equal below.
  ASSERT_EQ(first.unique_id.size(), 16u);
  const BootResult second = boot_in_child(dir_, boot_, first.flash, [&] {
    // No window is opened and no PASE runs in this boot. The controller gets its session from the
    // fabric that is already in the flash image.
    world_matter::Controller controller(controller_options());
    EXPECT_EQ(controller.reconnect(), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(controller.invoke(1, OnOff::Id, OnOff::Commands::Toggle::Id).status, Status::Success);
  });
  ASSERT_FALSE(second.halted) << second.log;
  // The frames at indexes 0 and 1 are read next, and the third makes sure that start-up got as far
  // as its last frame.
  ASSERT_GE(second.frames.size(), 3u);
  EXPECT_EQ(second.frames[0][0], MatterIntercomFrameTypeSwitchState);
  // The stored state was on, and a null StartUpOnOff leaves it as it was.
  EXPECT_EQ(second.frames[0][2], MatterSwitchStateOn);
  EXPECT_EQ(second.frames[1][0], MatterIntercomFrameTypeFabricCountUpdate);
  EXPECT_EQ(second.frames[1][2], 1);
  EXPECT_EQ(second.boot_count, first.boot_count + 1);
  EXPECT_EQ(second.unique_id, first.unique_id);
  // The controller's Toggle on the kept fabric.
  EXPECT_EQ(second.frames.back()[0], MatterIntercomFrameTypeSwitchState);
  // The light came up on, so one Toggle turns it off, and that report is the last frame of the
  // boot.
  EXPECT_EQ(second.frames.back()[2], MatterSwitchStateOff);
}

// StartUpOnOff at boot: 0 off, 1 on, 2 toggles the stored value.
TEST_F(MatterService, TheLightAtBootFollowsStartUpOnOff) {
  struct Case {
    bool stored_on;
    int startup;
    uint8_t at_boot;
  };
  // Both values are tried with 2, since a toggle at boot depends on what was stored: on comes up
  // off, and off comes up on. For 0 and 1 the stored value is the opposite of the expected one, so
  // merely keeping it would fail. The last case is null, which keeps the stored off.
  for (const Case c : {Case{true, 0, MatterSwitchStateOff}, Case{false, 1, MatterSwitchStateOn},
                       Case{true, 2, MatterSwitchStateOff}, Case{false, 2, MatterSwitchStateOn},
                       Case{false, -1, MatterSwitchStateOff}}) {
    // Each case begins with an empty image, so nothing carries over from the case before. Five
    // cases with two boots each make ten child processes.
    const BootResult first = boot_in_child(dir_, boot_, {}, [&] { set_light(c.stored_on, c.startup); });
    ASSERT_FALSE(first.halted) << first.log;
    // The body is empty because start-up alone sends the frame that is examined.
    const BootResult second = boot_in_child(dir_, boot_, first.flash, [] {});
    ASSERT_FALSE(second.halted) << second.log;
    EXPECT_EQ(first_switch_state(second), c.at_boot) << "stored " << c.stored_on << " startup " << c.startup;
  }
}

// Reset erases the node's state: the next boot has no fabric and a new
// unique id.
TEST_F(MatterService, ResetErasesTheMatterStateForTheNextBoot) {
  const BootResult first = boot_in_child(dir_, boot_, {}, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    ASSERT_TRUE(services_test::send(kChannel, frame(MatterIntercomFrameTypeReset)));
    // The body must not end before the reset has been taken up, since the flash is captured after
    // the boot. The log line is the sign that the test waits for.
    ASSERT_TRUE(services_test::wait_until([] { return logged("Performing factory reset") > 0; }));
  });
  ASSERT_FALSE(first.halted) << first.log;
  const BootResult second = boot_in_child(dir_, boot_, first.flash, [] {});
  ASSERT_FALSE(second.halted) << second.log;
  // Index 1 is the start-up fabric count, so at least two frames are needed before it can be read.
  ASSERT_GE(second.frames.size(), 2u);
  EXPECT_EQ(second.frames[1][0], MatterIntercomFrameTypeFabricCountUpdate);
  EXPECT_EQ(second.frames[1][2], 0);
  EXPECT_EQ(second.unique_id.size(), 16u);
  // The size check above goes first, so a missing id cannot pass as a different one.
  EXPECT_NE(second.unique_id, first.unique_id);
}

// --- Decisions -------------------------------------------------------------

// No Initialization within 5000 ms: the start fails, but the loop drains
// the events each Wi-Fi change posts (four of 64 places each), so twenty
// changes do not stop the device; a later Initialization starts it.
TEST_F(MatterService, AfterAFailedStartWifiChangesDoNotStopTheDeviceAndALaterInitializationStartsIt) {
  // With this off, the boot neither sends the frame nor waits for BackendReady, so the body starts
  // while the service is still waiting for its host.
  boot_.send_initialization = false;
  run([&] {
    // The limit of 8000 ms leaves room for the full 5000 ms wait of the service and the log line
    // that follows it.
    ASSERT_TRUE(services_test::wait_until([&] { return logged("Failed to start: 0x32") > 0; }, 8000));
    // Twenty changes at four events each make 80, more than the 64 places. The loop gets through
    // if the events are drained while the stack is not started, and it would overflow the queue
    // otherwise.
    for (uint8_t n = 0; n < 20; ++n) {
      // Alternates between 0 and 2, so that each publish differs from the one before it.
      uint8_t state = n % 2 ? 2 : 0;
      vuno_pubsub_publish(matter_device::wifi(), &state);
    }
    EXPECT_EQ(count_of(MatterIntercomFrameTypeBackendReady), 0u);
    ASSERT_TRUE(services_test::send(kChannel, initialization()));
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeBackendReady, 1));
  });
}

// A second Initialization once the stack runs is ignored with a Warn; the
// first declaration stays the one attested.
TEST_F(MatterService, ASecondInitializationIsIgnored) {
  auto out = run([&] {
    // Forty equal bytes are easy to find, and to miss, among the attestation elements. The test
    // looks for both declarations, and just the first may be there.
    const Bytes other(40, 0xEE);
    ASSERT_TRUE(services_test::send(kChannel, initialization(other)));
    // The Commission goes out behind the second Initialization on the same channel. Once its codes
    // are back, the earlier frame has been dealt with and attestation can show which declaration
    // is in force.
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    const Bytes &elements = controller.attestation_elements();
    EXPECT_NE(std::search(elements.begin(), elements.end(), kDeclaration.begin(), kDeclaration.end()), elements.end());
    EXPECT_EQ(std::search(elements.begin(), elements.end(), other.begin(), other.end()), elements.end());
  });
  EXPECT_EQ(services_test::count(out.log, "Initialization frame ignored"), 1u) << out.log;
}

// A declaration length above 512 is refused: nothing starts on it; a
// sound frame afterwards does.
TEST_F(MatterService, ADeclarationLongerThan512BytesIsRefused) {
  boot_.send_initialization = false;
  run([&] {
    // 513 is the first length above the limit. 0xFFFE is the largest that the helper can be told
    // to write, because 0xFFFF is its default and leaves the real length in place. The declaration
    // itself is unchanged in both frames, and just the length field is too large.
    for (uint16_t length : {513, 0xFFFE}) {
      ASSERT_TRUE(services_test::send(kChannel, initialization(kDeclaration, length)));
    }
    // Waiting for both refusals comes first, so that the check for a missing BackendReady is not
    // made before the frames have been handled.
    ASSERT_TRUE(services_test::wait_until([&] { return logged("Initialization refused") == 2; }));
    EXPECT_EQ(count_of(MatterIntercomFrameTypeBackendReady), 0u);
    // Exactly 512 bytes is the largest declaration accepted, so this frame tests the other side of
    // the limit as well as the recovery.
    ASSERT_TRUE(services_test::send(kChannel, initialization(Bytes(512, 0x5C))));
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeBackendReady, 1));
  });
}

// While the service waits for the Initialization frame, a Wi-Fi change
// (whose subscriber takes the stack lock under the "wifi" mutex) goes
// through at once: the wait does not hold the lock.
TEST_F(MatterService, TheWaitForTheHostDoesNotHoldTheStackLock) {
  boot_.send_initialization = false;
  auto out = run([&] {
    // The channel opens just before the wait begins.
    ASSERT_TRUE(services_test::wait_until(device_opened_channel, 3000));
    // If the service held the stack lock while it waited, this publish could not return until the
    // wait had run out, and "Failed to start" would be in the log by then. The check after it
    // relies on that, so it must directly follow the publish.
    uint8_t state = 2;
    vuno_pubsub_publish(matter_device::wifi(), &state);
    // The publish returned while the service still waits for the host.
    EXPECT_EQ(logged("Failed to start"), 0u);
    EXPECT_EQ(count_of(MatterIntercomFrameTypeBackendReady), 0u);
    // This has to go out within the service's 5000 ms wait, so the body does nothing slow before
    // it. The check after the run confirms that the first wait was the one answered.
    ASSERT_TRUE(services_test::send(kChannel, initialization()));
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeBackendReady, 1));
  });
  EXPECT_EQ(services_test::count(out.log, "Failed to start"), 0u);
}

// Frames of the wrong size or of a type the device only sends are
// dropped; the service keeps serving.
TEST_F(MatterService, FramesOutsideTheProtocolAreDropped) {
  auto out = run([&] {
    // One byte short of the 538-byte frame size.
    ASSERT_TRUE(services_test::send(kChannel, Bytes(537, 0)));
    // The first four types are ones the device itself sends, and 9 and 255 belong to no type.
    for (uint8_t type : std::initializer_list<uint8_t>{MatterIntercomFrameTypeBackendReady, MatterIntercomFrameTypePairingCodes,
                                                     MatterIntercomFrameTypeCommissionStatus,
                                                     MatterIntercomFrameTypeFabricCountUpdate, 9, 255}) {
      ASSERT_TRUE(services_test::send(kChannel, frame(type)));
    }
    // Shows that the service still answers, and at the same time makes sure that the frames ahead
    // of the Commission have been read before the log is counted.
    ASSERT_NO_FATAL_FAILURE(open_window());
  });
  // One frame of the wrong size and six of the wrong type make seven.
  EXPECT_EQ(services_test::count(out.log, "dropped"), 7u) << out.log;
}

// The function rewrites its buffer in place, so the buffer must have room for the hyphens as well
// as the digits. Eleven digits grow to 13 characters, and 21 digits grow to 26, or 27 bytes with
// the terminating zero. An empty code stays empty.
TEST(MatterManualCode, HyphenatesElevenAndTwentyOneDigits) {
  struct Case {
    const char *in;
    const char *out;
  };
  for (const Case c : {Case{"12345678901", "1234-567-8901"},
                       Case{"123456789012345678901", "1234-567-8901-234-5678-901"}, Case{"", ""}}) {
    char buffer[MATTER_MANUAL_CODE_SIZE] = {0};
    strcpy(buffer, c.in);
    matter_hyphenate_manual_code(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.out);
  }
}

}  // namespace

namespace {

// --- Peers no one here wrote: matter.js's codecs and openssl ---------------

std::string peer(const std::string &arguments) {
  // The command runs through a shell, so the callers put their arguments in single quotes. The
  // codes passed here hold none of their own: a QR text consists of digits, capitals and a few
  // signs, and a manual code of digits. Standard error is merged in, so that a script which fails
  // shows its reason in the test's message.
  const std::string command =
      "NODE_PATH='" MATTER_PEER_NODE_PATH "' node '" MATTER_PEER_SCRIPT "' " + arguments + " 2>&1";
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  // An empty result makes the callers' searches fail, as the text they look for is not in it.
  if (pipe == nullptr) return output;
  // The size of one read, not a limit on a line: longer lines arrive in pieces and are joined in
  // output.
  char line[1024];
  while (fgets(line, sizeof line, pipe) != nullptr) output += line;
  pclose(pipe);
  return output;
}

// A raw P-256 signature (r || s) as DER.
Bytes der_signature(const Bytes &raw) {
  auto integer = [](const uint8_t *v) {
    // Counts leading zero bytes to drop, as DER wants the shortest form. It stops at a zero whose
    // next byte has its top bit set, since that zero keeps the number positive, and at index 31,
    // so one byte is left even for zero. For example, 00 7F drops one byte, while 00 80 drops
    // none.
    size_t skip = 0;
    while (skip < 31 && v[skip] == 0 && (v[skip + 1] & 0x80) == 0) ++skip;
    Bytes out = {0x02};
    // A first byte of 0x80 or above would read as a negative number, so a zero goes in front. The
    // integer then has 33 content bytes instead of 32.
    const bool pad = (v[skip] & 0x80) != 0;
    out.push_back(static_cast<uint8_t>(32 - skip + (pad ? 1 : 0)));
    if (pad) out.push_back(0);
    out.insert(out.end(), v + skip, v + 32);
    return out;
  };
  const Bytes r = integer(raw.data()), s = integer(raw.data() + 32);
  // An integer takes at most 2 + 33 = 35 bytes, so the sequence holds at most 70. That is below
  // 128, where DER would need a longer length field, so a single length byte is enough.
  Bytes out = {0x30, static_cast<uint8_t>(r.size() + s.size())};
  out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// matter.js decodes the device's codes to the provisioned passcode,
// discriminator, vendor and product; openssl verifies the attestation
// signature with the DAC's key and the DAC's chain to the factory's PAA.
TEST_F(MatterService, ThePairingCodesAndTheAttestationCheckOutWithMatterJsAndOpenssl) {
  struct stat info;
  // The package directory serves as the sign of an installation. A machine without it skips the
  // test, before a device is started, rather than failing it.
  if (stat(MATTER_PEER_NODE_PATH "/@matter/types", &info) != 0) {
    GTEST_SKIP() << "matter.js is not installed (scripts/setup installs it)";
  }
  std::string qr, manual;
  // Filled inside the run and used after it, so the outside tools work on copies and the device
  // need not keep running for them.
  Bytes dac, pai, message, signature;
  auto out = run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    const Bytes codes = frames_of(services_test::received(kChannel), MatterIntercomFrameTypePairingCodes)[0];
    // The assignments to std::string copy the text up to its terminating zero. That is needed
    // because codes is gone when the body ends.
    qr = reinterpret_cast<const char *>(&codes[3]);
    manual = reinterpret_cast<const char *>(&codes[259]);
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    dac = controller.dac();
    pai = controller.pai();
    message = controller.attestation_elements();
    // The device signs the attestation elements followed directly by the session's challenge, so
    // the message to verify is the two joined in that order.
    message.insert(message.end(), controller.attestation_challenge().begin(), controller.attestation_challenge().end());
    signature = controller.attestation_signature();
  });

  const std::string from_qr = peer("qr-decode '" + qr + "'");
  // JSON prints the ids in decimal: 65521 is 0xFFF1 and 32768 is 0x8000, the values that the
  // stack's own parser gave in the earlier test.
  EXPECT_NE(from_qr.find("\"vendorId\":65521"), std::string::npos) << from_qr;
  EXPECT_NE(from_qr.find("\"productId\":32768"), std::string::npos) << from_qr;
  EXPECT_NE(from_qr.find("\"discriminator\":3840"), std::string::npos) << from_qr;
  EXPECT_NE(from_qr.find("\"passcode\":20202021"), std::string::npos) << from_qr;
  std::string digits;
  for (char c : manual) {
    if (c != '-') digits += c;
  }
  const std::string from_manual = peer("manual-decode '" + digits + "'");
  // The upper four bits of 3840, which is 15.
  EXPECT_NE(from_manual.find("\"shortDiscriminator\":15"), std::string::npos) << from_manual;
  EXPECT_NE(from_manual.find("\"passcode\":20202021"), std::string::npos) << from_manual;

  dir_.write("dac.der", dac);
  dir_.write("pai.der", pai);
  dir_.write("message.bin", message);
  // The controller holds the signature as raw r and s, while openssl dgst expects DER.
  dir_.write("signature.der", der_signature(signature));
  std::string log;
  // The commands below work on PEM files, so the three certificates are converted first. These
  // steps are fatal checks, because a missing file would make the later ones fail for a misleading
  // reason.
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in dac.der -out dac.pem", &log)) << log;
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in pai.der -out pai.pem", &log)) << log;
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in pki/paa.der -out paa.pem", &log)) << log;
  // Just the PAA is given as a trust anchor. The PAI is passed as untrusted, so it can link the
  // chain but not vouch for it: the DAC verifies if the PAI signed it and the PAA signed the PAI.
  EXPECT_TRUE(dir_.openssl("verify -CAfile paa.pem -untrusted pai.pem dac.pem", &log)) << log;
  ASSERT_TRUE(dir_.openssl("x509 -in dac.pem -pubkey -noout -out dac-key.pem", &log)) << log;
  EXPECT_TRUE(dir_.openssl("dgst -sha256 -verify dac-key.pem -signature signature.der message.bin", &log)) << log;
  // A changed challenge byte does not verify.
  message.back() ^= 1;
  // The challenge is at the end of the message, so the changed last byte belongs to it. The file
  // must be written again before the next command. Its failure shows that the success above
  // depended on the content and not just on the tools having run.
  dir_.write("message.bin", message);
  EXPECT_FALSE(dir_.openssl("dgst -sha256 -verify dac-key.pem -signature signature.der message.bin", &log)) << log;
}

}  // namespace

namespace {

namespace host_matter = host_intercom::matter;

// The host's typed client against the device: its Initialization starts
// the service, its decoder reads the first three frames and the codes.
TEST_F(MatterService, TheHostClientSpeaksTheServicesFrames) {
  // The client's own frame has to be the one that starts the service, so the boot must not send
  // the default one first.
  boot_.send_initialization = false;
  std::vector<Bytes> frames;
  run([&] {
    const auto init = host_matter::initialization(3, "board rev 3", kDeclaration);
    // The builder returns an empty optional for input that it refuses, so this is checked before
    // the value is taken out.
    ASSERT_TRUE(init.has_value());
    ASSERT_TRUE(services_test::send(kChannel, *init));
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeBackendReady, 1));
    ASSERT_TRUE(services_test::send(kChannel, host_matter::commission()));
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypePairingCodes, 1));
    ASSERT_TRUE(services_test::send(kChannel, host_matter::switch_state(host_matter::SwitchState::On)));
    // The second SwitchState frame, since start-up already reported the light as off.
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeSwitchState, 2));
    frames = services_test::received(kChannel);
  });
  // Three frames from start-up, then the codes, then the light's report.
  ASSERT_EQ(frames.size(), 5u);
  std::vector<host_matter::Message> messages;
  for (const Bytes &f : frames) {
    auto message = host_matter::decode(f);
    ASSERT_TRUE(message.has_value()) << int(f[0]);
    messages.push_back(*message);
  }
  // std::get throws when the variant holds another alternative, so the type is checked fatally
  // before each one.
  ASSERT_TRUE(std::holds_alternative<host_matter::SwitchStateReport>(messages[0]));
  EXPECT_EQ(std::get<host_matter::SwitchStateReport>(messages[0]).state, host_matter::SwitchState::Off);
  ASSERT_TRUE(std::holds_alternative<host_matter::FabricCount>(messages[1]));
  EXPECT_EQ(std::get<host_matter::FabricCount>(messages[1]).count, 0);
  EXPECT_TRUE(std::holds_alternative<host_matter::BackendReady>(messages[2]));
  ASSERT_TRUE(std::holds_alternative<host_matter::PairingCodes>(messages[3]));
  const auto &codes = std::get<host_matter::PairingCodes>(messages[3]);
  EXPECT_TRUE(codes.success);
  EXPECT_EQ(codes.qr_code.rfind("MT:", 0), 0u);
  EXPECT_EQ(codes.manual_code.size(), 13u);
  EXPECT_EQ(host_matter::describe(messages[3]), "manual pairing code " + codes.manual_code + ", QR " + codes.qr_code);
  ASSERT_TRUE(std::holds_alternative<host_matter::SwitchStateReport>(messages[4]));
  EXPECT_EQ(std::get<host_matter::SwitchStateReport>(messages[4]).state, host_matter::SwitchState::On);
}

// What the client refuses to build or to read.
TEST(MatterHostClient, RefusesFramesOutsideTheProtocol) {
  // The two refusals that follow are each one step over a limit: 20 characters of version where 19
  // pass, and 513 bytes of declaration where 512 pass.
  EXPECT_TRUE(host_matter::initialization(1, std::string(19, 'v'), Bytes(512, 1)).has_value());
  EXPECT_FALSE(host_matter::initialization(1, std::string(20, 'v'), Bytes(4, 1)).has_value());
  EXPECT_FALSE(host_matter::initialization(1, "v", Bytes(513, 1)).has_value());
  const auto init = host_matter::initialization(9, "rev", Bytes{0xAA, 0xBB});
  ASSERT_TRUE(init.has_value());
  ASSERT_EQ(init->size(), host_matter::kFrameSize);
  EXPECT_EQ((*init)[2], 9);
  EXPECT_EQ((*init)[3], 'r');
  // The declaration starts at byte 24. Its 512 bytes reach up to 535, so the length follows at 536
  // and 537, low byte first: a length of 2 is stored as 2, 0. That fills the frame's 538 bytes.
  EXPECT_EQ((*init)[24], 0xAA);
  EXPECT_EQ((*init)[536], 2);
  EXPECT_EQ((*init)[537], 0);

  struct Case {
    Bytes payload;
    bool decodes;
  };
  // The bytes after "MT:" are zero, so both texts end inside their fields, and the empty manual
  // code still decodes.
  Bytes codes = frame(MatterIntercomFrameTypePairingCodes, {1, 'M', 'T', ':'});
  Bytes unterminated = codes;
  // Fills the 27 bytes from 259 to 285, room for a 26-character code and its zero. With no zero
  // among them the text has no end inside its field, and the decoder must refuse it rather than
  // read on.
  std::fill(unterminated.begin() + 259, unterminated.begin() + 286, '1');
  // The decoder takes the frames a device sends, so the two types that the host sends are refused.
  // Switch state 3 and commissioning status 4 are out of range, whereas a fabric count is a plain
  // number and 5 passes.
  for (const Case &c : {Case{frame(MatterIntercomFrameTypeBackendReady), true}, Case{codes, true},
                        Case{unterminated, false}, Case{Bytes(537, 0), false},
                        Case{frame(MatterIntercomFrameTypeInitialization), false},
                        Case{frame(MatterIntercomFrameTypeCommission), false},
                        Case{frame(MatterIntercomFrameTypeSwitchState, {3}), false},
                        Case{frame(MatterIntercomFrameTypeCommissionStatus, {4}), false},
                        Case{frame(MatterIntercomFrameTypeFabricCountUpdate, {5}), true}}) {
    // The conditional keeps the message from indexing an empty payload.
    EXPECT_EQ(host_matter::decode(c.payload).has_value(), c.decodes) << int(c.payload.empty() ? 0 : c.payload[0]);
  }
}

}  // namespace

namespace {

// General Diagnostics through the dispatcher: TimeSnapshot answers the
// node's uptime, TestEventTrigger is refused without a test-event key, an
// unknown command is 0x81, and a cluster not routed is 0xC3.
TEST_F(MatterService, GeneralDiagnosticsCommandsAreDispatched) {
  auto out = run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller;
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    namespace GD = chip::app::Clusters::GeneralDiagnostics;
    // The tick is read before the request and again after the answer, so the device's time must
    // lie between the two however long the exchange takes. Both are in milliseconds.
    const uint64_t before = vuno_get_tick();
    const auto snapshot = controller.invoke(0, GD::Id, GD::Commands::TimeSnapshot::Id);
    ASSERT_TRUE(snapshot.has_response);
    EXPECT_EQ(snapshot.response_command, GD::Commands::TimeSnapshotResponse::Id);
    GD::Commands::TimeSnapshotResponse::Type response;
    chip::TLV::TLVReader reader;
    reader.Init(snapshot.response.data(), snapshot.response.size());
    ASSERT_EQ(reader.Next(), CHIP_NO_ERROR);
    ASSERT_EQ(response.Decode(reader), CHIP_NO_ERROR);
    EXPECT_GE(response.systemTimeMs, before);
    EXPECT_LE(response.systemTimeMs, vuno_get_tick());
    // The node reports null for the time of day, and its uptime alone carries a value.
    EXPECT_TRUE(response.posixTimeMs.IsNull());

    Bytes trigger(64);
    chip::TLV::TLVWriter writer;
    writer.Init(trigger.data(), trigger.size());
    GD::Commands::TestEventTrigger::Type fields;
    // The field is a ByteSpan, which points at these bytes and does not copy them. The vector must
    // stay alive until Encode has run.
    const Bytes key(16, 0);
    fields.enableKey = chip::ByteSpan(key.data(), key.size());
    fields.eventTrigger = 1;
    ASSERT_EQ(fields.Encode(writer, chip::TLV::AnonymousTag()), CHIP_NO_ERROR);
    ASSERT_EQ(writer.Finalize(), CHIP_NO_ERROR);
    // Cut to what was written, so that the unused rest of the buffer is not sent as part of the
    // command.
    trigger.resize(writer.GetLengthWritten());
    struct Case {
      chip::ClusterId cluster;
      chip::CommandId command;
      Bytes fields;
      Status status;
    };
    // The first two cases share a command: with complete fields it gets as far as the key and is
    // refused there, and without fields it already fails to decode. The other two stop earlier
    // still, at the command id and at the cluster id.
    for (const Case &c : {Case{GD::Id, GD::Commands::TestEventTrigger::Id, trigger, Status::ConstraintError},
                          Case{GD::Id, GD::Commands::TestEventTrigger::Id, world_matter::Controller::empty_fields(),
                               Status::InvalidCommand},
                          Case{GD::Id, 0x05, world_matter::Controller::empty_fields(), Status::UnsupportedCommand},
                          Case{0x0008, 0x00, world_matter::Controller::empty_fields(), Status::UnsupportedCluster}}) {
      // The cluster that is not routed is addressed on endpoint 1, and General Diagnostics on the
      // root endpoint 0.
      EXPECT_EQ(controller.invoke(c.cluster == 0x0008 ? 1 : 0, c.cluster, c.command, c.fields).status, c.status)
          << std::hex << c.cluster << "/" << c.command;
    }
  });
}

}  // namespace

namespace {

// Encodes an OpenCommissioningWindow request. The spans in it borrow from the two arguments, which
// outlive the call to Encode. The result is trimmed to the bytes written, ready to be passed to
// invoke.
Bytes open_window_fields(uint16_t timeout, const Bytes &verifier, const Bytes &salt) {
  namespace AC = chip::app::Clusters::AdministratorCommissioning;
  AC::Commands::OpenCommissioningWindow::Type fields;
  fields.commissioningTimeout = timeout;
  fields.PAKEPasscodeVerifier = chip::ByteSpan(verifier.data(), verifier.size());
  fields.discriminator = 0x123;
  // This must be the count the verifier was computed with. A commissioner derives its secret from
  // the iterations and salt of the window, so a different number here would make even the right
  // passcode fail.
  fields.iterations = kVerifierIterations;
  fields.salt = chip::ByteSpan(salt.data(), salt.size());
  // A verifier of 97 bytes and a salt of 16 take 113, and the remaining fields and tags are a few
  // bytes each, so 256 leaves ample room.
  Bytes out(256);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  (void)fields.Encode(writer, chip::TLV::AnonymousTag());
  (void)writer.Finalize();
  out.resize(writer.GetLengthWritten());
  return out;
}

// An administrator opens a window for its own passcode: a second
// commissioner's PASE runs with it; Busy while it is open; revoking closes
// it; without a window, WindowNotOpen.
TEST_F(MatterService, AnAdministratorOpensAndRevokesAWindowForItsOwnPasscode) {
  run([&] {
    namespace AC = chip::app::Clusters::AdministratorCommissioning;
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller admin(controller_options());
    ASSERT_EQ(admin.commission(kPasscode), CHIP_NO_ERROR) << admin.error();
    // Commissioning has already closed the window that the host opened, so there is nothing to
    // revoke. The refusal is a general Failure with the cluster's own code beside it.
    const auto revoke_none = admin.invoke(0, AC::Id, AC::Commands::RevokeCommissioning::Id);
    EXPECT_EQ(revoke_none.status, Status::Failure);
    EXPECT_EQ(revoke_none.cluster_status, static_cast<int>(AC::StatusCode::kWindowNotOpen));

    // Differs from the provisioned passcode, so the PASE attempts below can tell which of the two
    // the window accepts.
    constexpr uint32_t kOwnPasscode = 12345679;
    const Bytes salt(16, 0x42);
    const Bytes serialized = passcode_verifier(kOwnPasscode, salt);
    ASSERT_FALSE(serialized.empty());

    // One second under the shortest accepted timeout of 180. Neither this request nor the next
    // opens a window, otherwise the valid one after them would be answered with Busy.
    EXPECT_EQ(admin.invoke(0, AC::Id, AC::Commands::OpenCommissioningWindow::Id,
                           open_window_fields(179, serialized, salt)).status,
              Status::InvalidCommand);
    // A verifier is 32 bytes of w0 and 65 bytes of L, 97 in all, so 96 is one byte short.
    const auto bad = admin.invoke(0, AC::Id, AC::Commands::OpenCommissioningWindow::Id,
                                  open_window_fields(180, Bytes(96, 1), salt));
    EXPECT_EQ(bad.cluster_status, static_cast<int>(AC::StatusCode::kPAKEParameterError));
    EXPECT_EQ(admin.invoke(0, AC::Id, AC::Commands::OpenCommissioningWindow::Id,
                           open_window_fields(180, serialized, salt)).status,
              Status::Success);
    const auto busy = admin.invoke(0, AC::Id, AC::Commands::OpenCommissioningWindow::Id,
                                   open_window_fields(180, serialized, salt));
    EXPECT_EQ(busy.cluster_status, static_cast<int>(AC::StatusCode::kBusy));

    // A commissioner without a fabric, standing for another administrator's. It first shows that
    // the provisioned passcode does not work in this window, then that the window's own one does,
    // and after the revocation that the same passcode is refused again.
    world_matter::Controller second;
    EXPECT_NE(second.pase(kPasscode), CHIP_NO_ERROR);
    EXPECT_EQ(second.pase(kOwnPasscode), CHIP_NO_ERROR) << second.error();
    EXPECT_EQ(admin.invoke(0, AC::Id, AC::Commands::RevokeCommissioning::Id).status, Status::Success);
    EXPECT_NE(second.pase(kOwnPasscode), CHIP_NO_ERROR);
  });
}

}  // namespace

namespace {

namespace BI = chip::app::Clusters::BasicInformation;
namespace GD = chip::app::Clusters::GeneralDiagnostics;
namespace AC = chip::app::Clusters::AdministratorCommissioning;

// Puts provider texts into the form that describe_value gives to strings, so that both sides
// compare as plain text.
std::string quoted(const char *text) { return "\"" + std::string(text) + "\""; }

// What the providers hold, read on the loop as the cluster code reads them.
struct ProvidedValues {
  // Maps a cluster and attribute to the text that a read should yield, or to "error" where the
  // provider's getter failed.
  std::map<std::pair<chip::ClusterId, chip::AttributeId>, std::string> expected;
};

// Runs its getters on the loop through run_on_loop and fills a local by reference, which works
// because the call returns after the lambda has run.
ProvidedValues provided_values() {
  ProvidedValues values;
  world_matter::Controller::run_on_loop([&] {
    chip::DeviceLayer::DeviceInstanceInfoProvider &info = *chip::DeviceLayer::GetDeviceInstanceInfoProvider();
    chip::DeviceLayer::ConfigurationManager &config = chip::DeviceLayer::ConfigurationMgr();
    auto &e = values.expected;
    char text[300] = {0};
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint8_t u8 = 0;
    // The getter stands in the argument list, so it has filled text before this body reads it.
    // That is what lets one buffer serve all the strings.
    auto text_of = [&](chip::AttributeId id, CHIP_ERROR err) {
      e[{BI::Id, id}] = err == CHIP_NO_ERROR ? quoted(text) : "error";
    };
    text_of(BI::Attributes::VendorName::Id, info.GetVendorName(text, sizeof text));
    text_of(BI::Attributes::ProductName::Id, info.GetProductName(text, sizeof text));
    text_of(BI::Attributes::HardwareVersionString::Id, info.GetHardwareVersionString(text, sizeof text));
    text_of(BI::Attributes::SoftwareVersionString::Id, config.GetSoftwareVersionString(text, sizeof text));
    text_of(BI::Attributes::PartNumber::Id, info.GetPartNumber(text, sizeof text));
    text_of(BI::Attributes::ProductURL::Id, info.GetProductURL(text, sizeof text));
    text_of(BI::Attributes::ProductLabel::Id, info.GetProductLabel(text, sizeof text));
    text_of(BI::Attributes::SerialNumber::Id, info.GetSerialNumber(text, sizeof text));
    text_of(BI::Attributes::UniqueID::Id, config.GetUniqueId(text, sizeof text));
    e[{BI::Id, BI::Attributes::VendorID::Id}] = info.GetVendorId(u16) == CHIP_NO_ERROR ? std::to_string(u16) : "error";
    e[{BI::Id, BI::Attributes::ProductID::Id}] = info.GetProductId(u16) == CHIP_NO_ERROR ? std::to_string(u16) : "error";
    e[{BI::Id, BI::Attributes::HardwareVersion::Id}] =
        info.GetHardwareVersion(u16) == CHIP_NO_ERROR ? std::to_string(u16) : "error";
    e[{BI::Id, BI::Attributes::SoftwareVersion::Id}] =
        config.GetSoftwareVersion(u32) == CHIP_NO_ERROR ? std::to_string(u32) : "error";
    uint16_t year = 0;
    uint8_t month = 0, day = 0;
    // The date becomes eight digits, for example 2024, 3, 7 as "20240307". A failed getter leaves
    // no entry at all here, unlike the others, so the test asks separately whether the entry
    // exists.
    if (info.GetManufacturingDate(year, month, day) == CHIP_NO_ERROR) {
      snprintf(text, sizeof text, "%04u%02u%02u", unsigned{year}, unsigned{month}, unsigned{day});
      e[{BI::Id, BI::Attributes::ManufacturingDate::Id}] = quoted(text);
    }
    // An 8-bit value is promoted to int by std::to_string and so printed as a number, not as a
    // character.
    e[{GC::Id, GC::Attributes::RegulatoryConfig::Id}] =
        config.GetRegulatoryLocation(u8) == CHIP_NO_ERROR ? std::to_string(u8) : "error";
    e[{GC::Id, GC::Attributes::LocationCapability::Id}] =
        config.GetLocationCapability(u8) == CHIP_NO_ERROR ? std::to_string(u8) : "error";
    chip::DeviceLayer::DiagnosticDataProvider &diagnostics = chip::DeviceLayer::GetDiagnosticDataProvider();
    e[{GD::Id, GD::Attributes::RebootCount::Id}] =
        diagnostics.GetRebootCount(u16) == CHIP_NO_ERROR ? std::to_string(u16) : "error";
  });
  return values;
}

// Reads from the root endpoint. A refused read comes back as text with its status, so a mismatch
// names the cause and cannot be confused with a value.
std::string read_text(world_matter::Controller &controller, chip::ClusterId cluster, chip::AttributeId attribute) {
  Bytes value;
  const Status status = controller.read(0, cluster, attribute, &value);
  if (status != Status::Success) return "status " + std::to_string(static_cast<int>(status));
  return world_matter::describe_value(value);
}

// After commissioning the controller reads the root endpoint's attributes
// that the providers and the server's state answer, each as the provider
// or the server holds it.
TEST_F(MatterService, TheControllerReadsTheProvidedAttributesOfTheRootEndpoint) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    // The host's Commission opened a basic window.
    EXPECT_EQ(read_text(controller, AC::Id, AC::Attributes::WindowStatus::Id), "2");
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.add_noc(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.complete(), CHIP_NO_ERROR) << controller.error();

    // Collected after commissioning and directly before the reads, so that both sides describe the
    // same state of the device.
    const ProvidedValues provided = provided_values();
    for (const auto &[path, expected] : provided.expected) {
      // Checked on its own so that a failing provider is reported as such, and not just as a
      // difference between two texts.
      EXPECT_NE(expected, "error") << std::hex << path.first << "/" << path.second;
      EXPECT_EQ(read_text(controller, path.first, path.second), expected) << std::hex << path.first << "/" << path.second;
    }
    // The loop above walks the entries that exist, so a missing date would go unnoticed without
    // this.
    EXPECT_EQ(provided.expected.count({BI::Id, BI::Attributes::ManufacturingDate::Id}), 1u);
    // Sixteen characters and the two quotation marks around them.
    EXPECT_EQ(read_text(controller, BI::Id, BI::Attributes::UniqueID::Id).size(), 16u + 2u);
    // Values that come from no provider getter above, written as describe_value prints them: texts
    // in quotation marks, null as a word, and structures as hex after "TLV".
    struct Fixed {
      chip::ClusterId cluster;
      chip::AttributeId attribute;
      const char *value;
    };
    for (const Fixed &f : {
             Fixed{BI::Id, BI::Attributes::DataModelRevision::Id, "17"},
             Fixed{BI::Id, BI::Attributes::Location::Id, "\"XX\""},
             // CASE sessions 3 and subscriptions 3 per fabric.
             Fixed{BI::Id, BI::Attributes::CapabilityMinima::Id, "TLV 1524000324010318"},
             Fixed{BI::Id, BI::Attributes::MatterReleaseVersion::Id, "16973824"},
             Fixed{BI::Id, BI::Attributes::MaxPathsPerInvoke::Id, "1"},
             // Fail-safe 60 s, at most 900 s in all.
             Fixed{GC::Id, GC::Attributes::BasicCommissioningInfo::Id, "TLV 1524003C2501840318"},
             Fixed{GC::Id, GC::Attributes::SupportsConcurrentConnection::Id, "true"},
             Fixed{GD::Id, GD::Attributes::TestEventTriggersEnabled::Id, "false"},
             Fixed{GD::Id, 0xFFFC, "0"},
             Fixed{GD::Id, 0xFFFD, "2"},
             // Commissioning complete closed the window.
             Fixed{AC::Id, AC::Attributes::WindowStatus::Id, "0"},
             Fixed{AC::Id, AC::Attributes::AdminFabricIndex::Id, "null"},
             Fixed{AC::Id, AC::Attributes::AdminVendorId::Id, "null"},
         }) {
      EXPECT_EQ(read_text(controller, f.cluster, f.attribute), f.value) << std::hex << f.cluster << "/" << f.attribute;
    }
    // The node's time since boot, in seconds.
    const uint64_t before = vuno_get_tick() / 1000;
    Bytes up;
    ASSERT_EQ(controller.read(0, GD::Id, GD::Attributes::UpTime::Id, &up), Status::Success);
    // The uptime is printed as plain digits. It is compared in whole seconds, and since the ticks
    // on either side are rounded down the same way, a read that crosses a second still falls
    // between them.
    const uint64_t seconds = std::stoull(world_matter::describe_value(up));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, vuno_get_tick() / 1000);
  });
}

// Location is the configuration manager's country code: two characters.
TEST_F(MatterService, LocationIsWrittenAsATwoCharacterCountryCode) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(controller_options());
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    struct Case {
      const char *value;
      Status status;
      const char *reads;
    };
    // The refused writes come after a successful one, so reading "DE" back shows that they left
    // the stored code alone. "USA" and the empty text have the wrong length, and 7 is not a text
    // at all. The last case shows that writing still works after the refusals.
    for (const Case &c : {Case{"\"DE\"", Status::Success, "\"DE\""}, Case{"\"USA\"", Status::ConstraintError, "\"DE\""},
                          Case{"\"\"", Status::ConstraintError, "\"DE\""}, Case{"7", Status::InvalidDataType, "\"DE\""},
                          Case{"\"FR\"", Status::Success, "\"FR\""}}) {
      Bytes tlv;
      ASSERT_TRUE(world_matter::encode_value(c.value, &tlv)) << c.value;
      EXPECT_EQ(controller.write(0, BI::Id, BI::Attributes::Location::Id, tlv), c.status) << c.value;
      EXPECT_EQ(read_text(controller, BI::Id, BI::Attributes::Location::Id), c.reads) << c.value;
    }
    // Two characters and a terminating zero.
    char code[3] = {0};
    size_t length = 0;
    world_matter::Controller::run_on_loop(
        [&] { (void)chip::DeviceLayer::ConfigurationMgr().GetCountryCode(code, sizeof code, length); });
    EXPECT_EQ(std::string(code, length), "FR");
  });
}

// An administrator's window names its fabric and vendor until it closes.
TEST_F(MatterService, AnAdministratorsWindowNamesItsFabricAndVendor) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller admin(controller_options());
    ASSERT_EQ(admin.commission(kPasscode), CHIP_NO_ERROR) << admin.error();
    const Bytes salt(16, 0x42);
    const Bytes serialized = passcode_verifier(12345679, salt);
    ASSERT_FALSE(serialized.empty());
    ASSERT_EQ(admin.invoke(0, AC::Id, AC::Commands::OpenCommissioningWindow::Id,
                           open_window_fields(180, serialized, salt)).status,
              Status::Success);
    // The expected vendor is taken from the server's own fabric table, on the loop that owns the
    // table. The lookup has an entry to return because this administrator has just been
    // commissioned.
    chip::VendorId vendor = 0;
    world_matter::Controller::run_on_loop([&] {
      vendor = chip::Server::GetInstance().GetFabricTable().FindFabricWithIndex(admin.fabric_index())->vendorId;
    });
    // "1" is an administrator's window with its own verifier, as against "2" for the basic window
    // that the host opens and "0" for none.
    EXPECT_EQ(read_text(admin, AC::Id, AC::Attributes::WindowStatus::Id), "1");
    EXPECT_EQ(read_text(admin, AC::Id, AC::Attributes::AdminFabricIndex::Id), std::to_string(admin.fabric_index()));
    EXPECT_EQ(read_text(admin, AC::Id, AC::Attributes::AdminVendorId::Id), std::to_string(vendor));
    // The revocation must succeed before the reads that follow, which show the status and both
    // names going back together.
    ASSERT_EQ(admin.invoke(0, AC::Id, AC::Commands::RevokeCommissioning::Id).status, Status::Success);
    EXPECT_EQ(read_text(admin, AC::Id, AC::Attributes::WindowStatus::Id), "0");
    EXPECT_EQ(read_text(admin, AC::Id, AC::Attributes::AdminFabricIndex::Id), "null");
    EXPECT_EQ(read_text(admin, AC::Id, AC::Attributes::AdminVendorId::Id), "null");
  });
}

}  // namespace
