// The Group Key Management cluster server.
#include "matter/app/clusters/group_key_management_server.h"

#include "matter/app/cluster_callbacks.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/clusters/groups_server.h"
#include "matter/app/interaction_model.h"
#include "matter/core/logging.h"

using chip::Protocols::InteractionModel::Status;

namespace chip {
namespace app {
namespace Clusters {
namespace GroupKeyManagementServer {
namespace {

using GroupKeyManagement::GroupKeySecurityPolicyEnum;
using GroupKeyManagement::Structs::GroupKeyMapStruct;
using GroupKeyManagement::Structs::GroupKeySetStruct;
namespace Attributes = GroupKeyManagement::Attributes;

// At most five fabrics hold data at once (the fabric table's limit).
constexpr size_t kFabrics = 5;
// Id 0 is reserved for the IPK set. KeySetWrite, KeySetRemove and the group key map refuse it, so
// AddIpkKeySet is what creates that set and RemoveFabric is what clears it.
constexpr uint16_t kIpkKeySetId = 0;
constexpr uint8_t kFabricIndexTag = 0xFE;

// The tables are kept as they are in RAM, one record each; `used` is a
// byte, 0 or 1, so that what comes back from storage is checked before it
// counts.
struct KeySet {
  // Code that looks through the table tests this byte first. Freeing a slot clears only this, so
  // the other fields may hold old values while it is 0.
  uint8_t used;
  FabricIndex fabric;
  // Unique within one fabric only; two fabrics may both have a set 1, so lookups need the pair of
  // fabric and id.
  uint16_t id;
  GroupKeySecurityPolicyEnum policy;
  // From 1 to 3 in a used record. Only the first keyCount start times count; the rest are 0.
  uint8_t keyCount;
  uint64_t startTime[3];
};

// Ties one group of a fabric to the key set it uses. WriteMap keeps a group from appearing twice
// for the same fabric.
struct MapEntry {
  uint8_t used;
  FabricIndex fabric;
  GroupId group;
  uint16_t keySetId;
};

// One pool shared by the fabrics, with slots in no particular order. Its size does not stop one
// fabric from taking too many; Write does that with KeySetCount.
KeySet sKeySets[kFabrics * kMaxGroupKeysPerFabric];
// Sized for a full map from each of kFabrics fabrics, which is what lets WriteMap assume enough
// free slots once the old map of the fabric is cleared.
MapEntry sMap[kFabrics * kMaxGroupsPerFabric];
// Null until Init is given a storage. While it is null, changes live in RAM only.
PersistentStorageDelegate *sStorage = nullptr;
constexpr char kKeySetsKey[] = "g/gks";
constexpr char kMapKey[] = "g/gkm";

// Writes the whole table as raw bytes, so changing a record's layout or a table's length also
// changes the stored format. A failure is logged and not returned: the RAM table keeps the change
// and the caller goes on.
void Save(const char *key, const void *table, uint16_t size) {
  if (sStorage == nullptr) return;
  if (sStorage->SyncSetKeyValue(key, table, size) != CHIP_NO_ERROR) {
    ChipLogError(Zcl, "Failed to save the group keys' table %s", key);
  }
}
void SaveKeySets() { Save(kKeySetsKey, sKeySets, sizeof sKeySets); }
void SaveMap() { Save(kMapKey, sMap, sizeof sMap); }

bool Listed(FabricIndex fabric, const FabricIndex *fabrics, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    if (fabrics[n] == fabric) return true;
  }
  return false;
}

// Reads one table back: nothing unless the record has the table's size;
// then only entries that are used by a listed fabric and `valid`. Whether
// an entry was dropped.
template <class T, size_t N, class F>
bool Load(const char *key, T (&table)[N], const FabricIndex *fabrics, size_t count, F &&valid) {
  for (T &e : table) e = T{};
  uint16_t size = sizeof table;
  // The size must match exactly. A record saved with another table length or layout cannot be
  // mapped onto these entries, so it counts as no record.
  if (sStorage->SyncGetKeyValue(key, table, size) != CHIP_NO_ERROR || size != sizeof table) {
    // The read may have filled part of the table before it failed or came back short, so it is
    // emptied again.
    for (T &e : table) e = T{};
    return false;
  }
  bool dropped = false;
  for (T &e : table) {
    if (e.used == 0) continue;
    // The cheap checks come first, so `valid` sees only an entry with a proper `used` byte and a
    // listed fabric. Entries further on have not been checked yet at that point.
    if (e.used != 1 || !Listed(e.fabric, fabrics, count) || !valid(e)) {
      e = T{};
      dropped = true;
    }
  }
  return dropped;
}

// Returns a pointer into the table, so the caller can change the set in place; it then has to call
// SaveKeySets itself. Null means the fabric has no set with that id.
KeySet *FindKeySet(FabricIndex fabric, uint16_t id) {
  for (KeySet &k : sKeySets) {
    if (k.used && k.fabric == fabric && k.id == id) return &k;
  }
  return nullptr;
}

// Includes the IPK set, which therefore uses up one of the fabric's allowed sets.
size_t KeySetCount(FabricIndex fabric) {
  size_t count = 0;
  for (const KeySet &k : sKeySets) count += k.used && k.fabric == fabric;
  return count;
}

KeySet *FreeKeySet() {
  for (KeySet &k : sKeySets) {
    if (!k.used) return &k;
  }
  return nullptr;
}

// The checks of a written key set: INVALID_COMMAND for a missing or
// out-of-order epoch, CONSTRAINT_ERROR for a key of the wrong length or a
// policy this node does not support (cache-and-sync needs a feature it
// does not have).
Status CheckKeySet(const GroupKeySetStruct &set) {
  VerifyOrReturnValue(set.groupKeySetID != kIpkKeySetId, Status::InvalidCommand);
  // Looked at before the epochs, so a set with both an unsupported policy and a missing key
  // answers ConstraintError.
  VerifyOrReturnValue(set.groupKeySecurityPolicy == GroupKeySecurityPolicyEnum::kTrustFirst, Status::ConstraintError);
  VerifyOrReturnValue(!set.epochKey[0].IsNull() && !set.epochStartTime[0].IsNull(), Status::InvalidCommand);
  // A start time of 0 is kept for the IPK set, which AddIpkKeySet creates with it.
  VerifyOrReturnValue(set.epochStartTime[0].Value() != 0, Status::InvalidCommand);
  // Lets the loop find gaps. With epochs 0 and 2 given but 1 null, n = 1 clears this flag and n =
  // 2 then has a key with no previous epoch, which is InvalidCommand.
  bool previousPresent = true;
  for (size_t n = 0; n < 3; ++n) {
    const bool key = !set.epochKey[n].IsNull();
    const bool time = !set.epochStartTime[n].IsNull();
    // A key and its start time come together, and only after the previous epoch.
    VerifyOrReturnValue(key == time && (previousPresent || !key), Status::InvalidCommand);
    if (!key) {
      previousPresent = false;
      continue;
    }
    VerifyOrReturnValue(set.epochKey[n].Value().size() == GroupKeySetStruct::kEpochKeyLength, Status::ConstraintError);
    if (n > 0) {
      // Start times must rise strictly: 100, 200, 300 pass, while 100, 100 is refused. Reading the
      // time at n - 1 is allowed because the gap check above has shown that epoch to be present.
      VerifyOrReturnValue(set.epochStartTime[n].Value() > set.epochStartTime[n - 1].Value(), Status::InvalidCommand);
    }
  }
  return Status::Success;
}

// Adds a key set or replaces the fabric's set of the same id. The whole set is checked before a
// slot is touched, so a refused write leaves the old set as it was.
Status Write(FabricIndex fabric, const GroupKeySetStruct &set) {
  VerifyOrReturnValue(fabric != kUndefinedFabricIndex, Status::UnsupportedAccess);
  const Status checked = CheckKeySet(set);
  VerifyOrReturnValue(checked == Status::Success, checked);
  KeySet *slot = FindKeySet(fabric, set.groupKeySetID);
  if (slot == nullptr) {
    // Only a new id has to fit the limit. Replacing an existing set reuses its slot and works even
    // when the fabric is full.
    VerifyOrReturnValue(KeySetCount(fabric) < kMaxGroupKeysPerFabric, Status::ResourceExhausted);
    slot = FreeKeySet();
    VerifyOrReturnValue(slot != nullptr, Status::ResourceExhausted);
  }
  *slot = KeySet{1, fabric, set.groupKeySetID, set.groupKeySecurityPolicy, 0, {0, 0, 0}};
  // Stopping at the first null is enough, since CheckKeySet has refused gaps. Two epochs give
  // keyCount 2 and leave startTime[2] at 0.
  for (size_t n = 0; n < 3 && !set.epochKey[n].IsNull(); ++n) {
    slot->startTime[n] = set.epochStartTime[n].Value();
    slot->keyCount = static_cast<uint8_t>(n + 1);
  }
  SaveKeySets();
  return Status::Success;
}

// The key set as KeySetRead answers it: the keys always null.
GroupKeySetStruct Describe(const KeySet &k) {
  GroupKeySetStruct set;
  set.groupKeySetID = k.id;
  set.groupKeySecurityPolicy = k.policy;
  // Epochs past keyCount are left null, so a reader can tell an absent epoch from one that starts
  // at 0, as the IPK's does.
  for (size_t n = 0; n < k.keyCount; ++n) set.epochStartTime[n].SetNonNull(k.startTime[n]);
  return set;
}

// GroupInfoMapStruct of one group: the endpoints it is on, its name.
struct GroupInfo {
  FabricIndex fabric;
  GroupId group;
  // Builds the structure by walking the whole Groups table, because membership is stored there
  // once per endpoint. A group on endpoints 1 and 2 has two entries there and becomes one
  // structure with two endpoints.
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    TLV::TLVType outer, endpoints;
    CharSpan name;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::kTLVType_Structure, outer));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(1), group));
    ReturnErrorOnFailure(writer.StartContainer(TLV::ContextTag(2), TLV::kTLVType_Array, endpoints));
    GroupsServer::GroupView view;
    for (size_t n = 0; GroupsServer::GroupAt(n, view); ++n) {
      if (view.fabric != fabric || view.group != group) continue;
      ReturnErrorOnFailure(writer.Put(TLV::AnonymousTag(), view.endpoint));
      // Names are stored per endpoint, so the first one that is not empty stands for the group.
      // The span points into the Groups table, not into `view`, and so stays good when the next
      // GroupAt call overwrites `view`.
      if (name.empty()) name = view.name;
    }
    ReturnErrorOnFailure(writer.EndContainer(endpoints));
    // Written after the endpoints array is closed, and left out altogether when no endpoint has a
    // name for the group.
    if (!name.empty()) ReturnErrorOnFailure(writer.Put(TLV::ContextTag(3), name));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(kFabricIndexTag), fabric));
    return writer.EndContainer(outer);
  }
};

// Whether an earlier table entry already stands for the same group.
bool SeenBefore(size_t n, const GroupsServer::GroupView &view) {
  GroupsServer::GroupView other;
  // Uses the same numbering as the caller's GroupAt loop, so the table must not change between the
  // two. If entries 0 and 1 are one group on two endpoints, entry 1 is found here and skipped, and
  // GroupTable shows the group once.
  for (size_t m = 0; m < n && GroupsServer::GroupAt(m, other); ++m) {
    if (other.fabric == view.fabric && other.group == view.group) return true;
  }
  return false;
}

// Replaces the fabric's map with the list the reader is on; nothing
// changes unless every entry passes.
CHIP_ERROR WriteMap(FabricIndex fabric, TLV::TLVReader &reader) {
  // Map entries belong to a fabric, and without one there is no owner to store them under.
  VerifyOrReturnError(fabric != kUndefinedFabricIndex, CHIP_IM_GLOBAL_STATUS(UnsupportedAccess));
  VerifyOrReturnError(reader.GetType() == TLV::kTLVType_Array, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  // The new list is collected here first. Each early return below leaves sMap untouched.
  GroupKeyMapStruct entries[kMaxGroupsPerFabric];
  size_t count = 0;
  TLV::TLVType outer;
  ReturnErrorOnFailure(reader.EnterContainer(outer));
  CHIP_ERROR err;
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    VerifyOrReturnError(count < kMaxGroupsPerFabric, CHIP_IM_GLOBAL_STATUS(ResourceExhausted));
    GroupKeyMapStruct entry;
    VerifyOrReturnError(entry.Decode(reader) == CHIP_NO_ERROR, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
    VerifyOrReturnError(entry.groupId != 0 && entry.groupKeySetID != kIpkKeySetId,
                        CHIP_IM_GLOBAL_STATUS(ConstraintError));
    // A group may use only one key set, so a list that maps group 5 to set 1 and again to set 2
    // fails as a whole.
    for (size_t n = 0; n < count; ++n) {
      VerifyOrReturnError(entries[n].groupId != entry.groupId, CHIP_IM_GLOBAL_STATUS(ConstraintError));
    }
    entries[count++] = entry;
  }
  // Next also stops the loop on malformed data. Only the end of the container means the full list
  // has been seen.
  VerifyOrReturnError(err == CHIP_ERROR_END_OF_TLV, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
  ReturnErrorOnFailure(reader.ExitContainer(outer));
  // Old entries go first, so that their slots can take the new ones. An empty list stops here in
  // effect: it clears the fabric's map and writes nothing back.
  for (MapEntry &e : sMap) {
    if (e.used && e.fabric == fabric) e.used = 0;
  }
  size_t written = 0;
  for (MapEntry &e : sMap) {
    if (written == count) break;
    if (e.used) continue;
    // The owner is the accessing fabric, not whatever index the list's entry may carry, so a
    // fabric can write only its own map.
    e = MapEntry{1, fabric, entries[written].groupId, entries[written].groupKeySetID};
    ++written;
  }
  SaveMap();
  return CHIP_NO_ERROR;
}

// Serves the cluster on the root endpoint alone. Key map reads come from sMap, while the group
// table is worked out from the Groups server's entries on each read.
class GroupKeyManagementAttrAccess : public AttributeAccessInterface {
 public:
  GroupKeyManagementAttrAccess() : AttributeAccessInterface(MakeOptional(kRootEndpointId), GroupKeyManagement::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    const FabricIndex fabric = encoder.AccessingFabricIndex();
    using ListEncoder = AttributeValueEncoder::ListEncoder;
    switch (path.mAttributeId) {
      case Attributes::GroupKeyMap::Id:
        return encoder.EncodeList([&](ListEncoder &list) -> CHIP_ERROR {
          for (const MapEntry &e : sMap) {
            // Each fabric sees only its own mappings.
            if (e.used && e.fabric == fabric) ReturnErrorOnFailure(list.Encode(GroupKeyMapStruct{e.group, e.keySetId, fabric}));
          }
          return CHIP_NO_ERROR;
        });
      case Attributes::GroupTable::Id:
        return encoder.EncodeList([&](ListEncoder &list) -> CHIP_ERROR {
          GroupsServer::GroupView view;
          for (size_t n = 0; GroupsServer::GroupAt(n, view); ++n) {
            // One structure per group, not per endpoint: repeats are skipped here, and GroupInfo
            // collects the endpoints itself.
            if (view.fabric != fabric || fabric == kUndefinedFabricIndex || SeenBefore(n, view)) continue;
            ReturnErrorOnFailure(list.Encode(GroupInfo{fabric, view.group}));
          }
          return CHIP_NO_ERROR;
        });
      case Attributes::MaxGroupsPerFabric::Id:
        return encoder.Encode(kMaxGroupsPerFabric);
      case Attributes::MaxGroupKeysPerFabric::Id:
        return encoder.Encode(kMaxGroupKeysPerFabric);
      case Globals::Attributes::FeatureMap::Id:
        return encoder.Encode(uint32_t{0});
      case Globals::Attributes::ClusterRevision::Id:
        return encoder.Encode(uint16_t{1});
      default:
        return CHIP_NO_ERROR;
    }
  }

  CHIP_ERROR Write(const ConcreteAttributePath &path, AttributeValueDecoder &decoder) override {
    // GroupKeyMap is the one attribute written through this override. For the others, success with
    // nothing decoded passes the write on to the regular handling.
    if (path.mAttributeId != Attributes::GroupKeyMap::Id) return CHIP_NO_ERROR;
    return WriteMap(decoder.AccessingFabricIndex(), decoder.Reader());
  }
};

GroupKeyManagementAttrAccess sAttrAccess;

}  // namespace

void RegisterAttributeAccess() { registerAttributeAccessOverride(&sAttrAccess); }

// Restores both tables at start. `fabrics` must already hold the fabrics that still exist, because
// stored entries of a fabric not in it are dropped and the shortened table is saved over the old
// one.
void Init(PersistentStorageDelegate *storage, const FabricIndex *fabrics, size_t count) {
  // Has to be set before Load, which reads through it.
  sStorage = storage;
  if (storage == nullptr) return;
  // KeySetCount looks at the live table, and a dropped entry no longer counts. If a fabric is one
  // set over the limit, the first of its sets is dropped and the others then fit.
  const bool setsDropped = Load(kKeySetsKey, sKeySets, fabrics, count, [](const KeySet &k) {
    return k.policy == GroupKeySecurityPolicyEnum::kTrustFirst && k.keyCount >= 1 && k.keyCount <= 3 &&
           KeySetCount(k.fabric) <= kMaxGroupKeysPerFabric;
  });
  const bool mapDropped = Load(kMapKey, sMap, fabrics, count, [](const MapEntry &e) {
    return e.group != 0 && e.keySetId != kIpkKeySetId;
  });
  // Written back only after a drop, so an ordinary start costs no storage write.
  if (setsDropped) SaveKeySets();
  if (mapDropped) SaveMap();
}

// Gives a fabric its IPK set directly, since Write refuses id 0. Calling it again for the same
// fabric changes nothing.
void AddIpkKeySet(FabricIndex fabric) {
  if (fabric == kUndefinedFabricIndex || FindKeySet(fabric, kIpkKeySetId) != nullptr) return;
  KeySet *slot = FreeKeySet();
  // The IPK's epoch starts at 0.
  if (slot == nullptr) return;
  *slot = KeySet{1, fabric, kIpkKeySetId, GroupKeySecurityPolicyEnum::kTrustFirst, 1, {0, 0, 0}};
  SaveKeySets();
}

// Entries are matched by fabric index alone, so any left behind would belong to the next fabric
// given the same index.
void RemoveFabric(FabricIndex fabric) {
  bool sets = false, map = false;
  for (KeySet &k : sKeySets) {
    if (k.used && k.fabric == fabric) k.used = 0, sets = true;
  }
  for (MapEntry &e : sMap) {
    if (e.used && e.fabric == fabric) e.used = 0, map = true;
  }
  if (sets) SaveKeySets();
  if (map) SaveMap();
}

}  // namespace GroupKeyManagementServer
}  // namespace Clusters
}  // namespace app
}  // namespace chip

using namespace chip;
using namespace chip::app;
using namespace chip::app::Clusters;
namespace GKM = chip::app::Clusters::GroupKeyManagement;

bool emberAfGroupKeyManagementClusterKeySetWriteCallback(CommandHandler *commandObj,
                                                         const ConcreteCommandPath &commandPath,
                                                         const GKM::Commands::KeySetWrite::DecodableType &commandData) {
  commandObj->AddStatus(commandPath,
                        GroupKeyManagementServer::Write(commandObj->GetAccessingFabricIndex(), commandData.groupKeySet));
  return true;
}

bool emberAfGroupKeyManagementClusterKeySetReadCallback(CommandHandler *commandObj,
                                                        const ConcreteCommandPath &commandPath,
                                                        const GKM::Commands::KeySetRead::DecodableType &commandData) {
  // The search is limited to the accessing fabric, so another fabric's set answers NotFound just
  // like an id that does not exist.
  const GroupKeyManagementServer::KeySet *set =
      GroupKeyManagementServer::FindKeySet(commandObj->GetAccessingFabricIndex(), commandData.groupKeySetID);
  if (set == nullptr) {
    commandObj->AddStatus(commandPath, Status::NotFound);
    return true;
  }
  GKM::Commands::KeySetReadResponse::Type response;
  response.groupKeySet = GroupKeyManagementServer::Describe(*set);
  commandObj->AddResponse(commandPath, response);
  return true;
}

bool emberAfGroupKeyManagementClusterKeySetRemoveCallback(
    CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
    const GKM::Commands::KeySetRemove::DecodableType &commandData) {
  // Refused before the lookup, so the answer is InvalidCommand whether or not the fabric has an
  // IPK set.
  if (commandData.groupKeySetID == GroupKeyManagementServer::kIpkKeySetId) {
    commandObj->AddStatus(commandPath, Status::InvalidCommand);
    return true;
  }
  const FabricIndex fabric = commandObj->GetAccessingFabricIndex();
  GroupKeyManagementServer::KeySet *set = GroupKeyManagementServer::FindKeySet(fabric, commandData.groupKeySetID);
  if (set == nullptr) {
    commandObj->AddStatus(commandPath, Status::NotFound);
    return true;
  }
  set->used = 0;
  // The groups that used it lose their key.
  for (GroupKeyManagementServer::MapEntry &e : GroupKeyManagementServer::sMap) {
    // Limited to this fabric, as another one may have its own set with the same id.
    if (e.used && e.fabric == fabric && e.keySetId == commandData.groupKeySetID) e.used = 0;
  }
  GroupKeyManagementServer::SaveKeySets();
  GroupKeyManagementServer::SaveMap();
  commandObj->AddStatus(commandPath, Status::Success);
  return true;
}

bool emberAfGroupKeyManagementClusterKeySetReadAllIndicesCallback(
    CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
    const GKM::Commands::KeySetReadAllIndices::DecodableType &) {
  const FabricIndex fabric = commandObj->GetAccessingFabricIndex();
  uint16_t ids[GroupKeyManagementServer::kMaxGroupKeysPerFabric];
  size_t count = 0;
  for (const GroupKeyManagementServer::KeySet &k : GroupKeyManagementServer::sKeySets) {
    // The IPK set is listed too, as id 0. The count test keeps the writes inside `ids`.
    if (k.used && k.fabric == fabric && fabric != kUndefinedFabricIndex &&
        count < GroupKeyManagementServer::kMaxGroupKeysPerFabric) {
      ids[count++] = k.id;
    }
  }
  GKM::Commands::KeySetReadAllIndicesResponse::Type response;
  response.groupKeySetIDs = ids;
  response.count = count;
  commandObj->AddResponse(commandPath, response);
  return true;
}
