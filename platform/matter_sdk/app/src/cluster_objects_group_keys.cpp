// Encoders and decoders of the Group Key Management cluster's commands and
// structures.
#include "matter/app/cluster_objects.h"

namespace chip {
namespace app {
namespace Clusters {
namespace GroupKeyManagement {

using DataModel::DecodeStruct;
using TLV::ContextTag;

namespace {

constexpr uint8_t kFabricIndexTag = 0xFE;

}  // namespace

namespace Structs {

CHIP_ERROR GroupKeySetStruct::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  TLV::TLVType outer;
  ReturnErrorOnFailure(w.StartContainer(tag, TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), groupKeySetID));
  ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(1), groupKeySecurityPolicy));
  for (uint8_t n = 0; n < 3; ++n) {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(static_cast<uint8_t>(2 + 2 * n)), epochKey[n]));
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(static_cast<uint8_t>(3 + 2 * n)), epochStartTime[n]));
  }
  return w.EndContainer(outer);
}

CHIP_ERROR GroupKeySetStruct::Decode(TLV::TLVReader &r) {
  // Every field is required (the nullable ones as null).
  return DecodeStruct(r, 0xFF, [&](uint8_t t) -> CHIP_ERROR {
    if (t == 0) return DataModel::Decode(r, groupKeySetID);
    if (t == 1) return DataModel::Decode(r, groupKeySecurityPolicy);
    if (t >= 2 && t <= 7) {
      const uint8_t n = static_cast<uint8_t>((t - 2) / 2);
      return t % 2 == 0 ? DataModel::Decode(r, epochKey[n]) : DataModel::Decode(r, epochStartTime[n]);
    }
    return CHIP_NO_ERROR;
  });
}

CHIP_ERROR GroupKeyMapStruct::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  TLV::TLVType outer;
  ReturnErrorOnFailure(w.StartContainer(tag, TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(1), groupId));
  ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(2), groupKeySetID));
  ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(kFabricIndexTag), fabricIndex));
  return w.EndContainer(outer);
}

CHIP_ERROR GroupKeyMapStruct::Decode(TLV::TLVReader &r) {
  // The fabric index a client sends is not required: the accessing
  // fabric's is used.
  return DecodeStruct(r, 1u << 1 | 1u << 2, [&](uint8_t t) -> CHIP_ERROR {
    if (t == 1) return DataModel::Decode(r, groupId);
    if (t == 2) return DataModel::Decode(r, groupKeySetID);
    if (t == kFabricIndexTag) return DataModel::Decode(r, fabricIndex);
    return CHIP_NO_ERROR;
  });
}

}  // namespace Structs

namespace Commands {

template <CommandId kId>
CHIP_ERROR KeySetFields<kId>::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  TLV::TLVType outer;
  ReturnErrorOnFailure(w.StartContainer(tag, TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(groupKeySet.Encode(w, ContextTag(0)));
  return w.EndContainer(outer);
}
template <CommandId kId>
CHIP_ERROR KeySetFields<kId>::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, 1u << 0, [&](uint8_t t) { return t == 0 ? groupKeySet.Decode(r) : CHIP_NO_ERROR; });
}
template struct KeySetFields<KeySetWrite::Id>;
template struct KeySetFields<KeySetReadResponse::Id>;

CHIP_ERROR KeySetRead::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  TLV::TLVType outer;
  ReturnErrorOnFailure(w.StartContainer(tag, TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), groupKeySetID));
  return w.EndContainer(outer);
}
CHIP_ERROR KeySetRead::Type::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, 1u << 0, [&](uint8_t t) { return t == 0 ? DataModel::Decode(r, groupKeySetID) : CHIP_NO_ERROR; });
}

CHIP_ERROR KeySetReadAllIndicesResponse::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  TLV::TLVType outer, list;
  ReturnErrorOnFailure(w.StartContainer(tag, TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(w.StartContainer(ContextTag(0), TLV::kTLVType_Array, list));
  for (size_t n = 0; n < count; ++n) ReturnErrorOnFailure(w.Put(TLV::AnonymousTag(), groupKeySetIDs[n]));
  ReturnErrorOnFailure(w.EndContainer(list));
  return w.EndContainer(outer);
}

}  // namespace Commands
}  // namespace GroupKeyManagement
}  // namespace Clusters
}  // namespace app
}  // namespace chip
