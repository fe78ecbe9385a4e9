// The attribute store: the stored attributes of the device's generated
// data model, in one RAM image laid out endpoint after endpoint, cluster
// after cluster, attribute after attribute (external attributes take no
// room; singletons live once in their own image, shared by all endpoints).
//
// At start every stored attribute takes its default, then the non-volatile
// ones the value kept under "g/a/<endpoint>/<cluster>/<attribute>", then
// each cluster's init runs. A write checks the type, the null and min/max
// rules, stores the value, saves a non-volatile one, then tells the
// cluster's attribute-changed function and MatterPostAttributeChangeCallback
// (only when the value changed).
//
// Everything here runs on the Matter loop thread or under the stack lock;
// NOT interrupt-safe.
#pragma once

#include "matter/app/data_model_types.h"
#include "matter/core/error.h"
#include "matter/device_layer/persistent_storage_delegate.h"

namespace chip {
namespace app {

// Gives the store its tables; fatal when the tables' sizes do not add up
// (each endpoint's size against its clusters, each cluster's against its
// stored attributes, the images against the endpoints and singletons).
// A second call replaces the first (the store starts over).
void SetGeneratedDataModel(const GeneratedDataModel *model);
const GeneratedDataModel *GetGeneratedDataModel();

// Defaults, then the saved non-volatile values from `storage` (null: none
// kept), then the clusters' init on each endpoint in table order:
// emberAfClusterInitCallback, then the server init function the row names.
// Writes the store makes later are saved to `storage`.
void InitDataModel(PersistentStorageDelegate *storage);
// Runs the clusters' shutdown functions; the store keeps its values.
void ShutdownDataModel();

}  // namespace app
}  // namespace chip

// Lookups into the tables (null when absent).
const chip::app::GeneratedEndpoint *emberAfFindEndpoint(chip::EndpointId endpoint);
const EmberAfCluster *emberAfFindServerCluster(chip::EndpointId endpoint, chip::ClusterId cluster);
const EmberAfAttributeMetadata *emberAfLocateAttributeMetadata(chip::EndpointId endpoint, chip::ClusterId cluster,
                                                               chip::AttributeId attribute);
bool emberAfContainsServer(chip::EndpointId endpoint, chip::ClusterId cluster);
uint16_t emberAfEndpointCount();
// The endpoint at `index` in table order (kInvalidEndpointId past the end).
chip::EndpointId emberAfEndpointFromIndex(uint16_t index);

// Copies the stored bytes of an attribute into `data` (`readLength` bytes
// at least its size; a string as its length prefix and characters).
// UnsupportedEndpoint / UnsupportedCluster / UnsupportedAttribute for a
// missing path, UnsupportedRead for an external attribute,
// ResourceExhausted for a short buffer.
chip::Protocols::InteractionModel::Status emberAfReadAttribute(chip::EndpointId endpoint, chip::ClusterId cluster,
                                                               chip::AttributeId attribute, uint8_t *data,
                                                               uint16_t readLength);
// Writes an attribute's bytes (its width; a string with its prefix).
// InvalidDataType when `type` is not the attribute's, ConstraintError for a
// null of a non-nullable attribute, a value outside min/max, a boolean
// other than 0 and 1 or a string longer than its room, UnsupportedWrite
// for an external attribute.
chip::Protocols::InteractionModel::Status emberAfWriteAttribute(chip::EndpointId endpoint, chip::ClusterId cluster,
                                                                chip::AttributeId attribute, const uint8_t *data,
                                                                EmberAfAttributeType type);

// Whether the bytes are the null of an attribute of this type and size.
bool emberAfIsNullValue(const EmberAfAttributeMetadata &metadata, const uint8_t *data);

// The application's hook: called after a stored attribute changed. The
// stand-in gives an empty one that an application replaces.
void MatterPostAttributeChangeCallback(const chip::app::ConcreteAttributePath &path, uint8_t type, uint16_t size,
                                       uint8_t *value);
