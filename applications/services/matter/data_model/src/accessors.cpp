// Typed accessors of single attributes over the attribute store: widths,
// types, and the null and constraint rules of each.
#include <string.h>

#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/generated.h"

using chip::EndpointId;
using chip::Protocols::InteractionModel::Status;

namespace {

// Converts between typed values and the little-endian bytes held by the attribute store. The
// public Get and Set functions supply the cluster id, attribute id and type, and leave the
// conversion to four helpers: GetLE and SetLE for integers, GetBool and SetBool for booleans. The
// store's status is passed back to the caller, and a getter that fails leaves the output as it
// was. Null is the byte 0xFF for the one-byte types handled here: GetBool rejects it, while
// StartUpOnOff maps it to a real null.
template <class T>
Status GetLE(EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute, T *value) {
  uint8_t bytes[sizeof(T)] = {};
  const Status status = emberAfReadAttribute(endpoint, cluster, attribute, bytes, sizeof bytes);
  if (status != Status::Success) return status;
  uint64_t wide = 0;
  // The lowest byte comes first whatever the CPU's byte order: 34 12 becomes 0x1234. Widening
  // before the shift keeps the upper bytes of 32-bit values from overflowing int.
  for (size_t i = 0; i < sizeof(T); ++i) wide |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  *value = static_cast<T>(wide);
  return Status::Success;
}

// T fixes how many bytes are written, and `type` must agree with the attribute's row in
// endpoint_config.cpp. A uint16_t 0x1234 is stored as 34 12.
template <class T>
Status SetLE(EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute, T value, EmberAfAttributeType type) {
  uint8_t bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  return emberAfWriteAttribute(endpoint, cluster, attribute, bytes, type);
}

// A boolean: 0xFF (the null pattern) is no boolean.
Status GetBool(EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute, bool *value) {
  uint8_t byte = 0;
  const Status status = emberAfReadAttribute(endpoint, cluster, attribute, &byte, 1);
  if (status != Status::Success) return status;
  if (byte == 0xFF) return Status::ConstraintError;
  *value = byte != 0;
  return Status::Success;
}

Status SetBool(EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute, bool value) {
  // Normalising to 0 or 1 means that the null pattern cannot be written through here.
  const uint8_t byte = value ? 1 : 0;
  return emberAfWriteAttribute(endpoint, cluster, attribute, &byte, ZCL_BOOLEAN_ATTRIBUTE_TYPE);
}

}  // namespace

namespace chip {
namespace app {
namespace Clusters {

namespace Identify {
namespace Attributes {
Status IdentifyTime::Get(EndpointId endpoint, uint16_t *value) { return GetLE(endpoint, Identify::Id, Id, value); }
Status IdentifyTime::Set(EndpointId endpoint, uint16_t value) {
  return SetLE(endpoint, Identify::Id, Id, value, ZCL_INT16U_ATTRIBUTE_TYPE);
}
Status IdentifyType::Set(EndpointId endpoint, uint8_t value) {
  return SetLE(endpoint, Identify::Id, Id, value, ZCL_ENUM8_ATTRIBUTE_TYPE);
}
}  // namespace Attributes
}  // namespace Identify

namespace Groups {
namespace Attributes {
Status NameSupport::Set(EndpointId endpoint, uint8_t value) {
  return SetLE(endpoint, Groups::Id, Id, value, ZCL_BITMAP8_ATTRIBUTE_TYPE);
}
Status FeatureMap::Set(EndpointId endpoint, uint32_t value) {
  // FeatureMap has the same global id in each cluster, so the cluster id alone tells this one from
  // the On/Off map.
  return SetLE(endpoint, Groups::Id, Globals::Attributes::FeatureMap::Id, value, ZCL_BITMAP32_ATTRIBUTE_TYPE);
}
}  // namespace Attributes
}  // namespace Groups

namespace OnOff {
namespace Attributes {
// Inside this namespace plain OnOff names the attribute, so the cluster id has to be reached
// through Clusters::.
Status OnOff::Get(EndpointId endpoint, bool *value) { return GetBool(endpoint, Clusters::OnOff::Id, Id, value); }
Status OnOff::Set(EndpointId endpoint, bool value) { return SetBool(endpoint, Clusters::OnOff::Id, Id, value); }
Status GlobalSceneControl::Get(EndpointId endpoint, bool *value) {
  return GetBool(endpoint, Clusters::OnOff::Id, Id, value);
}
Status GlobalSceneControl::Set(EndpointId endpoint, bool value) {
  return SetBool(endpoint, Clusters::OnOff::Id, Id, value);
}
Status OnTime::Get(EndpointId endpoint, uint16_t *value) { return GetLE(endpoint, Clusters::OnOff::Id, Id, value); }
Status OnTime::Set(EndpointId endpoint, uint16_t value) {
  return SetLE(endpoint, Clusters::OnOff::Id, Id, value, ZCL_INT16U_ATTRIBUTE_TYPE);
}
Status OffWaitTime::Get(EndpointId endpoint, uint16_t *value) { return GetLE(endpoint, Clusters::OnOff::Id, Id, value); }
Status OffWaitTime::Set(EndpointId endpoint, uint16_t value) {
  return SetLE(endpoint, Clusters::OnOff::Id, Id, value, ZCL_INT16U_ATTRIBUTE_TYPE);
}
Status StartUpOnOff::Get(EndpointId endpoint, Nullable<uint8_t> &value) {
  uint8_t byte = 0;
  const Status status = GetLE(endpoint, Clusters::OnOff::Id, Id, &byte);
  if (status != Status::Success) return status;
  // Null is an ordinary result here and returns Success; a caller must test `value` for null
  // before using it.
  if (byte == 0xFF) {
    value.SetNull();
  } else {
    value.SetNonNull(byte);
  }
  return Status::Success;
}
// Just the null pattern is refused here. The bounds 0 to 2 are held in the attribute's table row,
// so a 3 is still handed to the store.
Status StartUpOnOff::Set(EndpointId endpoint, uint8_t value) {
  if (value == 0xFF) return Status::ConstraintError;  // the null pattern: use SetNull
  return SetLE(endpoint, Clusters::OnOff::Id, Id, value, ZCL_ENUM8_ATTRIBUTE_TYPE);
}
Status StartUpOnOff::SetNull(EndpointId endpoint) {
  // The uint8_t is needed: a plain 0xFF would make T an int and produce four bytes for a one-byte
  // attribute.
  return SetLE(endpoint, Clusters::OnOff::Id, Id, uint8_t{0xFF}, ZCL_ENUM8_ATTRIBUTE_TYPE);
}
Status FeatureMap::Get(EndpointId endpoint, uint32_t *value) {
  return GetLE(endpoint, Clusters::OnOff::Id, Globals::Attributes::FeatureMap::Id, value);
}
}  // namespace Attributes
}  // namespace OnOff

namespace GeneralCommissioning {
namespace Attributes {
// All eight bytes are written, matching the size of 8 in the attribute's row.
Status Breadcrumb::Set(EndpointId endpoint, uint64_t value) {
  return SetLE(endpoint, GeneralCommissioning::Id, Id, value, ZCL_INT64U_ATTRIBUTE_TYPE);
}
}  // namespace Attributes
}  // namespace GeneralCommissioning

}  // namespace Clusters
}  // namespace app
}  // namespace chip
