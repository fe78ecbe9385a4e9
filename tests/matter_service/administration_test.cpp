// The node's administration through the simulated controller on the
// running device: the Operational Credentials attributes as a controller
// reads them while it commissions, after it, with a second fabric and after
// a RemoveFabric; UpdateNOC with its fail-safe rules; the fail-safe's
// cumulative limit; Group Key Management on the committed fabric, and its
// key sets, map and groups across reboots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matter/app/cluster_ids.h"
#include "matter/app/cluster_objects.h"
#include "matter/server/server.h"
#include "matter/tlv/tlv.h"
#include "matter_device.h"
#include "provisioned_device.h"
#include "vuno/kernel.h"
#include "services_fixture.h"
#include "world/matter_controller.h"

namespace {

using chip::Protocols::InteractionModel::Status;
using matter_device::kPasscode;
using matter_device::kVerifierIterations;
using matter_device::open_window;
using matter_device::passcode_verifier;
using services_test::Bytes;
namespace OC = chip::app::Clusters::OperationalCredentials;
namespace GC = chip::app::Clusters::GeneralCommissioning;
namespace GKM = chip::app::Clusters::GroupKeyManagement;
namespace AC = chip::app::Clusters::AdministratorCommissioning;
namespace Groups = chip::app::Clusters::Groups;
using matter_device::BootResult;
using NocStatus = OC::NodeOperationalCertStatusEnum;

// A TLV value as a tree a test can compare: numbers, byte strings (as
// text of their bytes), null, and containers of those.
struct Value {
  // Null is the default kind, so a Value built without arguments stands for a TLV null and also
  // for a member that was not there.
  enum Kind { kNumber, kBytes, kNull, kContainer } kind = kNull;
  // Stays 0 for other kinds and for a missing member. Where absent and zero must be told apart,
  // check has(), kind or size() first.
  uint64_t number = 0;
  Bytes bytes;
  std::vector<std::pair<uint32_t, Value>> members;  // context tag (or 0xFFFF) and value
  // The member with context tag `tag`; a null value when there is none.
  const Value &operator[](uint32_t tag) const {
    // Static, because the function returns a reference that must outlive the call. Lookups can
    // therefore be chained, as in fields[0].number, without testing each step. If a tag occurs
    // twice, the first one is found.
    static const Value none;
    for (const auto &m : members) {
      if (m.first == tag) return m.second;
    }
    return none;
  }
  // Tells a member that is present and null from one that is missing; operator[] gives a null
  // value for both.
  bool has(uint32_t tag) const {
    for (const auto &m : members) {
      if (m.first == tag) return true;
    }
    return false;
  }
  size_t size() const { return members.size(); }
  // By position, for list elements, whose tags are all 0xFFFF. Nothing checks n, so it must be
  // below size().
  const Value &at(size_t n) const { return members[n].second; }
};

// Reads the element the reader stands on, descending into containers by calling itself. The reader
// comes back positioned on that same element, so the caller's next Next() moves to its sibling.
// Errors are recorded as test failures, and the tree built so far is still returned.
Value parse(chip::TLV::TLVReader &reader) {
  Value v;
  switch (reader.GetType()) {
    case chip::TLV::kTLVType_Structure:
    case chip::TLV::kTLVType_Array:
    case chip::TLV::kTLVType_List: {
      v.kind = Value::kContainer;
      chip::TLV::TLVType outer;
      EXPECT_EQ(reader.EnterContainer(outer), CHIP_NO_ERROR);
      while (reader.Next() == CHIP_NO_ERROR) {
        const chip::TLV::Tag tag = reader.GetTag();
        // List elements carry anonymous tags and get 0xFFFF, which keeps them apart from the small
        // context tags and from 0xFE, the tag of the fabric index.
        const uint32_t number = chip::TLV::IsContextTag(tag) ? chip::TLV::TagNumFromTag(tag) : 0xFFFF;
        v.members.emplace_back(number, parse(reader));
      }
      EXPECT_EQ(reader.ExitContainer(outer), CHIP_NO_ERROR);
      return v;
    }
    case chip::TLV::kTLVType_Null:
      return v;
    case chip::TLV::kTLVType_ByteString:
    case chip::TLV::kTLVType_UTF8String: {
      v.kind = Value::kBytes;
      chip::ByteSpan span;
      // The reader hands out text as characters and byte strings as bytes, so each needs its own
      // Get. Both end up as kBytes, and a comparison does not see which one it was.
      if (reader.GetType() == chip::TLV::kTLVType_ByteString) {
        EXPECT_EQ(reader.Get(span), CHIP_NO_ERROR);
      } else {
        chip::CharSpan text;
        EXPECT_EQ(reader.Get(text), CHIP_NO_ERROR);
        span = chip::ByteSpan(reinterpret_cast<const uint8_t *>(text.data()), text.size());
      }
      // Copied out of the reader's buffer, so a Value stays usable after the response it was
      // parsed from is gone.
      v.bytes.assign(span.data(), span.data() + span.size());
      return v;
    }
    // Every remaining type is read as an unsigned number; a Get that fails marks the test as
    // failed and leaves 0.
    default:
      v.kind = Value::kNumber;
      EXPECT_EQ(reader.Get(v.number), CHIP_NO_ERROR);
      return v;
  }
}

// For a buffer that holds one whole value. The first Next() is needed because the reader starts
// before the first element.
Value parse(const Bytes &tlv) {
  chip::TLV::TLVReader reader;
  reader.Init(tlv.data(), tlv.size());
  EXPECT_EQ(reader.Next(), CHIP_NO_ERROR);
  return parse(reader);
}

// An Operational Credentials attribute as the controller reads it.
Value read(world_matter::Controller &controller, chip::AttributeId attribute, chip::ClusterId cluster = OC::Id) {
  Bytes tlv;
  EXPECT_EQ(controller.read(0, cluster, attribute, &tlv), Status::Success) << std::hex << attribute;
  // A failed read may leave no bytes at all. The null value then keeps the parser off an empty
  // buffer, and the failure already recorded above names the attribute.
  return tlv.empty() ? Value() : parse(tlv);
}

// Turns the fields of a command, or any type with such an Encode, into the bytes an invoke
// carries. Spans in the fields are read here and copied into the result, so what they point to has
// to live until this returns and no longer.
template <class T>
Bytes encode(const T &fields) {
  // Must hold the largest command sent, the UpdateNOC with its 401-byte certificate. Fields that
  // did not fit would show as a failed Encode, not as a cut-off command.
  Bytes out(1024);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  EXPECT_EQ(fields.Encode(writer, chip::TLV::AnonymousTag()), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Finalize(), CHIP_NO_ERROR);
  out.resize(writer.GetLengthWritten());
  return out;
}

// The NOCResponse's status code (-1: not a NOCResponse) and its fabric index.
struct NocAnswer {
  int status = -1;
  uint64_t fabric = 0;
};
// A command can fail at two levels: the invoke itself may be refused with an interaction status,
// or it succeeds and the NOCResponse carries a refusal. This reads the second level, so a status
// of -1 means the answer lies in result.status.
NocAnswer noc_answer(const world_matter::InvokeResult &result) {
  NocAnswer answer;
  if (!result.has_response || result.response_command != OC::Commands::NOCResponse::Id) return answer;
  const Value fields = parse(result.response);
  answer.status = static_cast<int>(fields[0].number);
  answer.fabric = fields[1].number;
  return answer;
}

// Sends the bare command and returns the whole result, so tests can check both levels. The
// controller's own update_noc() runs the full sequence instead.
world_matter::InvokeResult update_noc(world_matter::Controller &controller, const Bytes &noc) {
  OC::Commands::UpdateNOC::Type fields;
  fields.NOCValue = chip::ByteSpan(noc.data(), noc.size());
  return controller.invoke(0, OC::Id, OC::Commands::UpdateNOC::Id, encode(fields));
}

// The bare CSRRequest, for cases where the refusal is what is tested. A successful request made
// this way would leave the controller without the new key, so the tests go through request_csr()
// when a certificate is to follow.
world_matter::InvokeResult csr_request(world_matter::Controller &controller, bool for_update) {
  const Bytes nonce(32, 7);
  OC::Commands::CSRRequest::Type fields;
  fields.CSRNonce = chip::ByteSpan(nonce.data(), nonce.size());
  // Left out of the command altogether when false, not sent as false.
  if (for_update) fields.isForUpdateNOC.SetValue(true);
  return controller.invoke(0, OC::Id, OC::Commands::CSRRequest::Id, encode(fields));
}

// The error code of a General Commissioning response.
int commissioning_error(const world_matter::InvokeResult &result) {
  // Both ArmFailSafe and CommissioningComplete answer with the error code as member 0, where 0 is
  // success. The -1 stands for no response, so a refused invoke cannot pass for a success.
  return result.has_response ? static_cast<int>(parse(result.response)[0].number) : -1;
}

// An enhanced window for `passcode`, opened by `admin`.
void open_window_for(world_matter::Controller &admin, uint32_t passcode) {
  const Bytes salt(16, 0x42);
  // The verifier depends on the passcode, this salt and the iteration count. The same salt and
  // count go into the command below, since the commissioner needs them to derive a matching
  // secret; if they differed, PASE with the right passcode would fail.
  const Bytes verifier = passcode_verifier(passcode, salt);
  ASSERT_FALSE(verifier.empty());
  AC::Commands::OpenCommissioningWindow::Type fields;
  fields.commissioningTimeout = 180;
  fields.PAKEPasscodeVerifier = chip::ByteSpan(verifier.data(), verifier.size());
  fields.discriminator = 0x123;
  fields.iterations = kVerifierIterations;
  fields.salt = chip::ByteSpan(salt.data(), salt.size());
  ASSERT_EQ(admin.invoke(0, AC::Id, AC::Commands::OpenCommissioningWindow::Id, encode(fields)).status,
            Status::Success);
}

class MatterAdministration : public matter_device::ProvisionedDevice {
 protected:
  // `device` is the node id the controller gives to the node when it commissions it, which the
  // tests later look for in the node's Fabrics entry.
  static world_matter::ControllerOptions options(uint64_t fabric, chip::NodeId controller, chip::NodeId device) {
    world_matter::ControllerOptions o;
    o.fabric_id = fabric;
    o.node_id = controller;
    o.device_node_id = device;
    return o;
  }
};

// What a fabric entry and a NOC entry must hold for `controller`'s fabric.
void expect_own_entries(world_matter::Controller &controller, chip::NodeId device, uint64_t fabric_id) {
  // The expected values come from the controller's own copies, so the check works over PASE with a
  // pending fabric as well as over CASE. It uses ASSERT, and callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop with it.
  const Value fabrics = read(controller, OC::Attributes::Fabrics::Id);
  // Exactly one, also when the node holds two fabrics: the list a controller reads is filtered to
  // its own fabric. It also guards at(0) below.
  ASSERT_EQ(fabrics.size(), 1u);
  const Value &f = fabrics.at(0);
  EXPECT_EQ(f[1].bytes, controller.root_public_key());
  EXPECT_EQ(f[2].number, 0xFFF1u);
  EXPECT_EQ(f[3].number, fabric_id);
  EXPECT_EQ(f[4].number, device);
  // Checked to be a string and no more, since its content does not matter here.
  EXPECT_EQ(f[5].kind, Value::kBytes);
  EXPECT_EQ(f[0xFE].number, controller.fabric_index());
  const Value nocs = read(controller, OC::Attributes::NOCs::Id);
  ASSERT_EQ(nocs.size(), 1u);
  EXPECT_EQ(nocs.at(0)[1].bytes, controller.noc());
  // Needed before the kind check, because a missing member would read as null too. The entry has
  // to carry member 2 with an explicit null.
  EXPECT_TRUE(nocs.at(0).has(2));
  EXPECT_EQ(nocs.at(0)[2].kind, Value::kNull);
  EXPECT_EQ(nocs.at(0)[0xFE].number, controller.fabric_index());
  EXPECT_EQ(read(controller, OC::Attributes::CurrentFabricIndex::Id).number, controller.fabric_index());
}

// Certificates in the order the node lists them. The tests compare whole vectors, so the order
// counts: the first fabric's root, then the second's.
std::vector<Bytes> roots(world_matter::Controller &controller) {
  std::vector<Bytes> out;
  const Value list = read(controller, OC::Attributes::TrustedRootCertificates::Id);
  for (size_t n = 0; n < list.size(); ++n) out.push_back(list.at(n).bytes);
  return out;
}

// The lists while commissioning (what is pending counts), after it, with a
// second administrator's fabric (each sees its own entries, both roots),
// and after the first removes the second's fabric.
TEST_F(MatterAdministration, TheFabricListsFollowCommissioningASecondFabricAndItsRemoval) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller first(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(first.pase(kPasscode), CHIP_NO_ERROR) << first.error();
    // Read before AddNOC, when the PASE session belongs to no fabric: the reads succeed all the
    // same, with zeros and empty lists instead of a refusal.
    EXPECT_EQ(read(first, OC::Attributes::SupportedFabrics::Id).number, 5u);
    EXPECT_EQ(read(first, OC::Attributes::CommissionedFabrics::Id).number, 0u);
    EXPECT_EQ(read(first, OC::Attributes::Fabrics::Id).size(), 0u);
    EXPECT_EQ(read(first, OC::Attributes::NOCs::Id).size(), 0u);
    EXPECT_EQ(read(first, OC::Attributes::CurrentFabricIndex::Id).number, 0u);
    ASSERT_EQ(first.arm(60), CHIP_NO_ERROR) << first.error();
    ASSERT_EQ(first.attest(), CHIP_NO_ERROR) << first.error();
    // Over PASE there is no fabric to update.
    EXPECT_EQ(csr_request(first, true).status, Status::InvalidCommand);
    ASSERT_EQ(first.request_csr(), CHIP_NO_ERROR) << first.error();
    ASSERT_EQ(first.add_noc(), CHIP_NO_ERROR) << first.error();
    // The pending fabric counts at once, and the same values are checked again after complete(),
    // so committing must change nothing a reader sees.
    EXPECT_EQ(read(first, OC::Attributes::CommissionedFabrics::Id).number, 1u);
    EXPECT_EQ(roots(first), std::vector<Bytes>{first.root_certificate()});
    ASSERT_NO_FATAL_FAILURE(expect_own_entries(first, 0x0DE1CE, 1));
    ASSERT_EQ(first.complete(), CHIP_NO_ERROR) << first.error();
    EXPECT_EQ(read(first, OC::Attributes::CommissionedFabrics::Id).number, 1u);
    ASSERT_NO_FATAL_FAILURE(expect_own_entries(first, 0x0DE1CE, 1));

    // The second window takes the verifier derived from this number, so the second controller must
    // commission with it and not with kPasscode.
    constexpr uint32_t kSecondPasscode = 12345679;
    ASSERT_NO_FATAL_FAILURE(open_window_for(first, kSecondPasscode));
    world_matter::Controller second(options(2, 445566, 0x5EC0));
    ASSERT_EQ(second.commission(kSecondPasscode), CHIP_NO_ERROR) << second.error();
    ASSERT_NE(second.fabric_index(), first.fabric_index());
    // The count and the roots are the same for both fabrics, unlike Fabrics and NOCs, which
    // expect_own_entries() finds filtered to the reader.
    for (world_matter::Controller *c : {&first, &second}) {
      EXPECT_EQ(read(*c, OC::Attributes::CommissionedFabrics::Id).number, 2u);
      EXPECT_EQ(roots(*c), (std::vector<Bytes>{first.root_certificate(), second.root_certificate()}));
    }
    ASSERT_NO_FATAL_FAILURE(expect_own_entries(first, 0x0DE1CE, 1));
    ASSERT_NO_FATAL_FAILURE(expect_own_entries(second, 0x5EC0, 2));

    EXPECT_EQ(first.remove_fabric(second.fabric_index()), static_cast<int>(NocStatus::kOk));
    EXPECT_EQ(read(first, OC::Attributes::CommissionedFabrics::Id).number, 1u);
    EXPECT_EQ(roots(first), std::vector<Bytes>{first.root_certificate()});
    ASSERT_NO_FATAL_FAILURE(expect_own_entries(first, 0x0DE1CE, 1));
    Bytes ignored;
    // The removed fabric's controller is refused over the session it had, rather than shown an
    // empty list.
    EXPECT_EQ(second.read(0, OC::Id, OC::Attributes::Fabrics::Id, &ignored), Status::UnsupportedAccess);
    // The controller still remembers the index it was given, so the same removal can be sent
    // twice. The second one finds no fabric there and says so in the NOCResponse.
    EXPECT_EQ(first.remove_fabric(second.fabric_index()), static_cast<int>(NocStatus::kInvalidFabricIndex));
  });
}

// An expiring fail-safe takes back the fabric it was adding: the count,
// the root and the entries.
TEST_F(MatterAdministration, AnExpiringFailSafeTakesThePendingFabricOutOfTheLists) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    // Sent by hand because the test needs a state that add_noc() passes straight through: a root
    // is present and no fabric is pending yet. The certificate bytes are kept in rcac for
    // comparing with the list.
    OC::Commands::AddTrustedRootCertificate::Type root;
    const Bytes rcac = controller.node_certificate(0, 1, Bytes(65, 4));
    root.rootCACertificate = chip::ByteSpan(rcac.data(), rcac.size());
    ASSERT_EQ(controller.invoke(0, OC::Id, OC::Commands::AddTrustedRootCertificate::Id, encode(root)).status,
              Status::Success);
    // A root being added is among the roots before any fabric is pending.
    EXPECT_EQ(roots(controller), std::vector<Bytes>{rcac});
    // A root alone does not make a fabric, so the count stays at 0 while the roots list already
    // has one entry.
    EXPECT_EQ(read(controller, OC::Attributes::CommissionedFabrics::Id).number, 0u);
    // ArmFailSafe with 0 expires it at once.
    GC::Commands::ArmFailSafe::Type disarm;
    // The default-built command carries the 0. It goes out as a plain invoke so that its error
    // code can be checked.
    EXPECT_EQ(commissioning_error(controller.invoke(0, GC::Id, GC::Commands::ArmFailSafe::Id, encode(disarm))), 0);
    EXPECT_EQ(roots(controller), std::vector<Bytes>{});

    // The expiry ended the first attempt, so a second one starts with a new fail-safe and a new
    // CSR. The PASE session outlives both expiries, which is what lets the same controller go on
    // reading.
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.add_noc(), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(read(controller, OC::Attributes::CommissionedFabrics::Id).number, 1u);
    EXPECT_EQ(commissioning_error(controller.invoke(0, GC::Id, GC::Commands::ArmFailSafe::Id, encode(disarm))), 0);
    EXPECT_EQ(read(controller, OC::Attributes::CommissionedFabrics::Id).number, 0u);
    EXPECT_EQ(roots(controller), std::vector<Bytes>{});
    EXPECT_EQ(read(controller, OC::Attributes::NOCs::Id).size(), 0u);
    EXPECT_EQ(read(controller, OC::Attributes::Fabrics::Id).size(), 0u);
  });
}

// UpdateNOC over the fabric's own session: refused without the fail-safe,
// without a CSR for an update, for another key, fabric or a bad node id,
// or twice; a good one shows at once, is taken back when the fail-safe
// expires, and stays once CommissioningComplete commits it.
TEST_F(MatterAdministration, UpdateNocReplacesTheNodeCertificateUnderTheFabricsFailSafe) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    // Copied now, as the certificate the node must return to after the expired update. The later
    // update_noc() gives the controller another one.
    const Bytes first_noc = controller.noc();

    // Refused at the first level, with an interaction status. Once the fail-safe is armed, the
    // same command gets as far as a NOCResponse, whose kMissingCsr is the next check in line.
    EXPECT_EQ(update_noc(controller, controller.node_certificate(0xBEEF, 1)).status, Status::FailsafeRequired);
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(noc_answer(update_noc(controller, controller.node_certificate(0xBEEF, 1))).status,
              static_cast<int>(NocStatus::kMissingCsr));
    // A key pair for a new fabric is not one for an update.
    ASSERT_EQ(controller.request_csr(false), CHIP_NO_ERROR) << controller.error();
    // The CSR before this was asked for with false, so a key pair exists, but the node remembers
    // what it was made for.
    EXPECT_EQ(noc_answer(update_noc(controller, controller.node_certificate(0xBEEF, 1))).status,
              static_cast<int>(NocStatus::kMissingCsr));
    // Has to come before the table below: node_certificate() certifies the key of the latest CSR
    // unless another is passed, and certificates made earlier would all be refused for their key.
    ASSERT_EQ(controller.request_csr(true), CHIP_NO_ERROR) << controller.error();

    // status is the invoke's own answer and noc_status the one inside the NOCResponse, with -1
    // where there is none.
    struct Case {
      const char *what;
      Bytes noc;
      Status status;
      int noc_status;
    };
    // Each row spoils one thing in an otherwise good certificate, except the last two, which are
    // no certificates. Refusals of the content come as Success with a code in the NOCResponse. The
    // 401 bytes are one over the 400 allowed, and that is caught before the command is carried
    // out, so InvalidCommand comes back without a response.
    const Case refused[] = {
        {"another key", controller.node_certificate(0xBEEF, 1, Bytes(controller.root_public_key())), Status::Success,
         static_cast<int>(NocStatus::kInvalidPublicKey)},
        {"another fabric", controller.node_certificate(0xBEEF, 2), Status::Success,
         static_cast<int>(NocStatus::kInvalidNOC)},
        {"node id 0", controller.node_certificate(0, 1), Status::Success, static_cast<int>(NocStatus::kInvalidNodeOpId)},
        {"a group node id", controller.node_certificate(0xFFFFFFFFFFFF0001ull, 1), Status::Success,
         static_cast<int>(NocStatus::kInvalidNodeOpId)},
        {"not a certificate", Bytes{0x15, 0x18}, Status::Success, static_cast<int>(NocStatus::kInvalidNOC)},
        {"over 400 bytes", Bytes(401, 0x15), Status::InvalidCommand, -1},
    };
    for (const Case &c : refused) {
      SCOPED_TRACE(c.what);
      const auto result = update_noc(controller, c.noc);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(noc_answer(result).status, c.noc_status);
    }
    // The refused attempts used up neither the fail-safe nor the key pair: the good certificate is
    // accepted under the same ones.
    const auto updated = update_noc(controller, controller.node_certificate(0xBEEF, 1));
    EXPECT_EQ(noc_answer(updated).status, static_cast<int>(NocStatus::kOk));
    EXPECT_EQ(noc_answer(updated).fabric, controller.fabric_index());
    EXPECT_EQ(read(controller, OC::Attributes::Fabrics::Id).at(0)[4].number, 0xBEEFu);
    // node_certificate() gives the same bytes for the same arguments and key, so the expected
    // certificate can be made again instead of being kept.
    EXPECT_EQ(read(controller, OC::Attributes::NOCs::Id).at(0)[1].bytes, controller.node_certificate(0xBEEF, 1));
    // One update per fail-safe; no new key pair after it.
    EXPECT_EQ(update_noc(controller, controller.node_certificate(0xBEE5, 1)).status, Status::ConstraintError);
    // After the accepted update, the fail-safe is still armed but closed to both commands, with
    // ConstraintError and not FailsafeRequired.
    EXPECT_EQ(csr_request(controller, true).status, Status::ConstraintError);

    // The fail-safe expiring takes the update back.
    GC::Commands::ArmFailSafe::Type disarm;
    EXPECT_EQ(commissioning_error(controller.invoke(0, GC::Id, GC::Commands::ArmFailSafe::Id, encode(disarm))), 0);
    // Node id and certificate must go back together. The reads run over the session opened before
    // the update, which lasts through the change and its undoing.
    EXPECT_EQ(read(controller, OC::Attributes::Fabrics::Id).at(0)[4].number, 0x0DE1CEu);
    EXPECT_EQ(read(controller, OC::Attributes::NOCs::Id).at(0)[1].bytes, first_noc);
    // The expiry left nothing to commit, so the command is answered with an error code inside a
    // response and not with a refused invoke.
    EXPECT_EQ(commissioning_error(controller.invoke(0, GC::Id, GC::Commands::CommissioningComplete::Id)),
              static_cast<int>(GC::CommissioningErrorEnum::kNoFailSafe));

    // The controller's full sequence, up to the commit. That it did commit is shown by the next
    // CommissioningComplete, which finds no fail-safe armed.
    ASSERT_EQ(controller.update_noc(0xCAFE), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(read(controller, OC::Attributes::Fabrics::Id).at(0)[4].number, 0xCAFEu);
    EXPECT_EQ(read(controller, OC::Attributes::NOCs::Id).at(0)[1].bytes, controller.node_certificate(0xCAFE, 1));
    // Committed: no fail-safe is left to expire it.
    EXPECT_EQ(commissioning_error(controller.invoke(0, GC::Id, GC::Commands::CommissioningComplete::Id)),
              static_cast<int>(GC::CommissioningErrorEnum::kNoFailSafe));
    // The update replaced the certificate of the one fabric and did not add a second.
    EXPECT_EQ(read(controller, OC::Attributes::CommissionedFabrics::Id).number, 1u);
  });
}

// A fail-safe another fabric armed is not this fabric's to update under.
TEST_F(MatterAdministration, UpdateNocNeedsTheFailSafeOfTheAccessingFabric) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller first(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(first.commission(kPasscode), CHIP_NO_ERROR) << first.error();
    constexpr uint32_t kSecondPasscode = 12345679;
    ASSERT_NO_FATAL_FAILURE(open_window_for(first, kSecondPasscode));
    world_matter::Controller second(options(2, 445566, 0x5EC0));
    ASSERT_EQ(second.commission(kSecondPasscode), CHIP_NO_ERROR) << second.error();
    // Armed over the first fabric's session, so the fail-safe belongs to that fabric. The second
    // is answered as if none were armed.
    ASSERT_EQ(first.arm(60), CHIP_NO_ERROR) << first.error();
    EXPECT_EQ(csr_request(second, true).status, Status::FailsafeRequired);
    EXPECT_EQ(update_noc(second, second.node_certificate(0x77, 2)).status, Status::FailsafeRequired);
    ASSERT_EQ(first.request_csr(true), CHIP_NO_ERROR) << first.error();
    // Now a CSR for an update is outstanding and the certificate comes from the controller that
    // holds its key. A missing key pair can no longer be the reason, which leaves the owner of the
    // fail-safe.
    EXPECT_EQ(update_noc(second, first.node_certificate(0x77, 2)).status, Status::FailsafeRequired);
  });
}

// Re-arming moves the fail-safe's expiry, but not past 900 s after the
// arming that found it disarmed: an update of the node's certificate under
// a fail-safe re-armed for 600 s at 500 s is taken back at 900 s.
TEST_F(MatterAdministration, ReArmingKeepsTheFailSafeWithinItsCumulativeLimit) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    // Reads the attribute anew at each call. The node id tells which certificate is in force:
    // 0xBEEF while the update stands, 0x0DE1CE once it is taken back.
    auto node_id = [&] { return read(controller, OC::Attributes::Fabrics::Id).at(0)[4].number; };
    // The times below are worked out for a limit of 900 seconds, so a node that reports another
    // one ends the test here.
    const Value info = read(controller, GC::Attributes::BasicCommissioningInfo::Id, GC::Id);
    ASSERT_EQ(info[1].number, 900u);

    // Taken just before the arming, so the real expiry comes slightly later than counted from
    // here. The checks keep ten seconds away from the limit on either side, at 890 and 910.
    const uint32_t armed = vuno_get_tick();
    ASSERT_EQ(controller.arm(600), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(true), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(noc_answer(update_noc(controller, controller.node_certificate(0xBEEF, 1))).status,
              static_cast<int>(NocStatus::kOk));
    // Waits until a moment counted from the first arming, not for a span from now, so the time the
    // requests take does not add up over the steps.
    auto until = [&](uint32_t seconds) {
      const uint32_t at = armed + seconds * vuno_kernel_get_tick_frequency();
      const uint32_t now = vuno_get_tick();
      // If the moment had already passed, the unsigned at - now would wrap to a huge delay. The
      // assertion leaves the lambda alone, hence the wrapper at each call.
      ASSERT_LT(now, at);
      vuno_delay_tick(at - now);
    };
    ASSERT_NO_FATAL_FAILURE(until(500));
    // At 500 s the first 600 s are still running, so this is a re-arming and not a new arming. It
    // asks for 500 + 600 = 1100 s, which the limit cuts to 900 s.
    ASSERT_EQ(controller.arm(600), CHIP_NO_ERROR) << controller.error();
    ASSERT_NO_FATAL_FAILURE(until(890));
    // 890 s is past the 600 s of the first arming, so the update still standing shows that the
    // re-arming did move the expiry.
    EXPECT_EQ(node_id(), 0xBEEFu);
    ASSERT_NO_FATAL_FAILURE(until(910));
    // 910 s is past the limit but well before the 1100 s asked for, so it is the limit that ended
    // the fail-safe.
    EXPECT_EQ(node_id(), 0x0DE1CEu);
    EXPECT_EQ(commissioning_error(controller.invoke(0, GC::Id, GC::Commands::CommissioningComplete::Id)),
              static_cast<int>(GC::CommissioningErrorEnum::kNoFailSafe));
    // A new arming starts a new limit.
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(true), CHIP_NO_ERROR) << controller.error();
    EXPECT_EQ(noc_answer(update_noc(controller, controller.node_certificate(0xCAFE, 1))).status,
              static_cast<int>(NocStatus::kOk));
    EXPECT_EQ(node_id(), 0xCAFEu);
  });
}

// The key set ids KeySetReadAllIndices answers.
std::vector<uint64_t> key_set_indices(world_matter::Controller &c) {
  // The expectations do not stop the test, so the response is parsed only if there is one;
  // otherwise the result is an empty list, which no caller expects, since set 0 is there in each
  // case.
  const auto result = c.invoke(0, GKM::Id, GKM::Commands::KeySetReadAllIndices::Id);
  EXPECT_TRUE(result.has_response);
  EXPECT_EQ(result.response_command, GKM::Commands::KeySetReadAllIndicesResponse::Id);
  std::vector<uint64_t> ids;
  const Value list = result.has_response ? parse(result.response)[0] : Value();
  for (size_t n = 0; n < list.size(); ++n) ids.push_back(list.at(n).number);
  return ids;
}

// The fields of KeySetRead, which the tests also send with KeySetRemove, as both name one key set.
Bytes key_set_id(uint16_t id) {
  GKM::Commands::KeySetRead::Type fields;
  fields.groupKeySetID = id;
  return encode(fields);
}

// KeySetWrite of set `id` with one epoch key starting at `start`.
Status write_key_set(world_matter::Controller &c, uint16_t id, uint64_t start) {
  const Bytes key(16, 0x5A);
  GKM::Commands::KeySetWrite::Type write;
  write.groupKeySet.groupKeySetID = id;
  // Fills the first of the epoch key slots along with its start time; the others are left as the
  // type sets them up. The key bytes are the same for every set, so the tests tell sets apart by
  // id and start time.
  write.groupKeySet.epochKey[0].SetNonNull(chip::ByteSpan(key.data(), key.size()));
  write.groupKeySet.epochStartTime[0].SetNonNull(start);
  return c.invoke(0, GKM::Id, GKM::Commands::KeySetWrite::Id, encode(write)).status;
}

// A GroupKeyMap of one entry, as a write carries it.
Bytes group_key_map(chip::GroupId group, uint16_t key_set) {
  // The fabric index is not set here. The node fills in that of the writer, which the test reads
  // back as member 0xFE.
  GKM::Structs::GroupKeyMapStruct entry;
  entry.groupId = group;
  entry.groupKeySetID = key_set;
  Bytes map(64);
  chip::TLV::TLVWriter writer;
  writer.Init(map.data(), map.size());
  chip::TLV::TLVType list;
  // The attribute is a list, so even a single entry is wrapped in an array. The container has to
  // be closed before Finalize(), and the length is right only after that.
  EXPECT_EQ(writer.StartContainer(chip::TLV::AnonymousTag(), chip::TLV::kTLVType_Array, list), CHIP_NO_ERROR);
  EXPECT_EQ(entry.Encode(writer, chip::TLV::AnonymousTag()), CHIP_NO_ERROR);
  EXPECT_EQ(writer.EndContainer(list), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Finalize(), CHIP_NO_ERROR);
  map.resize(writer.GetLengthWritten());
  return map;
}

// AddGroup of `group` (no name) on endpoint 1.
Status add_group(world_matter::Controller &c, chip::GroupId group) {
  Bytes fields(32);
  chip::TLV::TLVWriter writer;
  writer.Init(fields.data(), fields.size());
  chip::TLV::TLVType outer;
  EXPECT_EQ(writer.StartContainer(chip::TLV::AnonymousTag(), chip::TLV::kTLVType_Structure, outer), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Put(chip::TLV::ContextTag(0), group), CHIP_NO_ERROR);
  // The empty name is still sent as a member: the command has both fields, and an empty text is
  // not the same as a missing one.
  EXPECT_EQ(writer.Put(chip::TLV::ContextTag(1), chip::CharSpan()), CHIP_NO_ERROR);
  EXPECT_EQ(writer.EndContainer(outer), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Finalize(), CHIP_NO_ERROR);
  fields.resize(writer.GetLengthWritten());
  const auto result = c.invoke(1, Groups::Id, Groups::Commands::AddGroup::Id, fields);
  // Two levels folded into one: without a response the invoke's status is the answer, with one it
  // is member 0 of the response. A caller that sees Success knows the group was really added.
  if (!result.has_response) return result.status;
  return static_cast<Status>(parse(result.response)[0].number);
}

// Group Key Management answers the commissioned fabric: its IPK's set 0,
// a written set, the rules on set 0, the map; a removed fabric's sets do
// not pass to the next fabric that gets its index.
TEST_F(MatterAdministration, GroupKeySetsBelongToTheFabricAndGoWithIt) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller first(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(first.commission(kPasscode), CHIP_NO_ERROR) << first.error();
    // Set 0 is there without any write, from commissioning itself.
    EXPECT_EQ(key_set_indices(first), std::vector<uint64_t>{0});

    EXPECT_EQ(write_key_set(first, 0x0101, 1234), Status::Success);
    EXPECT_EQ(key_set_indices(first), (std::vector<uint64_t>{0, 0x0101}));
    const auto read_set = first.invoke(0, GKM::Id, GKM::Commands::KeySetRead::Id, key_set_id(0x0101));
    ASSERT_TRUE(read_set.has_response);
    // Taken as a copy: the tree parse() returns is gone at the end of the statement, and a
    // reference to its member would be left dangling.
    const Value set = parse(read_set.response)[0];
    EXPECT_EQ(set[0].number, 0x0101u);
    EXPECT_EQ(set[2].kind, Value::kNull);  // the key is never answered
    EXPECT_EQ(set[3].number, 1234u);
    // Set 0 can be neither removed nor overwritten by these commands, although the same write with
    // id 0x0101 was accepted just before.
    EXPECT_EQ(first.invoke(0, GKM::Id, GKM::Commands::KeySetRemove::Id, key_set_id(0)).status, Status::InvalidCommand);
    EXPECT_EQ(write_key_set(first, 0, 1234), Status::InvalidCommand);

    EXPECT_EQ(first.write(0, GKM::Id, GKM::Attributes::GroupKeyMap::Id, group_key_map(0x4001, 0x0101)), Status::Success);
    const Value written = read(first, GKM::Attributes::GroupKeyMap::Id, GKM::Id);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.at(0)[1].number, 0x4001u);
    EXPECT_EQ(written.at(0)[0xFE].number, first.fabric_index());

    // Kept before the removal, to compare with the index the next fabric gets.
    const chip::FabricIndex index = first.fabric_index();
    EXPECT_EQ(first.remove_fabric(), static_cast<int>(NocStatus::kOk));
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller next(options(3, 778899, 0x0DE1CE));
    ASSERT_EQ(next.commission(kPasscode), CHIP_NO_ERROR) << next.error();
    // Leftovers would be found under the same index only, so without this match the two empty
    // results below would prove nothing.
    ASSERT_EQ(next.fabric_index(), index);
    EXPECT_EQ(key_set_indices(next), std::vector<uint64_t>{0});
    EXPECT_EQ(read(next, GKM::Attributes::GroupKeyMap::Id, GKM::Id).size(), 0u);
  });
}

// Key sets, the group key map and the groups outlive a reboot; what a
// fabric left that never completed its commissioning does not, so the
// next fabric on its index starts with its IPK's set alone.
TEST_F(MatterAdministration, GroupKeysAndGroupsOutliveARebootWithTheirFabric) {
  // Each boot starts from the flash the one before it left: the first writes, the second reads
  // back and removes the fabric, the third leaves a fabric uncommitted, and the fourth looks for
  // remains of it.
  const BootResult first = matter_device::boot_in_child(dir_, boot_, {}, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(write_key_set(controller, 0x0101, 1234), Status::Success);
    ASSERT_EQ(controller.write(0, GKM::Id, GKM::Attributes::GroupKeyMap::Id, group_key_map(0x4001, 0x0101)),
              Status::Success);
    ASSERT_EQ(add_group(controller, 0x4001), Status::Success);
  });
  ASSERT_FALSE(first.halted) << first.log;
  const BootResult second = matter_device::boot_in_child(dir_, boot_, first.flash, [&] {
    world_matter::Controller controller(options(1, 112233, 0x0DE1CE));
    ASSERT_EQ(controller.reconnect(), CHIP_NO_ERROR) << controller.error();
    // Both sets, the start time, the map entry and the group are checked one by one, since each
    // was written by a command of its own and could be lost alone.
    EXPECT_EQ(key_set_indices(controller), (std::vector<uint64_t>{0, 0x0101}));
    const auto read_set = controller.invoke(0, GKM::Id, GKM::Commands::KeySetRead::Id, key_set_id(0x0101));
    ASSERT_TRUE(read_set.has_response);
    EXPECT_EQ(parse(read_set.response)[0][3].number, 1234u);
    const Value map = read(controller, GKM::Attributes::GroupKeyMap::Id, GKM::Id);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(0)[1].number, 0x4001u);
    EXPECT_EQ(map.at(0)[2].number, 0x0101u);
    // The GroupTable gives the groups by id with the endpoints in each. Group 0x4001 was added on
    // endpoint 1, so its list must hold the single number 1.
    const Value table = read(controller, GKM::Attributes::GroupTable::Id, GKM::Id);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(0)[1].number, 0x4001u);
    ASSERT_EQ(table.at(0)[2].size(), 1u);
    EXPECT_EQ(table.at(0)[2].at(0).number, 1u);
    // The fabric's removal takes them from storage too.
    EXPECT_EQ(controller.remove_fabric(), static_cast<int>(NocStatus::kOk));
  });
  // The third boot starts from this flash, after the removal, so it has to come from a boot that
  // ran to its end.
  ASSERT_FALSE(second.halted) << second.log;
  // A commissioning that stops after AddNOC, with a key set and a group
  // written over PASE on the pending fabric.
  const BootResult third = matter_device::boot_in_child(dir_, boot_, second.flash, [&] {
    // A window and PASE again, as the fabric was removed at the end of the second boot.
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(2, 445566, 0x5EC0));
    ASSERT_EQ(controller.pase(kPasscode), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.arm(60), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.attest(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.request_csr(), CHIP_NO_ERROR) << controller.error();
    ASSERT_EQ(controller.add_noc(), CHIP_NO_ERROR) << controller.error();
    // Other ids than in the first boot, so that a leftover seen later could be traced to the boot
    // that wrote it. The node accepts both writes although the fabric is still pending.
    ASSERT_EQ(write_key_set(controller, 0x0202, 99), Status::Success);
    ASSERT_EQ(add_group(controller, 0x4002), Status::Success);
  });
  ASSERT_FALSE(third.halted) << third.log;
  const BootResult fourth = matter_device::boot_in_child(dir_, boot_, third.flash, [&] {
    ASSERT_NO_FATAL_FAILURE(open_window());
    world_matter::Controller controller(options(3, 778899, 0x0DE1CE));
    ASSERT_EQ(controller.commission(kPasscode), CHIP_NO_ERROR) << controller.error();
    // Set 0x0202 or group 0x4002 would show here if the pending fabric's data had stayed in flash
    // and been picked up with its index.
    EXPECT_EQ(key_set_indices(controller), std::vector<uint64_t>{0});
    EXPECT_EQ(read(controller, GKM::Attributes::GroupKeyMap::Id, GKM::Id).size(), 0u);
    EXPECT_EQ(read(controller, GKM::Attributes::GroupTable::Id, GKM::Id).size(), 0u);
  });
  ASSERT_FALSE(fourth.halted) << fourth.log;
}

}  // namespace
