// Read, write and invoke of one concrete path.
#include "matter/app/interaction_model.h"

#include <string.h>

#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/generated.h"
#include "matter/core/logging.h"

namespace chip {

// Carries out a read, write or invoke on one concrete path and reduces the outcome to an
// interaction model status. Each operation first finds the endpoint and cluster, then the
// attribute or command, and checks the subject's privilege before it touches data. A registered
// override or command handler gets the first chance, and what it leaves alone goes to the
// attribute store or the generated dispatch. Errors from encoders and overrides pass through the
// conversion here, while an invoke reports through its CommandHandler, which keeps the first
// answer.
Protocols::InteractionModel::Status StatusFromChipError(CHIP_ERROR error) {
  using Protocols::InteractionModel::Status;
  if (error == CHIP_NO_ERROR) return Status::Success;
  // An SDK error whose integer is 5 above the low byte carries a status in that low byte: 0x0587
  // gives status 0x87. This test comes before the named errors, so an embedded status is passed on
  // unchanged.
  if (error.GetRange() == ChipError::Range::kSDK && (error.AsInteger() >> 8) == 5) {
    return static_cast<Status>(error.AsInteger() & 0xFF);
  }
  if (error == CHIP_ERROR_ACCESS_DENIED) return Status::UnsupportedAccess;
  if (error == CHIP_ERROR_IM_MALFORMED_COMMAND_DATA) return Status::InvalidCommand;
  if (error == CHIP_ERROR_NO_MEMORY) return Status::ResourceExhausted;
  // An error without a mapping of its own becomes a plain Failure.
  return Status::Failure;
}

namespace app {

namespace {

namespace Globals = Clusters::Globals::Attributes;

// Heads of intrusive lists linked through mNext. Only pointers are kept, so a registered object
// has to stay alive until it is unregistered.
AttributeAccessInterface *sAccessOverrides = nullptr;
CommandHandlerInterface *sCommandHandlers = nullptr;

// The first match wins, and since registration pushes at the head, that is the newest matching
// override.
AttributeAccessInterface *FindAccessOverride(EndpointId endpoint, ClusterId cluster) {
  for (AttributeAccessInterface *a = sAccessOverrides; a != nullptr; a = a->mNext) {
    if (a->Matches(endpoint, cluster)) return a;
  }
  return nullptr;
}

CommandHandlerInterface *FindCommandHandler(EndpointId endpoint, ClusterId cluster) {
  for (CommandHandlerInterface *h = sCommandHandlers; h != nullptr; h = h->mNext) {
    if (h->Matches(endpoint, cluster)) return h;
  }
  return nullptr;
}

// These four lists are built from the cluster row when read, so a read needs no metadata for them
// and a write is refused.
bool IsGlobalListAttribute(AttributeId attribute) {
  return attribute == Globals::GeneratedCommandList::Id || attribute == Globals::AcceptedCommandList::Id ||
         attribute == Globals::EventList::Id || attribute == Globals::AttributeList::Id;
}

// The cluster row or the status for a missing endpoint or cluster.
Status FindCluster(EndpointId endpoint, ClusterId cluster, const EmberAfCluster *&row) {
  // The endpoint is checked first so that a missing endpoint is not reported as a missing cluster.
  // Callers may use row only after Success.
  VerifyOrReturnValue(emberAfFindEndpoint(endpoint) != nullptr, Status::UnsupportedEndpoint);
  row = emberAfFindServerCluster(endpoint, cluster);
  return row != nullptr ? Status::Success : Status::UnsupportedCluster;
}

// Serves two list layouts: with terminated set, the ids run up to kInvalidCommandId and the count
// is ignored; otherwise exactly the given number is encoded. A null pointer yields an empty list,
// not an error.
CHIP_ERROR EncodeIdList(AttributeValueEncoder &encoder, const uint32_t *ids, size_t count_or_terminated,
                        bool terminated) {
  return encoder.EncodeList([&](AttributeValueEncoder::ListEncoder &list) -> CHIP_ERROR {
    if (ids == nullptr) return CHIP_NO_ERROR;
    for (size_t i = 0; terminated ? ids[i] != kInvalidCommandId : i < count_or_terminated; ++i) {
      ReturnErrorOnFailure(list.Encode(ids[i]));
    }
    return CHIP_NO_ERROR;
  });
}

CHIP_ERROR EncodeGlobalList(const EmberAfCluster &row, AttributeId attribute, AttributeValueEncoder &encoder) {
  switch (attribute) {
    case Globals::GeneratedCommandList::Id:
      return EncodeIdList(encoder, row.generatedCommandList, 0, true);
    case Globals::AcceptedCommandList::Id:
      return EncodeIdList(encoder, row.acceptedCommandList, 0, true);
    case Globals::EventList::Id:
      return EncodeIdList(encoder, row.eventList, row.eventCount, false);
    // Stands for AttributeList, the one id left, because the caller lets only the four global
    // lists in. The four list ids are appended to those in the metadata, so a row with 3
    // attributes reports 7 ids.
    default:
      return encoder.EncodeList([&](AttributeValueEncoder::ListEncoder &list) -> CHIP_ERROR {
        for (uint16_t a = 0; a < row.attributeCount; ++a) ReturnErrorOnFailure(list.Encode(row.attributes[a].attributeId));
        for (AttributeId id : {Globals::GeneratedCommandList::Id, Globals::AcceptedCommandList::Id, Globals::EventList::Id,
                               Globals::AttributeList::Id}) {
          ReturnErrorOnFailure(list.Encode(id));
        }
        return CHIP_NO_ERROR;
      });
  }
}

// Assembles bytes with the lowest first: 0x34, 0x12 gives 0x1234. The size must not exceed 8, as a
// shift by 64 bits or more is undefined.
uint64_t LE(const uint8_t *data, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(data[i]) << (8 * i);
  return value;
}

// The stored value of `m` in TLV.
CHIP_ERROR EncodeStored(const ConcreteAttributePath &path, const EmberAfAttributeMetadata &m,
                        AttributeValueEncoder &encoder) {
  uint8_t data[300];
  // Refuses an attribute that would not fit the buffer before the store is asked to fill it.
  VerifyOrReturnError(m.size <= sizeof data, CHIP_ERROR_INTERNAL);
  const Status status = emberAfReadAttribute(path.mEndpointId, path.mClusterId, path.mAttributeId, data, sizeof data);
  VerifyOrReturnError(status == Status::Success, ChipErrorFromStatus(status));
  // Null is a reserved pattern in the same bytes as the value, so it has to be recognised before
  // they are read as a length or a number.
  if (emberAfIsNullValue(m, data)) return encoder.EncodeNull();
  switch (m.attributeType) {
    case ZCL_BOOLEAN_ATTRIBUTE_TYPE:
      return encoder.Encode(data[0] != 0);
    case ZCL_CHAR_STRING_ATTRIBUTE_TYPE:
      // The first byte is the length and the text follows it, without a terminating zero being
      // relied on.
      return encoder.Encode(CharSpan(reinterpret_cast<const char *>(data + 1), data[0]));
    case ZCL_LONG_CHAR_STRING_ATTRIBUTE_TYPE:
      // Here the length takes two bytes, low byte first: 0x04, 0x01 means 260 characters starting
      // at the third byte.
      return encoder.Encode(CharSpan(reinterpret_cast<const char *>(data + 2), static_cast<size_t>(data[0] | data[1] << 8)));
    default:
      // Keeps the size within what LE can shift into 64 bits.
      VerifyOrReturnError(m.size <= 8, CHIP_ERROR_INTERNAL);
      return encoder.Encode(LE(data, m.size));
  }
}

// The TLV value as the stored bytes of `m`.
Status DecodeToStored(const EmberAfAttributeMetadata &m, TLV::TLVReader &reader, uint8_t *data) {
  // Clears the whole value, so the bytes behind a short string are zero and not leftovers from the
  // stack. The caller has already made sure that data holds m.size bytes.
  memset(data, 0, m.size);
  if ((reader.GetType() == TLV::kTLVType_Null)) {
    VerifyOrReturnValue(m.IsNullable(), Status::ConstraintError);
    // Null is stored as all bits set over the full size of the attribute.
    memset(data, 0xFF, m.size);
    return Status::Success;
  }
  switch (m.attributeType) {
    case ZCL_BOOLEAN_ATTRIBUTE_TYPE: {
      bool value = false;
      VerifyOrReturnValue(reader.Get(value) == CHIP_NO_ERROR, Status::InvalidDataType);
      data[0] = value ? 1 : 0;
      return Status::Success;
    }
    case ZCL_CHAR_STRING_ATTRIBUTE_TYPE:
    case ZCL_LONG_CHAR_STRING_ATTRIBUTE_TYPE: {
      CharSpan text;
      VerifyOrReturnValue(reader.Get(text) == CHIP_NO_ERROR, Status::InvalidDataType);
      const size_t prefix = m.attributeType == ZCL_LONG_CHAR_STRING_ATTRIBUTE_TYPE ? 2 : 1;
      // The length prefix counts towards the size: a one-byte-prefix string attribute of size 33
      // takes at most 32 characters.
      VerifyOrReturnValue(text.size() + prefix <= m.size, Status::ConstraintError);
      // The length goes in low byte first, matching EncodeStored: 260 becomes 0x04, 0x01.
      data[0] = static_cast<uint8_t>(text.size());
      if (prefix == 2) data[1] = static_cast<uint8_t>(text.size() >> 8);
      // An empty span may have a null data pointer, which memcpy does not allow even for zero
      // bytes.
      if (!text.empty()) memcpy(data + prefix, text.data(), text.size());
      return Status::Success;
    }
    default: {
      VerifyOrReturnValue(m.size <= 8, Status::UnsupportedWrite);
      uint64_t value = 0;
      const CHIP_ERROR err = reader.Get(value);
      // Separates a value of the wrong kind from one of the right kind that cannot be read as a
      // 64-bit unsigned number.
      VerifyOrReturnValue(err != CHIP_ERROR_WRONG_TLV_TYPE, Status::InvalidDataType);
      VerifyOrReturnValue(err == CHIP_NO_ERROR, Status::ConstraintError);
      // For one byte, 256 >> 8 is 1, so 256 is refused and 255 still fits. Size 8 is tested first
      // because shifting a 64-bit value by 64 is undefined. The check below then also refuses 255
      // if that attribute is nullable.
      VerifyOrReturnValue(m.size == 8 || value >> (8 * m.size) == 0, Status::ConstraintError);
      // The null pattern is not a value of a nullable attribute.
      VerifyOrReturnValue(!(m.IsNullable() && m.size < 8 && value == (uint64_t{1} << (8 * m.size)) - 1),
                          Status::ConstraintError);
      // The inverse of LE: 0x1234 in two bytes is stored as 0x34, 0x12.
      for (size_t i = 0; i < m.size; ++i) data[i] = static_cast<uint8_t>(value >> (8 * i));
      return Status::Success;
    }
  }
}

// A null list means the cluster accepts no commands. Otherwise the list has to end with
// kInvalidCommandId, or the loop runs past it.
bool IsAccepted(const EmberAfCluster &row, CommandId command) {
  if (row.acceptedCommandList == nullptr) return false;
  for (size_t i = 0; row.acceptedCommandList[i] != kInvalidCommandId; ++i) {
    if (row.acceptedCommandList[i] == command) return true;
  }
  return false;
}

}  // namespace

bool registerAttributeAccessOverride(AttributeAccessInterface *access) {
  for (AttributeAccessInterface *a = sAccessOverrides; a != nullptr; a = a->mNext) {
    // Linking an object that is already in the list would overwrite its mNext and could close the
    // list into a loop, so a repeat leaves everything as it was.
    if (a == access) return false;
  }
  access->mNext = sAccessOverrides;
  sAccessOverrides = access;
  return true;
}

// Does nothing for an object that is not registered.
void unregisterAttributeAccessOverride(AttributeAccessInterface *access) {
  for (AttributeAccessInterface **a = &sAccessOverrides; *a != nullptr; a = &(*a)->mNext) {
    if (*a == access) {
      *a = access->mNext;
      // Drops the link into the list, so the object holds no pointer to neighbours that may go
      // away before it does.
      access->mNext = nullptr;
      return;
    }
  }
}

CHIP_ERROR RegisterCommandHandler(CommandHandlerInterface *handler) {
  for (CommandHandlerInterface *h = sCommandHandlers; h != nullptr; h = h->mNext) {
    // Compares objects, not what they serve: two handlers for the same cluster can both register,
    // and the newer one is asked first.
    VerifyOrReturnError(h != handler, CHIP_ERROR_DUPLICATE_KEY_ID);
  }
  handler->mNext = sCommandHandlers;
  sCommandHandlers = handler;
  return CHIP_NO_ERROR;
}

void UnregisterCommandHandler(CommandHandlerInterface *handler) {
  for (CommandHandlerInterface **h = &sCommandHandlers; *h != nullptr; h = &(*h)->mNext) {
    if (*h == handler) {
      *h = handler->mNext;
      handler->mNext = nullptr;
      return;
    }
  }
}

// The first answer stands and later ones are dropped without a trace. InvokeSingleCommand builds
// on this to add a fallback only when nothing has answered. The context text goes to the log and
// is not kept.
void CommandHandler::AddStatus(const ConcreteCommandPath &path, Status status, const char *context) {
  if (mAnswered) return;
  mAnswered = true;
  mStatus = status;
  if (status != Status::Success) {
    ChipLogDetail(DataManagement, "Command 0x%08lx of cluster 0x%08lx on endpoint %u: status 0x%02x%s%s",
                  static_cast<unsigned long>(path.mCommandId), static_cast<unsigned long>(path.mClusterId),
                  path.mEndpointId, static_cast<unsigned>(status), context != nullptr ? ", " : "",
                  context != nullptr ? context : "");
  }
}

void CommandHandler::AddClusterSpecificSuccess(const ConcreteCommandPath &path, uint8_t clusterStatus) {
  // Checked here as well as in AddStatus, since otherwise a late call would attach its cluster
  // status to an answer given earlier.
  if (mAnswered) return;
  AddStatus(path, Status::Success);
  mClusterStatus.SetValue(clusterStatus);
}

void CommandHandler::AddClusterSpecificFailure(const ConcreteCommandPath &path, uint8_t clusterStatus) {
  if (mAnswered) return;
  AddStatus(path, Status::Failure);
  mClusterStatus.SetValue(clusterStatus);
}

Status ReadSingleAttribute(const Access::SubjectDescriptor &subject, const ConcreteAttributePath &path,
                           TLV::TLVWriter &writer) {
  const EmberAfCluster *row = nullptr;
  const Status found = FindCluster(path.mEndpointId, path.mClusterId, row);
  VerifyOrReturnValue(found == Status::Success, found);
  const EmberAfAttributeMetadata *m = nullptr;
  // m stays null for a global list, and that is how the code below recognises one once the
  // privilege has been checked.
  if (!IsGlobalListAttribute(path.mAttributeId)) {
    m = emberAfLocateAttributeMetadata(path.mEndpointId, path.mClusterId, path.mAttributeId);
    VerifyOrReturnValue(m != nullptr, Status::UnsupportedAttribute);
  }
  const Access::Privilege required = RequiredPrivilegeToReadAttribute(path.mClusterId, path.mAttributeId);
  VerifyOrReturnValue(Access::GetAccessControl().Check(subject, {path.mEndpointId, path.mClusterId}, required) == CHIP_NO_ERROR,
                      Status::UnsupportedAccess);
  AttributeValueEncoder encoder(writer, subject);
  if (m == nullptr) return StatusFromChipError(EncodeGlobalList(*row, path.mAttributeId, encoder));
  AttributeAccessInterface *access = FindAccessOverride(path.mEndpointId, path.mClusterId);
  if (access != nullptr) {
    const CHIP_ERROR err = access->Read(path, encoder);
    // An override that returns no error and encodes nothing has declined the attribute, and the
    // read goes on to the store. An error ends the read even if nothing was encoded.
    if (err != CHIP_NO_ERROR || encoder.TriedEncode()) return StatusFromChipError(err);
  }
  // An external attribute can be read through an override only, so reaching this point means none
  // supplied it.
  VerifyOrReturnValue(!m->IsExternal(), Status::UnsupportedRead);
  return StatusFromChipError(EncodeStored(path, *m, encoder));
}

Status WriteSingleAttribute(const Access::SubjectDescriptor &subject, const ConcreteAttributePath &path,
                            TLV::TLVReader &reader) {
  const EmberAfCluster *row = nullptr;
  const Status found = FindCluster(path.mEndpointId, path.mClusterId, row);
  VerifyOrReturnValue(found == Status::Success, found);
  VerifyOrReturnValue(!IsGlobalListAttribute(path.mAttributeId), Status::UnsupportedWrite);
  const EmberAfAttributeMetadata *m = emberAfLocateAttributeMetadata(path.mEndpointId, path.mClusterId, path.mAttributeId);
  VerifyOrReturnValue(m != nullptr, Status::UnsupportedAttribute);
  const Access::Privilege required = RequiredPrivilegeToWriteAttribute(path.mClusterId, path.mAttributeId);
  VerifyOrReturnValue(Access::GetAccessControl().Check(subject, {path.mEndpointId, path.mClusterId}, required) == CHIP_NO_ERROR,
                      Status::UnsupportedAccess);
  // Tested after the privilege, so a subject without access gets UnsupportedAccess even for a
  // read-only attribute.
  VerifyOrReturnValue(m->IsWritable(), Status::UnsupportedWrite);
  AttributeAccessInterface *access = FindAccessOverride(path.mEndpointId, path.mClusterId);
  if (access != nullptr) {
    AttributeValueDecoder decoder(reader, subject);
    const CHIP_ERROR err = access->Write(path, decoder);
    // As with reads, an override that succeeds without decoding leaves the value to the store.
    if (err != CHIP_NO_ERROR || decoder.TriedDecode()) return StatusFromChipError(err);
  }
  VerifyOrReturnValue(!m->IsExternal(), Status::UnsupportedWrite);
  uint8_t data[300];
  // DecodeToStored writes m->size bytes without checking the buffer, so this has to come first.
  VerifyOrReturnValue(m->size <= sizeof data, Status::Failure);
  const Status decoded = DecodeToStored(*m, reader, data);
  VerifyOrReturnValue(decoded == Status::Success, decoded);
  return emberAfWriteAttribute(path.mEndpointId, path.mClusterId, path.mAttributeId, data, m->attributeType);
}

// Returns nothing: the outcome is in the handler, which holds an answer on each way out of here.
void InvokeSingleCommand(const ConcreteCommandPath &path, TLV::TLVReader &reader, CommandHandler &handler) {
  const EmberAfCluster *row = nullptr;
  const Status found = FindCluster(path.mEndpointId, path.mClusterId, row);
  if (found != Status::Success) {
    handler.AddStatus(path, found);
    return;
  }
  // Checked against the cluster's accepted list before a handler is looked up, so a registered
  // handler does not see commands missing from that list.
  if (!IsAccepted(*row, path.mCommandId)) {
    handler.AddStatus(path, Status::UnsupportedCommand);
    return;
  }
  const Access::Privilege required = RequiredPrivilegeToInvokeCommand(path.mClusterId, path.mCommandId);
  if (Access::GetAccessControl().Check(handler.GetSubjectDescriptor(), {path.mEndpointId, path.mClusterId}, required) !=
      CHIP_NO_ERROR) {
    handler.AddStatus(path, Status::UnsupportedAccess);
    return;
  }
  CommandHandlerInterface *own = FindCommandHandler(path.mEndpointId, path.mClusterId);
  if (own != nullptr) {
    CommandHandlerInterface::HandlerContext context(handler, path, reader);
    own->InvokeCommand(context);
    // A handler that leaves the command unhandled passes it on to the generated dispatch below.
    if (context.mCommandHandled) {
      // A handler may claim the command and still forget to answer; the client then gets Failure
      // rather than no status.
      if (!handler.HasAnswered()) handler.AddStatus(path, Status::Failure, "handled without an answer");
      return;
    }
  }
  DispatchSingleClusterCommand(path, reader, &handler);
  if (!handler.HasAnswered()) handler.AddStatus(path, Status::Failure, "no answer");
}

}  // namespace app
}  // namespace chip
