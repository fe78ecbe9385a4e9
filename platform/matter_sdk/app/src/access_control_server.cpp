// The Access Control cluster's attributes on the root endpoint: ACL (the
// accessing fabric's entries), the three limits an entry and a fabric
// have, and the cluster revision; FeatureMap is the store's.
//
// ACL is fabric-scoped: a read lists the accessing fabric's entries only;
// a write replaces them whole, and is refused as a whole when one entry
// is malformed (InvalidDataType), breaks a rule (ConstraintError) or goes
// past a limit (ResourceExhausted). The written entries' own fabric index
// is not taken: they belong to the fabric that writes them. The list is
// written whole (no appending of single entries).
#include <stdint.h>

#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"

namespace chip {
namespace app {
namespace Clusters {
namespace {

using Acl = Access::AccessControl;
using Access::AuthMode;
using Access::Privilege;
namespace Attributes = Clusters::AccessControl::Attributes;

// Put on each entry that is read. On a write the tag falls to DecodeEntry's default case and is
// ignored.
constexpr uint8_t kFabricIndexTag = 0xFE;
constexpr uint16_t kClusterRevision = 1;

// AccessControlEntryStruct's fields and AccessControlTargetStruct's.
enum EntryField : uint8_t { kPrivilege = 1, kAuthMode = 2, kSubjects = 3, kTargets = 4 };
// kTargetDeviceType must stay the highest value: DecodeTarget skips every tag above it and lets
// its switch's default case stand for this field.
enum TargetField : uint8_t { kTargetCluster = 0, kTargetEndpoint = 1, kTargetDeviceType = 2 };

// Privileges as the cluster numbers them (View 1 ... Administer 5).
constexpr Privilege kPrivileges[] = {Privilege::kView, Privilege::kProxyView, Privilege::kOperate, Privilege::kManage,
                                     Privilege::kAdminister};

// The number on the wire is the position in kPrivileges plus one, so kOperate at index 2 becomes
// 3. DecodeEntry does the reverse with the same table, so its order is part of the protocol.
uint8_t WirePrivilege(Privilege privilege) {
  for (uint8_t n = 0; n < 5; ++n) {
    if (kPrivileges[n] == privilege) return static_cast<uint8_t>(n + 1);
  }
  // Not met for entries from the list, since Validate has refused any privilege outside the table.
  return 0;
}

// Holds a reference, not a copy, so the entry has to outlive the Encode call.
struct EntryEncoder {
  const Acl::Entry &entry;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    // Each open container needs its own saved outer type. `list` serves both arrays because the
    // first is closed before the second is opened.
    TLV::TLVType outer, list, target;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::kTLVType_Structure, outer));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(kPrivilege), WirePrivilege(entry.privilege)));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(kAuthMode), static_cast<uint8_t>(entry.authMode)));
    // Null tells the reader that there is no restriction. DecodeEntry takes null the same way, so
    // a list that is read and written back keeps its meaning.
    if (entry.subjectCount == 0) {
      ReturnErrorOnFailure(writer.PutNull(TLV::ContextTag(kSubjects)));
    } else {
      ReturnErrorOnFailure(writer.StartContainer(TLV::ContextTag(kSubjects), TLV::kTLVType_Array, list));
      for (uint8_t s = 0; s < entry.subjectCount; ++s) ReturnErrorOnFailure(writer.Put(TLV::AnonymousTag(), entry.subjects[s]));
      ReturnErrorOnFailure(writer.EndContainer(list));
    }
    if (entry.targetCount == 0) {
      ReturnErrorOnFailure(writer.PutNull(TLV::ContextTag(kTargets)));
    } else {
      ReturnErrorOnFailure(writer.StartContainer(TLV::ContextTag(kTargets), TLV::kTLVType_Array, list));
      for (uint8_t t = 0; t < entry.targetCount; ++t) {
        const Acl::Target &at = entry.targets[t];
        using Target = Acl::Target;
        ReturnErrorOnFailure(writer.StartContainer(TLV::AnonymousTag(), TLV::kTLVType_Structure, target));
        // A field whose flag is clear is written as null rather than left out, so each target
        // carries all three. DecodeTarget treats null and absent alike.
        ReturnErrorOnFailure((at.flags & Target::kCluster) ? writer.Put(TLV::ContextTag(kTargetCluster), at.cluster)
                                                           : writer.PutNull(TLV::ContextTag(kTargetCluster)));
        ReturnErrorOnFailure((at.flags & Target::kEndpoint) ? writer.Put(TLV::ContextTag(kTargetEndpoint), at.endpoint)
                                                            : writer.PutNull(TLV::ContextTag(kTargetEndpoint)));
        ReturnErrorOnFailure((at.flags & Target::kDeviceType)
                                 ? writer.Put(TLV::ContextTag(kTargetDeviceType), at.deviceType)
                                 : writer.PutNull(TLV::ContextTag(kTargetDeviceType)));
        ReturnErrorOnFailure(writer.EndContainer(target));
      }
      ReturnErrorOnFailure(writer.EndContainer(list));
    }
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(kFabricIndexTag), entry.fabricIndex));
    return writer.EndContainer(outer);
  }
};

// An unsigned number no larger than `max`: InvalidDataType for another
// type, ConstraintError past `max`.
CHIP_ERROR GetBounded(const TLV::TLVReader &reader, uint64_t max, uint64_t &value) {
  // The type is tested before the value is fetched, so a string, a signed number or null gets
  // InvalidDataType and not a range error.
  VerifyOrReturnError(reader.GetType() == TLV::kTLVType_UnsignedInteger, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  VerifyOrReturnError(reader.Get(value) == CHIP_NO_ERROR, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  // The callers narrow the value after this, so the bound has to be checked on all 64 bits:
  // 0x10000 as an endpoint would otherwise be cut down to 0.
  VerifyOrReturnError(value <= max, CHIP_IM_GLOBAL_STATUS(ConstraintError));
  return CHIP_NO_ERROR;
}

// Calls `each` for every element of the array the reader is on; `limit`
// elements at most (ResourceExhausted past it).
template <class F>
CHIP_ERROR ForEachElement(TLV::TLVReader &reader, size_t limit, F &&each) {
  // Lists nest through this helper: entries hold subjects and targets, all read with the one
  // reader. `each` runs with the reader on its element and has to leave it there, so a callback
  // that enters a container must also exit it.
  VerifyOrReturnError(reader.GetType() == TLV::kTLVType_Array, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  TLV::TLVType outer;
  VerifyOrReturnError(reader.EnterContainer(outer) == CHIP_NO_ERROR, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  CHIP_ERROR err;
  size_t count = 0;
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    // Checked when a further element turns up, so exactly `limit` elements pass. With a limit of
    // 4, the fifth fails before `each` is called, which keeps the index within the arrays that the
    // callbacks fill.
    VerifyOrReturnError(count < limit, CHIP_IM_GLOBAL_STATUS(ResourceExhausted));
    // An error returns with the reader still inside the container. That is fine here, as the error
    // ends the whole write and nothing is read after it.
    ReturnErrorOnFailure(each(count++));
  }
  // Next reports the regular end of a container as an error code too; any other code means the
  // encoding is broken.
  VerifyOrReturnError(err == CHIP_ERROR_END_OF_TLV, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  // Brings the reader back to the array itself, so that the enclosing loop's Next moves on to
  // whatever follows it.
  VerifyOrReturnError(reader.ExitContainer(outer) == CHIP_NO_ERROR, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  return CHIP_NO_ERROR;
}

// Calls `field(tag number)` for each context-tagged member of the
// structure the reader is on; other tags are skipped.
template <class F>
CHIP_ERROR ForEachField(TLV::TLVReader &reader, F &&field) {
  // The fields may come in any order, and a missing one simply causes no call. The callback must
  // therefore start from values that are right for an absent field.
  VerifyOrReturnError(reader.GetType() == TLV::kTLVType_Structure, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  TLV::TLVType outer;
  VerifyOrReturnError(reader.EnterContainer(outer) == CHIP_NO_ERROR, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  CHIP_ERROR err;
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    // Skipping fields with other tags lets a structure with additions still be decoded.
    if (TLV::IsContextTag(reader.GetTag())) ReturnErrorOnFailure(field(TLV::TagNumFromTag(reader.GetTag())));
  }
  VerifyOrReturnError(err == CHIP_ERROR_END_OF_TLV, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  VerifyOrReturnError(reader.ExitContainer(outer) == CHIP_NO_ERROR, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  return CHIP_NO_ERROR;
}

CHIP_ERROR DecodeTarget(TLV::TLVReader &reader, Acl::Target &target) {
  using Target = Acl::Target;
  // The flags are gathered with |= below, so they have to start from a fresh target.
  target = Target();
  return ForEachField(reader, [&](uint32_t tag) -> CHIP_ERROR {
    // Null means that the field doesn't restrict the target, so its flag stays clear. With higher
    // tags gone as well, the switch sees only 0, 1 and 2.
    if (tag > kTargetDeviceType || reader.GetType() == TLV::kTLVType_Null) return CHIP_NO_ERROR;
    uint64_t value = 0;
    switch (tag) {
      case kTargetCluster:
        ReturnErrorOnFailure(GetBounded(reader, 0xFFFFFFFF, value));
        target.flags |= Target::kCluster;
        target.cluster = static_cast<ClusterId>(value);
        break;
      case kTargetEndpoint:
        // The bound checks only that the number fits. IsValidTarget later refuses
        // kInvalidEndpointId and malformed cluster and device type ids.
        ReturnErrorOnFailure(GetBounded(reader, 0xFFFF, value));
        target.flags |= Target::kEndpoint;
        target.endpoint = static_cast<EndpointId>(value);
        break;
      default:
        ReturnErrorOnFailure(GetBounded(reader, 0xFFFFFFFF, value));
        target.flags |= Target::kDeviceType;
        target.deviceType = static_cast<DeviceTypeId>(value);
        break;
    }
    return CHIP_NO_ERROR;
  });
}

// One written entry; its privilege and mode 0 when they are missing,
// which the rules then refuse.
CHIP_ERROR DecodeEntry(TLV::TLVReader &reader, FabricIndex fabric, Acl::Entry &entry) {
  // Clears the slot and sets the writer's fabric before any field is read, so nothing in the data
  // can choose another fabric.
  entry = Acl::Entry();
  entry.fabricIndex = fabric;
  entry.privilege = static_cast<Privilege>(0);
  entry.authMode = AuthMode::kNone;
  return ForEachField(reader, [&](uint32_t tag) -> CHIP_ERROR {
    uint64_t value = 0;
    switch (tag) {
      case kPrivilege:
        // The limit of 5 keeps `value - 1` inside kPrivileges: 4 gives index 3, kManage. Zero is
        // handled apart, because subtracting 1 from it would wrap around.
        ReturnErrorOnFailure(GetBounded(reader, 5, value));
        entry.privilege = value == 0 ? static_cast<Privilege>(0) : kPrivileges[value - 1];
        return CHIP_NO_ERROR;
      case kAuthMode:
        // Any number that fits a byte is stored as it is; Validate then accepts just the CASE and
        // group modes.
        ReturnErrorOnFailure(GetBounded(reader, 0xFF, value));
        entry.authMode = static_cast<AuthMode>(value);
        return CHIP_NO_ERROR;
      case kSubjects:
        // Null leaves the count at 0, which Check reads as every subject of the fabric. An empty
        // array ends the same way.
        if (reader.GetType() == TLV::kTLVType_Null) return CHIP_NO_ERROR;
        return ForEachElement(reader, Acl::kSubjectsPerEntry, [&](size_t n) -> CHIP_ERROR {
          ReturnErrorOnFailure(GetBounded(reader, UINT64_MAX, value));
          entry.subjects[n] = value;
          // The count grows with each decoded element, so it covers just the filled slots.
          entry.subjectCount = static_cast<uint8_t>(n + 1);
          return CHIP_NO_ERROR;
        });
      case kTargets:
        if (reader.GetType() == TLV::kTLVType_Null) return CHIP_NO_ERROR;
        return ForEachElement(reader, Acl::kTargetsPerEntry, [&](size_t n) -> CHIP_ERROR {
          // Enters and leaves the target's structure with the same reader, then hands back to the
          // array loop.
          ReturnErrorOnFailure(DecodeTarget(reader, entry.targets[n]));
          entry.targetCount = static_cast<uint8_t>(n + 1);
          return CHIP_NO_ERROR;
        });
      default:  // the fabric index among them: the writer's is taken
        return CHIP_NO_ERROR;
    }
  });
}

// Decodes and checks the whole list in a local array, and touches the live one only at the end. A
// bad third entry thus leaves the fabric's current entries in force, even though the first two
// were sound.
CHIP_ERROR WriteAcl(FabricIndex fabric, TLV::TLVReader &reader) {
  // A session without a fabric has no list to replace.
  VerifyOrReturnError(fabric != kUndefinedFabricIndex, CHIP_IM_GLOBAL_STATUS(UnsupportedAccess));
  Acl::Entry entries[Acl::kEntriesPerFabric];
  size_t count = 0;
  ReturnErrorOnFailure(ForEachElement(reader, Acl::kEntriesPerFabric, [&](size_t n) -> CHIP_ERROR {
    ReturnErrorOnFailure(DecodeEntry(reader, fabric, entries[n]));
    // Run on each entry right after decoding, so the status belongs to the first entry in list
    // order that breaks a rule. The decoder's own limits already cap both counts, leaving kInvalid
    // as the usual refusal.
    switch (Acl::Validate(entries[n])) {
      case Acl::EntryError::kNoError:
        break;
      case Acl::EntryError::kTooMany:
        return CHIP_IM_GLOBAL_STATUS(ResourceExhausted);
      case Acl::EntryError::kInvalid:
        return CHIP_IM_GLOBAL_STATUS(ConstraintError);
    }
    count = n + 1;
    return CHIP_NO_ERROR;
  }));
  // An empty array arrives with a count of 0 and clears the fabric's list.
  return Access::GetAccessControl().ReplaceEntries(fabric, entries, count);
}

// Connects the cluster's attributes to the shared access control list. It keeps no state of its
// own: each read and write goes to GetAccessControl() and takes the fabric from the encoder or
// decoder.
class AccessControlAttrAccess : public AttributeAccessInterface {
 public:
  AccessControlAttrAccess() : AttributeAccessInterface(MakeOptional(kRootEndpointId), Clusters::AccessControl::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    switch (path.mAttributeId) {
      case Attributes::Acl::Id: {
        const FabricIndex fabric = encoder.AccessingFabricIndex();
        // Fetches entries by their index within the fabric until GetEntry returns false. With an
        // undefined fabric the loop doesn't start, so the reader gets an empty list rather than an
        // error.
        return encoder.EncodeList([fabric](AttributeValueEncoder::ListEncoder &list) -> CHIP_ERROR {
          Acl::Entry entry;
          for (size_t n = 0; fabric != kUndefinedFabricIndex && Access::GetAccessControl().GetEntry(fabric, n, entry); ++n) {
            // `entry` is reused in each round; the encoder's reference to it is needed just for
            // this one call.
            ReturnErrorOnFailure(list.Encode(EntryEncoder{entry}));
          }
          return CHIP_NO_ERROR;
        });
      }
      case Attributes::SubjectsPerAccessControlEntry::Id:
        // The three limits come from the same constants that Validate and the decoder enforce, so
        // the reported numbers can't drift from the behavior.
        return encoder.Encode(static_cast<uint16_t>(Acl::kSubjectsPerEntry));
      case Attributes::TargetsPerAccessControlEntry::Id:
        return encoder.Encode(static_cast<uint16_t>(Acl::kTargetsPerEntry));
      case Attributes::AccessControlEntriesPerFabric::Id:
        return encoder.Encode(static_cast<uint16_t>(Acl::kEntriesPerFabric));
      case Globals::Attributes::ClusterRevision::Id:
        return encoder.Encode(kClusterRevision);
      default:
        // Returning success without encoding anything leaves the attribute to the store.
        return CHIP_NO_ERROR;
    }
  }

  CHIP_ERROR Write(const ConcreteAttributePath &path, AttributeValueDecoder &decoder) override {
    // Success without touching the decoder means that the write wasn't handled here.
    if (path.mAttributeId != Attributes::Acl::Id) return CHIP_NO_ERROR;
    return WriteAcl(decoder.AccessingFabricIndex(), decoder.Reader());
  }
};

AccessControlAttrAccess sAttrAccess;

}  // namespace

// The registry is given a pointer, so the object has static storage and stays alive after this
// call.
void RegisterAccessControlAttributeAccess() { registerAttributeAccessOverride(&sAttrAccess); }

}  // namespace Clusters
}  // namespace app
}  // namespace chip
