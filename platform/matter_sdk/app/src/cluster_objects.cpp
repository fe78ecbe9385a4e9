// Decoders and encoders of the served clusters' commands.
#include "matter/app/cluster_objects.h"

namespace chip {
namespace app {
namespace Clusters {

using DataModel::Decode;
using DataModel::DecodeStruct;
using TLV::ContextTag;

namespace Identify {
namespace Commands {
CHIP_ERROR Identify::DecodableType::Decode(TLV::TLVReader &reader) {
  return DecodeStruct(reader, 1u << 0, [&](uint8_t tag) {
    return tag == 0 ? DataModel::Decode(reader, identifyTime) : CHIP_NO_ERROR;
  });
}
CHIP_ERROR TriggerEffect::DecodableType::Decode(TLV::TLVReader &reader) {
  return DecodeStruct(reader, 1u << 0 | 1u << 1, [&](uint8_t tag) {
    if (tag == 0) return DataModel::Decode(reader, effectIdentifier);
    if (tag == 1) return DataModel::Decode(reader, effectVariant);
    return CHIP_NO_ERROR;
  });
}
}  // namespace Commands
}  // namespace Identify

namespace Groups {
namespace Commands {
CHIP_ERROR AddGroup::DecodableType::Decode(TLV::TLVReader &reader) {
  groupName = CharSpan();
  return DecodeStruct(reader, 1u << 0 | 1u << 1, [&](uint8_t tag) {
    if (tag == 0) return DataModel::Decode(reader, groupID);
    if (tag == 1) return DataModel::Decode(reader, groupName);
    return CHIP_NO_ERROR;
  });
}
CHIP_ERROR ViewGroup::DecodableType::Decode(TLV::TLVReader &reader) {
  return DecodeStruct(reader, 1u << 0, [&](uint8_t tag) {
    return tag == 0 ? DataModel::Decode(reader, groupID) : CHIP_NO_ERROR;
  });
}
CHIP_ERROR GetGroupMembership::DecodableType::Decode(TLV::TLVReader &reader) {
  return DecodeStruct(reader, 1u << 0, [&](uint8_t tag) {
    if (tag != 0) return CHIP_NO_ERROR;
    VerifyOrReturnError(reader.GetType() == TLV::TLVType::kTLVType_Array, CHIP_ERROR_WRONG_TLV_TYPE);
    groupList = reader;
    return CHIP_NO_ERROR;
  });
}

template <CommandId kId>
CHIP_ERROR GroupStatusResponse<kId>::Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
  TLV::TLVType outer;
  ReturnErrorOnFailure(writer.StartContainer(tag, TLV::TLVType::kTLVType_Structure, outer));
  ReturnErrorOnFailure(writer.Put(ContextTag(0), status));
  ReturnErrorOnFailure(writer.Put(ContextTag(1), groupID));
  return writer.EndContainer(outer);
}
template <CommandId kId>
CHIP_ERROR GroupStatusResponse<kId>::Decode(TLV::TLVReader &reader) {
  return DecodeStruct(reader, 1u << 0 | 1u << 1, [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(reader, status);
    if (t == 1) return DataModel::Decode(reader, groupID);
    return CHIP_NO_ERROR;
  });
}
template struct GroupStatusResponse<AddGroupResponse::Id>;
template struct GroupStatusResponse<RemoveGroupResponse::Id>;

CHIP_ERROR ViewGroupResponse::Type::Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
  TLV::TLVType outer;
  ReturnErrorOnFailure(writer.StartContainer(tag, TLV::TLVType::kTLVType_Structure, outer));
  ReturnErrorOnFailure(writer.Put(ContextTag(0), status));
  ReturnErrorOnFailure(writer.Put(ContextTag(1), groupID));
  ReturnErrorOnFailure(writer.Put(ContextTag(2), groupName));
  return writer.EndContainer(outer);
}

CHIP_ERROR GetGroupMembershipResponse::Type::Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
  TLV::TLVType outer;
  ReturnErrorOnFailure(writer.StartContainer(tag, TLV::TLVType::kTLVType_Structure, outer));
  ReturnErrorOnFailure(DataModel::Encode(writer, ContextTag(0), capacity));
  TLV::TLVType list;
  ReturnErrorOnFailure(writer.StartContainer(ContextTag(1), TLV::TLVType::kTLVType_Array, list));
  for (size_t i = 0; i < groupCount; ++i) ReturnErrorOnFailure(writer.Put(TLV::AnonymousTag(), groups[i]));
  ReturnErrorOnFailure(writer.EndContainer(list));
  return writer.EndContainer(outer);
}
}  // namespace Commands
}  // namespace Groups

namespace OnOff {
namespace Commands {
CHIP_ERROR OffWithEffect::DecodableType::Decode(TLV::TLVReader &reader) {
  return DecodeStruct(reader, 1u << 0 | 1u << 1, [&](uint8_t tag) {
    if (tag == 0) return DataModel::Decode(reader, effectIdentifier);
    if (tag == 1) return DataModel::Decode(reader, effectVariant);
    return CHIP_NO_ERROR;
  });
}
CHIP_ERROR OnWithTimedOff::DecodableType::Decode(TLV::TLVReader &reader) {
  return DecodeStruct(reader, 1u << 0 | 1u << 1 | 1u << 2, [&](uint8_t tag) {
    if (tag == 0) return DataModel::Decode(reader, onOffControl);
    if (tag == 1) return DataModel::Decode(reader, onTime);
    if (tag == 2) return DataModel::Decode(reader, offWaitTime);
    return CHIP_NO_ERROR;
  });
}
}  // namespace Commands
}  // namespace OnOff

}  // namespace Clusters
}  // namespace app
}  // namespace chip
