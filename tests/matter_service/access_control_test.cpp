// The Access Control cluster through the simulated controller on the
// running device: the entry commissioning gives the administrator, the
// limits, writes checked against the rules as a whole, what the entries
// let each node of the fabric do, the entries per fabric and with their
// fabric's removal, across reboots and after a reset.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "matter/app/cluster_ids.h"
#include "matter/tlv/tlv.h"
#include "matter_device.h"
#include "matter_srv.h"
#include "provisioned_device.h"
#include "services_fixture.h"
#include "world/matter_acl.h"
#include "world/matter_controller.h"

namespace {

using chip::Protocols::InteractionModel::Status;
using matter_device::boot_in_child;
using matter_device::BootResult;
using matter_device::kPasscode;
using matter_device::open_window;
using services_test::Bytes;
using world_matter::AclEntry;
using world_matter::AclTarget;
using world_matter::describe_acl;
namespace acl = world_matter::acl;
namespace AC = chip::app::Clusters::AccessControl;
namespace OnOff = chip::app::Clusters::OnOff;
namespace Identify = chip::app::Clusters::Identify;
namespace Basic = chip::app::Clusters::BasicInformation;
namespace Descriptor = chip::app::Clusters::Descriptor;

// The node id the administrator controllers use on fabric 1. AddNOC's case-admin subject is
// expected to be this same number, so an entry read back can be compared with admin_entry(kAdmin,
// ...).
constexpr chip::NodeId kAdmin = 112233;
// The device type the target tests use. The node must carry it on endpoint 1 and not on endpoint
// 0, or the cases of node 0x1002 below would come out differently.
constexpr uint32_t kOnOffLight = 0x0100;

// The entry AddNOC's case-admin subject gives.
AclEntry admin_entry(chip::NodeId subject, uint8_t fabric) {
  // The fields not set here keep their AclEntry defaults, and entries are compared as a whole, so
  // a read entry with any target or another authentication mode would not match. Callers pass 0 as
  // the fabric in lists they write, because the node puts its own index there, and the real index
  // in lists they expect back.
  AclEntry e;
  e.privilege = acl::kAdminister;
  e.subjects = {subject};
  e.fabric_index = fabric;
  return e;
}

// A single unsigned value as an attribute write carries it.
Bytes number(uint64_t value) {
  // Room enough for one anonymous value: a control byte and at most eight bytes of number. The
  // resize below trims the buffer to what was written, so no zero bytes trail the value in the
  // write request.
  Bytes out(16);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  EXPECT_EQ(writer.Put(chip::TLV::AnonymousTag(), value), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Finalize(), CHIP_NO_ERROR);
  out.resize(writer.GetLengthWritten());
  return out;
}

// A refused read is reported but does not stop the test, and the list then stays as the controller
// left it. An expected refusal must call the controller's own read_acl instead, as the checks
// after the empty write do.
std::vector<AclEntry> read_acl(world_matter::Controller &controller) {
  std::vector<AclEntry> entries;
  EXPECT_EQ(controller.read_acl(&entries), Status::Success);
  return entries;
}

class MatterAccessControl : public matter_device::ProvisionedDevice {
 protected:
  // Fabric id and node id are what tells one simulated controller from another. Two controllers
  // with the same fabric id and different node ids act as two nodes of one fabric, which is how
  // the tests below reconnect as ordinary nodes without commissioning again.
  static world_matter::ControllerOptions options(uint64_t fabric, chip::NodeId node) {
    world_matter::ControllerOptions o;
    o.fabric_id = fabric;
    o.node_id = node;
    return o;
  }
};

// Before AddNOC the PASE session has no fabric to hold entries; AddNOC
// gives its case-admin subject Administer, which the commissioner reads
// over PASE and then over CASE; the limits and the revision; Extension is
// not an attribute of this node.
TEST_F(MatterAccessControl, CommissioningGivesTheAdministratorItsEntry) {
  run([&] {
    // A fatal assertion inside open_window() returns from that helper alone. The wrapper turns it
    // into a return from this body too, so nothing goes on without a window.
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(1, kAdmin));
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(read_acl(controller), std::vector<AclEntry>{});
    // The same entry is accepted after commissioning in later tests, so the refusal here comes
    // from the session having no fabric and not from what the list holds.
    EXPECT_EQ(controller.write_acl({admin_entry(kAdmin, 0)}), Status::UnsupportedAccess);
    // Commissioning is done step by step, not with commission(), so that the list can be read
    // between AddNOC and CommissioningComplete. The steps depend on each other: the fail-safe must
    // be armed before the CSR and AddNOC.
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.add_noc(), CHIP_NO_ERROR) << controller.error();
    // The index is known once add_noc() has succeeded, so it cannot be taken earlier.
    const uint8_t fabric = controller.fabric_index();
    // Still the PASE session, and nothing is committed yet: the entry is in force from AddNOC on,
    // not from CommissioningComplete.
    EXPECT_EQ(read_acl(controller), std::vector<AclEntry>{admin_entry(kAdmin, fabric)});
    ASSERT_EQ(controller.complete(), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(read_acl(controller), std::vector<AclEntry>{admin_entry(kAdmin, fabric)});

    // The value counts for Status::Success alone; for any other status the loop stops before
    // decoding, and the 0 is a filler.
    struct Case {
      chip::AttributeId attribute;
      Status status;
      uint64_t value;
    };
    // The three limits are the ones the next test writes up to: 4 entries, 4 subjects and 3
    // targets are accepted there, while 5, 5 and 4 are refused.
    for (const Case c : {Case{AC::Attributes::SubjectsPerAccessControlEntry::Id, Status::Success, 4},
                         Case{AC::Attributes::TargetsPerAccessControlEntry::Id, Status::Success, 3},
                         Case{AC::Attributes::AccessControlEntriesPerFabric::Id, Status::Success, 4},
                         Case{0xFFFD, Status::Success, 1}, Case{0xFFFC, Status::Success, 0},
                         Case{AC::Attributes::Extension::Id, Status::UnsupportedAttribute, 0}}) {
      Bytes tlv;
      ASSERT_EQ(controller.read(0, AC::Id, c.attribute, &tlv), c.status) << std::hex << c.attribute;
      if (c.status != Status::Success) continue;
      chip::TLV::TLVReader reader;
      reader.Init(tlv.data(), tlv.size());
      uint64_t value = 0;
      // The reader starts before the first element, so Next() has to succeed before Get() has a
      // value to read.
      ASSERT_EQ(reader.Next(), CHIP_NO_ERROR);
      ASSERT_EQ(reader.Get(value), CHIP_NO_ERROR);
      EXPECT_EQ(value, c.value) << std::hex << c.attribute;
    }
  });
}

// Each refused write leaves the list as it was; an accepted one replaces
// it whole, at the limits, with the writer's fabric index in place of the
// one written; an empty list takes the writer's own access away.
TEST_F(MatterAccessControl, WritesAreCheckedAsAWholeAgainstTheRulesAndTheLimits) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(1, kAdmin));
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    const uint8_t fabric = controller.fabric_index();
    // What each refused write must leave behind: the single entry commissioning gave.
    const std::vector<AclEntry> before = {admin_entry(kAdmin, fabric)};

    // Builds a list of two entries: the administrator's, then an Operate entry for node 0x1001
    // that would be valid, with one thing changed by the caller. The refusal can therefore be put
    // down to that change. The administrator's entry comes along so that even a list accepted by
    // mistake would leave the writer its access for the cases that follow.
    auto with = [&](auto change) {
      AclEntry e;
      e.privilege = acl::kOperate;
      e.subjects = {0x1001};
      change(e);
      return std::vector<AclEntry>{admin_entry(kAdmin, fabric), e};
    };
    const AclTarget all_null;
    // Each of the two fields is accepted alone in the full list further down; it is the pair in
    // one target that is refused.
    AclTarget endpoint_and_type;
    endpoint_and_type.endpoint = 1;
    endpoint_and_type.device_type = kOnOffLight;
    AclTarget bad_cluster;
    bad_cluster.cluster = 0x8000;
    AclTarget bad_type;
    bad_type.device_type = 0xC000;
    AclTarget on_off;
    // A valid target. Four copies of it make a list wrong in its length alone, one past the limit
    // of 3.
    on_off.cluster = OnOff::Id;
    struct Case {
      const char *what;
      std::vector<AclEntry> entries;
      Status status;
    };
    // Two kinds of refusal: a list too long in entries, subjects or targets gives
    // ResourceExhausted, while a value or combination the rules forbid gives ConstraintError. Each
    // row should break one rule only, or its status would no longer show which check answered.
    const Case refused[] = {
        {"five entries", std::vector<AclEntry>(5, admin_entry(kAdmin, fabric)), Status::ResourceExhausted},
        {"five subjects", with([](AclEntry &e) { e.subjects = {1, 2, 3, 4, 5}; }), Status::ResourceExhausted},
        {"four targets", with([&](AclEntry &e) { e.targets = {on_off, on_off, on_off, on_off}; }),
         Status::ResourceExhausted},
        {"privilege 0", with([](AclEntry &e) { e.privilege = 0; }), Status::ConstraintError},
        {"privilege 6", with([](AclEntry &e) { e.privilege = 6; }), Status::ConstraintError},
        {"mode PASE", with([](AclEntry &e) { e.auth_mode = acl::kPase; }), Status::ConstraintError},
        {"mode 4", with([](AclEntry &e) { e.auth_mode = 4; }), Status::ConstraintError},
        {"a group administers",
         with([](AclEntry &e) {
           // Group 7 lies within the ids accepted below (1 and 0xFFFF both pass), and a group
           // entry with Operate passes too, so what is refused is Administer given to a group.
           e.auth_mode = acl::kGroup;
           e.privilege = acl::kAdminister;
           e.subjects = {7};
         }),
         Status::ConstraintError},
        {"node id 0", with([](AclEntry &e) { e.subjects = {0}; }), Status::ConstraintError},
        {"a group's node id", with([](AclEntry &e) { e.subjects = {0xFFFFFFFFFFFF0001ull}; }), Status::ConstraintError},
        {"a tag of version 0", with([](AclEntry &e) { e.subjects = {0xFFFFFFFD00010000ull}; }), Status::ConstraintError},
        {"group id 0", with([](AclEntry &e) {
           e.auth_mode = acl::kGroup;
           e.subjects = {0};
         }),
         Status::ConstraintError},
        {"group id past 16 bits", with([](AclEntry &e) {
           // 0x10000 is 65536, the first number that does not fit 16 bits. Its neighbour 0xFFFF is
           // accepted in the group entry below.
           e.auth_mode = acl::kGroup;
           e.subjects = {0x10000};
         }),
         Status::ConstraintError},
        {"a target of nulls", with([&](AclEntry &e) { e.targets = {all_null}; }), Status::ConstraintError},
        {"endpoint and device type", with([&](AclEntry &e) { e.targets = {endpoint_and_type}; }),
         Status::ConstraintError},
        {"cluster 0x8000", with([&](AclEntry &e) { e.targets = {bad_cluster}; }), Status::ConstraintError},
        {"device type 0xC000", with([&](AclEntry &e) { e.targets = {bad_type}; }), Status::ConstraintError},
    };
    // The list is read back after every case, not once at the end, so that a change shows up under
    // the name of the write that made it.
    for (const Case &c : refused) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(controller.write_acl(c.entries), c.status);
      EXPECT_EQ(read_acl(controller), before) << describe_acl(read_acl(controller));
    }
    // These go through the plain attribute write because write_acl() takes AclEntry values, which
    // cannot express a list of the wrong shape. Data that does not decode as entries is answered
    // with InvalidDataType, apart from the ConstraintError of entries that decode but break a
    // rule.
    for (const Bytes &malformed : {number(5), Bytes{0x16, 0x04, 0x05, 0x18}, Bytes{0x16, 0x15, 0x2C, 0x01, 0x01, 'a', 0x18, 0x18}}) {
      EXPECT_EQ(controller.write(0, AC::Id, AC::Attributes::Acl::Id, malformed), Status::InvalidDataType);
    }
    EXPECT_EQ(read_acl(controller), before);

    // At every limit; the fabric index written is not the one kept.
    AclEntry full;
    full.privilege = acl::kManage;
    full.subjects = {0x1001, 0x1002, 0xFFFFFFFD00010001ull, 0xFFFFFFEFFFFFFFFFull};
    AclTarget endpoint, type;
    endpoint.endpoint = 1;
    // Unlike endpoint with device type, a device type together with a cluster is an allowed pair.
    type.device_type = kOnOffLight;
    type.cluster = Identify::Id;
    full.targets = {on_off, endpoint, type};
    // A made-up index. The loop after the write replaces it with the fabric's real one before
    // comparing, so a node that stored the 7 would fail the test.
    full.fabric_index = 7;
    AclEntry group;
    group.auth_mode = acl::kGroup;
    group.privilege = acl::kOperate;
    // The lowest and the highest group id, the counterparts of the refused 0 and 0x10000.
    group.subjects = {1, 0xFFFF};
    AclEntry everyone;
    // No subjects and the default privilege: an entry without subjects is valid and stands for
    // every node of the fabric.
    everyone.targets = {endpoint};
    // Four entries, the full count. The administrator's own must be among them, since the list
    // replaces the old one and the read that follows needs Administer.
    std::vector<AclEntry> written = {admin_entry(kAdmin, 0), full, group, everyone};
    ASSERT_EQ(controller.write_acl(written), Status::Success);
    for (AclEntry &e : written) e.fabric_index = fabric;
    EXPECT_EQ(read_acl(controller), written) << describe_acl(read_acl(controller));

    // The writer no longer holds anything.
    EXPECT_EQ(controller.write_acl({}), Status::Success);
    std::vector<AclEntry> none;
    // The empty write was itself allowed, as it was judged by the entries in force before it. From
    // then on the same session is refused, for the list and for a plain Toggle alike, so access is
    // looked up per request and not fixed when the session opens.
    EXPECT_EQ(controller.read_acl(&none), Status::UnsupportedAccess);
    EXPECT_EQ(controller.invoke(1, OnOff::Id, OnOff::Commands::Toggle::Id).status, Status::UnsupportedAccess);
  });
}

// What the entries let each node of the fabric do, by privilege, subject
// and target (cluster, endpoint, device type).
TEST_F(MatterAccessControl, TheEntriesDecideWhatEachNodeOfTheFabricMayDo) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller admin(options(1, kAdmin));
    ASSERT_EQ(admin.commission(kPasscode), CHIP_NO_ERROR) << admin.error();
    AclTarget light_endpoint, on_off_light, descriptor;
    light_endpoint.endpoint = 1;
    on_off_light.device_type = kOnOffLight;
    descriptor.cluster = Descriptor::Id;
    AclEntry operate, manage, view;
    // The three entries grant by three kinds of target: node 0x1001 by endpoint, node 0x1002 by
    // device type, and any node by cluster. A case that passes can so be traced to one entry.
    operate.privilege = acl::kOperate;
    operate.subjects = {0x1001};
    operate.targets = {light_endpoint};
    manage.privilege = acl::kManage;
    manage.subjects = {0x1002};
    manage.targets = {on_off_light};
    view.targets = {descriptor};  // every node of the fabric
    ASSERT_EQ(admin.write_acl({admin_entry(kAdmin, 0), operate, manage, view}), Status::Success);

    enum Action { kRead, kWrite, kInvoke };
    struct Case {
      chip::NodeId node;
      Action action;
      chip::EndpointId endpoint;
      chip::ClusterId cluster;
      uint32_t id;
      Status status;
    };
    // Traced by node: 0x1001 may Toggle on endpoint 1, but Identify and the StartUpOnOff write
    // need the Manage that 0x1002 has, and endpoint 0 is outside its target. 0x1002 is matched by
    // device type, which endpoint 0 lacks, so VendorID is refused. The entry without subjects lets
    // all three read Descriptor, and is the only one that helps 0x1003.
    const Case cases[] = {
        {0x1001, kInvoke, 1, OnOff::Id, OnOff::Commands::Toggle::Id, Status::Success},
        {0x1001, kRead, 1, OnOff::Id, OnOff::Attributes::OnOff::Id, Status::Success},
        {0x1001, kInvoke, 1, Identify::Id, Identify::Commands::Identify::Id, Status::UnsupportedAccess},
        {0x1001, kWrite, 1, OnOff::Id, OnOff::Attributes::StartUpOnOff::Id, Status::UnsupportedAccess},
        {0x1001, kRead, 0, Basic::Id, Basic::Attributes::VendorID::Id, Status::UnsupportedAccess},
        {0x1001, kRead, 0, Descriptor::Id, Descriptor::Attributes::DeviceTypeList::Id, Status::Success},
        {0x1001, kRead, 0, AC::Id, AC::Attributes::Acl::Id, Status::UnsupportedAccess},
        {0x1002, kInvoke, 1, Identify::Id, Identify::Commands::Identify::Id, Status::Success},
        {0x1002, kWrite, 1, OnOff::Id, OnOff::Attributes::StartUpOnOff::Id, Status::Success},
        {0x1002, kRead, 0, Basic::Id, Basic::Attributes::VendorID::Id, Status::UnsupportedAccess},
        {0x1002, kWrite, 0, AC::Id, AC::Attributes::Acl::Id, Status::UnsupportedAccess},
        {0x1003, kRead, 0, Descriptor::Id, Descriptor::Attributes::DeviceTypeList::Id, Status::Success},
        {0x1003, kRead, 1, Descriptor::Id, Descriptor::Attributes::DeviceTypeList::Id, Status::Success},
        {0x1003, kRead, 1, OnOff::Id, OnOff::Attributes::OnOff::Id, Status::UnsupportedAccess},
        {kAdmin, kRead, 0, Basic::Id, Basic::Attributes::VendorID::Id, Status::Success},
    };
    // One session each (the node keeps four at once).
    std::map<chip::NodeId, world_matter::Controller> nodes;
    // With the administrator's own session these three fill the four the node keeps, so another
    // node added here would push past that number.
    for (chip::NodeId id : {0x1001, 0x1002, 0x1003}) {
      world_matter::Controller &node = nodes.emplace(id, options(1, id)).first->second;
      // Opening a session needs no entry that names the node: 0x1003 connects as well as the
      // others. The entries are applied to the requests made over it.
      ASSERT_EQ(node.reconnect(), CHIP_NO_ERROR) << node.error();
    }
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "node 0x" << std::hex << c.node << " action " << c.action << " endpoint "
                                      << c.endpoint << " cluster 0x" << c.cluster << " id 0x" << c.id);
      // The administrator is not in the map, and at() would throw for its id.
      world_matter::Controller &node = c.node == kAdmin ? admin : nodes.at(c.node);
      Bytes ignored;
      switch (c.action) {
        case kRead:
          EXPECT_EQ(node.read(c.endpoint, c.cluster, c.id, &ignored), c.status);
          break;
        case kWrite:
          // A write to the Access Control cluster carries a well-formed list that would make the
          // caller administrator, so missing privilege is the reason left for refusing it. Other
          // writes carry the number 1, which StartUpOnOff accepts from node 0x1002.
          EXPECT_EQ(node.write(c.endpoint, c.cluster, c.id,
                               c.cluster == AC::Id ? world_matter::encode_acl({admin_entry(c.node, 0)}) : number(1)),
                    c.status);
          break;
        case kInvoke: {
          // Identify takes one field, given here as 0, while Toggle takes none and gets an empty
          // structure.
          const Bytes fields = c.cluster == Identify::Id ? world_matter::Controller::fields({0})
                                                         : world_matter::Controller::empty_fields();
          EXPECT_EQ(node.invoke(c.endpoint, c.cluster, c.id, fields).status, c.status);
          break;
        }
      }
    }
    // No node gave itself more.
    EXPECT_EQ(read_acl(admin).size(), 4u);
  });
}

// Each fabric reads and writes its own entries only; its removal takes
// them away, and the next fabric on its index starts with its own
// administrator alone.
TEST_F(MatterAccessControl, EachFabricHasItsOwnEntriesWhichGoWithIt) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller first(options(1, kAdmin));
    ASSERT_EQ(first.commission(kPasscode), CHIP_NO_ERROR) << first.error();
    AclEntry viewers;
    viewers.subjects = {0x2001};
    ASSERT_EQ(first.write_acl({admin_entry(kAdmin, 0), viewers}), Status::Success);

    // Each commissioning by passcode in this test opens its own window first.
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller second(options(2, 445566));
    ASSERT_EQ(second.commission(kPasscode), CHIP_NO_ERROR) << second.error();
    const uint8_t second_index = second.fabric_index();
    AclEntry operators;
    // No subjects, so it covers every node of the second fabric. That makes it the entry whose
    // survival would be noticed by a node nobody named, as checked at the end.
    operators.privilege = acl::kOperate;
    ASSERT_EQ(second.write_acl({admin_entry(445566, 0), operators}), Status::Success);

    viewers.fabric_index = first.fabric_index();
    operators.fabric_index = second_index;
    // Read after both fabrics have written: the second list neither replaced nor joined the first,
    // although a write replaces a whole list.
    EXPECT_EQ(read_acl(first), (std::vector<AclEntry>{admin_entry(kAdmin, first.fabric_index()), viewers}));
    EXPECT_EQ(read_acl(second), (std::vector<AclEntry>{admin_entry(445566, second_index), operators}));

    EXPECT_EQ(first.remove_fabric(second_index), 0);
    EXPECT_EQ(read_acl(first), (std::vector<AclEntry>{admin_entry(kAdmin, first.fabric_index()), viewers}));
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller next(options(3, 778899));
    ASSERT_EQ(next.commission(kPasscode), CHIP_NO_ERROR) << next.error();
    // The checks below mean something only if the index is used again. On a fresh index, leftovers
    // of the removed fabric would go unseen, so a different index ends the test.
    ASSERT_EQ(next.fabric_index(), second_index);
    EXPECT_EQ(read_acl(next), std::vector<AclEntry>{admin_entry(778899, second_index)});
    // Every node of the old fabric's Operate entry is gone with it.
    world_matter::Controller stranger(options(3, 0x3003));
    // A node of the new fabric that no entry names. It gets its session, and the Toggle would
    // succeed if the old Operate entry still applied to this index.
    ASSERT_EQ(stranger.reconnect(), CHIP_NO_ERROR) << stranger.error();
    EXPECT_EQ(stranger.invoke(1, OnOff::Id, OnOff::Commands::Toggle::Id).status, Status::UnsupportedAccess);
  });
}

// The entries are kept across a reboot and grant what they granted; the
// reset erases them with the fabric.
TEST_F(MatterAccessControl, TheEntriesOutliveARebootAndGoWithAReset) {
  AclEntry operate;
  operate.privilege = acl::kOperate;
  operate.subjects = {0x1001};
  AclTarget on_off;
  on_off.cluster = OnOff::Id;
  operate.targets = {on_off};
  // Each boot hands back its flash and the next one is started from it, so what the entries
  // survive by is storage and nothing kept in memory. The empty argument gives the first boot no
  // earlier flash.
  const BootResult first = boot_in_child(dir_, boot_, {}, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller admin(options(1, kAdmin));
    ASSERT_EQ(admin.commission(kPasscode), CHIP_NO_ERROR) << admin.error();
    ASSERT_EQ(admin.write_acl({admin_entry(kAdmin, 0), operate}), Status::Success);
  });
  // Flash from a boot that halted would make the next boot's results meaningless, so the test ends
  // here and prints the log.
  ASSERT_FALSE(first.halted) << first.log;
  const BootResult second = boot_in_child(dir_, boot_, first.flash, [&] {
    // No window and no commissioning: reconnect() succeeds only if the fabric itself came back
    // from flash.
    world_matter::Controller admin(options(1, kAdmin));
    ASSERT_EQ(admin.reconnect(), CHIP_NO_ERROR) << admin.error();
    operate.fabric_index = admin.fabric_index();
    EXPECT_EQ(read_acl(admin), (std::vector<AclEntry>{admin_entry(kAdmin, admin.fabric_index()), operate}));
    world_matter::Controller node(options(1, 0x1001));
    ASSERT_EQ(node.reconnect(), CHIP_NO_ERROR) << node.error();
    // Toggle allowed and Identify refused for the same node shows that the entry came back with
    // its On/Off target and did not widen to the whole node.
    EXPECT_EQ(node.invoke(1, OnOff::Id, OnOff::Commands::Toggle::Id).status, Status::Success);
    EXPECT_EQ(node.invoke(1, Identify::Id, Identify::Commands::Identify::Id, world_matter::Controller::fields({0})).status,
              Status::UnsupportedAccess);
    ASSERT_TRUE(services_test::send(matter_device::kChannel, matter_device::frame(MatterIntercomFrameTypeReset)));
    // The boot has to go on until the reset is under way; ending it right after the frame was sent
    // could hand the third boot flash that still holds the fabric.
    ASSERT_TRUE(services_test::wait_until([] { return matter_device::logged("Performing factory reset") > 0; }));
  });
  ASSERT_FALSE(second.halted) << second.log;
  const BootResult third = boot_in_child(dir_, boot_, second.flash, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    // A node id not used before, so an entry left for the old administrator would stand out beside
    // the new one.
    world_matter::Controller admin(options(1, 0x4004));
    ASSERT_EQ(admin.commission(kPasscode), CHIP_NO_ERROR) << admin.error();
    EXPECT_EQ(read_acl(admin), std::vector<AclEntry>{admin_entry(0x4004, admin.fabric_index())});
  });
  ASSERT_FALSE(third.halted) << third.log;
}

// A node stopped between AddNOC and CommissioningComplete keeps no entry of
// the fabric it never committed: the next commissioning, given the same
// index, finds its own administrator alone.
TEST_F(MatterAccessControl, AnUncommittedFabricsEntryDoesNotOutliveAReboot) {
  // The steps of a commissioning without complete(): the boot ends with the fabric pending and its
  // fail-safe still armed.
  const BootResult first = boot_in_child(dir_, boot_, {}, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(1, kAdmin));
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.add_noc(), CHIP_NO_ERROR) << controller.error();
  });
  ASSERT_FALSE(first.halted) << first.log;
  const BootResult second = boot_in_child(dir_, boot_, first.flash, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(2, 445566));
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(read_acl(controller), std::vector<AclEntry>{admin_entry(445566, controller.fabric_index())})
        << describe_acl(read_acl(controller));
    // The first commissioner's node id on this fabric holds nothing.
    world_matter::Controller old(options(2, kAdmin));
    // An entry left over for kAdmin would give this node Administer on the reused index. The
    // refused Toggle shows that the access check no longer knows it, which the list read above
    // would not prove alone.
    ASSERT_EQ(old.reconnect(), CHIP_NO_ERROR) << old.error();
    EXPECT_EQ(old.invoke(1, OnOff::Id, OnOff::Commands::Toggle::Id).status, Status::UnsupportedAccess);
  });
  ASSERT_FALSE(second.halted) << second.log;
}

}  // namespace
