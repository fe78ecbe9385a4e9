// The Access Control list as a peer writes it: the input is the TLV value
// of a write of the ACL attribute by the fabric's administrator (a CASE
// node holding Administer). After each write the fabric's entries must be
// within the limits and valid by the rules; a refused write must leave them
// as they were; an accepted one must read back as a list of as many
// entries, and the entries read from storage at the next start must be the
// same.
//
// Faults, besides sanitizer reports: an entry kept past a limit or against
// a rule; a refused write that changed the list; entries that read back or
// reload otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"
#include "matter/tlv/tlv.h"
#include "matter_data_model.h"

namespace chip {
namespace app {
namespace Clusters {
void RegisterAccessControlAttributeAccess();
}  // namespace Clusters
}  // namespace app
}  // namespace chip

namespace {

using chip::Access::AccessControl;
using chip::Protocols::InteractionModel::Status;
namespace AC = chip::app::Clusters::AccessControl;

constexpr chip::FabricIndex kFabric = 1;
constexpr chip::NodeId kAdmin = 112233;

[[noreturn]] void fault(const char *what) {
  fprintf(stderr, "fault: %s\n", what);
  abort();
}

// Storage in memory, as the key-value store keeps records.
class MemoryStorage : public chip::PersistentStorageDelegate {
 public:
  CHIP_ERROR SyncGetKeyValue(const char *key, void *buffer, uint16_t &size) override {
    const auto it = records_.find(key);
    if (it == records_.end()) return CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND;
    if (it->second.size() > size) {
      size = static_cast<uint16_t>(it->second.size());
      return CHIP_ERROR_BUFFER_TOO_SMALL;
    }
    size = static_cast<uint16_t>(it->second.size());
    if (size > 0) memcpy(buffer, it->second.data(), size);
    return CHIP_NO_ERROR;
  }
  CHIP_ERROR SyncSetKeyValue(const char *key, const void *value, uint16_t size) override {
    const auto *bytes = static_cast<const uint8_t *>(value);
    records_[key].assign(bytes, bytes + size);
    return CHIP_NO_ERROR;
  }
  CHIP_ERROR SyncDeleteKeyValue(const char *key) override {
    return records_.erase(key) > 0 ? CHIP_NO_ERROR : CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND;
  }
  void Clear() { records_.clear(); }

 private:
  std::map<std::string, std::vector<uint8_t>> records_;
};

MemoryStorage storage;

std::vector<AccessControl::Entry> Entries() {
  std::vector<AccessControl::Entry> out;
  AccessControl::Entry entry;
  for (size_t n = 0; chip::Access::GetAccessControl().GetEntry(kFabric, n, entry); ++n) out.push_back(entry);
  return out;
}

bool Same(const std::vector<AccessControl::Entry> &a, const std::vector<AccessControl::Entry> &b) {
  if (a.size() != b.size()) return false;
  for (size_t n = 0; n < a.size(); ++n) {
    const AccessControl::Entry &x = a[n], &y = b[n];
    if (x.fabricIndex != y.fabricIndex || x.privilege != y.privilege || x.authMode != y.authMode ||
        x.subjectCount != y.subjectCount || x.targetCount != y.targetCount) {
      return false;
    }
    for (uint8_t s = 0; s < x.subjectCount; ++s) {
      if (x.subjects[s] != y.subjects[s]) return false;
    }
    for (uint8_t t = 0; t < x.targetCount; ++t) {
      const AccessControl::Target &p = x.targets[t], &q = y.targets[t];
      if (p.flags != q.flags || p.cluster != q.cluster || p.endpoint != q.endpoint || p.deviceType != q.deviceType) {
        return false;
      }
    }
  }
  return true;
}

size_t ReadBackCount(const chip::Access::SubjectDescriptor &subject) {
  static uint8_t buffer[2048];
  chip::TLV::TLVWriter writer;
  writer.Init(buffer, sizeof buffer);
  if (chip::app::ReadSingleAttribute(subject, {0, AC::Id, AC::Attributes::Acl::Id}, writer) != Status::Success) {
    fault("the administrator cannot read the list back");
  }
  chip::TLV::TLVReader reader;
  reader.Init(buffer, writer.GetLengthWritten());
  chip::TLV::TLVType outer;
  if (reader.Next() != CHIP_NO_ERROR || reader.GetType() != chip::TLV::kTLVType_Array ||
      reader.EnterContainer(outer) != CHIP_NO_ERROR) {
    fault("the list does not read back as a list");
  }
  size_t count = 0;
  while (reader.Next() == CHIP_NO_ERROR) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    chip::app::SetGeneratedDataModel(&matter_data_model::matter_generated_data_model());
    chip::app::Clusters::RegisterAccessControlAttributeAccess();
    started = true;
  }
  storage.Clear();
  chip::Access::AccessControl &acl = chip::Access::GetAccessControl();
  acl.Init(&storage);
  AccessControl::Entry admin;
  admin.fabricIndex = kFabric;
  admin.privilege = chip::Access::Privilege::kAdminister;
  admin.subjectCount = 1;
  admin.subjects[0] = kAdmin;
  if (acl.CreateEntry(admin) != CHIP_NO_ERROR) fault("the administrator's entry is refused");
  const std::vector<AccessControl::Entry> before = Entries();

  chip::Access::SubjectDescriptor subject;
  subject.fabricIndex = kFabric;
  subject.authMode = chip::Access::AuthMode::kCase;
  subject.subject = kAdmin;
  chip::TLV::TLVReader reader;
  reader.Init(data, size);
  const Status status = reader.Next() == CHIP_NO_ERROR
                            ? chip::app::WriteSingleAttribute(subject, {0, AC::Id, AC::Attributes::Acl::Id}, reader)
                            : Status::InvalidDataType;

  const std::vector<AccessControl::Entry> after = Entries();
  if (after.size() > AccessControl::kEntriesPerFabric) fault("more entries than a fabric may hold");
  for (const AccessControl::Entry &e : after) {
    if (AccessControl::Validate(e) != AccessControl::EntryError::kNoError) fault("an entry against the rules");
    if (e.fabricIndex != kFabric) fault("an entry of another fabric");
  }
  if (status != Status::Success) {
    if (!Same(before, after)) fault("a refused write changed the list");
    return 0;
  }
  // Whether the writer kept its own access decides whether it can read.
  if (acl.Check(subject, {0, AC::Id}, chip::Access::Privilege::kAdminister) == CHIP_NO_ERROR &&
      ReadBackCount(subject) != after.size()) {
    fault("the list reads back with another count");
  }
  acl.Init(&storage);
  if (!Same(after, Entries())) fault("the stored list reloads otherwise");
  return 0;
}
