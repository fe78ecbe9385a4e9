// The ACL's TLV form for the simulated controller.
#include "world/matter_acl.h"

#include <sstream>

#include "matter/tlv/tlv.h"

namespace world_matter {
namespace {

using chip::TLV::AnonymousTag;
using chip::TLV::ContextTag;

// An unset value is written as null instead of being left out; get_optional turns that null back
// into an unset value, so a target survives the round trip.
template <class T>
CHIP_ERROR put_optional(chip::TLV::TLVWriter &writer, uint8_t tag, const std::optional<T> &value) {
  return value ? writer.Put(ContextTag(tag), *value) : writer.PutNull(ContextTag(tag));
}

// Any failure returns at once with containers still open in the writer. That is acceptable only
// because encode_acl then drops the whole buffer.
CHIP_ERROR encode_entry(chip::TLV::TLVWriter &writer, const AclEntry &entry) {
  // Each variable keeps the enclosing container's type for the matching EndContainer. `list`
  // serves both subjects and targets, since the first array is closed before the second opens.
  chip::TLV::TLVType outer, list, target;
  ReturnErrorOnFailure(writer.StartContainer(AnonymousTag(), chip::TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(writer.Put(ContextTag(1), entry.privilege));
  ReturnErrorOnFailure(writer.Put(ContextTag(2), entry.auth_mode));
  if (entry.subjects.empty()) {
    ReturnErrorOnFailure(writer.PutNull(ContextTag(3)));
  } else {
    ReturnErrorOnFailure(writer.StartContainer(ContextTag(3), chip::TLV::kTLVType_Array, list));
    for (uint64_t subject : entry.subjects) ReturnErrorOnFailure(writer.Put(AnonymousTag(), subject));
    ReturnErrorOnFailure(writer.EndContainer(list));
  }
  if (entry.targets.empty()) {
    ReturnErrorOnFailure(writer.PutNull(ContextTag(4)));
  } else {
    ReturnErrorOnFailure(writer.StartContainer(ContextTag(4), chip::TLV::kTLVType_Array, list));
    for (const AclTarget &t : entry.targets) {
      ReturnErrorOnFailure(writer.StartContainer(AnonymousTag(), chip::TLV::kTLVType_Structure, target));
      ReturnErrorOnFailure(put_optional(writer, 0, t.cluster));
      ReturnErrorOnFailure(put_optional(writer, 1, t.endpoint));
      ReturnErrorOnFailure(put_optional(writer, 2, t.device_type));
      ReturnErrorOnFailure(writer.EndContainer(target));
    }
    ReturnErrorOnFailure(writer.EndContainer(list));
  }
  ReturnErrorOnFailure(writer.Put(ContextTag(0xFE), entry.fabric_index));
  return writer.EndContainer(outer);
}

// The context-tagged members of the structure the reader is on.
template <class F>
bool for_each_field(chip::TLV::TLVReader &reader, F &&field) {
  if (reader.GetType() != chip::TLV::kTLVType_Structure) return false;
  chip::TLV::TLVType outer;
  if (reader.EnterContainer(outer) != CHIP_NO_ERROR) return false;
  CHIP_ERROR err;
  // Next() steps over whatever part of a member the callback did not read, so a callback may
  // ignore a member.
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    // Members without a context tag are passed over; a callback that answers false ends the walk
    // as a failure.
    if (chip::TLV::IsContextTag(reader.GetTag()) && !field(chip::TLV::TagNumFromTag(reader.GetTag()))) return false;
  }
  // Only reaching the end of the container counts as success; any other error means malformed
  // input. ExitContainer returns the reader to the outer level, so an enclosing walk can go on
  // with its next element.
  return err == CHIP_ERROR_END_OF_TLV && reader.ExitContainer(outer) == CHIP_NO_ERROR;
}

// Calls `element` with the reader standing on each array element in turn. Null counts as an array
// without elements, matching how encode_entry writes empty subjects and targets; any other type is
// a failure.
template <class F>
bool for_each_element(chip::TLV::TLVReader &reader, F &&element) {
  if (reader.GetType() == chip::TLV::kTLVType_Null) return true;
  if (reader.GetType() != chip::TLV::kTLVType_Array) return false;
  chip::TLV::TLVType outer;
  if (reader.EnterContainer(outer) != CHIP_NO_ERROR) return false;
  CHIP_ERROR err;
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    if (!element()) return false;
  }
  return err == CHIP_ERROR_END_OF_TLV && reader.ExitContainer(outer) == CHIP_NO_ERROR;
}

// Null leaves `value` untouched, so the caller must pass one that is still unset, as decode_acl
// does with its fresh AclTarget.
template <class T>
bool get_optional(chip::TLV::TLVReader &reader, std::optional<T> &value) {
  if (reader.GetType() == chip::TLV::kTLVType_Null) return true;
  T v{};
  if (reader.Get(v) != CHIP_NO_ERROR) return false;
  value = v;
  return true;
}

}  // namespace

// Returns an empty vector when anything fails, including entries that need more than the 2048
// bytes. That differs from an empty ACL, which still encodes as an array with no elements, so a
// failed encoding cannot be mistaken for a request to clear the list.
std::vector<uint8_t> encode_acl(const std::vector<AclEntry> &entries) {
  std::vector<uint8_t> out(2048);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  chip::TLV::TLVType list;
  if (writer.StartContainer(AnonymousTag(), chip::TLV::kTLVType_Array, list) != CHIP_NO_ERROR) return {};
  for (const AclEntry &entry : entries) {
    if (encode_entry(writer, entry) != CHIP_NO_ERROR) return {};
  }
  if (writer.EndContainer(list) != CHIP_NO_ERROR || writer.Finalize() != CHIP_NO_ERROR) return {};
  out.resize(writer.GetLengthWritten());
  return out;
}

bool decode_acl(const std::vector<uint8_t> &tlv, std::vector<AclEntry> *entries) {
  // Cleared before parsing. When decoding fails, the entries read up to then stay in the list, the
  // last perhaps partly filled, so use them only when the result is true.
  entries->clear();
  chip::TLV::TLVReader reader;
  reader.Init(tlv.data(), tlv.size());
  // Checked here as well because for_each_element would accept null, which is valid for subjects
  // and targets but not for the ACL itself.
  if (reader.Next() != CHIP_NO_ERROR || reader.GetType() != chip::TLV::kTLVType_Array) return false;
  // All the nested callbacks share this one reader. It works because each helper leaves every
  // container it enters before it reports success.
  return for_each_element(reader, [&] {
    AclEntry entry;
    const bool ok = for_each_field(reader, [&](uint32_t tag) {
      switch (tag) {
        case 1:
          return reader.Get(entry.privilege) == CHIP_NO_ERROR;
        case 2:
          return reader.Get(entry.auth_mode) == CHIP_NO_ERROR;
        case 3:
          return for_each_element(reader, [&] {
            uint64_t subject = 0;
            if (reader.Get(subject) != CHIP_NO_ERROR) return false;
            entry.subjects.push_back(subject);
            return true;
          });
        case 4:
          return for_each_element(reader, [&] {
            AclTarget target;
            const bool fields = for_each_field(reader, [&](uint32_t t) {
              if (t == 0) return get_optional(reader, target.cluster);
              if (t == 1) return get_optional(reader, target.endpoint);
              if (t == 2) return get_optional(reader, target.device_type);
              return true;
            });
            entry.targets.push_back(target);
            return fields;
          });
        case 0xFE:
          return reader.Get(entry.fabric_index) == CHIP_NO_ERROR;
        // Unknown members are accepted, so an entry with additional fields still decodes.
        default:
          return true;
      }
    });
    entries->push_back(entry);
    return ok;
  });
}

std::string describe_acl(const std::vector<AclEntry> &entries) {
  std::ostringstream out;
  for (const AclEntry &e : entries) {
    // int{} is needed because a stream prints a uint8_t as a character: privilege 5 would come out
    // as a control code.
    out << "{privilege " << int{e.privilege} << ", mode " << int{e.auth_mode} << ", subjects [";
    // Subjects are shown in hexadecimal, so node id 112233 appears as 0x1b669. The switch back to
    // decimal keeps the next entry's numbers decimal.
    for (uint64_t s : e.subjects) out << " 0x" << std::hex << s << std::dec;
    out << " ], targets [";
    for (const AclTarget &t : e.targets) {
      out << " (" << (t.cluster ? std::to_string(*t.cluster) : "null") << ", "
          << (t.endpoint ? std::to_string(*t.endpoint) : "null") << ", "
          << (t.device_type ? std::to_string(*t.device_type) : "null") << ")";
    }
    out << " ], fabric " << int{e.fabric_index} << "}\n";
  }
  return out.str();
}

}  // namespace world_matter
