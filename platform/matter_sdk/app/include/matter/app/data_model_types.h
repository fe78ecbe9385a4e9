// The data model's building blocks: the interaction model's status codes,
// concrete paths, privileges, and the constant tables a device's generated
// data model hands to the attribute store (attribute metadata, clusters,
// endpoint types, device types, privilege exceptions).
//
// Plain constants and values: thread-safe and interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "matter/core/ids.h"

namespace chip {

using DeviceTypeId = uint32_t;
using DataVersion = uint32_t;

namespace Protocols {
namespace InteractionModel {

// The interaction model's status codes.
enum class Status : uint8_t {
  Success = 0x00,
  Failure = 0x01,
  UnsupportedAccess = 0x7E,
  UnsupportedEndpoint = 0x7F,
  InvalidAction = 0x80,
  UnsupportedCommand = 0x81,
  InvalidCommand = 0x85,
  UnsupportedAttribute = 0x86,
  ConstraintError = 0x87,
  UnsupportedWrite = 0x88,
  ResourceExhausted = 0x89,
  NotFound = 0x8B,
  InvalidDataType = 0x8D,
  UnsupportedRead = 0x8F,
  Timeout = 0x94,
  Busy = 0x9C,
  UnsupportedCluster = 0xC3,
  NeedsTimedInteraction = 0xC6,
  FailsafeRequired = 0xCA,
  InvalidInState = 0xCB,
};

}  // namespace InteractionModel
}  // namespace Protocols

namespace app {

struct ConcreteAttributePath {
  EndpointId mEndpointId = kInvalidEndpointId;
  ClusterId mClusterId = 0;
  AttributeId mAttributeId = 0;
  constexpr ConcreteAttributePath() = default;
  constexpr ConcreteAttributePath(EndpointId endpoint, ClusterId cluster, AttributeId attribute)
      : mEndpointId(endpoint), mClusterId(cluster), mAttributeId(attribute) {}
};

struct ConcreteCommandPath {
  EndpointId mEndpointId = kInvalidEndpointId;
  ClusterId mClusterId = 0;
  CommandId mCommandId = 0;
  constexpr ConcreteCommandPath() = default;
  constexpr ConcreteCommandPath(EndpointId endpoint, ClusterId cluster, CommandId command)
      : mEndpointId(endpoint), mClusterId(cluster), mCommandId(command) {}
};

}  // namespace app

namespace Access {

// A privilege; each one includes the ones below it (Administer includes
// Manage, Manage Operate, Operate View).
enum class Privilege : uint8_t {
  kView = 1 << 0,
  kProxyView = 1 << 1,
  kOperate = 1 << 2,
  kManage = 1 << 3,
  kAdminister = 1 << 4,
};

enum class AuthMode : uint8_t { kNone = 0, kPase = 1, kCase = 2, kGroup = 3 };

// Who asks: the session's fabric, how it was authenticated and its node.
struct SubjectDescriptor {
  FabricIndex fabricIndex = kUndefinedFabricIndex;
  AuthMode authMode = AuthMode::kNone;
  NodeId subject = kUndefinedNodeId;
};

}  // namespace Access

}  // namespace chip

// ---- the generated tables ----

using EmberAfAttributeType = uint8_t;

// Attribute data types (their storage width in the table's size field).
enum : EmberAfAttributeType {
  ZCL_BOOLEAN_ATTRIBUTE_TYPE = 0x10,
  ZCL_BITMAP8_ATTRIBUTE_TYPE = 0x18,
  ZCL_BITMAP32_ATTRIBUTE_TYPE = 0x1B,
  ZCL_INT8U_ATTRIBUTE_TYPE = 0x20,
  ZCL_INT16U_ATTRIBUTE_TYPE = 0x21,
  ZCL_INT32U_ATTRIBUTE_TYPE = 0x23,
  ZCL_INT64U_ATTRIBUTE_TYPE = 0x27,
  ZCL_ENUM8_ATTRIBUTE_TYPE = 0x30,
  ZCL_CHAR_STRING_ATTRIBUTE_TYPE = 0x42,       // one length byte, then the characters
  ZCL_LONG_CHAR_STRING_ATTRIBUTE_TYPE = 0x44,  // two length bytes (little-endian), then the characters
  ZCL_ARRAY_ATTRIBUTE_TYPE = 0x48,
  ZCL_STRUCT_ATTRIBUTE_TYPE = 0x4C,
  ZCL_VENDOR_ID_ATTRIBUTE_TYPE = 0xD5,     // 16 bits
  ZCL_FABRIC_IDX_ATTRIBUTE_TYPE = 0xD6,    // 8 bits
};

// Attribute mask bits.
enum : uint8_t {
  ATTRIBUTE_MASK_WRITABLE = 0x01,
  ATTRIBUTE_MASK_NONVOLATILE = 0x02,
  ATTRIBUTE_MASK_MIN_MAX = 0x04,  // the default is a pointer to {default, min, max}
  ATTRIBUTE_MASK_EXTERNAL_STORAGE = 0x10,
  ATTRIBUTE_MASK_SINGLETON = 0x20,
  ATTRIBUTE_MASK_NULLABLE = 0x40,
};

// Cluster mask bits.
enum : uint8_t {
  CLUSTER_MASK_INIT_FUNCTION = 0x01,
  CLUSTER_MASK_ATTRIBUTE_CHANGED_FUNCTION = 0x02,
  CLUSTER_MASK_SHUTDOWN_FUNCTION = 0x10,
  CLUSTER_MASK_SERVER = 0x40,
  CLUSTER_MASK_CLIENT = 0x80,
};

struct EmberAfAttributeMinMaxValue {
  uint32_t defaultValue;
  uint32_t minValue;
  uint32_t maxValue;
};

// A default: a value of at most 4 bytes in place, a pointer to the bytes of
// a longer one, or (with ATTRIBUTE_MASK_MIN_MAX) a pointer to the bounds.
union EmberAfDefaultOrMinMaxAttributeValue {
  // Any integer (a literal 0 included, which would otherwise also name a
  // null pointer).
  template <class T, typename std::enable_if<std::is_integral<T>::value, int>::type = 0>
  constexpr EmberAfDefaultOrMinMaxAttributeValue(T value) : defaultValue(static_cast<uint32_t>(value)) {}
  constexpr EmberAfDefaultOrMinMaxAttributeValue(const uint8_t *bytes) : ptrToDefaultValue(bytes) {}
  constexpr EmberAfDefaultOrMinMaxAttributeValue(const EmberAfAttributeMinMaxValue *bounds) : ptrToMinMaxValue(bounds) {}
  uint32_t defaultValue;
  const uint8_t *ptrToDefaultValue;
  const EmberAfAttributeMinMaxValue *ptrToMinMaxValue;
};

struct EmberAfAttributeMetadata {
  EmberAfDefaultOrMinMaxAttributeValue defaultValue;
  chip::AttributeId attributeId;
  uint16_t size;
  EmberAfAttributeType attributeType;
  uint8_t mask;

  bool IsWritable() const { return (mask & ATTRIBUTE_MASK_WRITABLE) != 0; }
  bool IsNonVolatile() const { return (mask & ATTRIBUTE_MASK_NONVOLATILE) != 0; }
  bool IsExternal() const { return (mask & ATTRIBUTE_MASK_EXTERNAL_STORAGE) != 0; }
  bool IsSingleton() const { return (mask & ATTRIBUTE_MASK_SINGLETON) != 0; }
  bool IsNullable() const { return (mask & ATTRIBUTE_MASK_NULLABLE) != 0; }
  bool HasMinMax() const { return (mask & ATTRIBUTE_MASK_MIN_MAX) != 0; }
};

using EmberAfGenericClusterFunction = void (*)();
// The kinds of function a cluster row's function array holds, in this
// order (only those its mask names are present).
using EmberAfInitFunction = void (*)(chip::EndpointId endpoint);
using EmberAfAttributeChangedFunction = void (*)(const chip::app::ConcreteAttributePath &path);
using EmberAfShutdownFunction = void (*)(chip::EndpointId endpoint);

struct EmberAfCluster {
  chip::ClusterId clusterId;
  const EmberAfAttributeMetadata *attributes;
  uint16_t attributeCount;
  uint16_t clusterSize;  // RAM bytes of its stored attributes
  uint8_t mask;
  const EmberAfGenericClusterFunction *functions;
  const chip::CommandId *acceptedCommandList;   // ends with 0xFFFFFFFF; null for none
  const chip::CommandId *generatedCommandList;  // ends with 0xFFFFFFFF; null for none
  const chip::EventId *eventList;
  uint16_t eventCount;
};

struct EmberAfEndpointType {
  const EmberAfCluster *cluster;
  uint8_t clusterCount;
  uint16_t endpointSize;  // RAM bytes of all its clusters
};

struct EmberAfDeviceType {
  chip::DeviceTypeId deviceId;
  uint8_t deviceVersion;
};

constexpr chip::CommandId kInvalidCommandId = 0xFFFFFFFF;

namespace chip {
namespace app {

// One privilege exception of the access tables.
struct AccessPrivilegeEntry {
  ClusterId cluster;
  uint32_t id;  // attribute, command or event
  Access::Privilege privilege;
};

// One endpoint of the generated data model.
struct GeneratedEndpoint {
  EndpointId id;
  const EmberAfEndpointType *type;
  const EmberAfDeviceType *deviceTypes;
  uint8_t deviceTypeCount;
  EndpointId parent;  // kInvalidEndpointId for the root
};

template <class T>
struct GeneratedTable {
  const T *entries;
  size_t count;
};

// What the device's generated data model gives the attribute store.
struct GeneratedDataModel {
  GeneratedTable<GeneratedEndpoint> endpoints;
  uint8_t *attributeData;  // RAM image of the stored attributes, endpoint after endpoint
  size_t attributeDataSize;
  uint8_t *singletonAttributeData;  // singletons, shared by all endpoints
  size_t singletonAttributeDataSize;
  GeneratedTable<AccessPrivilegeEntry> readAttribute;
  GeneratedTable<AccessPrivilegeEntry> writeAttribute;
  GeneratedTable<AccessPrivilegeEntry> invokeCommand;
  GeneratedTable<AccessPrivilegeEntry> readEvent;
};

}  // namespace app
}  // namespace chip
