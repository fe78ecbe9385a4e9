// The Groups cluster server: a table of the groups each fabric put on
// each endpoint, kept in RAM (names only when the cluster's feature map
// supports them). A fabric's groups go when the fabric goes.
//
// Loop thread only; NOT interrupt-safe.
#pragma once

#include <stddef.h>

#include "matter/core/ids.h"
#include "matter/core/span.h"

namespace chip {
namespace app {
namespace Clusters {
namespace GroupsServer {

constexpr size_t kMaxGroups = 8;
constexpr size_t kMaxNameLength = 16;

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
