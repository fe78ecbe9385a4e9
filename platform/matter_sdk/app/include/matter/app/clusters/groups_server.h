// The Groups cluster server: a table of the groups each fabric put on
// each endpoint (names only when the cluster's feature map supports
// them), kept in the key-value store as one record ("g/grp") written when
// it changes. A fabric's groups go when the fabric goes.
//
// Loop thread only; NOT interrupt-safe.
#pragma once

#include <stddef.h>

#include "matter/core/ids.h"
#include "matter/core/span.h"
#include "matter/device_layer/persistent_storage_delegate.h"

namespace chip {
namespace app {
namespace Clusters {
namespace GroupsServer {

constexpr size_t kMaxGroups = 8;
constexpr size_t kMaxNameLength = 16;

// Reads the table back from `storage` (null: RAM only), keeping the
// groups of the committed `fabrics` alone.
void Init(PersistentStorageDelegate *storage, const FabricIndex *fabrics, size_t count);
void RemoveFabric(FabricIndex fabric);
// Groups of the fabric on the endpoint.
size_t GroupCount(FabricIndex fabric, EndpointId endpoint);

// One group on one endpoint, as the table holds it.
struct GroupView {
  FabricIndex fabric;
  EndpointId endpoint;
  GroupId group;
  CharSpan name;
};
// The `n`-th entry of the table (in slot order); false past the end.
bool GroupAt(size_t n, GroupView &view);

}  // namespace GroupsServer
}  // namespace Clusters
}  // namespace app
}  // namespace chip
