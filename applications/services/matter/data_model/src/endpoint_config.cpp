// The endpoint, cluster and attribute tables.
#include "matter/app/cluster_callbacks.h"
#include "matter/app/cluster_ids.h"
#include "matter_data_model.h"

namespace {

using chip::CommandId;
using chip::EventId;
using namespace chip::app::Clusters;

// Describes the device as nested constant tables: endpoints point to runs of cluster rows, and
// cluster rows point to runs of attribute rows, command lists, event lists and server functions.
// The links are start indexes, counts and byte totals written by hand, so a change to one row has
// to be carried through the levels above it. Attributes not marked external take space in two RAM
// arrays whose sizes follow from the same totals. matter_generated_data_model joins all this with
// the access tables into one object.
constexpr uint8_t W = ATTRIBUTE_MASK_WRITABLE;
constexpr uint8_t NV = ATTRIBUTE_MASK_NONVOLATILE;
constexpr uint8_t EXT = ATTRIBUTE_MASK_EXTERNAL_STORAGE;
constexpr uint8_t SINGLE = ATTRIBUTE_MASK_SINGLETON;
constexpr uint8_t NUL = ATTRIBUTE_MASK_NULLABLE;
constexpr uint8_t MM = ATTRIBUTE_MASK_MIN_MAX;

// These two global attributes close the attribute run of each cluster below.
constexpr uint16_t kFeatureMap = 0xFFFC;
constexpr uint16_t kClusterRevision = 0xFFFD;

// {default, minimum, maximum} of the attributes with bounds.
const EmberAfAttributeMinMaxValue minMaxDefaults[] = {
    {0, 0, 2},  // On/Off StartUpOnOff
};

// The type of `def` selects the kind of default: an unsigned number, a pointer to default bytes,
// or a pointer to a bounds record. That is why rows write 0u and cast nullptr; a bare 0 or nullptr
// could match more than one kind.
#define ROW(def, id, size, type, mask) {EmberAfDefaultOrMinMaxAttributeValue(def), id, size, type, mask}
// The size is 0 because the value is external and takes no room in the RAM images.
#define EXT_LIST(id) ROW(0u, id, 0, ZCL_ARRAY_ATTRIBUTE_TYPE, EXT)
#define EXT_U16(id) ROW(0u, id, 2, ZCL_INT16U_ATTRIBUTE_TYPE, EXT)

// Order matters: the cluster rows address this array by index, so a cluster's attributes must stay
// together. String sizes include the length prefix: 33 is one length byte and 32 characters, and
// 258 for the long string is two length bytes and 256 characters. The MM flag on StartUpOnOff says
// that its default is a bounds record; without it the pointer would be misread.
const EmberAfAttributeMetadata generatedAttributes[] = {
    // Endpoint 0, Descriptor
    EXT_LIST(0x0000), EXT_LIST(0x0001), EXT_LIST(0x0002), EXT_LIST(0x0003),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, EXT), EXT_U16(kClusterRevision),
    // Endpoint 0, Access Control
    ROW(0u, 0x0000, 0, ZCL_ARRAY_ATTRIBUTE_TYPE, EXT | W), EXT_U16(0x0002), EXT_U16(0x0003), EXT_U16(0x0004),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0), EXT_U16(kClusterRevision),
    // Endpoint 0, Basic Information
    ROW(0u, 0x0000, 2, ZCL_INT16U_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0001, 33, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0002, 2, ZCL_VENDOR_ID_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0003, 33, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0004, 2, ZCL_INT16U_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(static_cast<const uint8_t *>(nullptr), 0x0005, 33, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, SINGLE | NV | W),
    ROW(0u, 0x0006, 3, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE | W),
    ROW(0u, 0x0007, 2, ZCL_INT16U_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0008, 65, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0009, 4, ZCL_INT32U_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x000A, 65, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x000B, 17, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x000C, 33, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x000D, 258, ZCL_LONG_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x000E, 65, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x000F, 33, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0010, 1, ZCL_BOOLEAN_ATTRIBUTE_TYPE, SINGLE | NV | W),
    ROW(0u, 0x0012, 33, ZCL_CHAR_STRING_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0013, 0, ZCL_STRUCT_ATTRIBUTE_TYPE, EXT),
    ROW(0u, 0x0015, 4, ZCL_INT32U_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, 0x0016, 2, ZCL_INT16U_ATTRIBUTE_TYPE, EXT | SINGLE),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0),
    ROW(4u, kClusterRevision, 2, ZCL_INT16U_ATTRIBUTE_TYPE, SINGLE),
    // Endpoint 0, General Commissioning
    ROW(static_cast<const uint8_t *>(nullptr), 0x0000, 8, ZCL_INT64U_ATTRIBUTE_TYPE, W),
    ROW(0u, 0x0001, 0, ZCL_STRUCT_ATTRIBUTE_TYPE, EXT),
    ROW(0u, 0x0002, 1, ZCL_ENUM8_ATTRIBUTE_TYPE, EXT),
    ROW(0u, 0x0003, 1, ZCL_ENUM8_ATTRIBUTE_TYPE, EXT),
    ROW(0u, 0x0004, 1, ZCL_BOOLEAN_ATTRIBUTE_TYPE, EXT),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0),
    ROW(2u, kClusterRevision, 2, ZCL_INT16U_ATTRIBUTE_TYPE, 0),
    // Endpoint 0, General Diagnostics
    EXT_LIST(0x0000), EXT_U16(0x0001),
    ROW(0u, 0x0002, 8, ZCL_INT64U_ATTRIBUTE_TYPE, EXT),
    ROW(0u, 0x0008, 1, ZCL_BOOLEAN_ATTRIBUTE_TYPE, EXT),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, EXT), EXT_U16(kClusterRevision),
    // Endpoint 0, Administrator Commissioning
    ROW(0u, 0x0000, 1, ZCL_ENUM8_ATTRIBUTE_TYPE, EXT),
    ROW(0u, 0x0001, 1, ZCL_FABRIC_IDX_ATTRIBUTE_TYPE, EXT | NUL),
    ROW(0u, 0x0002, 2, ZCL_VENDOR_ID_ATTRIBUTE_TYPE, EXT | NUL),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0),
    ROW(1u, kClusterRevision, 2, ZCL_INT16U_ATTRIBUTE_TYPE, 0),
    // Endpoint 0, Operational Credentials
    EXT_LIST(0x0000), EXT_LIST(0x0001),
    ROW(0u, 0x0002, 1, ZCL_INT8U_ATTRIBUTE_TYPE, EXT),
    ROW(0u, 0x0003, 1, ZCL_INT8U_ATTRIBUTE_TYPE, EXT),
    EXT_LIST(0x0004),
    ROW(0u, 0x0005, 1, ZCL_INT8U_ATTRIBUTE_TYPE, EXT),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0),
    ROW(1u, kClusterRevision, 2, ZCL_INT16U_ATTRIBUTE_TYPE, 0),
    // Endpoint 0, Group Key Management
    ROW(0u, 0x0000, 0, ZCL_ARRAY_ATTRIBUTE_TYPE, EXT | W), EXT_LIST(0x0001), EXT_U16(0x0002), EXT_U16(0x0003),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, EXT), EXT_U16(kClusterRevision),
    // Endpoint 1, Identify
    ROW(0u, 0x0000, 2, ZCL_INT16U_ATTRIBUTE_TYPE, W),
    ROW(0u, 0x0001, 1, ZCL_ENUM8_ATTRIBUTE_TYPE, 0),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0),
    ROW(5u, kClusterRevision, 2, ZCL_INT16U_ATTRIBUTE_TYPE, 0),
    // Endpoint 1, Groups
    ROW(0u, 0x0000, 1, ZCL_BITMAP8_ATTRIBUTE_TYPE, 0),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0),
    ROW(4u, kClusterRevision, 2, ZCL_INT16U_ATTRIBUTE_TYPE, 0),
    // Endpoint 1, On/Off
    ROW(0u, 0x0000, 1, ZCL_BOOLEAN_ATTRIBUTE_TYPE, NV),
    ROW(1u, 0x4000, 1, ZCL_BOOLEAN_ATTRIBUTE_TYPE, 0),
    ROW(0u, 0x4001, 2, ZCL_INT16U_ATTRIBUTE_TYPE, W),
    ROW(0u, 0x4002, 2, ZCL_INT16U_ATTRIBUTE_TYPE, W),
    ROW(&minMaxDefaults[0], 0x4003, 1, ZCL_ENUM8_ATTRIBUTE_TYPE, MM | NV | W | NUL),
    ROW(1u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, 0),
    ROW(6u, kClusterRevision, 2, ZCL_INT16U_ATTRIBUTE_TYPE, 0),
    // Endpoint 1, Descriptor
    EXT_LIST(0x0000), EXT_LIST(0x0001), EXT_LIST(0x0002), EXT_LIST(0x0003),
    ROW(0u, kFeatureMap, 4, ZCL_BITMAP32_ATTRIBUTE_TYPE, EXT), EXT_U16(kClusterRevision),
};
// This guards the total alone. When a row moves from one cluster to another the total stays the
// same, so the start indexes and counts in generatedClusters must be checked as well.
static_assert(sizeof generatedAttributes / sizeof generatedAttributes[0] == matter_data_model::kAttributeRowCount,
              "87 attribute rows");

#undef ROW
#undef EXT_LIST
#undef EXT_U16

// Accepted and generated command lists, each ending with 0xFFFFFFFF.
constexpr CommandId kEnd = kInvalidCommandId;
// Requests and their replies alternate: 0x00 is answered by 0x01, 0x02 by 0x03 and 0x04 by 0x05.
const CommandId kGeneralCommissioningAccepted[] = {0x00, 0x02, 0x04, kEnd};
const CommandId kGeneralCommissioningGenerated[] = {0x01, 0x03, 0x05, kEnd};
const CommandId kGeneralDiagnosticsAccepted[] = {0x00, 0x01, kEnd};
const CommandId kGeneralDiagnosticsGenerated[] = {0x02, kEnd};
const CommandId kAdministratorCommissioningAccepted[] = {0x00, 0x02, kEnd};
const CommandId kOperationalCredentialsAccepted[] = {0x00, 0x02, 0x04, 0x06, 0x07, 0x09, 0x0A, 0x0B, kEnd};
// There are fewer replies than requests because 0x06, 0x07, 0x09 and 0x0A share the reply 0x08,
// and 0x0B is answered with a plain status.
const CommandId kOperationalCredentialsGenerated[] = {0x01, 0x03, 0x05, 0x08, kEnd};
const CommandId kGroupKeyManagementAccepted[] = {0x00, 0x01, 0x03, 0x04, kEnd};
// Just the two reading commands have a reply of their own: 0x01 gets 0x02 and 0x04 gets 0x05.
const CommandId kGroupKeyManagementGenerated[] = {0x02, 0x05, kEnd};
const CommandId kIdentifyAccepted[] = {0x00, 0x40, kEnd};
const CommandId kGroupsAccepted[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, kEnd};
// The same numbers appear in both Groups lists without conflict, since requests and replies are
// numbered separately by direction.
const CommandId kGroupsGenerated[] = {0x00, 0x01, 0x02, 0x03, kEnd};
const CommandId kOnOffAccepted[] = {0x00, 0x01, 0x02, 0x40, 0x41, 0x42, kEnd};

// Event lists have no end marker, unlike the command lists. Their length is the last number in the
// cluster row and must be changed together with the list.
const EventId kAccessControlEvents[] = {0x00};
const EventId kBasicInformationEvents[] = {0x00, 0x01, 0x02, 0x03};
const EventId kGeneralDiagnosticsEvents[] = {0x03};

// Function arrays: init, attribute changed, shutdown, as the masks name them.
const EmberAfGenericClusterFunction kIdentifyFunctions[] = {
    reinterpret_cast<EmberAfGenericClusterFunction>(emberAfIdentifyClusterServerInitCallback),
    reinterpret_cast<EmberAfGenericClusterFunction>(MatterIdentifyClusterServerAttributeChangedCallback),
};
const EmberAfGenericClusterFunction kGroupsFunctions[] = {
    reinterpret_cast<EmberAfGenericClusterFunction>(emberAfGroupsClusterServerInitCallback),
};
// Entries are packed in mask order without gaps. On/Off has no attribute-changed function, so
// shutdown sits at index 1; setting CHANGED for it would require a new entry between these two.
const EmberAfGenericClusterFunction kOnOffFunctions[] = {
    reinterpret_cast<EmberAfGenericClusterFunction>(emberAfOnOffClusterServerInitCallback),
    reinterpret_cast<EmberAfGenericClusterFunction>(MatterOnOffClusterServerShutdownCallback),
};

constexpr uint8_t SERVER = CLUSTER_MASK_SERVER;
constexpr uint8_t INIT = CLUSTER_MASK_INIT_FUNCTION;
constexpr uint8_t CHANGED = CLUSTER_MASK_ATTRIBUTE_CHANGED_FUNCTION;
constexpr uint8_t SHUTDOWN = CLUSTER_MASK_SHUTDOWN_FUNCTION;

#define ATTRS(first) &generatedAttributes[first]
// After the id, a row gives the first attribute, the attribute count and the bytes kept in RAM.
// Each start is the previous start plus its count: 0 + 6 = 6, 6 + 6 = 12, 12 + 23 = 35. The bytes
// add up the rows that are not external: Basic Information has 33 + 1 + 4 + 2 = 40. Inserting an
// attribute therefore changes its cluster's count, perhaps its bytes, and the start of each
// cluster after it.
const EmberAfCluster generatedClusters[] = {
    {Descriptor::Id, ATTRS(0), 6, 0, SERVER, nullptr, nullptr, nullptr, nullptr, 0},
    {AccessControl::Id, ATTRS(6), 6, 4, SERVER, nullptr, nullptr, nullptr, kAccessControlEvents, 1},
    {BasicInformation::Id, ATTRS(12), 23, 40, SERVER, nullptr, nullptr, nullptr, kBasicInformationEvents, 4},
    {GeneralCommissioning::Id, ATTRS(35), 7, 14, SERVER, nullptr, kGeneralCommissioningAccepted,
     kGeneralCommissioningGenerated, nullptr, 0},
    {GeneralDiagnostics::Id, ATTRS(42), 6, 0, SERVER, nullptr, kGeneralDiagnosticsAccepted, kGeneralDiagnosticsGenerated,
     kGeneralDiagnosticsEvents, 1},
    {AdministratorCommissioning::Id, ATTRS(48), 5, 6, SERVER, nullptr, kAdministratorCommissioningAccepted, nullptr,
     nullptr, 0},
    {OperationalCredentials::Id, ATTRS(53), 8, 6, SERVER, nullptr, kOperationalCredentialsAccepted,
     kOperationalCredentialsGenerated, nullptr, 0},
    {GroupKeyManagement::Id, ATTRS(61), 6, 0, SERVER, nullptr, kGroupKeyManagementAccepted, kGroupKeyManagementGenerated,
     nullptr, 0},
    {Identify::Id, ATTRS(67), 4, 9, SERVER | INIT | CHANGED, kIdentifyFunctions, kIdentifyAccepted, nullptr, nullptr, 0},
    {Groups::Id, ATTRS(71), 3, 7, SERVER | INIT, kGroupsFunctions, kGroupsAccepted, kGroupsGenerated, nullptr, 0},
    {OnOff::Id, ATTRS(74), 7, 13, SERVER | INIT | SHUTDOWN, kOnOffFunctions, kOnOffAccepted, nullptr, nullptr, 0},
    {Descriptor::Id, ATTRS(81), 6, 0, SERVER, nullptr, nullptr, nullptr, nullptr, 0},
};
#undef ATTRS
static_assert(sizeof generatedClusters / sizeof generatedClusters[0] == matter_data_model::kClusterRowCount,
              "12 cluster rows");

// First cluster, number of clusters, and the sum of their RAM bytes. Endpoint 0 has 4 + 40 + 14 +
// 6 + 6 = 70, endpoint 1 has 9 + 7 + 13 = 29.
const EmberAfEndpointType generatedEmberAfEndpointTypes[] = {
    {&generatedClusters[0], 8, 70},
    {&generatedClusters[8], 4, 29},
};

// Each entry is a device type id with its revision.
const EmberAfDeviceType kRootNodeDeviceTypes[] = {{0x0016, 1}};
const EmberAfDeviceType kOnOffLightDeviceTypes[] = {{0x0100, 1}};

// The last field is the parent endpoint: the root has none, and the light hangs below the root.
// The 1 before it is the length of the device type list.
const chip::app::GeneratedEndpoint fixedEndpoints[] = {
    {matter_data_model::kRootEndpoint, &generatedEmberAfEndpointTypes[0], kRootNodeDeviceTypes, 1, chip::kInvalidEndpointId},
    {matter_data_model::kLightEndpoint, &generatedEmberAfEndpointTypes[1], kOnOffLightDeviceTypes, 1,
     matter_data_model::kRootEndpoint},
};

// Must equal the sum of the endpoint totals above; a smaller array would not hold the stored
// attributes.
uint8_t attributeData[70 + 29];
// Room for the singletons that are not external, all in Basic Information: 33 for 0x0005, 1 for
// 0x0010 and 2 for the cluster revision.
uint8_t singletonAttributeData[36];

}  // namespace

namespace matter_data_model {

// The privilege exceptions (access_tables.cpp).
extern const chip::app::GeneratedTable<chip::app::AccessPrivilegeEntry> GeneratedAccessReadAttribute;
extern const chip::app::GeneratedTable<chip::app::AccessPrivilegeEntry> GeneratedAccessWriteAttribute;
extern const chip::app::GeneratedTable<chip::app::AccessPrivilegeEntry> GeneratedAccessInvokeCommand;
extern const chip::app::GeneratedTable<chip::app::AccessPrivilegeEntry> GeneratedAccessReadEvent;

// The model is built on the first call, and later calls return the same object, so the reference
// stays valid for the rest of the program. It points at the two RAM arrays instead of holding
// copies, so their contents still change although the model is const.
const chip::app::GeneratedDataModel &matter_generated_data_model() {
  // The endpoint count 2 is written out and must follow fixedEndpoints, whereas the sizes of the
  // RAM arrays are taken from the arrays themselves.
  static const chip::app::GeneratedDataModel model = {
      {fixedEndpoints, 2},
      attributeData,
      sizeof attributeData,
      singletonAttributeData,
      sizeof singletonAttributeData,
      GeneratedAccessReadAttribute,
      GeneratedAccessWriteAttribute,
      GeneratedAccessInvokeCommand,
      GeneratedAccessReadEvent,
  };
  return model;
}

}  // namespace matter_data_model
