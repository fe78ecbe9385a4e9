// What a device's generated data model supplies to the stand-in, beside
// its tables (SetGeneratedDataModel): the per-cluster init dispatch, the
// command dispatcher and the typed attribute accessors the cluster servers
// use. The device's application defines them all.
//
// All run on the Matter loop thread or under the stack lock; NOT
// interrupt-safe.
#pragma once

#include "matter/app/data_model_types.h"
#include "matter/core/optional.h"

namespace chip {
namespace TLV {
class TLVReader;
}
namespace app {
class CommandHandler;
// Routes one command to its cluster's callback; answers UnsupportedCluster
// for a cluster it does not route.
void DispatchSingleClusterCommand(const ConcreteCommandPath &path, TLV::TLVReader &reader, CommandHandler *handler);
}  // namespace app
}  // namespace chip

// Calls the cluster's own init hook on `endpoint` (nothing for a cluster
// without one).
void emberAfClusterInitCallback(chip::EndpointId endpoint, chip::ClusterId cluster);

namespace chip {
namespace app {
namespace Clusters {

using chip::Protocols::InteractionModel::Status;
template <class T>
using Nullable = DataModel::Nullable<T>;

namespace Identify {
namespace Attributes {
namespace IdentifyTime {
Status Get(EndpointId endpoint, uint16_t *value);
Status Set(EndpointId endpoint, uint16_t value);
}  // namespace IdentifyTime
namespace IdentifyType {
Status Set(EndpointId endpoint, uint8_t value);
}  // namespace IdentifyType
}  // namespace Attributes
}  // namespace Identify

namespace Groups {
namespace Attributes {
namespace NameSupport {
Status Set(EndpointId endpoint, uint8_t value);
}  // namespace NameSupport
namespace FeatureMap {
Status Set(EndpointId endpoint, uint32_t value);
}  // namespace FeatureMap
}  // namespace Attributes
}  // namespace Groups

namespace OnOff {
namespace Attributes {
namespace OnOff {
Status Get(EndpointId endpoint, bool *value);
Status Set(EndpointId endpoint, bool value);
}  // namespace OnOff
namespace GlobalSceneControl {
Status Get(EndpointId endpoint, bool *value);
Status Set(EndpointId endpoint, bool value);
}  // namespace GlobalSceneControl
namespace OnTime {
Status Get(EndpointId endpoint, uint16_t *value);
Status Set(EndpointId endpoint, uint16_t value);
}  // namespace OnTime
namespace OffWaitTime {
Status Get(EndpointId endpoint, uint16_t *value);
Status Set(EndpointId endpoint, uint16_t value);
}  // namespace OffWaitTime
namespace StartUpOnOff {
// The stored 0xFF is null.
Status Get(EndpointId endpoint, Nullable<uint8_t> &value);
// ConstraintError for 0xFF (write null with SetNull).
Status Set(EndpointId endpoint, uint8_t value);
Status SetNull(EndpointId endpoint);
}  // namespace StartUpOnOff
namespace FeatureMap {
Status Get(EndpointId endpoint, uint32_t *value);
}  // namespace FeatureMap
}  // namespace Attributes
}  // namespace OnOff

namespace GeneralCommissioning {
namespace Attributes {
namespace Breadcrumb {
Status Set(EndpointId endpoint, uint64_t value);
}  // namespace Breadcrumb
}  // namespace Attributes
}  // namespace GeneralCommissioning

}  // namespace Clusters
}  // namespace app
}  // namespace chip
