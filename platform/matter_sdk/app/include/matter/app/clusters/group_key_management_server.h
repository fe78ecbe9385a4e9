// The Group Key Management cluster server: per fabric, the group key sets
// (KeySetWrite, KeySetRead, KeySetRemove, KeySetReadAllIndices) and the
// map of the fabric's groups to key sets (GroupKeyMap, written as a whole
// list); GroupTable lists the fabric's groups of the Groups server.
//
// Key set 0 is the fabric's identity protection key: AddIpkKeySet records
// it for each committed fabric; it cannot be written, removed or mapped
// here. A key set keeps its id, policy and epoch start times; the epoch
// keys themselves are checked and then dropped, never stored or answered:
// nothing on this node sends or receives group messages, and a key kept
// in clear would be a secret with no user. The sets (ids, policies, start
// times) and the map are kept in the key-value store, one record each
// ("g/gks", "g/gkm"), written when they change.
//
// Reads are fabric-filtered: a fabric sees its own map and groups.
//
// Loop thread only; NOT thread-safe, NOT interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/ids.h"
#include "matter/device_layer/persistent_storage_delegate.h"

namespace chip {
namespace app {
namespace Clusters {
namespace GroupKeyManagementServer {

constexpr uint16_t kMaxGroupKeysPerFabric = 3;  // the IPK and two more
constexpr uint16_t kMaxGroupsPerFabric = 4;

// Registers the attribute reader and writer (the data model's start).
void RegisterAttributeAccess();
// Reads the sets and the map back from `storage` (null: keep them in RAM
// only), keeping the entries of the committed `fabrics` alone: what a
// fabric left that never completed its commissioning is dropped.
void Init(PersistentStorageDelegate *storage, const FabricIndex *fabrics, size_t count);
// Records key set 0 of a committed fabric (no-op when it is there).
void AddIpkKeySet(FabricIndex fabric);
// Forgets the fabric's key sets and map entries.
void RemoveFabric(FabricIndex fabric);

}  // namespace GroupKeyManagementServer
}  // namespace Clusters
}  // namespace app
}  // namespace chip
