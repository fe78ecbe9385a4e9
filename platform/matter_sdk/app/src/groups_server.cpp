// The Groups cluster server.
#include "matter/app/clusters/groups_server.h"

#include <string.h>

#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_callbacks.h"
#include "matter/app/generated.h"
#include "matter/core/logging.h"

using chip::Protocols::InteractionModel::Status;
using namespace chip::app::Clusters::Groups;

namespace chip {
namespace app {
namespace Clusters {
namespace GroupsServer {

namespace {

// `used` is a byte, 0 or 1, so that a table read back from storage is
// checked before it counts.
struct GroupEntry {
  uint8_t used;
  FabricIndex fabric;
  EndpointId endpoint;
  GroupId group;
  // The name has no terminating null, so it must be read together with this length. 0 means no
  // name.
  uint8_t nameLength;
  char name[kMaxNameLength];
};

// Shared by all fabrics and endpoints: a group joined on two endpoints takes two entries, and one
// fabric's groups reduce the room left for the others.
GroupEntry sGroups[kMaxGroups];
PersistentStorageDelegate *sStorage = nullptr;
constexpr char kGroupsKey[] = "g/grp";

// Stores the whole table in one record. A failure is only logged, so the change stays in RAM and
// the command still gets its normal answer.
void Save() {
  if (sStorage == nullptr) return;
  if (sStorage->SyncSetKeyValue(kGroupsKey, sGroups, sizeof sGroups) != CHIP_NO_ERROR) {
    ChipLogError(Zcl, "Failed to save the group table");
  }
}
constexpr uint32_t kGroupNamesFeature = 0x1;
constexpr uint8_t kNameSupportGroupNames = 0x80;

// Fabric, endpoint and group together form the key. Add reuses a match, so it does not create a
// second entry for the same three.
GroupEntry *Find(FabricIndex fabric, EndpointId endpoint, GroupId group) {
  for (GroupEntry &e : sGroups) {
    if (e.used && e.fabric == fabric && e.endpoint == endpoint && e.group == group) return &e;
  }
  return nullptr;
}

// Reads the attribute that the cluster's init callback sets. A failed read counts as no name
// support.
bool NamesSupported(EndpointId endpoint) {
  uint8_t support = 0;
  return emberAfReadAttribute(endpoint, Groups::Id, Attributes::NameSupport::Id, &support, 1) == Status::Success &&
         (support & kNameSupportGroupNames) != 0;
}

// The status of adding a group (AddGroup and AddGroupIfIdentifying).
Status Add(FabricIndex fabric, EndpointId endpoint, GroupId group, CharSpan name) {
  // The checks come before the table is touched, so a refused group leaves it unchanged. Group 0
  // is not a valid id, which also means that lookups for 0 find nothing.
  VerifyOrReturnValue(group != 0, Status::ConstraintError);
  // Keeps the copy below within `name`. It applies even where the endpoint does not keep names.
  VerifyOrReturnValue(name.size() <= kMaxNameLength, Status::ConstraintError);
  VerifyOrReturnValue(fabric != kUndefinedFabricIndex, Status::UnsupportedAccess);
  // Adding a group that is already there updates its entry, so a rename works even when the table
  // is full.
  GroupEntry *entry = Find(fabric, endpoint, group);
  if (entry == nullptr) {
    for (GroupEntry &e : sGroups) {
      if (!e.used) {
        entry = &e;
        break;
      }
    }
  }
  VerifyOrReturnValue(entry != nullptr, Status::ResourceExhausted);
  entry->used = 1;
  entry->fabric = fabric;
  entry->endpoint = endpoint;
  entry->group = group;
  // Reset first, so a reused slot or a renamed group does not show its former name when the
  // endpoint keeps none or the new name is empty.
  entry->nameLength = 0;
  if (NamesSupported(endpoint)) {
    entry->nameLength = static_cast<uint8_t>(name.size());
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!name.empty()) memcpy(entry->name, name.data(), name.size());
  }
  Save();
  return Status::Success;
}

}  // namespace

// Loads the table and removes what no longer belongs. `fabrics` has to be complete by now, since
// groups of an unlisted fabric are dropped and the result is saved.
void Init(PersistentStorageDelegate *storage, const FabricIndex *fabrics, size_t count) {
  sStorage = storage;
  if (storage == nullptr) return;
  uint16_t size = sizeof sGroups;
  // A record of another size does not fit this layout, and a failed read may leave partial data;
  // both start with an empty table.
  if (storage->SyncGetKeyValue(kGroupsKey, sGroups, size) != CHIP_NO_ERROR || size != sizeof sGroups) {
    for (GroupEntry &e : sGroups) e = GroupEntry{};
    return;
  }
  bool dropped = false;
  for (GroupEntry &e : sGroups) {
    if (e.used == 0) continue;
    bool listed = false;
    for (size_t n = 0; n < count && !listed; ++n) listed = fabrics[n] == e.fabric;
    // nameLength is checked because readers build a span of that length over `name`, and a larger
    // value would run past the array.
    if (e.used != 1 || !listed || e.group == 0 || e.nameLength > kMaxNameLength) {
      e = GroupEntry{};
      dropped = true;
    }
  }
  if (dropped) Save();
}

// Drops the fabric's groups on all endpoints, and writes to storage only if there were some.
void RemoveFabric(FabricIndex fabric) {
  bool removed = false;
  for (GroupEntry &e : sGroups) {
    if (e.used && e.fabric == fabric) e.used = 0, removed = true;
  }
  if (removed) Save();
}

// Lets other code walk the groups with n = 0, 1, 2 until it returns false. The number counts used
// entries, not slots, so removing a group during a walk shifts the later ones.
bool GroupAt(size_t n, GroupView &view) {
  for (const GroupEntry &e : sGroups) {
    if (!e.used) continue;
    // With slots 0 and 3 used and n = 1, slot 0 lowers n to 0, the empty slots are passed over
    // without counting, and slot 3 is returned.
    if (n-- > 0) continue;
    view = GroupView{e.fabric, e.endpoint, e.group, CharSpan(e.name, e.nameLength)};
    return true;
  }
  return false;
}

size_t GroupCount(FabricIndex fabric, EndpointId endpoint) {
  size_t count = 0;
  for (const GroupEntry &e : sGroups) count += e.used && e.fabric == fabric && e.endpoint == endpoint;
  return count;
}

namespace {

size_t FreeEntries() {
  size_t count = 0;
  for (const GroupEntry &e : sGroups) count += !e.used;
  return count;
}

}  // namespace

}  // namespace GroupsServer
}  // namespace Clusters
}  // namespace app
}  // namespace chip

using namespace chip;
using namespace chip::app;
using namespace chip::app::Clusters;

// Derives NameSupport from the endpoint's feature map. AddGroup depends on this having run,
// because NamesSupported reads the attribute set here.
void emberAfGroupsClusterServerInitCallback(EndpointId endpoint) {
  uint32_t features = 0;
  uint8_t raw[4] = {};
  if (emberAfReadAttribute(endpoint, Groups::Id, Globals::Attributes::FeatureMap::Id, raw, sizeof raw) == Status::Success) {
    // Puts the little-endian bytes together: 01 00 00 00 gives 1, the group names feature. The top
    // byte is widened to unsigned before the shift, so it does not move into the sign bit of an
    // int.
    features = static_cast<uint32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24);
  }
  const bool names = (features & GroupsServer::kGroupNamesFeature) != 0;
  Groups::Attributes::NameSupport::Set(endpoint, names ? GroupsServer::kNameSupportGroupNames : 0);
  Groups::Attributes::FeatureMap::Set(endpoint, features);
}

bool emberAfGroupsClusterAddGroupCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                          const Groups::Commands::AddGroup::DecodableType &commandData) {
  Groups::Commands::AddGroupResponse::Type response;
  response.groupID = commandData.groupID;
  // The outcome travels in the response's status field, so a refused group still gets an
  // AddGroupResponse with its id.
  response.status = static_cast<uint8_t>(GroupsServer::Add(commandObj->GetAccessingFabricIndex(), commandPath.mEndpointId,
                                                           commandData.groupID, commandData.groupName));
  commandObj->AddResponse(commandPath, response);
  return true;
}

bool emberAfGroupsClusterViewGroupCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                           const Groups::Commands::ViewGroup::DecodableType &commandData) {
  Groups::Commands::ViewGroupResponse::Type response;
  response.groupID = commandData.groupID;
  const auto *entry = GroupsServer::Find(commandObj->GetAccessingFabricIndex(), commandPath.mEndpointId, commandData.groupID);
  // Tested ahead of the lookup result, so group 0 answers ConstraintError rather than NotFound.
  if (commandData.groupID == 0) {
    response.status = static_cast<uint8_t>(Status::ConstraintError);
  } else if (entry == nullptr) {
    response.status = static_cast<uint8_t>(Status::NotFound);
  } else {
    response.status = static_cast<uint8_t>(Status::Success);
    response.groupName = CharSpan(entry->name, entry->nameLength);
  }
  commandObj->AddResponse(commandPath, response);
  return true;
}

bool emberAfGroupsClusterGetGroupMembershipCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                                    const Groups::Commands::GetGroupMembership::DecodableType &commandData) {
  const FabricIndex fabric = commandObj->GetAccessingFabricIndex();
  GroupId groups[GroupsServer::kMaxGroups];
  size_t count = 0;
  // Works on a copy of the reader, as commandData is const and reading moves the position.
  TLV::TLVReader list = commandData.groupList;
  TLV::TLVType outer;
  bool any_asked = false;
  if (list.EnterContainer(outer) != CHIP_NO_ERROR) return false;
  CHIP_ERROR err;
  while ((err = list.Next()) == CHIP_NO_ERROR) {
    GroupId asked = 0;
    if (list.Get(asked) != CHIP_NO_ERROR) return false;
    // Separates an empty request from one without matches. Asking for nothing returns all groups
    // of this fabric on the endpoint; asking for 7 when it is not a member returns an empty list.
    any_asked = true;
    if (GroupsServer::Find(fabric, commandPath.mEndpointId, asked) != nullptr && count < GroupsServer::kMaxGroups) {
      bool listed = false;
      // A group asked for twice is answered once.
      for (size_t i = 0; i < count; ++i) listed = listed || groups[i] == asked;
      if (!listed) groups[count++] = asked;
    }
  }
  if (err != CHIP_ERROR_END_OF_TLV) return false;
  if (!any_asked) {
    for (const auto &e : GroupsServer::sGroups) {
      // Needs no bound check: `groups` is still empty here and has as many places as the table has
      // entries.
      if (e.used && e.fabric == fabric && e.endpoint == commandPath.mEndpointId) groups[count++] = e.group;
    }
  }
  Groups::Commands::GetGroupMembershipResponse::Type response;
  // The free entries of the whole table, so the figure also falls when other fabrics or endpoints
  // add groups.
  response.capacity.SetNonNull(static_cast<uint8_t>(GroupsServer::FreeEntries()));
  response.groups = groups;
  response.groupCount = count;
  commandObj->AddResponse(commandPath, response);
  return true;
}

bool emberAfGroupsClusterRemoveGroupCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                             const Groups::Commands::RemoveGroup::DecodableType &commandData) {
  Groups::Commands::RemoveGroupResponse::Type response;
  response.groupID = commandData.groupID;
  auto *entry = GroupsServer::Find(commandObj->GetAccessingFabricIndex(), commandPath.mEndpointId, commandData.groupID);
  if (commandData.groupID == 0) {
    response.status = static_cast<uint8_t>(Status::ConstraintError);
  } else if (entry == nullptr) {
    response.status = static_cast<uint8_t>(Status::NotFound);
  } else {
    // Clearing the flag is enough to free the slot; Add overwrites the other fields on reuse.
    entry->used = 0;
    GroupsServer::Save();
    response.status = static_cast<uint8_t>(Status::Success);
  }
  commandObj->AddResponse(commandPath, response);
  return true;
}

bool emberAfGroupsClusterRemoveAllGroupsCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                                 const Groups::Commands::RemoveAllGroups::DecodableType &) {
  for (auto &e : GroupsServer::sGroups) {
    // Both tests matter: the same fabric's groups on other endpoints stay, and so do other
    // fabrics' groups on this one.
    if (e.used && e.fabric == commandObj->GetAccessingFabricIndex() && e.endpoint == commandPath.mEndpointId) e.used = 0;
  }
  GroupsServer::Save();
  commandObj->AddStatus(commandPath, Status::Success);
  return true;
}

bool emberAfGroupsClusterAddGroupIfIdentifyingCallback(CommandHandler *commandObj, const ConcreteCommandPath &commandPath,
                                                       const Groups::Commands::AddGroupIfIdentifying::DecodableType &commandData) {
  uint16_t identify_time = 0;
  // If IdentifyTime cannot be read, the endpoint counts as not identifying.
  const bool identifying =
      Identify::Attributes::IdentifyTime::Get(commandPath.mEndpointId, &identify_time) == Status::Success && identify_time > 0;
  Status status = Status::Success;
  // Checked before the identify state, so a bad request is reported even when nothing would be
  // added. A valid request to an endpoint that is not identifying answers Success and leaves the
  // table alone.
  if (commandData.groupID == 0 || commandData.groupName.size() > GroupsServer::kMaxNameLength) {
    status = Status::ConstraintError;
  } else if (identifying) {
    status = GroupsServer::Add(commandObj->GetAccessingFabricIndex(), commandPath.mEndpointId, commandData.groupID,
                               commandData.groupName);
  }
  commandObj->AddStatus(commandPath, status);
  return true;
}
