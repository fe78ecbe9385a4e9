// The device's data model through the interaction model's paths: the
// endpoints, clusters and attributes as a controller reads them, the write
// rules (types, null, min/max), the privilege tables, command dispatch and
// its statuses, the accessors, and StartUpOnOff across a restart of the
// attribute store on the same storage.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/clusters/identify.h"
#include "matter/app/generated.h"
#include "matter/app/interaction_model.h"
#include "matter/device_layer/key_value_store_manager.h"
#include "matter/device_layer/persistent_storage_delegate.h"
#include "matter_data_model.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "vuno/kernel.h"

namespace {

using chip::Access::AuthMode;
using chip::Access::Privilege;
using chip::Access::SubjectDescriptor;
using chip::Protocols::InteractionModel::Status;
using chip::TLV::AnonymousTag;
using chip::TLV::ContextTag;
using chip::TLV::TLVReader;
using chip::TLV::TLVType;
using chip::TLV::TLVWriter;
using namespace chip::app::Clusters;
using Bytes = std::vector<uint8_t>;

// The tests expect two endpoints: this one carries the node-wide clusters, and kLight the light
// with its OnOff, Groups and Identify clusters. Endpoint ids such as 2, 5 and 7 are used below as
// ones that do not exist.
constexpr chip::EndpointId kRoot = 0;
constexpr chip::EndpointId kLight = 1;

// Created on the loop by StartDataModel and kept, so that RestartDataModel can start the store
// again over the same data.
chip::KvsPersistentStorageDelegate *storage = nullptr;
// Pairs of attribute id and first value byte, in the order the changes were reported. It is null
// until StartDataModel has run, which is why the change hook tests it.
std::vector<std::pair<chip::AttributeId, uint8_t>> *changes = nullptr;

// A PASE session holds Administer; CASE subjects get what the ACL grants.
SubjectDescriptor Pase() { return {0, AuthMode::kPase, 0}; }
// Fabric index 1 is the one Grant writes its entries for, so a node's rights here come from the
// matching Grant call and a node without one is refused.
SubjectDescriptor CaseSession(chip::NodeId node) { return {1, AuthMode::kCase, node}; }

// Starts the loop, the key-value store and the attribute store on it.
void StartDataModel() {
  // The loop has to run first, because everything after it, here and in the helpers, reaches the
  // data model through on_loop.
  matter_test::start_loop();
  // ASSERT returns from this function only. The calling test goes on, with storage and changes
  // still unset.
  ASSERT_EQ(matter_test::start_storage(), 0u);
  // The helpers capture locals by reference and use them as soon as on_loop returns, so they
  // depend on on_loop coming back only after the lambda has finished.
  matter_test::on_loop([] {
    storage = new chip::KvsPersistentStorageDelegate();
    // The delegate works on the platform's key-value store, so it is bound to it before
    // InitDataModel is handed the delegate.
    storage->Init(&chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr());
    changes = new std::vector<std::pair<chip::AttributeId, uint8_t>>();
    // InitDataModel receives nothing but the storage, so the generated tables have to be set
    // before it is called.
    chip::app::SetGeneratedDataModel(&matter_data_model::matter_generated_data_model());
    chip::app::InitDataModel(storage);
  });
}

// Runs the store's start again on the same storage (what a reboot does to it).
void RestartDataModel() {
  // Shutdown comes first so that Init rebuilds the attributes from storage instead of working on
  // live ones. Values that are not persisted, such as OnTime, go back to their defaults this way.
  matter_test::on_loop([] {
    chip::app::ShutdownDataModel();
    chip::app::InitDataModel(storage);
  });
}

// Adds an access control entry for one node on fabric 1. The entry names no endpoint or cluster,
// and the tests use it for clusters on both endpoints. Call it after StartDataModel, when the loop
// is running. The ASSERT inside leaves only the lambda, so a failed entry fails the test without
// stopping it.
void Grant(chip::NodeId node, Privilege privilege) {
  matter_test::on_loop([&] {
    chip::Access::AccessControl::Entry entry;
    entry.fabricIndex = 1;
    entry.privilege = privilege;
    entry.subjectCount = 1;
    entry.subjects[0] = node;
    ASSERT_EQ(chip::Access::GetAccessControl().CreateEntry(entry), CHIP_NO_ERROR);
  });
}

// The status starts as Failure so that a read that did not take place cannot pass for a successful
// one.
struct ReadResult {
  Status status = Status::Failure;
  Bytes tlv;
};

// Reads one attribute as the given subject and returns the status with the raw TLV. The subject
// decides both the privilege and, for fabric-scoped lists, whose entries come back.
ReadResult Read(SubjectDescriptor subject, chip::EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute) {
  ReadResult result;
  matter_test::on_loop([&] {
    uint8_t buffer[512];
    TLVWriter writer;
    writer.Init(buffer, sizeof buffer);
    result.status = chip::app::ReadSingleAttribute(subject, {endpoint, cluster, attribute}, writer);
    // The buffer lives on the loop's side of the call, so the bytes written are copied out before
    // the lambda ends. Its 512 bytes bound the largest attribute that can be read here.
    result.tlv.assign(buffer, buffer + writer.GetLengthWritten());
  });
  return result;
}

// The value read as an unsigned number (-1 for null, -2 for anything else).
long long ReadNumber(chip::EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute) {
  // Reading as Pase() rules out privilege as a reason for failure, but it also means fabric index
  // 0. A failed status gives -2, the same as a value that is not a number.
  const ReadResult r = Read(Pase(), endpoint, cluster, attribute);
  if (r.status != Status::Success) return -2;
  TLVReader reader;
  reader.Init(r.tlv.data(), r.tlv.size());
  if (reader.Next() != CHIP_NO_ERROR) return -2;
  // Null is sorted out first, then boolean, then unsigned. Get(bool) fails on a number, so OnTime
  // 300 falls through to the integer read, while a boolean returns here as 0 or 1 and can share a
  // table with the numbers.
  if ((reader.GetType() == chip::TLV::kTLVType_Null)) return -1;
  bool flag;
  if (reader.Get(flag) == CHIP_NO_ERROR) return flag;
  uint64_t value;
  return reader.Get(value) == CHIP_NO_ERROR ? static_cast<long long>(value) : -2;
}

// A list of numbers, or of structures' field 0 values.
std::vector<uint64_t> ReadList(chip::EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute) {
  // Since it reads without a fabric, a fabric-scoped list such as GroupKeyMap comes back empty
  // from here. Use Read with a fabric's subject for those.
  std::vector<uint64_t> items;
  const ReadResult r = Read(Pase(), endpoint, cluster, attribute);
  // An unreadable list also returns an empty vector, so the status is checked on its own.
  // Otherwise a test expecting an empty list would accept a failed read.
  EXPECT_EQ(r.status, Status::Success);
  TLVReader reader;
  reader.Init(r.tlv.data(), r.tlv.size());
  TLVType outer;
  if (reader.Next() != CHIP_NO_ERROR || reader.EnterContainer(outer) != CHIP_NO_ERROR) return {};
  while (reader.Next() == CHIP_NO_ERROR) {
    uint64_t value = 0;
    if (reader.GetType() == TLVType::kTLVType_Structure) {
      // Only the first member is taken, and ExitContainer skips the rest. A device type entry
      // holding 0x0016 and its revision thus yields just 0x0016.
      TLVType inner;
      reader.EnterContainer(inner);
      reader.Next();
      reader.Get(value);
      reader.ExitContainer(inner);
    } else {
      reader.Get(value);
    }
    items.push_back(value);
  }
  return items;
}

// Encodes one value with the caller's function and hands it to the write path as the given
// subject. The encoder must write a single element with an anonymous tag, either a plain value or
// a whole list. Writer errors are not looked at, so the encoding has to fit the 128 bytes.
template <class F>
Status Write(SubjectDescriptor subject, chip::EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute,
             F &&encode) {
  Status status = Status::Failure;
  matter_test::on_loop([&] {
    uint8_t buffer[128];
    TLVWriter writer;
    writer.Init(buffer, sizeof buffer);
    encode(writer);
    TLVReader reader;
    reader.Init(buffer, writer.GetLengthWritten());
    // A fresh reader stands before the first element. Next moves it onto the value, which is where
    // WriteSingleAttribute expects it.
    reader.Next();
    status = chip::app::WriteSingleAttribute(subject, {endpoint, cluster, attribute}, reader);
  });
  return status;
}

// TLV stores an integer in the smallest width that holds it, so passing uint64_t does not make a
// small value look too wide for an 8-bit or 16-bit attribute.
Status WriteNumber(SubjectDescriptor subject, chip::EndpointId endpoint, chip::ClusterId cluster,
                   chip::AttributeId attribute, uint64_t value) {
  return Write(subject, endpoint, cluster, attribute, [&](TLVWriter &w) { w.Put(AnonymousTag(), value); });
}

// A handler can answer with a bare status or with a response command. Check has_response before
// response, since its default of 0 is also a real id: the answer to AddGroup is 0x00.
struct InvokeResult {
  Status status = Status::Failure;
  bool has_response = false;
  chip::CommandId response = 0;
  Bytes fields;
};

// Sends one command and collects what the handler object was left with. The callback writes just
// the fields, with context tags, because the structure around them is added here. With
// direct_dispatch the command goes straight to the cluster dispatcher, which shows the
// dispatcher's own answers without the path checks made in front of it.
template <class F>
InvokeResult Invoke(SubjectDescriptor subject, chip::EndpointId endpoint, chip::ClusterId cluster,
                    chip::CommandId command, F &&fields, bool direct_dispatch = false) {
  InvokeResult result;
  matter_test::on_loop([&] {
    uint8_t buffer[128];
    TLVWriter writer;
    writer.Init(buffer, sizeof buffer);
    TLVType outer;
    writer.StartContainer(AnonymousTag(), TLVType::kTLVType_Structure, outer);
    fields(writer);
    writer.EndContainer(outer);
    TLVReader reader;
    reader.Init(buffer, writer.GetLengthWritten());
    // The command decoders start from the fields structure, so the reader is moved onto it first.
    reader.Next();
    auto *handler = new chip::app::CommandHandler(subject);
    const chip::app::ConcreteCommandPath path(endpoint, cluster, command);
    if (direct_dispatch) {
      chip::app::DispatchSingleClusterCommand(path, reader, handler);
    } else {
      chip::app::InvokeSingleCommand(path, reader, *handler);
    }
    result.status = handler->GetStatus();
    result.has_response = handler->HasResponse();
    result.response = handler->GetResponseCommandId();
    // The span only points at the handler's data, so the bytes are copied into the result before
    // the handler is deleted.
    const chip::ByteSpan data = handler->GetResponseData();
    result.fields.assign(data.data(), data.data() + data.size());
    delete handler;
  });
  return result;
}

// A command without fields still carries an empty structure. This also serves to send a command
// with a required field missing.
InvokeResult Invoke(SubjectDescriptor subject, chip::EndpointId endpoint, chip::ClusterId cluster, chip::CommandId command) {
  return Invoke(subject, endpoint, cluster, command, [](TLVWriter &) {});
}

}  // namespace

// The application's change hook, recorded (the store calls it after a
// stored attribute changed).
void MatterPostAttributeChangeCallback(const chip::app::ConcreteAttributePath &path, uint8_t, uint16_t, uint8_t *value) {
  // This function stands outside the unnamed namespace because the store has to link to it by
  // name. It keeps only the OnOff cluster's changes and only the first byte of each value, which
  // is enough for the on/off state and for counting reports. The null test covers changes reported
  // before StartDataModel has made the list.
  if (changes != nullptr && path.mClusterId == OnOff::Id) changes->push_back({path.mAttributeId, value[0]});
}

namespace {

// The lists are compared as whole vectors, so a missing entry, an extra one or a different order
// fails. A cluster or command added to the data model has to be added here too.
TEST(DataModel, EndpointsAndClustersAreAsTheDescriptorsList) {
  // The body runs inside matter_test::run, and the outcome is looked at afterwards. Checking
  // halted at the end keeps a run that stopped early from passing on the strength of the
  // expectations it did reach.
  auto outcome = matter_test::run([] {
    StartDataModel();
    using namespace Descriptor::Attributes;
    EXPECT_EQ(ReadList(kRoot, Descriptor::Id, DeviceTypeList::Id), (std::vector<uint64_t>{0x0016}));
    EXPECT_EQ(ReadList(kLight, Descriptor::Id, DeviceTypeList::Id), (std::vector<uint64_t>{0x0100}));
    EXPECT_EQ(ReadList(kRoot, Descriptor::Id, ServerList::Id),
              (std::vector<uint64_t>{0x1D, 0x1F, 0x28, 0x30, 0x33, 0x3C, 0x3E, 0x3F}));
    EXPECT_EQ(ReadList(kLight, Descriptor::Id, ServerList::Id), (std::vector<uint64_t>{0x03, 0x04, 0x06, 0x1D}));
    EXPECT_EQ(ReadList(kRoot, Descriptor::Id, ClientList::Id), std::vector<uint64_t>{});
    // The root lists the light as its part and the light lists none, so a controller that starts
    // from endpoint 0 finds endpoint 1.
    EXPECT_EQ(ReadList(kRoot, Descriptor::Id, PartsList::Id), (std::vector<uint64_t>{1}));
    EXPECT_EQ(ReadList(kLight, Descriptor::Id, PartsList::Id), std::vector<uint64_t>{});
    EXPECT_EQ(ReadList(kLight, OnOff::Id, Globals::Attributes::AcceptedCommandList::Id),
              (std::vector<uint64_t>{0x00, 0x01, 0x02, 0x40, 0x41, 0x42}));
    EXPECT_EQ(ReadList(kLight, Groups::Id, Globals::Attributes::GeneratedCommandList::Id),
              (std::vector<uint64_t>{0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(ReadList(kRoot, BasicInformation::Id, Globals::Attributes::EventList::Id),
              (std::vector<uint64_t>{0x00, 0x01, 0x02, 0x03}));
    // The order is the device's own: the cluster's attributes first, then the global ones with
    // 0xFFFC and 0xFFFD ahead of 0xFFF8 to 0xFFFB. It is not sorted by number.
    EXPECT_EQ(ReadList(kLight, OnOff::Id, Globals::Attributes::AttributeList::Id),
              (std::vector<uint64_t>{0x0000, 0x4000, 0x4001, 0x4002, 0x4003, 0xFFFC, 0xFFFD, 0xFFF8, 0xFFF9, 0xFFFA,
                                     0xFFFB}));
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, StoredAttributesReadTheirDefaults) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // Nothing is written before these reads, so the values are those of a fresh start. Attribute
    // 0x4003 is StartUpOnOff: its default is the number 0, not null, which would read as -1.
    struct Case {
      chip::EndpointId endpoint;
      chip::ClusterId cluster;
      chip::AttributeId attribute;
      long long expected;
    } cases[] = {
        {kLight, OnOff::Id, 0xFFFC, 1},           {kLight, OnOff::Id, 0xFFFD, 6},
        {kLight, OnOff::Id, 0x0000, 0},           {kLight, OnOff::Id, 0x4000, 1},
        {kLight, OnOff::Id, 0x4001, 0},           {kLight, OnOff::Id, 0x4003, 0},
        {kLight, Identify::Id, 0xFFFD, 5},        {kLight, Identify::Id, 0x0001, 0},
        {kLight, Groups::Id, 0xFFFD, 4},          {kLight, Groups::Id, 0x0000, 0},
        {kRoot, BasicInformation::Id, 0xFFFD, 4}, {kRoot, BasicInformation::Id, 0x0010, 0},
        {kRoot, GeneralCommissioning::Id, 0xFFFD, 2}, {kRoot, GeneralCommissioning::Id, 0x0000, 0},
        {kRoot, AdministratorCommissioning::Id, 0xFFFD, 1}, {kRoot, OperationalCredentials::Id, 0xFFFD, 1},
        {kRoot, AccessControl::Id, 0xFFFC, 0},    {kRoot, Descriptor::Id, 0xFFFD, 2},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.endpoint << "/" << c.cluster << "/" << c.attribute);
      // Booleans and numbers share the table because ReadNumber turns false and true into 0 and 1.
      EXPECT_EQ(ReadNumber(c.endpoint, c.cluster, c.attribute), c.expected);
    }
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, PathsThatDoNotExistAnswerWhatIsMissing) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // Each row breaks the path at one level, and the status names the first level that fails:
    // endpoint, then cluster, then attribute. OnOff on the root is an unsupported cluster although
    // the light has it, because clusters are looked up per endpoint.
    struct Case {
      chip::EndpointId endpoint;
      chip::ClusterId cluster;
      chip::AttributeId attribute;
      Status expected;
    } cases[] = {
        {2, OnOff::Id, 0, Status::UnsupportedEndpoint},
        {kLight, 0x0008, 0, Status::UnsupportedCluster},
        {kRoot, OnOff::Id, 0, Status::UnsupportedCluster},
        {kLight, OnOff::Id, 0x1234, Status::UnsupportedAttribute},
    };
    for (const Case &c : cases) {
      EXPECT_EQ(Read(Pase(), c.endpoint, c.cluster, c.attribute).status, c.expected);
      // A write to the same path has to give the same answer as the read, so the path is judged
      // before the value or its type.
      EXPECT_EQ(WriteNumber(Pase(), c.endpoint, c.cluster, c.attribute, 0), c.expected);
    }
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, WritesFollowTypesNullsAndBounds) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    namespace A = OnOff::Attributes;
    // The rows build on one another and must stay in order. StartUpOnOff starts at 0, refuses 3
    // and still reads 0, takes 2, takes null, then refuses 255 and still reads null.
    struct Case {
      const char *what;
      chip::EndpointId endpoint;
      chip::ClusterId cluster;
      chip::AttributeId attribute;
      // The value is a function because the rows write different TLV types: numbers of several
      // widths, booleans, strings and null.
      std::function<void(TLVWriter &)> value;
      Status expected;
      // The marker is -3 because ReadNumber already uses -1 for null and -2 for what is not a
      // number. The string and list rows use it.
      long long after;  // the value read back, -3 for not checked
    } cases[] = {
        {"StartUpOnOff 3", kLight, OnOff::Id, A::StartUpOnOff::Id, [](TLVWriter &w) { w.Put(AnonymousTag(), uint8_t{3}); },
         Status::ConstraintError, 0},
        {"StartUpOnOff 2", kLight, OnOff::Id, A::StartUpOnOff::Id, [](TLVWriter &w) { w.Put(AnonymousTag(), uint8_t{2}); },
         Status::Success, 2},
        {"StartUpOnOff null", kLight, OnOff::Id, A::StartUpOnOff::Id, [](TLVWriter &w) { w.PutNull(AnonymousTag()); },
         Status::Success, -1},
        {"StartUpOnOff 255 (the null pattern)", kLight, OnOff::Id, A::StartUpOnOff::Id,
         [](TLVWriter &w) { w.Put(AnonymousTag(), uint8_t{255}); }, Status::ConstraintError, -1},
        {"OnOff is not writable", kLight, OnOff::Id, A::OnOff::Id, [](TLVWriter &w) { w.PutBoolean(AnonymousTag(), true); },
         Status::UnsupportedWrite, 0},
        {"OnTime 70000", kLight, OnOff::Id, A::OnTime::Id, [](TLVWriter &w) { w.Put(AnonymousTag(), uint32_t{70000}); },
         Status::ConstraintError, 0},
        {"OnTime null (not nullable)", kLight, OnOff::Id, A::OnTime::Id, [](TLVWriter &w) { w.PutNull(AnonymousTag()); },
         Status::ConstraintError, 0},
        {"OnTime as a boolean", kLight, OnOff::Id, A::OnTime::Id, [](TLVWriter &w) { w.PutBoolean(AnonymousTag(), true); },
         Status::InvalidDataType, 0},
        {"OffWaitTime 300", kLight, OnOff::Id, A::OffWaitTime::Id, [](TLVWriter &w) { w.Put(AnonymousTag(), uint16_t{300}); },
         Status::Success, 300},
        {"NodeLabel of 33 characters", kRoot, BasicInformation::Id, BasicInformation::Attributes::NodeLabel::Id,
         [](TLVWriter &w) { w.PutString(AnonymousTag(), std::string(33, 'x').c_str()); }, Status::ConstraintError, -3},
        {"LocalConfigDisabled as a number", kRoot, BasicInformation::Id,
         BasicInformation::Attributes::LocalConfigDisabled::Id, [](TLVWriter &w) { w.Put(AnonymousTag(), uint8_t{1}); },
         Status::InvalidDataType, 0},
        {"Breadcrumb 2^40", kRoot, GeneralCommissioning::Id, GeneralCommissioning::Attributes::Breadcrumb::Id,
         [](TLVWriter &w) { w.Put(AnonymousTag(), uint64_t{1} << 40); }, Status::Success, 1LL << 40},
        {"AttributeList", kLight, OnOff::Id, Globals::Attributes::AttributeList::Id,
         [](TLVWriter &w) { w.Put(AnonymousTag(), uint8_t{0}); }, Status::UnsupportedWrite, -3},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      // A number out of range is a ConstraintError and a different TLV type is an InvalidDataType.
      // OnTime therefore answers 70000 and a boolean differently, although neither is stored.
      EXPECT_EQ(Write(Pase(), c.endpoint, c.cluster, c.attribute, c.value), c.expected);
      // Reading back after a refused write shows that nothing was stored. Had 70000 been cut to 16
      // bits, OnTime would read 4464 here instead of 0.
      if (c.after != -3) { EXPECT_EQ(ReadNumber(c.endpoint, c.cluster, c.attribute), c.after); }
    }
    // A label that fits reads back as written.
    EXPECT_EQ(Write(Pase(), kRoot, BasicInformation::Id, BasicInformation::Attributes::NodeLabel::Id,
                    [](TLVWriter &w) { w.PutString(AnonymousTag(), std::string(32, 'k').c_str()); }),
              Status::Success);
    // The label has 32 characters, one fewer than the row refused above, so the two together fix
    // the limit at 32.
    const ReadResult label = Read(Pase(), kRoot, BasicInformation::Id, BasicInformation::Attributes::NodeLabel::Id);
    TLVReader reader;
    reader.Init(label.tlv.data(), label.tlv.size());
    // A CharSpan has a length and no terminating zero, and it points into label.tlv. The string is
    // therefore built from data and size while label is still alive.
    chip::CharSpan text;
    ASSERT_EQ(reader.Next(), CHIP_NO_ERROR);
    ASSERT_EQ(reader.Get(text), CHIP_NO_ERROR);
    EXPECT_EQ(std::string(text.data(), text.size()), std::string(32, 'k'));
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, PrivilegeTablesDecideWhoMayReadWriteAndInvoke) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // The node ids rise with the privilege: 10 views, 20 operates, 30 manages, 40 administers.
    // Node 99 in the table has no entry on purpose.
    Grant(10, Privilege::kView);
    Grant(20, Privilege::kOperate);
    Grant(30, Privilege::kManage);
    Grant(40, Privilege::kAdminister);
    namespace A = OnOff::Attributes;
    // Most rules appear as a pair: the highest privilege that is still refused and the lowest one
    // tried that is accepted. On, for example, is refused to View and accepted from Operate.
    struct Case {
      const char *what;
      chip::NodeId node;
      // The action takes the subject by value, so a row can alter its own copy before using it.
      std::function<Status(SubjectDescriptor)> action;
      Status expected;
    } cases[] = {
        {"unlisted node reads", 99, [](SubjectDescriptor s) { return Read(s, kLight, OnOff::Id, A::OnOff::Id).status; },
         Status::UnsupportedAccess},
        {"View reads OnOff", 10, [](SubjectDescriptor s) { return Read(s, kLight, OnOff::Id, A::OnOff::Id).status; },
         Status::Success},
        {"View invokes On", 10, [](SubjectDescriptor s) { return Invoke(s, kLight, OnOff::Id, 0x01).status; },
         Status::UnsupportedAccess},
        {"Operate invokes On", 20, [](SubjectDescriptor s) { return Invoke(s, kLight, OnOff::Id, 0x01).status; },
         Status::Success},
        {"Operate invokes Identify", 20,
         [](SubjectDescriptor s) {
           // A time of 0 is enough here, since only the privilege decides the outcome. The same
           // call from node 30 succeeds.
           return Invoke(s, kLight, Identify::Id, 0x00, [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{0}); }).status;
         },
         Status::UnsupportedAccess},
        {"Manage invokes Identify", 30,
         [](SubjectDescriptor s) {
           return Invoke(s, kLight, Identify::Id, 0x00, [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{0}); }).status;
         },
         Status::Success},
        {"Operate writes OnTime", 20,
         [](SubjectDescriptor s) { return WriteNumber(s, kLight, OnOff::Id, A::OnTime::Id, 1); }, Status::Success},
        {"Operate writes StartUpOnOff", 20,
         [](SubjectDescriptor s) { return WriteNumber(s, kLight, OnOff::Id, A::StartUpOnOff::Id, 1); },
         Status::UnsupportedAccess},
        {"Manage writes StartUpOnOff", 30,
         [](SubjectDescriptor s) { return WriteNumber(s, kLight, OnOff::Id, A::StartUpOnOff::Id, 1); }, Status::Success},
        {"Operate writes NodeLabel", 20,
         [](SubjectDescriptor s) {
           return Write(s, kRoot, BasicInformation::Id, 0x0005, [](TLVWriter &w) { w.PutString(AnonymousTag(), "a"); });
         },
         Status::UnsupportedAccess},
        {"Manage writes NodeLabel", 30,
         [](SubjectDescriptor s) {
           return Write(s, kRoot, BasicInformation::Id, 0x0005, [](TLVWriter &w) { w.PutString(AnonymousTag(), "a"); });
         },
         Status::Success},
        {"Manage writes Location", 30,
         [](SubjectDescriptor s) {
           // Manage may write NodeLabel but not Location, so write privileges are set per
           // attribute and not for the cluster as a whole.
           return Write(s, kRoot, BasicInformation::Id, 0x0006, [](TLVWriter &w) { w.PutString(AnonymousTag(), "XX"); });
         },
         Status::UnsupportedAccess},
        {"Manage reads the ACL", 30, [](SubjectDescriptor s) { return Read(s, kRoot, AccessControl::Id, 0x0000).status; },
         Status::UnsupportedAccess},
        {"Manage writes Breadcrumb", 30,
         [](SubjectDescriptor s) { return WriteNumber(s, kRoot, GeneralCommissioning::Id, 0x0000, 1); },
         Status::UnsupportedAccess},
        {"Administer writes Breadcrumb", 40,
         [](SubjectDescriptor s) { return WriteNumber(s, kRoot, GeneralCommissioning::Id, 0x0000, 1); },
         Status::Success},
        {"another fabric's Administer node", 40,
         [](SubjectDescriptor s) {
           // Node 40 administers fabric 1 only. With the fabric index changed to 2 the same node
           // id matches no entry and cannot even read, so an entry counts for its own fabric
           // alone.
           s.fabricIndex = 2;
           return Read(s, kLight, OnOff::Id, A::OnOff::Id).status;
         },
         Status::UnsupportedAccess},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.action(CaseSession(c.node)), c.expected);
    }
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, CommandStatusesAndDispatchLogs) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // The three paths fail at the command, the cluster and the endpoint in turn, and each status
    // names that level.
    EXPECT_EQ(Invoke(Pase(), kLight, OnOff::Id, 0x03).status, Status::UnsupportedCommand);
    EXPECT_EQ(Invoke(Pase(), kLight, 0x0008, 0x00).status, Status::UnsupportedCluster);
    EXPECT_EQ(Invoke(Pase(), 5, OnOff::Id, 0x00).status, Status::UnsupportedEndpoint);
    // A command the cluster does not accept never reaches a handler.
    EXPECT_EQ(Invoke(Pase(), kRoot, GeneralDiagnostics::Id, 0x05).status, Status::UnsupportedCommand);
    // The dispatcher on its own: an unknown command, an unrouted cluster.
    EXPECT_EQ(Invoke(Pase(), kLight, OnOff::Id, 0x03, [](TLVWriter &) {}, true).status, Status::UnsupportedCommand);
    // The root does have this cluster, as its ServerList shows, yet the dispatcher alone answers
    // UnsupportedCluster because it has no route for it. The command id makes no difference to
    // that answer.
    EXPECT_EQ(Invoke(Pase(), kRoot, GeneralCommissioning::Id, 0x00, [](TLVWriter &) {}, true).status,
              Status::UnsupportedCluster);
    // AddGroup without its name.
    const InvokeResult missing = Invoke(Pase(), kLight, Groups::Id, 0x00, [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{7}); });
    // Only field 0, the group, was sent. Decoding fails on the absent name, so the handler does
    // not get to answer and there is no response command, just the status.
    EXPECT_EQ(missing.status, Status::InvalidCommand);
    EXPECT_FALSE(missing.has_response);
    // A field of the wrong type.
    EXPECT_EQ(Invoke(Pase(), kLight, OnOff::Id, 0x42, [](TLVWriter &w) {
                // The structure is well formed and all three fields are there, but field 1 holds a
                // string where a number is expected. The status is the same as for a missing
                // field, and only the log tells the two apart.
                w.Put(ContextTag(0), uint8_t{0});
                w.PutString(ContextTag(1), "ten");
                w.Put(ContextTag(2), uint16_t{0});
              }).status,
              Status::InvalidCommand);
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
  // The log prints an id as two 16-bit halves in hex, so command 3 of cluster 6 reads 0x0000_0003
  // and 0x0000_0006. These strings must change together with the log format.
  EXPECT_NE(outcome.log.find("Unknown command 0x0000_0003 for cluster 0x0000_0006"), std::string::npos) << outcome.log;
  EXPECT_NE(outcome.log.find("Unknown cluster 0x0000_0030"), std::string::npos);
  // The missing AddGroup name is logged as 3e and the wrongly typed field below as 26. The key set
  // test finds 3e again for a command sent without its field.
  EXPECT_NE(outcome.log.find("Failed to dispatch command, TLVError=3e"), std::string::npos);
  EXPECT_NE(outcome.log.find("Failed to dispatch command, TLVError=26"), std::string::npos);
}

TEST(DataModel, OnOffCommandsChangeTheLightAndReportEachChangeOnce) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // Command 0x01 switches on, 0x00 switches off and 0x02 toggles. On and off are each sent twice
    // in a row so that a repeat without effect is covered too.
    struct Step {
      chip::CommandId command;
      long long on_after;
    } steps[] = {{0x01, 1}, {0x01, 1}, {0x02, 0}, {0x02, 1}, {0x00, 0}, {0x00, 0}};
    for (const Step &s : steps) {
      EXPECT_EQ(Invoke(Pase(), kLight, OnOff::Id, s.command).status, Status::Success);
      EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x0000), s.on_after);
    }
    // The hook records every attribute of the OnOff cluster, so the entries for the on/off state
    // are picked out before comparing.
    std::vector<uint8_t> onoff_changes;
    for (const auto &c : *changes) {
      if (c.first == 0x0000) onoff_changes.push_back(c.second);
    }
    // Six commands give four reports. The states are 1, 1, 0, 1, 0, 0, and the second On and the
    // second Off change nothing and so report nothing.
    EXPECT_EQ(onoff_changes, (std::vector<uint8_t>{1, 0, 1, 0}));
    // Writing the value an attribute holds changes nothing and tells no one.
    changes->clear();
    EXPECT_EQ(WriteNumber(Pase(), kLight, OnOff::Id, 0x4001, 7), Status::Success);
    EXPECT_EQ(WriteNumber(Pase(), kLight, OnOff::Id, 0x4001, 7), Status::Success);
    // The list was cleared just before, so the one entry belongs to the first write of 7. The
    // second write succeeds without a report.
    EXPECT_EQ(changes->size(), 1u);
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, GroupsAddViewAndRemoveOnTheirFabric) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // The commands are sent over CASE sessions from node 30, so it needs an entry before the first
    // AddGroup.
    Grant(30, Privilege::kManage);
    auto add = [](chip::GroupId group) {
      return Invoke(CaseSession(30), kLight, Groups::Id, 0x00, [group](TLVWriter &w) {
        w.Put(ContextTag(0), group);
        w.PutString(ContextTag(1), "kitchen");
      });
    };
    // Decodes the status field inside a response. It serves the answer to RemoveGroup as well,
    // whose fields decode with the same type. This status is separate from InvokeResult::status,
    // which tells whether the command itself was handled.
    auto status_of = [](const InvokeResult &r) {
      TLVReader reader;
      reader.Init(r.fields.data(), r.fields.size());
      Groups::Commands::AddGroupResponse::Type response;
      EXPECT_EQ(reader.Next(), CHIP_NO_ERROR);
      EXPECT_EQ(response.Decode(reader), CHIP_NO_ERROR);
      return response.status;
    };
    InvokeResult r = add(5);
    // This has to hold before the fields are decoded, since without a response there would be
    // nothing to decode.
    ASSERT_TRUE(r.has_response);
    EXPECT_EQ(r.response, 0x00u);
    EXPECT_EQ(status_of(r), 0x00);
    // Group 0 is refused inside the response: the answer is still an AddGroupResponse, with
    // ConstraintError in its status field.
    EXPECT_EQ(status_of(add(0)), static_cast<uint8_t>(Status::ConstraintError));
    r = Invoke(CaseSession(30), kLight, Groups::Id, 0x03, [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{5}); });
    EXPECT_EQ(r.response, 0x03u);
    EXPECT_EQ(status_of(r), 0x00);
    r = Invoke(CaseSession(30), kLight, Groups::Id, 0x03, [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{5}); });
    // The first removal took group 5 away, so the same command now finds nothing. That also shows
    // that the removal above had an effect.
    EXPECT_EQ(status_of(r), static_cast<uint8_t>(Status::NotFound));
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

// A key set as KeySetWrite carries it: `keys` epochs with 16-byte keys
// (or `key_size`, at most 32), start times 100, 200, 300 unless `times` says else;
// `null_time` leaves that epoch's time null while its key is there.
struct KeySetFields {
  // Left as they are, the defaults describe a set the device accepts: id 1, policy 0 and one
  // 16-byte key starting at 100. The test rows change single members from there.
  uint16_t id = 1;
  uint8_t policy = 0;
  // Epochs 0 to keys - 1 are present. With 0 even the first key is null.
  int keys = 1;
  size_t key_size = 16;
  uint64_t times[3] = {100, 200, 300};
  // An epoch index from 0 to 2, or -1 for none.
  int null_time = -1;
  // An epoch index or -1. With keys at 1 and this at 2, the set has its first and third key and a
  // null second one.
  int key_without_previous = -1;  // an epoch's key with the one before it null
};

// Writes the set as one structure under the given tag. KeySetWrite carries it as field 0, so the
// callers pass ContextTag(0).
void PutKeySet(TLVWriter &w, const KeySetFields &f, chip::TLV::Tag tag) {
  TLVType set;
  w.StartContainer(tag, TLVType::kTLVType_Structure, set);
  w.Put(ContextTag(0), f.id);
  w.Put(ContextTag(1), f.policy);
  uint8_t key[32];
  // The bytes count up from 1 so that the key is not all zeros. All epochs share it, since the
  // rules tested concern sizes, times and gaps and not key values.
  for (size_t n = 0; n < sizeof key; ++n) key[n] = static_cast<uint8_t>(n + 1);
  for (int n = 0; n < 3; ++n) {
    const bool present = n < f.keys || n == f.key_without_previous;
    if (present) {
      // Epoch n has its key at tag 2 + 2n and its start time at 3 + 2n: tags 2 and 3 for the
      // first, 4 and 5 for the second, 6 and 7 for the third.
      w.Put(ContextTag(static_cast<uint8_t>(2 + 2 * n)), chip::ByteSpan(key, f.key_size));
    } else {
      // An absent epoch is written as null instead of being left out. A missing field would fail
      // in decoding, before the key set rules are reached.
      w.PutNull(ContextTag(static_cast<uint8_t>(2 + 2 * n)));
    }
    if (present && n != f.null_time) {
      w.Put(ContextTag(static_cast<uint8_t>(3 + 2 * n)), f.times[n]);
    } else {
      w.PutNull(ContextTag(static_cast<uint8_t>(3 + 2 * n)));
    }
  }
  w.EndContainer(set);
}

// The fields of a response structure's member `tag`, as a list of the
// unsigned numbers (or -1 for null) it holds, for key sets and index lists.
std::vector<long long> ResponseNumbers(const Bytes &fields, uint8_t tag) {
  // A missing tag and an empty container both give an empty vector, so tests that need to know a
  // response came check has_response as well.
  std::vector<long long> out;
  TLVReader reader;
  reader.Init(fields.data(), fields.size());
  TLVType outer, inner;
  if (reader.Next() != CHIP_NO_ERROR || reader.EnterContainer(outer) != CHIP_NO_ERROR) return out;
  while (reader.Next() == CHIP_NO_ERROR) {
    // Members with other tags are passed over. The next call to Next skips their contents as well.
    if (reader.GetTag() != ContextTag(tag)) continue;
    reader.EnterContainer(inner);
    while (reader.Next() == CHIP_NO_ERROR) {
      uint64_t value = 0;
      if (reader.GetType() == chip::TLV::kTLVType_Null) {
        out.push_back(-1);
      } else if (reader.Get(value) == CHIP_NO_ERROR) {
        out.push_back(static_cast<long long>(value));
      } else {
        out.push_back(-2);  // a byte string: a key was answered
      }
    }
    reader.ExitContainer(inner);
  }
  return out;
}

// Group Key Management through the dispatcher: KeySetWrite's rules as a
// table, KeySetRead without the keys, ReadAllIndices, Remove (and the map
// entries that used the set), per fabric; the statuses of the dispatch.
TEST(DataModel, GroupKeySetsAreWrittenReadAndRemovedPerFabric) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    namespace GKM = GroupKeyManagement;
    // PASE sessions with a fabric index hold Administer without any Grant, so the rows test the
    // key set rules and the split by fabric. Pase() has index 0 and stands for no fabric.
    const SubjectDescriptor fabric1{1, AuthMode::kPase, 0}, fabric2{2, AuthMode::kPase, 0};
    auto write = [](SubjectDescriptor s, const KeySetFields &f) {
      return Invoke(s, kRoot, GKM::Id, GKM::Commands::KeySetWrite::Id,
                    [&](TLVWriter &w) { PutKeySet(w, f, ContextTag(0)); }).status;
    };
    // Starts from the valid default and applies the row's change, so that a refused row is refused
    // for the reason it names.
    auto with = [](std::function<void(KeySetFields &)> change) {
      KeySetFields f;
      change(f);
      return f;
    };
    struct Case {
      const char *what;
      KeySetFields fields;
      Status status;
    };
    // The order matters. Sets 1, 2 and 3 fill the fabric's room, so set 4 is refused, while
    // writing set 1 again still works because it replaces an entry. The refused rows in between
    // must store nothing, or set 3 would find no room.
    const Case cases[] = {
        {"one epoch", with([](KeySetFields &) {}), Status::Success},
        {"three epochs in order", with([](KeySetFields &f) { f.id = 2, f.keys = 3; }), Status::Success},
        {"the IPK's id", with([](KeySetFields &f) { f.id = 0; }), Status::InvalidCommand},
        {"no first key", with([](KeySetFields &f) { f.keys = 0; }), Status::InvalidCommand},
        {"no first start time", with([](KeySetFields &f) { f.null_time = 0; }), Status::InvalidCommand},
        {"first start time 0", with([](KeySetFields &f) { f.times[0] = 0; }), Status::InvalidCommand},
        {"a 15-byte key", with([](KeySetFields &f) { f.key_size = 15; }), Status::ConstraintError},
        {"a 17-byte key", with([](KeySetFields &f) { f.keys = 2, f.key_size = 17; }), Status::ConstraintError},
        {"second key without its time", with([](KeySetFields &f) { f.keys = 2, f.null_time = 1; }),
         Status::InvalidCommand},
        {"second epoch not after the first", with([](KeySetFields &f) { f.keys = 2, f.times[1] = 100; }),
         Status::InvalidCommand},
        {"third epoch before the second", with([](KeySetFields &f) { f.keys = 3, f.times[2] = 150; }),
         Status::InvalidCommand},
        {"third key without the second", with([](KeySetFields &f) { f.key_without_previous = 2; }),
         Status::InvalidCommand},
        {"cache-and-sync policy", with([](KeySetFields &f) { f.policy = 1; }), Status::ConstraintError},
        {"a third set", with([](KeySetFields &f) { f.id = 3; }), Status::Success},
        {"a fourth set", with([](KeySetFields &f) { f.id = 4; }), Status::ResourceExhausted},
        {"set 1 again replaces it", with([](KeySetFields &f) { f.keys = 2; }), Status::Success},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(write(fabric1, c.fields), c.status);
    }
    // Without a fabric there is nothing to write to.
    EXPECT_EQ(write(Pase(), KeySetFields{}), Status::UnsupportedAccess);

    // KeySetRead: id, policy, the keys null and the start times.
    InvokeResult read = Invoke(fabric1, kRoot, GKM::Id, GKM::Commands::KeySetRead::Id,
                               [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{1}); });
    ASSERT_TRUE(read.has_response);
    EXPECT_EQ(read.response, GKM::Commands::KeySetReadResponse::Id);
    // This is set 1 as last written, with two epochs: id 1, policy 0, then a null key with start
    // 100, a null key with start 200, and two nulls for the third epoch. A key sent back would
    // show as -2.
    EXPECT_EQ(ResponseNumbers(read.fields, 0), (std::vector<long long>{1, 0, -1, 100, -1, 200, -1, -1}));
    // Another fabric has none of them.
    EXPECT_EQ(Invoke(fabric2, kRoot, GKM::Id, GKM::Commands::KeySetRead::Id,
                     [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{1}); }).status,
              Status::NotFound);
    InvokeResult all = Invoke(fabric1, kRoot, GKM::Id, GKM::Commands::KeySetReadAllIndices::Id);
    ASSERT_TRUE(all.has_response);
    EXPECT_EQ(all.response, GKM::Commands::KeySetReadAllIndicesResponse::Id);
    EXPECT_EQ(ResponseNumbers(all.fields, 0), (std::vector<long long>{1, 2, 3}));
    // Fabric 2 wrote no set, so its list is empty, although fabric 1 holds as many as it may.
    EXPECT_EQ(ResponseNumbers(Invoke(fabric2, kRoot, GKM::Id, GKM::Commands::KeySetReadAllIndices::Id).fields, 0),
              (std::vector<long long>{}));

    // Groups 7 and 8 on set 2, group 9 on set 3; removing set 2 takes its
    // map entries with it.
    EXPECT_EQ(Write(fabric1, kRoot, GKM::Id, GKM::Attributes::GroupKeyMap::Id,
                    [](TLVWriter &w) {
                      TLVType list, entry;
                      w.StartContainer(AnonymousTag(), TLVType::kTLVType_Array, list);
                      // The first element spells out the pair type so that the shorter ones after
                      // it can convert to it.
                      for (auto [group, set] : {std::pair<uint16_t, uint16_t>{7, 2}, {8, 2}, {9, 3}}) {
                        w.StartContainer(AnonymousTag(), TLVType::kTLVType_Structure, entry);
                        w.Put(ContextTag(1), group);
                        w.Put(ContextTag(2), set);
                        w.EndContainer(entry);
                      }
                      w.EndContainer(list);
                    }),
              Status::Success);
    EXPECT_EQ(ReadList(kRoot, GKM::Id, GKM::Attributes::GroupKeyMap::Id), (std::vector<uint64_t>{}));  // no fabric
    // Reads the map as the given subject and packs each entry into one number: group * 10000 + set
    // * 100 + fabric. Group 7 on set 2 in fabric 1 gives 70201. The digits stay apart as long as
    // set and fabric are below 100.
    auto map_of = [](SubjectDescriptor s) {
      std::vector<uint64_t> groups;
      const ReadResult r = Read(s, kRoot, GKM::Id, GKM::Attributes::GroupKeyMap::Id);
      EXPECT_EQ(r.status, Status::Success);
      TLVReader reader;
      reader.Init(r.tlv.data(), r.tlv.size());
      TLVType list, entry;
      reader.Next();
      reader.EnterContainer(list);
      while (reader.Next() == CHIP_NO_ERROR) {
        reader.EnterContainer(entry);
        uint64_t group = 0, set = 0, fabric = 0;
        while (reader.Next() == CHIP_NO_ERROR) {
          if (reader.GetTag() == ContextTag(1)) reader.Get(group);
          if (reader.GetTag() == ContextTag(2)) reader.Get(set);
          // Tag 0xFE is the fabric index. The write above did not send it, so the value read here
          // was filled in from the accessing session.
          if (reader.GetTag() == ContextTag(0xFE)) reader.Get(fabric);
        }
        reader.ExitContainer(entry);
        groups.push_back(group * 10000 + set * 100 + fabric);
      }
      return groups;
    };
    EXPECT_EQ(map_of(fabric1), (std::vector<uint64_t>{70201, 80201, 90301}));
    EXPECT_EQ(map_of(fabric2), (std::vector<uint64_t>{}));
    EXPECT_EQ(Invoke(fabric1, kRoot, GKM::Id, GKM::Commands::KeySetRemove::Id,
                     [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{2}); }).status,
              Status::Success);
    // Groups 7 and 8 used set 2 and went with it. Group 9 is on set 3 and stays.
    EXPECT_EQ(map_of(fabric1), (std::vector<uint64_t>{90301}));
    struct RemoveCase {
      uint16_t id;
      Status status;
    };
    // Set 2 was removed just above, so a second removal finds nothing. Id 0 is refused as a
    // command, as it was for KeySetWrite, and not reported as not found.
    for (const RemoveCase &c : {RemoveCase{2, Status::NotFound}, RemoveCase{0, Status::InvalidCommand}}) {
      EXPECT_EQ(Invoke(fabric1, kRoot, GKM::Id, GKM::Commands::KeySetRemove::Id,
                       [&](TLVWriter &w) { w.Put(ContextTag(0), c.id); }).status,
                c.status)
          << c.id;
    }
    EXPECT_EQ(ResponseNumbers(Invoke(fabric1, kRoot, GKM::Id, GKM::Commands::KeySetReadAllIndices::Id).fields, 0),
              (std::vector<long long>{1, 3}));

    // The dispatcher's statuses: a response id is no command, a missing
    // field is InvalidCommand, Operate is not enough.
    EXPECT_EQ(Invoke(fabric1, kRoot, GKM::Id, GKM::Commands::KeySetReadResponse::Id, [](TLVWriter &) {}, true).status,
              Status::UnsupportedCommand);
    // The overload without fields sends an empty structure, so the required set id is missing and
    // decoding fails.
    EXPECT_EQ(Invoke(fabric1, kRoot, GKM::Id, GKM::Commands::KeySetRead::Id).status, Status::InvalidCommand);
    // Node 20 is given Manage in this test, and that is still too little for a key set command.
    Grant(20, Privilege::kManage);
    EXPECT_EQ(Invoke(CaseSession(20), kRoot, GKM::Id, GKM::Commands::KeySetReadAllIndices::Id).status,
              Status::UnsupportedAccess);
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
  // Command 2 of cluster 0x3F is the KeySetReadResponse id that was sent straight to the
  // dispatcher.
  EXPECT_NE(outcome.log.find("Unknown command 0x0000_0002 for cluster 0x0000_003F"), std::string::npos) << outcome.log;
  EXPECT_NE(outcome.log.find("Failed to dispatch command, TLVError=3e"), std::string::npos);
}

// GroupKeyMap writes: the whole list of the accessing fabric, checked
// before anything changes; GroupTable lists the fabric's groups of the
// Groups cluster with their endpoints; the limits read as advertised.
TEST(DataModel, TheGroupKeyMapAndGroupTableBelongToTheirFabric) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    namespace GKM = GroupKeyManagement;
    const SubjectDescriptor fabric1{1, AuthMode::kPase, 0}, fabric2{2, AuthMode::kPase, 0};
    using Entries = std::vector<std::pair<uint16_t, uint16_t>>;
    // Sends the whole map in one write, which replaces the accessing fabric's entries instead of
    // adding to them. An empty list therefore clears them.
    auto write_map = [](SubjectDescriptor s, const Entries &entries) {
      return Write(s, kRoot, GKM::Id, GKM::Attributes::GroupKeyMap::Id, [&](TLVWriter &w) {
        TLVType list, entry;
        w.StartContainer(AnonymousTag(), TLVType::kTLVType_Array, list);
        for (auto [group, set] : entries) {
          w.StartContainer(AnonymousTag(), TLVType::kTLVType_Structure, entry);
          w.Put(ContextTag(1), group);
          w.Put(ContextTag(2), set);
          w.Put(ContextTag(0xFE), uint8_t{9});  // ignored: the accessing fabric's is used
          w.EndContainer(entry);
        }
        w.EndContainer(list);
      });
    };
    // Returns the size in bytes of the encoded list, not a count of entries. It serves only for
    // comparing two reads with each other.
    auto groups_in_map = [](SubjectDescriptor s) {
      return Read(s, kRoot, GKM::Id, GKM::Attributes::GroupKeyMap::Id).tlv.size();
    };
    ASSERT_EQ(write_map(fabric1, {{7, 1}, {8, 1}}), Status::Success);
    const size_t two_entries = groups_in_map(fabric1);
    struct Case {
      const char *what;
      Entries entries;
      Status status;
    };
    // In the row with a group given twice, the first entry is valid alone. Storing entries while
    // checking them would change the map before the error is found, and the size comparison below
    // would show it.
    for (const Case &c : {Case{"group 0", {{0, 1}}, Status::ConstraintError},
                          Case{"the IPK's set", {{7, 0}}, Status::ConstraintError},
                          Case{"a group twice", {{7, 1}, {7, 2}}, Status::ConstraintError},
                          Case{"more than four groups", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
                               Status::ResourceExhausted}}) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(write_map(fabric1, c.entries), c.status);
      EXPECT_EQ(groups_in_map(fabric1), two_entries);  // nothing changed
    }
    EXPECT_EQ(write_map(Pase(), {{7, 1}}), Status::UnsupportedAccess);
    EXPECT_EQ(write_map(fabric2, {{9, 1}}), Status::Success);
    EXPECT_EQ(groups_in_map(fabric1), two_entries);  // the other fabric's write left it
    EXPECT_EQ(write_map(fabric1, {}), Status::Success);
    // An empty list still takes a few bytes as a container, so the size is compared with the
    // earlier one and not with 0.
    EXPECT_LT(groups_in_map(fabric1), two_entries);
    // A write of something that is not a list.
    EXPECT_EQ(WriteNumber(fabric1, kRoot, GKM::Id, GKM::Attributes::GroupKeyMap::Id, 1), Status::InvalidDataType);
    // Only the map is writable.
    EXPECT_EQ(WriteNumber(fabric1, kRoot, GKM::Id, GKM::Attributes::MaxGroupsPerFabric::Id, 1), Status::UnsupportedWrite);

    // Groups 5 (on the light, as fabric 1 and 2) appear per fabric.
    for (SubjectDescriptor s : {fabric1, fabric2}) {
      // Both fabrics add the same group id to the same endpoint, so only the fabric tells the two
      // entries apart. An empty name is accepted.
      EXPECT_EQ(Invoke(s, kLight, Groups::Id, 0x00, [](TLVWriter &w) {
                  w.Put(ContextTag(0), uint16_t{5});
                  w.PutString(ContextTag(1), "");
                }).status,
                Status::Success);
    }
    const ReadResult table = Read(fabric1, kRoot, GKM::Id, GKM::Attributes::GroupTable::Id);
    ASSERT_EQ(table.status, Status::Success);
    TLVReader reader;
    reader.Init(table.tlv.data(), table.tlv.size());
    TLVType list, entry, endpoints;
    ASSERT_EQ(reader.Next(), CHIP_NO_ERROR);
    ASSERT_EQ(reader.EnterContainer(list), CHIP_NO_ERROR);
    int entries = 0;
    // The checks on an entry run only if there is one, so the entries are counted and the count is
    // compared after the loop.
    while (reader.Next() == CHIP_NO_ERROR) {
      ++entries;
      ASSERT_EQ(reader.EnterContainer(entry), CHIP_NO_ERROR);
      while (reader.Next() == CHIP_NO_ERROR) {
        uint64_t value = 0;
        if (reader.GetTag() == ContextTag(1)) {
          reader.Get(value);
          EXPECT_EQ(value, 5u);
        } else if (reader.GetTag() == ContextTag(2)) {
          // Tag 2 holds the list of endpoints in the group. It is entered and left again so that
          // the outer loop goes on with the entry's next member.
          reader.EnterContainer(endpoints);
          std::vector<uint64_t> on;
          while (reader.Next() == CHIP_NO_ERROR && reader.Get(value) == CHIP_NO_ERROR) on.push_back(value);
          reader.ExitContainer(endpoints);
          EXPECT_EQ(on, (std::vector<uint64_t>{kLight}));
        } else if (reader.GetTag() == ContextTag(0xFE)) {
          reader.Get(value);
          EXPECT_EQ(value, 1u);
        }
      }
      reader.ExitContainer(entry);
    }
    // Fabric 2 has group 5 as well, but a read by fabric 1 shows only its own entry.
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(ReadList(kRoot, GKM::Id, GKM::Attributes::GroupTable::Id), (std::vector<uint64_t>{}));  // no fabric
    // These match what the device enforces: a fifth map entry is refused above, and so is a fourth
    // key set in the test before this one.
    EXPECT_EQ(ReadNumber(kRoot, GKM::Id, GKM::Attributes::MaxGroupsPerFabric::Id), 4);
    EXPECT_EQ(ReadNumber(kRoot, GKM::Id, GKM::Attributes::MaxGroupKeysPerFabric::Id), 3);
    EXPECT_EQ(ReadNumber(kRoot, GKM::Id, chip::app::Clusters::Globals::Attributes::FeatureMap::Id), 0);
    EXPECT_EQ(ReadNumber(kRoot, GKM::Id, chip::app::Clusters::Globals::Attributes::ClusterRevision::Id), 1);
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, StartUpOnOffDecidesTheLightAtTheNextStart) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // The setting 0 means off, 1 on, 2 the opposite of the stored state, and null the stored state
    // itself. The rows for 0 and 1 store the other state first, so a light that simply kept its
    // state would fail them.
    struct Case {
      bool stored_on;
      int startup;  // -1 null
      long long on_after;
    } cases[] = {{true, 0, 0}, {false, 1, 1}, {true, 2, 0}, {false, 2, 1}, {true, -1, 1}, {false, -1, 0}};
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.stored_on << " " << c.startup);
      // The command sets the stored state before the restart. Each row sets both the state and
      // StartUpOnOff, so the rows do not depend on what the previous one left.
      ASSERT_EQ(Invoke(Pase(), kLight, OnOff::Id, c.stored_on ? 0x01 : 0x00).status, Status::Success);
      if (c.startup < 0) {
        ASSERT_EQ(Write(Pase(), kLight, OnOff::Id, 0x4003, [](TLVWriter &w) { w.PutNull(AnonymousTag()); }), Status::Success);
      } else {
        ASSERT_EQ(WriteNumber(Pase(), kLight, OnOff::Id, 0x4003, static_cast<uint64_t>(c.startup)), Status::Success);
      }
      ASSERT_EQ(WriteNumber(Pase(), kLight, OnOff::Id, 0x4001, 50), Status::Success);  // OnTime is not kept
      // By now the state, StartUpOnOff and OnTime are all written. The three reads below show
      // which of them come back from storage.
      RestartDataModel();
      EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x0000), c.on_after);
      // The setting itself survives the restart. A null reads as -1, which is also how the table
      // writes it, so one comparison covers both kinds.
      EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x4003), c.startup);
      EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x4001), 0);
    }
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, AccessorsKeepTheNullAndConstraintRules) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // The accessors are called directly instead of through Read and Write, so the whole body goes
    // onto the loop, as those helpers do for their own calls.
    matter_test::on_loop([] {
      namespace A = OnOff::Attributes;
      chip::app::DataModel::Nullable<uint8_t> startup;
      ASSERT_EQ(A::StartUpOnOff::Set(kLight, 2), Status::Success);
      // 0xFF is how a null is stored in a nullable 8-bit attribute. Set refuses it so that a
      // number cannot turn into null by accident, and SetNull is the way to store one.
      EXPECT_EQ(A::StartUpOnOff::Set(kLight, 0xFF), Status::ConstraintError);
      ASSERT_EQ(A::StartUpOnOff::Get(kLight, startup), Status::Success);
      ASSERT_FALSE(startup.IsNull());
      // Still the 2 from before, so the refused Set left the value alone.
      EXPECT_EQ(startup.Value(), 2);
      ASSERT_EQ(A::StartUpOnOff::SetNull(kLight), Status::Success);
      ASSERT_EQ(A::StartUpOnOff::Get(kLight, startup), Status::Success);
      EXPECT_TRUE(startup.IsNull());
      bool on = true;
      // The accessors name the missing level as the interaction model does: the root exists
      // without OnOff, and endpoint 7 does not exist at all.
      EXPECT_EQ(A::OnOff::Get(kRoot, &on), Status::UnsupportedCluster);
      EXPECT_EQ(A::OnOff::Get(7, &on), Status::UnsupportedEndpoint);
      // A stored 0xFF is no boolean.
      const uint8_t bad = 0xFF;
      // This goes below the typed accessors, whose bool could not carry 0xFF, to show that the raw
      // write checks the byte as well.
      EXPECT_EQ(emberAfWriteAttribute(kLight, OnOff::Id, 0x0000, &bad, ZCL_BOOLEAN_ATTRIBUTE_TYPE), Status::ConstraintError);
      uint32_t features = 0;
      EXPECT_EQ(A::FeatureMap::Get(kLight, &features), Status::Success);
      EXPECT_EQ(features, 1u);
    });
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, IdentifyRunsItsCallbacksWhileTheTimeCountsDown) {
  // The callbacks below are lambdas without captures, so the counters have to be static for them
  // to reach.
  static int starts = 0, stops = 0;
  auto outcome = matter_test::run([] {
    StartDataModel();
    matter_test::on_loop([] {
      // The object is static because it is used after this lambda has returned: the countdown
      // calls it later, while the test waits.
      static chip::Identify identify(
          kLight, [](chip::Identify *) { ++starts; }, [](chip::Identify *) { ++stops; },
          Identify::IdentifyTypeEnum::kVisibleIndicator);
      chip::app::InitDataModel(storage);  // the Identify object's type reaches the attribute at init
    });
    EXPECT_EQ(ReadNumber(kLight, Identify::Id, 0x0001), 2);
    EXPECT_EQ(Invoke(Pase(), kLight, Identify::Id, 0x00, [](TLVWriter &w) { w.Put(ContextTag(0), uint16_t{3}); }).status,
              Status::Success);
    // The start callback has run by the time the command returns, before any second has passed.
    EXPECT_EQ(starts, 1);
    // The waits end half a second away from a tick. After 1.5 s one tick has passed and the time
    // went from 3 to 2; after 3.5 s it has reached 0 and the stop callback has run once.
    vuno_delay_ms(1500);
    EXPECT_EQ(ReadNumber(kLight, Identify::Id, 0x0000), 2);
    EXPECT_EQ(stops, 0);
    vuno_delay_ms(2000);
    EXPECT_EQ(ReadNumber(kLight, Identify::Id, 0x0000), 0);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    // An effect without an effect callback: one second of identification.
    EXPECT_EQ(Invoke(Pase(), kLight, Identify::Id, 0x40, [](TLVWriter &w) {
                w.Put(ContextTag(0), uint8_t{0x00});
                w.Put(ContextTag(1), uint8_t{0x00});
              }).status,
              Status::Success);
    // The effect starts a new identification, so the start callback runs a second time.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(Invoke(Pase(), kLight, Identify::Id, 0x40, [](TLVWriter &w) {
                // An effect id the device does not accept is refused with ConstraintError. The
                // identification under way still ends on time, as the stop count after the wait
                // shows.
                w.Put(ContextTag(0), uint8_t{0x10});
                w.Put(ContextTag(1), uint8_t{0x00});
              }).status,
              Status::ConstraintError);
    vuno_delay_ms(1500);
    EXPECT_EQ(stops, 2);
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

TEST(DataModel, TimedOffTurnsTheLightOffWhenOnTimeRunsOut) {
  auto outcome = matter_test::run([] {
    StartDataModel();
    // Command 0x42 takes a control field, the on time and the off wait time, both in tenths of a
    // second. It switches the light on and starts the countdown.
    EXPECT_EQ(Invoke(Pase(), kLight, OnOff::Id, 0x42, [](TLVWriter &w) {
                w.Put(ContextTag(0), uint8_t{0});
                w.Put(ContextTag(1), uint16_t{10});  // one second
                w.Put(ContextTag(2), uint16_t{20});
              }).status,
              Status::Success);
    EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x0000), 1);
    // 550 ms is about half of the one second, so the light must still be on. The next wait brings
    // the total to 1150 ms, past the end with some room for the timer.
    vuno_delay_ms(550);
    EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x0000), 1);
    vuno_delay_ms(600);
    EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x0000), 0);
    // Both times read 0 once the light has gone off, including the off wait time that was sent as
    // 20.
    EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x4001), 0);
    EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x4002), 0);
    // Accept-only-when-on while off: discarded.
    EXPECT_EQ(Invoke(Pase(), kLight, OnOff::Id, 0x42, [](TLVWriter &w) {
                // With the control field at 1 the command counts only while the light is on. It is
                // off here, so the command still answers Success but changes nothing.
                w.Put(ContextTag(0), uint8_t{1});
                w.Put(ContextTag(1), uint16_t{10});
                w.Put(ContextTag(2), uint16_t{0});
              }).status,
              Status::Success);
    EXPECT_EQ(ReadNumber(kLight, OnOff::Id, 0x0000), 0);
  });
  EXPECT_FALSE(outcome.halted) << outcome.reason;
}

}  // namespace
