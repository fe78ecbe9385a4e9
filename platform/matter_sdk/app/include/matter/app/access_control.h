// The access control list: what each fabric's administrators granted.
//
// An entry of a fabric grants one privilege to subjects of one
// authentication mode (CASE nodes, or groups) on targets (a cluster, an
// endpoint, a device type, or a cluster together with an endpoint or a
// device type). An entry without subjects grants every node of its fabric
// of that mode; an entry without targets grants every path. A PASE
// session (commissioning) holds Administer without an entry.
//
// The list keeps a fixed table for all fabrics (no allocation): four
// entries a fabric, four subjects and three targets an entry, the least a
// node must offer and what the cluster's limit attributes answer. Each
// fabric's entries are one key-value record ("f/<fabric>/acl"), written
// whole when they change; entries read back at start are checked like
// written ones, so a damaged record grants nothing.
//
// Loop thread only (or under the stack lock); NOT thread-safe, NOT
// interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/app/data_model_types.h"
#include "matter/core/error.h"
#include "matter/device_layer/persistent_storage_delegate.h"

namespace chip {
namespace Access {

class AccessControl {
 public:
  static constexpr size_t kSubjectsPerEntry = 4;
  static constexpr size_t kTargetsPerEntry = 3;
  static constexpr size_t kEntriesPerFabric = 4;
  static constexpr size_t kMaxFabrics = 5;
  static constexpr size_t kMaxEntries = kEntriesPerFabric * kMaxFabrics;

  struct Target {
    static constexpr uint8_t kCluster = 1 << 0;
    static constexpr uint8_t kEndpoint = 1 << 1;
    static constexpr uint8_t kDeviceType = 1 << 2;
    uint8_t flags = 0;  // which of the three are given
    ClusterId cluster = 0;
    EndpointId endpoint = 0;
    DeviceTypeId deviceType = 0;
  };

  struct Entry {
    FabricIndex fabricIndex = kUndefinedFabricIndex;
    Privilege privilege = Privilege::kView;
    AuthMode authMode = AuthMode::kCase;
    uint8_t subjectCount = 0;
    uint8_t targetCount = 0;
    NodeId subjects[kSubjectsPerEntry] = {};
    Target targets[kTargetsPerEntry] = {};
  };

  // What a request asks for: the subject, the path's endpoint and cluster.
  struct RequestPath {
    EndpointId endpoint = kInvalidEndpointId;
    ClusterId cluster = 0;
  };

  // Why an entry is refused: kNoError when it is valid; kTooMany when it
  // holds more subjects or targets than an entry can (ResourceExhausted);
  // kInvalid for a value outside its rules (ConstraintError).
  enum class EntryError : uint8_t { kNoError, kInvalid, kTooMany };

  // Loads the entries kept in `storage`; a null storage keeps nothing.
  void Init(PersistentStorageDelegate *storage);
  // 0 when `subject` holds `required` (or more) on `path`, else 0x54.
  CHIP_ERROR Check(const SubjectDescriptor &subject, const RequestPath &path, Privilege required) const;

  // Checks one entry of `fabric` as a write must: privilege, mode, each
  // subject and target (the entry's own fabric index is not looked at).
  static EntryError Validate(const Entry &entry);

  // Adds one entry: 0x0B when the fabric or the list is full, 0x2F for an
  // entry that is not valid.
  CHIP_ERROR CreateEntry(const Entry &entry);
  // Replaces every entry of the fabric with `entries` (each already
  // valid and of that fabric): 0x0B past the limits, 0x2F otherwise.
  // Nothing changes when it fails.
  CHIP_ERROR ReplaceEntries(FabricIndex fabric, const Entry *entries, size_t count);
  // Forgets the fabric's entries and their record.
  void DeleteEntries(FabricIndex fabric);
  size_t EntryCount(FabricIndex fabric) const;
  // The `index`-th entry of the fabric; false past the end.
  bool GetEntry(FabricIndex fabric, size_t index, Entry &entry) const;

 private:
  void Save(FabricIndex fabric);
  Entry mEntries[kMaxEntries];
  size_t mCount = 0;
  PersistentStorageDelegate *mStorage = nullptr;
};

AccessControl &GetAccessControl();

}  // namespace Access
}  // namespace chip
