// The Access Control cluster's ACL as a controller writes and reads it:
// entries with the cluster's numbers (privilege View 1 ... Administer 5,
// mode PASE 1, CASE 2, Group 3), their subjects and targets, and their TLV
// form (an array of AccessControlEntryStruct; no subjects or no targets
// are written as null, and read back from null).
//
// Plain values and functions: thread-safe, NOT interrupt-safe (they
// allocate).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace world_matter {

namespace acl {
constexpr uint8_t kView = 1, kProxyView = 2, kOperate = 3, kManage = 4, kAdminister = 5;
constexpr uint8_t kPase = 1, kCase = 2, kGroup = 3;
}  // namespace acl

struct AclTarget {
  std::optional<uint32_t> cluster;
  std::optional<uint16_t> endpoint;
  std::optional<uint32_t> device_type;
  bool operator==(const AclTarget &) const = default;
};

struct AclEntry {
  uint8_t privilege = acl::kView;
  uint8_t auth_mode = acl::kCase;
  std::vector<uint64_t> subjects;  // empty: every node of the fabric
  std::vector<AclTarget> targets;  // empty: every path
  uint8_t fabric_index = 0;        // as read; a write's is not taken
  bool operator==(const AclEntry &) const = default;
};

// The entries as one TLV array with an anonymous tag.
std::vector<uint8_t> encode_acl(const std::vector<AclEntry> &entries);
// The entries of a read; false when `tlv` is not such an array.
bool decode_acl(const std::vector<uint8_t> &tlv, std::vector<AclEntry> *entries);
// One line per entry, for test messages.
std::string describe_acl(const std::vector<AclEntry> &entries);

}  // namespace world_matter
