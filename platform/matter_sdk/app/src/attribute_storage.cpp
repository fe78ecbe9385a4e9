// The attribute store over the generated tables.
#include "matter/app/attribute_storage.h"

#include "matter/app/clusters/group_key_management_server.h"

#include <string.h>

#include "matter/app/generated.h"
#include "matter/core/logging.h"
#include "matter/core/verify.h"
#include "matter/device_layer/storage_key_name.h"

using chip::Protocols::InteractionModel::Status;

namespace chip {
namespace app {

namespace Clusters {
// Declared here because InitDataModel calls it once the attributes are loaded.
void RegisterDescriptorAttributeAccess();
}

namespace {

// Matches no cluster row. CheckSizes searches for it to make SingletonOffset run to the end and
// return the total size.
constexpr ClusterId kInvalidClusterId = 0xFFFFFFFF;

// Set by SetGeneratedDataModel and used by every lookup below; null until then. The tables and
// both data images belong to the model, not to the store.
const GeneratedDataModel *sModel = nullptr;
// Null turns off loading and saving alike, which InitDataModel uses while it fills the images.
PersistentStorageDelegate *sStorage = nullptr;

bool IsStringType(EmberAfAttributeType type) {
  return type == ZCL_CHAR_STRING_ATTRIBUTE_TYPE || type == ZCL_LONG_CHAR_STRING_ATTRIBUTE_TYPE;
}

size_t StringPrefixBytes(EmberAfAttributeType type) { return type == ZCL_LONG_CHAR_STRING_ATTRIBUTE_TYPE ? 2 : 1; }

// The used bytes of a stored string: prefix plus characters.
size_t StringBytes(EmberAfAttributeType type, const uint8_t *data) {
  const size_t prefix = StringPrefixBytes(type);
  // The length is little-endian. Bytes 03 61 62 63 of a short string use 1 + 3 = 4 bytes; a long
  // string starting 2C 01 uses 2 + 300 = 302. The prefix is read unchecked, so the caller must
  // know that it is there.
  const size_t length = prefix == 2 ? static_cast<size_t>(data[0] | data[1] << 8) : data[0];
  return prefix + length;
}

// Bytes 34 12 give 0x1234. Anything past the eighth byte is ignored.
uint64_t ReadLE(const uint8_t *data, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size && i < 8; ++i) value |= static_cast<uint64_t>(data[i]) << (8 * i);
  return value;
}

// Where an attribute lives: the bytes in one of the two images.
struct Location {
  // Locate fills these from the top down, so after a failed lookup the first ones may be set
  // already. The pointers lead into the model's tables.
  const GeneratedEndpoint *endpoint = nullptr;
  const EmberAfCluster *cluster = nullptr;
  const EmberAfAttributeMetadata *metadata = nullptr;
  uint8_t *data = nullptr;  // null for an external attribute
};

// External attributes take no room. Singletons do count here: they have a slot in the per-endpoint
// layout, although Locate sends their reads and writes to the singleton image.
uint16_t StoredSize(const EmberAfAttributeMetadata &metadata) { return metadata.IsExternal() ? 0 : metadata.size; }

// Whether cluster row `c` of endpoint `e` is the first row of its cluster
// in table order (singletons are laid out at their first appearance).
bool IsFirstAppearance(const GeneratedDataModel &model, size_t e, uint8_t c) {
  const ClusterId id = model.endpoints.entries[e].type->cluster[c].clusterId;
  for (size_t e2 = 0; e2 <= e; ++e2) {
    const EmberAfEndpointType *type = model.endpoints.entries[e2].type;
    // On earlier endpoints all rows are compared, on endpoint `e` only those before `c`. A cluster
    // on endpoints 0 and 1 is thus first on endpoint 0, and its singletons are counted once.
    const uint8_t limit = e2 == e ? c : type->clusterCount;
    for (uint8_t c2 = 0; c2 < limit; ++c2) {
      if (type->cluster[c2].clusterId == id) return false;
    }
  }
  return true;
}

// The offset of a singleton in its image; false when it is none (the
// offset is then the image's whole size).
bool SingletonOffset(const GeneratedDataModel &model, ClusterId cluster, AttributeId attribute, size_t &offset) {
  // Adds up the sizes of the singletons ahead of the wanted one. With sizes 4, 2 and 1 the third
  // lies at offset 6, and a search that finds nothing ends with 7.
  offset = 0;
  for (size_t e = 0; e < model.endpoints.count; ++e) {
    const EmberAfEndpointType *type = model.endpoints.entries[e].type;
    for (uint8_t c = 0; c < type->clusterCount; ++c) {
      if (!IsFirstAppearance(model, e, c)) continue;
      const EmberAfCluster &row = type->cluster[c];
      for (uint16_t a = 0; a < row.attributeCount; ++a) {
        const EmberAfAttributeMetadata &m = row.attributes[a];
        if (!m.IsSingleton() || m.IsExternal()) continue;
        if (row.clusterId == cluster && m.attributeId == attribute) return true;
        offset += m.size;
      }
    }
  }
  return false;
}

// No offsets are stored, so they are recomputed by walking the tables and adding up sizes. The
// walk must follow the order in which the images are laid out. The status names the first level
// that failed: endpoint, then cluster, then attribute.
Status Locate(EndpointId endpoint, ClusterId cluster, AttributeId attribute, Location &where) {
  VerifyOrReturnValue(sModel != nullptr, Status::UnsupportedEndpoint);
  size_t endpoint_offset = 0;
  for (size_t e = 0; e < sModel->endpoints.count; ++e) {
    const GeneratedEndpoint &ep = sModel->endpoints.entries[e];
    if (ep.id != endpoint) {
      endpoint_offset += ep.type->endpointSize;
      continue;
    }
    where.endpoint = &ep;
    size_t offset = endpoint_offset;
    for (uint8_t c = 0; c < ep.type->clusterCount; ++c) {
      const EmberAfCluster &row = ep.type->cluster[c];
      // A client row with the same id is passed over, but its size still counts, because its
      // attributes have room in the image too.
      if (row.clusterId != cluster || (row.mask & CLUSTER_MASK_SERVER) == 0) {
        offset += row.clusterSize;
        continue;
      }
      where.cluster = &row;
      for (uint16_t a = 0; a < row.attributeCount; ++a) {
        const EmberAfAttributeMetadata &m = row.attributes[a];
        if (m.attributeId == attribute) {
          where.metadata = &m;
          // Success with null data: the attribute exists, but its value isn't kept here. Callers
          // must test `data` before they use it.
          if (m.IsExternal()) return Status::Success;
          if (m.IsSingleton()) {
            size_t singleton = 0;
            // Singletons are placed by the first row of their cluster, so that row has to list
            // each singleton attribute which later rows of the cluster have; otherwise the program
            // stops here.
            VerifyOrDie(SingletonOffset(*sModel, cluster, attribute, singleton));
            where.data = sModel->singletonAttributeData + singleton;
          } else {
            where.data = sModel->attributeData + offset;
          }
          return Status::Success;
        }
        offset += StoredSize(m);
      }
      // The search ends at the first server row of the cluster.
      return Status::UnsupportedAttribute;
    }
    return Status::UnsupportedCluster;
  }
  return Status::UnsupportedEndpoint;
}

void LoadDefault(const EmberAfAttributeMetadata &m, uint8_t *data) {
  // Clears the slot first, so that bytes the default doesn't cover are 0. A string without a
  // default thus reads as empty, its length prefix being 0.
  memset(data, 0, m.size);
  // The default is a union, and these tests decide which member is read: bounds, then a number of
  // up to 4 bytes held inline, then a pointer for strings and wider values. The order must agree
  // with how the tables are generated.
  if (m.HasMinMax()) {
    const uint32_t value = m.defaultValue.ptrToMinMaxValue != nullptr ? m.defaultValue.ptrToMinMaxValue->defaultValue : 0;
    // Written low byte first: 0x0102 in two bytes becomes 02 01. In a wider attribute the bytes
    // past the fourth stay 0.
    for (size_t i = 0; i < m.size && i < 4; ++i) data[i] = static_cast<uint8_t>(value >> (8 * i));
  } else if (m.size <= 4 && !IsStringType(m.attributeType)) {
    for (size_t i = 0; i < m.size; ++i) data[i] = static_cast<uint8_t>(m.defaultValue.defaultValue >> (8 * i));
  } else if (m.defaultValue.ptrToDefaultValue != nullptr) {
    // Only the used bytes of a string are copied, since its default may be shorter than the slot
    // and reading m.size bytes could run past its end.
    const size_t size = IsStringType(m.attributeType) ? StringBytes(m.attributeType, m.defaultValue.ptrToDefaultValue)
                                                      : m.size;
    memcpy(data, m.defaultValue.ptrToDefaultValue, size <= m.size ? size : m.size);
  }
}

// Whether the stored bytes `data` of `size` are an acceptable value.
bool IsStoredValueValid(const EmberAfAttributeMetadata &m, const uint8_t *data, size_t size) {
  // The size test comes first because StringBytes reads the prefix. The length in the prefix must
  // then agree exactly with the number of bytes stored, which is what Save writes.
  if (IsStringType(m.attributeType)) return size >= StringPrefixBytes(m.attributeType) && StringBytes(m.attributeType, data) == size && size <= m.size;
  return size == m.size;
}

// Lays a saved value over the default already in `data`. When there is none, or it doesn't fit the
// metadata, the default stays.
void LoadSaved(EndpointId endpoint, ClusterId cluster, const EmberAfAttributeMetadata &m, uint8_t *data) {
  if (sStorage == nullptr) return;
  const StorageKeyName key = DefaultStorageKeyAllocator::AttributeValue(endpoint, cluster, m.attributeId);
  uint8_t buffer[300];
  // Every non-volatile attribute must fit this buffer; a larger one in the tables stops the
  // program at startup.
  VerifyOrDie(m.size <= sizeof buffer);
  uint16_t size = m.size;
  // Reads into the buffer and not into `data`, so a value that is rejected below hasn't
  // overwritten the default.
  if (sStorage->SyncGetKeyValue(key.KeyName(), buffer, size) != CHIP_NO_ERROR) return;
  if (!IsStoredValueValid(m, buffer, size)) {
    ChipLogError(Zcl, "Ignoring a saved value of %u bytes for 0x%04x/0x%08lx/0x%08lx", static_cast<unsigned>(size),
                 endpoint, static_cast<unsigned long>(cluster), static_cast<unsigned long>(m.attributeId));
    return;
  }
  memcpy(data, buffer, size);
}

void Save(EndpointId endpoint, ClusterId cluster, const EmberAfAttributeMetadata &m, const uint8_t *data) {
  if (sStorage == nullptr) return;
  const StorageKeyName key = DefaultStorageKeyAllocator::AttributeValue(endpoint, cluster, m.attributeId);
  // Saves just the used part of a string: "abc" in a 33-byte slot is stored as 4 bytes. LoadSaved
  // relies on this exact length.
  const size_t size = IsStringType(m.attributeType) ? StringBytes(m.attributeType, data) : m.size;
  const CHIP_ERROR err = sStorage->SyncSetKeyValue(key.KeyName(), data, static_cast<uint16_t>(size));
  // A failure is logged and not passed on, so the new value stays in force in memory.
  if (err != CHIP_NO_ERROR) {
    ChipLogError(Zcl, "Failed to save attribute 0x%08lx: %lx", static_cast<unsigned long>(m.attributeId),
                 CHIP_ERROR_INTEGER(err));
  }
}

// The function of one kind from a cluster row's array (null when absent).
EmberAfGenericClusterFunction ClusterFunction(const EmberAfCluster &row, uint8_t kind) {
  // The array is packed: it has an entry only for each bit set in the mask, in the order init,
  // changed, shutdown. In a row with changed and shutdown but no init, shutdown is at index 1.
  if ((row.mask & kind) == 0 || row.functions == nullptr) return nullptr;
  size_t index = 0;
  for (uint8_t bit : {CLUSTER_MASK_INIT_FUNCTION, CLUSTER_MASK_ATTRIBUTE_CHANGED_FUNCTION, CLUSTER_MASK_SHUTDOWN_FUNCTION}) {
    if (bit == kind) return row.functions[index];
    if ((row.mask & bit) != 0) ++index;
  }
  return nullptr;
}

// Compares the sizes stated in the tables with sums over the attributes. Locate steps over whole
// clusters and endpoints by the stated sizes, so a wrong one would shift every later attribute
// onto another's bytes.
void CheckSizes(const GeneratedDataModel &model) {
  size_t total = 0;
  for (size_t e = 0; e < model.endpoints.count; ++e) {
    const EmberAfEndpointType *type = model.endpoints.entries[e].type;
    size_t endpoint_size = 0;
    for (uint8_t c = 0; c < type->clusterCount; ++c) {
      const EmberAfCluster &row = type->cluster[c];
      size_t cluster_size = 0;
      for (uint16_t a = 0; a < row.attributeCount; ++a) cluster_size += StoredSize(row.attributes[a]);
      VerifyOrDie(cluster_size == row.clusterSize);
      endpoint_size += cluster_size;
    }
    VerifyOrDie(endpoint_size == type->endpointSize);
    total += endpoint_size;
  }
  VerifyOrDie(total == model.attributeDataSize);
  size_t singletons = 0;
  // The result is ignored on purpose: the search can't succeed, and the offset it leaves is the
  // sum of all singletons.
  SingletonOffset(model, kInvalidClusterId, 0, singletons);
  VerifyOrDie(singletons == model.singletonAttributeDataSize);
}

}  // namespace

// Installs a model once its sizes add up, and switches storage off until InitDataModel names one.
// The pointer is kept, so the model has to stay alive. Call this before InitDataModel, which stops
// the program without a model.
void SetGeneratedDataModel(const GeneratedDataModel *model) {
  VerifyOrDie(model != nullptr);
  CheckSizes(*model);
  sModel = model;
  sStorage = nullptr;
}

const GeneratedDataModel *GetGeneratedDataModel() { return sModel; }

// Works in two passes. The first fills both images with defaults and saved values, the second runs
// the init functions, so a cluster's init can read any other cluster's attributes in their loaded
// state.
void InitDataModel(PersistentStorageDelegate *storage) {
  VerifyOrDie(sModel != nullptr);
  sStorage = nullptr;  // no saves while loading
  memset(sModel->attributeData, 0, sModel->attributeDataSize);
  memset(sModel->singletonAttributeData, 0, sModel->singletonAttributeDataSize);
  for (size_t e = 0; e < sModel->endpoints.count; ++e) {
    const GeneratedEndpoint &ep = sModel->endpoints.entries[e];
    for (uint8_t c = 0; c < ep.type->clusterCount; ++c) {
      const EmberAfCluster &row = ep.type->cluster[c];
      for (uint16_t a = 0; a < row.attributeCount; ++a) {
        const EmberAfAttributeMetadata &m = row.attributes[a];
        if (m.IsExternal()) continue;
        Location where;
        // Locate looks at server rows only, so the attributes stored in the image have to be found
        // on one.
        VerifyOrDie(Locate(ep.id, row.clusterId, m.attributeId, where) == Status::Success);
        // The default goes in first, since LoadSaved may leave it untouched.
        LoadDefault(m, where.data);
        if (m.IsNonVolatile()) {
          // Storage is lent to LoadSaved for this one call and taken away again.
          sStorage = storage;
          LoadSaved(ep.id, row.clusterId, m, where.data);
          sStorage = nullptr;
        }
      }
    }
  }
  // From here on, writes to non-volatile attributes are saved, including those made by the init
  // functions below.
  sStorage = storage;
  // Registered ahead of the init functions, so the overrides are in place when those run.
  Clusters::RegisterDescriptorAttributeAccess();
  Clusters::GroupKeyManagementServer::RegisterAttributeAccess();
  for (size_t e = 0; e < sModel->endpoints.count; ++e) {
    const GeneratedEndpoint &ep = sModel->endpoints.entries[e];
    for (uint8_t c = 0; c < ep.type->clusterCount; ++c) {
      const EmberAfCluster &row = ep.type->cluster[c];
      // The general callback runs for each row, client rows included, and before the row's own
      // init function.
      emberAfClusterInitCallback(ep.id, row.clusterId);
      auto init = reinterpret_cast<EmberAfInitFunction>(ClusterFunction(row, CLUSTER_MASK_INIT_FUNCTION));
      if (init != nullptr) init(ep.id);
    }
  }
}

// Runs the shutdown functions in table order. The model, the storage and the values stay set, so
// attributes can still be read afterwards. Without a model there is nothing to do.
void ShutdownDataModel() {
  if (sModel == nullptr) return;
  for (size_t e = 0; e < sModel->endpoints.count; ++e) {
    const GeneratedEndpoint &ep = sModel->endpoints.entries[e];
    for (uint8_t c = 0; c < ep.type->clusterCount; ++c) {
      auto shutdown =
          reinterpret_cast<EmberAfShutdownFunction>(ClusterFunction(ep.type->cluster[c], CLUSTER_MASK_SHUTDOWN_FUNCTION));
      if (shutdown != nullptr) shutdown(ep.id);
    }
  }
}

}  // namespace app
}  // namespace chip

using namespace chip;
using namespace chip::app;

// Returns a pointer into the model's table, or null when there is no model or no such endpoint.
const GeneratedEndpoint *emberAfFindEndpoint(EndpointId endpoint) {
  const GeneratedDataModel *model = GetGeneratedDataModel();
  if (model == nullptr) return nullptr;
  for (size_t e = 0; e < model->endpoints.count; ++e) {
    if (model->endpoints.entries[e].id == endpoint) return &model->endpoints.entries[e];
  }
  return nullptr;
}

const EmberAfCluster *emberAfFindServerCluster(EndpointId endpoint, ClusterId cluster) {
  const GeneratedEndpoint *ep = emberAfFindEndpoint(endpoint);
  if (ep == nullptr) return nullptr;
  for (uint8_t c = 0; c < ep->type->clusterCount; ++c) {
    const EmberAfCluster &row = ep->type->cluster[c];
    // Client rows with the same id don't count, as in Locate.
    if (row.clusterId == cluster && (row.mask & CLUSTER_MASK_SERVER) != 0) return &row;
  }
  return nullptr;
}

// Returns null whether the endpoint, the cluster or the attribute is missing; Locate tells these
// apart. External attributes are found as well.
const EmberAfAttributeMetadata *emberAfLocateAttributeMetadata(EndpointId endpoint, ClusterId cluster,
                                                               AttributeId attribute) {
  const EmberAfCluster *row = emberAfFindServerCluster(endpoint, cluster);
  if (row == nullptr) return nullptr;
  for (uint16_t a = 0; a < row->attributeCount; ++a) {
    if (row->attributes[a].attributeId == attribute) return &row->attributes[a];
  }
  return nullptr;
}

bool emberAfContainsServer(EndpointId endpoint, ClusterId cluster) { return emberAfFindServerCluster(endpoint, cluster) != nullptr; }

uint16_t emberAfEndpointCount() {
  const GeneratedDataModel *model = GetGeneratedDataModel();
  return model != nullptr ? static_cast<uint16_t>(model->endpoints.count) : 0;
}

// Follows table order, so an index isn't an endpoint id. Counting from 0 up to
// emberAfEndpointCount() visits every endpoint.
EndpointId emberAfEndpointFromIndex(uint16_t index) {
  const GeneratedDataModel *model = GetGeneratedDataModel();
  if (model == nullptr || index >= model->endpoints.count) return kInvalidEndpointId;
  return model->endpoints.entries[index].id;
}

// Null is stored as all bytes 0xFF: a nullable 2-byte attribute is null when it reads 0xFFFF.
// Strings and values wider than 8 bytes are not treated this way.
bool emberAfIsNullValue(const EmberAfAttributeMetadata &m, const uint8_t *data) {
  if (!m.IsNullable() || IsStringType(m.attributeType) || m.size > 8) return false;
  for (size_t i = 0; i < m.size; ++i) {
    if (data[i] != 0xFF) return false;
  }
  return true;
}

Status emberAfReadAttribute(EndpointId endpoint, ClusterId cluster, AttributeId attribute, uint8_t *data,
                            uint16_t readLength) {
  Location where;
  const Status status = Locate(endpoint, cluster, attribute, where);
  VerifyOrReturnValue(status == Status::Success, status);
  // External attributes have no bytes here to read.
  VerifyOrReturnValue(where.data != nullptr, Status::UnsupportedRead);
  const EmberAfAttributeMetadata &m = *where.metadata;
  const size_t size = IsStringType(m.attributeType) ? StringBytes(m.attributeType, where.data) : m.size;
  // Tested before copying, so a short buffer is left untouched. A string needs just its used
  // bytes: "abc" asks for 4, however large its slot is.
  VerifyOrReturnValue(data != nullptr && readLength >= size, Status::ResourceExhausted);
  memcpy(data, where.data, size);
  return Status::Success;
}

// Takes the value in its stored form: little-endian numbers, strings with their length prefix. All
// checks come before the image changes, so a refused write has no effect. An accepted change is
// then saved and announced, in that order.
Status emberAfWriteAttribute(EndpointId endpoint, ClusterId cluster, AttributeId attribute, const uint8_t *data,
                             EmberAfAttributeType type) {
  Location where;
  const Status status = Locate(endpoint, cluster, attribute, where);
  VerifyOrReturnValue(status == Status::Success, status);
  VerifyOrReturnValue(where.data != nullptr, Status::UnsupportedWrite);
  const EmberAfAttributeMetadata &m = *where.metadata;
  // Without a length parameter, `data` must hold m.size bytes, or for a string the prefix and the
  // characters it announces.
  VerifyOrReturnValue(data != nullptr && type == m.attributeType, Status::InvalidDataType);
  size_t size = m.size;
  if (IsStringType(m.attributeType)) {
    size = StringBytes(m.attributeType, data);
    VerifyOrReturnValue(size <= m.size, Status::ConstraintError);
  } else {
    bool all_ones = true;
    for (size_t i = 0; i < m.size; ++i) all_ones = all_ones && data[i] == 0xFF;
    // In a non-nullable integer all ones is an ordinary value, 255 for one byte, and goes on to
    // the range check. A boolean has no such value, so it counts as null there and is refused just
    // below.
    const bool is_null = all_ones && m.size <= 8 && (m.IsNullable() || m.attributeType == ZCL_BOOLEAN_ATTRIBUTE_TYPE);
    if (is_null) {
      VerifyOrReturnValue(m.IsNullable(), Status::ConstraintError);
    } else {
      const uint64_t value = ReadLE(data, m.size);
      if (m.attributeType == ZCL_BOOLEAN_ATTRIBUTE_TYPE) VerifyOrReturnValue(value <= 1, Status::ConstraintError);
      // Null has skipped this check. With bounds 1 to 100 on a nullable byte, 0xFF is accepted as
      // null and 101 is refused.
      if (m.HasMinMax() && m.defaultValue.ptrToMinMaxValue != nullptr) {
        const EmberAfAttributeMinMaxValue &bounds = *m.defaultValue.ptrToMinMaxValue;
        VerifyOrReturnValue(value >= bounds.minValue && value <= bounds.maxValue, Status::ConstraintError);
      }
    }
  }
  // Writing the same value again succeeds without a save or a callback, which spares the storage.
  // For strings the prefix is part of the comparison, so "ab" differs from a stored "abc" in its
  // first byte.
  if (memcmp(where.data, data, size) == 0) return Status::Success;
  // A shorter string leaves old characters behind it in the slot. They don't matter, as readers go
  // by the prefix.
  memcpy(where.data, data, size);
  if (m.IsNonVolatile()) Save(endpoint, cluster, m, where.data);
  const ConcreteAttributePath path(endpoint, cluster, attribute);
  auto changed = reinterpret_cast<EmberAfAttributeChangedFunction>(
      ClusterFunction(*where.cluster, CLUSTER_MASK_ATTRIBUTE_CHANGED_FUNCTION));
  // The cluster's own function hears of the change before the application does. By then the image
  // holds the new value, so both can read it back.
  if (changed != nullptr) changed(path);
  // The callback gets a pointer into the image itself, not a copy.
  MatterPostAttributeChangeCallback(path, m.attributeType, static_cast<uint16_t>(size), where.data);
  return Status::Success;
}

// Does nothing unless the application defines its own version, which the linker then takes in
// place of this weak one.
__attribute__((weak)) void MatterPostAttributeChangeCallback(const ConcreteAttributePath &, uint8_t, uint16_t, uint8_t *) {}
