// The access control list and the privilege tables.
#include <string.h>

#include "matter/app/attribute_storage.h"
#include "matter/app/interaction_model.h"
#include "matter/core/logging.h"
#include "matter/device_layer/storage_key_name.h"

namespace chip {
namespace Access {

namespace {

// Whether `granted` includes `required`.
bool Includes(Privilege granted, Privilege required) {
  // The privileges don't form one ladder. kProxyView sits beside kOperate: both include kView,
  // neither includes the other, so an entry with kOperate doesn't satisfy a request for
  // kProxyView. kManage covers everything but kAdminister.
  switch (granted) {
    case Privilege::kAdminister:
      return true;
    case Privilege::kManage:
      return required != Privilege::kAdminister;
    case Privilege::kOperate:
      return required == Privilege::kOperate || required == Privilege::kView;
    case Privilege::kProxyView:
      return required == Privilege::kProxyView || required == Privilege::kView;
    case Privilege::kView:
      return required == Privilege::kView;
  }
  // Reached when `granted` holds a number that is no enumerator; such a grant includes nothing.
  return false;
}

// The enum can hold a number outside its enumerators, since entries come in as raw bytes from
// storage and DecodeEntry casts 0 to Privilege for a missing field. Listing the members turns
// those away.
bool IsValidPrivilege(Privilege privilege) {
  switch (privilege) {
    case Privilege::kView:
    case Privilege::kProxyView:
    case Privilege::kOperate:
    case Privilege::kManage:
    case Privilege::kAdminister:
      return true;
  }
  return false;
}

// An operational node id, or a CASE authenticated tag (0xFFFFFFFD in the
// upper half, a version other than 0 in the low 16 bits).
bool IsValidCaseSubject(NodeId subject) {
  // Zero and everything above 0xFFFFFFEFFFFFFFFF fall through to the tag test.
  if (subject != 0 && subject <= 0xFFFFFFEFFFFFFFFFull) return true;
  // For example 0xFFFFFFFD00010002 passes (version 2), while 0xFFFFFFFD00010000 is refused because
  // its low 16 bits are 0.
  return (subject >> 32) == 0xFFFFFFFDull && (subject & 0xFFFF) != 0;
}

// A standard id (prefix 0, suffix up to `standard_last`) or a vendor's
// (prefix up to 0xFFFE), with the suffix in [low, high] for vendor ids.
bool IsValidClusterId(ClusterId id) {
  const uint32_t prefix = id >> 16, suffix = id & 0xFFFF;
  if (prefix > 0xFFFE) return false;
  // 0x0000001F passes with prefix 0, 0x0001001F does not, and 0xFFF1FC00 passes as a vendor id.
  // Suffixes from 0x8000 to 0xFBFF, and 0xFFFF, are refused under every prefix.
  return suffix <= 0x7FFF ? prefix == 0 : (suffix >= 0xFC00 && suffix <= 0xFFFE);
}

// The upper half may be anything but 0xFFFF and the lower half stops at 0xBFFF, so 0x0000C000 is
// refused.
bool IsValidDeviceTypeId(DeviceTypeId id) { return (id >> 16) <= 0xFFFE && (id & 0xFFFF) <= 0xBFFF; }

bool IsValidTarget(const AccessControl::Target &target) {
  using Target = AccessControl::Target;
  const bool cluster = target.flags & Target::kCluster;
  const bool endpoint = target.flags & Target::kEndpoint;
  const bool deviceType = target.flags & Target::kDeviceType;
  // TargetMatches ignores bits it doesn't know, so an entry with an unknown flag would match more
  // paths than it spells out. It is refused here instead.
  if ((target.flags & ~(Target::kCluster | Target::kEndpoint | Target::kDeviceType)) != 0) return false;
  // With no field set, TargetMatches would accept every path. A grant over the whole node is
  // written as an empty target list, not as an empty target.
  if (!cluster && !endpoint && !deviceType) return false;
  // Both fields choose endpoints, so they exclude each other; a cluster may be combined with
  // either one.
  if (endpoint && deviceType) return false;
  if (cluster && !IsValidClusterId(target.cluster)) return false;
  if (endpoint && target.endpoint == kInvalidEndpointId) return false;
  return !deviceType || IsValidDeviceTypeId(target.deviceType);
}

// Looks the device type up in the generated endpoint table. Without a model the answer is false,
// so a device type target then grants nothing.
bool EndpointHasDeviceType(EndpointId endpoint, DeviceTypeId deviceType) {
  const app::GeneratedDataModel *model = app::GetGeneratedDataModel();
  if (model == nullptr) return false;
  for (size_t e = 0; e < model->endpoints.count; ++e) {
    const app::GeneratedEndpoint &ep = model->endpoints.entries[e];
    if (ep.id != endpoint) continue;
    for (uint8_t d = 0; d < ep.deviceTypeCount; ++d) {
      if (ep.deviceTypes[d].deviceId == deviceType) return true;
    }
  }
  return false;
}

// The set fields are joined by "and": a target with cluster 6 and endpoint 1 matches cluster 6 on
// endpoint 1, but not on endpoint 2. A field whose flag is clear puts no limit on the path. The
// table scan for the device type comes last, after the cheap comparisons.
bool TargetMatches(const AccessControl::Target &target, const AccessControl::RequestPath &path) {
  using Target = AccessControl::Target;
  if ((target.flags & Target::kCluster) && target.cluster != path.cluster) return false;
  if ((target.flags & Target::kEndpoint) && target.endpoint != path.endpoint) return false;
  return !(target.flags & Target::kDeviceType) || EndpointHasDeviceType(path.endpoint, target.deviceType);
}

// The index is written in hexadecimal, so fabric 10 has the key "f/a/acl". Changing the format
// would leave lists that are already saved unread.
StorageKeyName AclKey(FabricIndex fabric) { return StorageKeyName::Formatted("f/%x/acl", fabric); }

}  // namespace

// Shared by Init, CreateEntry, ReplaceEntries and the cluster's write path, so stored and written
// entries obey the same rules. The entry's fabric index isn't looked at; the callers check it
// themselves.
AccessControl::EntryError AccessControl::Validate(const Entry &entry) {
  // Has to come first: the loops below index fixed arrays up to these counts, and an entry read
  // from storage can carry any number there.
  if (entry.subjectCount > kSubjectsPerEntry || entry.targetCount > kTargetsPerEntry) return EntryError::kTooMany;
  if (!IsValidPrivilege(entry.privilege)) return EntryError::kInvalid;
  // Entries exist for CASE and group subjects. PASE sessions need none, as Check lets them through
  // without the list.
  if (entry.authMode != AuthMode::kCase && entry.authMode != AuthMode::kGroup) return EntryError::kInvalid;
  // A group never administers: group messages are not authenticated per node.
  if (entry.authMode == AuthMode::kGroup && entry.privilege == Privilege::kAdminister) return EntryError::kInvalid;
  for (uint8_t s = 0; s < entry.subjectCount; ++s) {
    const NodeId subject = entry.subjects[s];
    // A group subject is a group id from 1 to 0xFFFF held in a 64-bit node id.
    const bool valid = entry.authMode == AuthMode::kCase ? IsValidCaseSubject(subject) : subject != 0 && subject <= 0xFFFF;
    if (!valid) return EntryError::kInvalid;
  }
  for (uint8_t t = 0; t < entry.targetCount; ++t) {
    if (!IsValidTarget(entry.targets[t])) return EntryError::kInvalid;
  }
  return EntryError::kNoError;
}

// Rebuilds the whole list from storage, dropping what was in memory. With null storage the list
// starts empty, and later changes live in memory only because Save returns early.
void AccessControl::Init(PersistentStorageDelegate *storage) {
  mStorage = storage;
  mCount = 0;
  if (storage == nullptr) return;
  // Tries each fabric index from 1 to 254, since no list of the fabrics in use is kept. It stops
  // early once the table is full.
  for (unsigned fabric = 1; fabric < 255 && mCount < kMaxEntries; ++fabric) {
    Entry entries[kEntriesPerFabric];
    // Goes in as the buffer's capacity and is read afterwards as the stored length. The division
    // below drops a partial entry at the tail.
    uint16_t size = sizeof entries;
    if (storage->SyncGetKeyValue(AclKey(static_cast<FabricIndex>(fabric)).KeyName(), entries, size) != CHIP_NO_ERROR) continue;
    for (size_t i = 0; i < size / sizeof(Entry) && mCount < kMaxEntries; ++i) {
      // Entries are stored as raw struct bytes, so changing the layout of Entry changes how saved
      // lists are read. An entry that fails a check is skipped alone; the others of its fabric
      // still load.
      if (entries[i].fabricIndex == fabric && Validate(entries[i]) == EntryError::kNoError) mEntries[mCount++] = entries[i];
    }
  }
}

// One entry must satisfy everything by itself: fabric, mode, privilege, subject and target.
// Partial matches from two entries don't add up. The first full match ends the search, so the
// order of the entries doesn't affect the result.
CHIP_ERROR AccessControl::Check(const SubjectDescriptor &subject, const RequestPath &path, Privilege required) const {
  // Granted for every path and privilege, whatever the list holds: commissioning runs over PASE
  // before the new fabric has an entry.
  if (subject.authMode == AuthMode::kPase) return CHIP_NO_ERROR;
  if (subject.authMode != AuthMode::kCase || subject.fabricIndex == kUndefinedFabricIndex) return CHIP_ERROR_ACCESS_DENIED;
  for (size_t i = 0; i < mCount; ++i) {
    const Entry &entry = mEntries[i];
    if (entry.fabricIndex != subject.fabricIndex || entry.authMode != subject.authMode) continue;
    if (!Includes(entry.privilege, required)) continue;
    // An empty subject list stands for every CASE subject of the fabric, and an empty target list
    // below for every path.
    bool listed = entry.subjectCount == 0;
    for (uint8_t s = 0; s < entry.subjectCount && !listed; ++s) listed = entry.subjects[s] == subject.subject;
    if (!listed) continue;
    bool targeted = entry.targetCount == 0;
    for (uint8_t t = 0; t < entry.targetCount && !targeted; ++t) targeted = TargetMatches(entry.targets[t], path);
    if (targeted) return CHIP_NO_ERROR;
  }
  // Denial is the default, so a fabric without entries has no access over CASE.
  return CHIP_ERROR_ACCESS_DENIED;
}

CHIP_ERROR AccessControl::CreateEntry(const Entry &entry) {
  VerifyOrReturnError(entry.fabricIndex != kUndefinedFabricIndex && Validate(entry) == EntryError::kNoError,
                      CHIP_ERROR_INVALID_ARGUMENT);
  // Two limits apply, the table shared by all fabrics and the fabric's own share. The second also
  // keeps the fabric's list within the buffer that Save uses.
  VerifyOrReturnError(mCount < kMaxEntries && EntryCount(entry.fabricIndex) < kEntriesPerFabric, CHIP_ERROR_NO_MEMORY);
  mEntries[mCount++] = entry;
  Save(entry.fabricIndex);
  return CHIP_NO_ERROR;
}

// Makes every check before the first change, so a refused call leaves the old list as it was.
// `entries` must not point into mEntries, which is compacted before the new ones are copied. A
// count of 0 clears the fabric's list.
CHIP_ERROR AccessControl::ReplaceEntries(FabricIndex fabric, const Entry *entries, size_t count) {
  VerifyOrReturnError(fabric != kUndefinedFabricIndex, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(count <= kEntriesPerFabric, CHIP_ERROR_NO_MEMORY);
  for (size_t i = 0; i < count; ++i) {
    VerifyOrReturnError(entries[i].fabricIndex == fabric && Validate(entries[i]) == EntryError::kNoError,
                        CHIP_ERROR_INVALID_ARGUMENT);
  }
  // Counts the room as it will be after the old entries go: with 10 in the table, 3 of them this
  // fabric's, and 4 new ones, 11 is compared with the limit.
  VerifyOrReturnError(mCount - EntryCount(fabric) + count <= kMaxEntries, CHIP_ERROR_NO_MEMORY);
  // Compacts in place. `kept` never passes `i`, so nothing is overwritten before it has been read,
  // and the other fabrics keep their order. Removing fabric 1 from 1, 2, 1, 3 leaves 2, 3.
  size_t kept = 0;
  for (size_t i = 0; i < mCount; ++i) {
    if (mEntries[i].fabricIndex != fabric) mEntries[kept++] = mEntries[i];
  }
  mCount = kept;
  for (size_t i = 0; i < count; ++i) mEntries[mCount++] = entries[i];
  Save(fabric);
  return CHIP_NO_ERROR;
}

void AccessControl::DeleteEntries(FabricIndex fabric) {
  size_t kept = 0;
  for (size_t i = 0; i < mCount; ++i) {
    if (mEntries[i].fabricIndex != fabric) mEntries[kept++] = mEntries[i];
  }
  mCount = kept;
  // The key is deleted even if no entry was in memory, which also removes a stored list whose
  // entries Init had skipped.
  if (mStorage != nullptr) mStorage->SyncDeleteKeyValue(AclKey(fabric).KeyName());
}

size_t AccessControl::EntryCount(FabricIndex fabric) const {
  size_t count = 0;
  for (size_t i = 0; i < mCount; ++i) count += mEntries[i].fabricIndex == fabric;
  return count;
}

// `index` counts within the fabric, not in mEntries: with fabrics 1, 2, 1 in the table, index 1 of
// fabric 1 is the third slot. The entry is copied out, and left untouched when the result is
// false, so callers can count up from 0 until that happens.
bool AccessControl::GetEntry(FabricIndex fabric, size_t index, Entry &entry) const {
  for (size_t i = 0; i < mCount; ++i) {
    if (mEntries[i].fabricIndex != fabric) continue;
    if (index-- == 0) {
      entry = mEntries[i];
      return true;
    }
  }
  return false;
}

// Rewrites the fabric's whole list under one key after each change. An empty list deletes the key,
// so Init finds nothing to load for it.
void AccessControl::Save(FabricIndex fabric) {
  if (mStorage == nullptr) return;
  Entry entries[kEntriesPerFabric];
  size_t count = 0;
  for (size_t i = 0; i < mCount && count < kEntriesPerFabric; ++i) {
    if (mEntries[i].fabricIndex == fabric) entries[count++] = mEntries[i];
  }
  const StorageKeyName key = AclKey(fabric);
  const CHIP_ERROR err = count == 0 ? mStorage->SyncDeleteKeyValue(key.KeyName())
                                    : mStorage->SyncSetKeyValue(key.KeyName(), entries,
                                                                static_cast<uint16_t>(count * sizeof(Entry)));
  // A failed delete isn't logged, because the fabric may have had no saved list.
  if (err != CHIP_NO_ERROR && count != 0) ChipLogError(DataManagement, "Failed to save the access control list: %lx", CHIP_ERROR_INTEGER(err));
}

AccessControl &GetAccessControl() {
  static AccessControl sAccessControl;
  return sAccessControl;
}

}  // namespace Access

namespace app {

namespace {

// The first row matching both cluster and id wins. Anything not listed gets `fallback`, so the
// tables need rows only where the privilege differs from the default.
Access::Privilege Lookup(const GeneratedTable<AccessPrivilegeEntry> &table, ClusterId cluster, uint32_t id,
                         Access::Privilege fallback) {
  for (size_t i = 0; i < table.count; ++i) {
    if (table.entries[i].cluster == cluster && table.entries[i].id == id) return table.entries[i].privilege;
  }
  return fallback;
}

}  // namespace

// kView is the default both for an attribute without a row and before a model is set.
Access::Privilege RequiredPrivilegeToReadAttribute(ClusterId cluster, AttributeId attribute) {
  const GeneratedDataModel *model = GetGeneratedDataModel();
  return model == nullptr ? Access::Privilege::kView : Lookup(model->readAttribute, cluster, attribute, Access::Privilege::kView);
}

// Writing defaults to kOperate, one step above what reading asks for.
Access::Privilege RequiredPrivilegeToWriteAttribute(ClusterId cluster, AttributeId attribute) {
  const GeneratedDataModel *model = GetGeneratedDataModel();
  return model == nullptr ? Access::Privilege::kOperate
                          : Lookup(model->writeAttribute, cluster, attribute, Access::Privilege::kOperate);
}

// Commands default to kOperate as well, with their own table, because command and attribute ids
// overlap.
Access::Privilege RequiredPrivilegeToInvokeCommand(ClusterId cluster, CommandId command) {
  const GeneratedDataModel *model = GetGeneratedDataModel();
  return model == nullptr ? Access::Privilege::kOperate
                          : Lookup(model->invokeCommand, cluster, command, Access::Privilege::kOperate);
}

// Events follow the read rule, with kView as the default.
Access::Privilege RequiredPrivilegeToReadEvent(ClusterId cluster, EventId event) {
  const GeneratedDataModel *model = GetGeneratedDataModel();
  return model == nullptr ? Access::Privilege::kView : Lookup(model->readEvent, cluster, event, Access::Privilege::kView);
}

}  // namespace app
}  // namespace chip
