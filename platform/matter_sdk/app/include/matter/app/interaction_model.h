// The interaction model's paths into the data model, without wire
// messages: read, write and invoke of one concrete path for a subject,
// with the access checks of the generated privilege tables.
//
//   read:   endpoint, cluster, attribute exist -> the subject has the read
//           privilege -> global lists, an attribute-access override, or
//           the stored value, encoded with an anonymous tag;
//   write:  exist -> write privilege -> writable -> override or the store;
//   invoke: exist, command accepted -> invoke privilege -> a registered
//           command handler (the second path), else the generated
//           dispatcher.
//
// Everything here runs on the Matter loop thread; NOT thread-safe, NOT
// interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/app/access_control.h"
#include "matter/app/data_model_encode.h"
#include "matter/app/data_model_types.h"
#include "matter/core/error.h"
#include "matter/core/optional.h"
#include "matter/device_layer/persistent_storage_delegate.h"
#include "matter/tlv/tlv.h"

namespace chip {

// An interaction-model status carried as an error (the SDK part 5).
inline CHIP_ERROR ChipErrorFromStatus(Protocols::InteractionModel::Status status) {
  return status == Protocols::InteractionModel::Status::Success
             ? CHIP_NO_ERROR
             : ChipError(static_cast<ChipError::SdkPart>(5), static_cast<uint8_t>(status));
}
// The status an error stands for: its own for a carried status, else Failure.
Protocols::InteractionModel::Status StatusFromChipError(CHIP_ERROR error);
#define CHIP_IM_GLOBAL_STATUS(name) ::chip::ChipErrorFromStatus(::chip::Protocols::InteractionModel::Status::name)
// Access denied by the access control.
#define CHIP_ERROR_ACCESS_DENIED CHIP_CORE_ERROR(0x54)

namespace app {

using Protocols::InteractionModel::Status;

// The privilege a path needs, from the generated exceptions (defaults:
// read View, write Operate, invoke Operate, event View).
Access::Privilege RequiredPrivilegeToReadAttribute(ClusterId cluster, AttributeId attribute);
Access::Privilege RequiredPrivilegeToWriteAttribute(ClusterId cluster, AttributeId attribute);
Access::Privilege RequiredPrivilegeToInvokeCommand(ClusterId cluster, CommandId command);
Access::Privilege RequiredPrivilegeToReadEvent(ClusterId cluster, EventId event);

class AttributeValueEncoder {
 public:
  AttributeValueEncoder(TLV::TLVWriter &writer, const Access::SubjectDescriptor &subject)
      : mWriter(writer), mSubject(subject) {}

  template <class T>
  CHIP_ERROR Encode(const T &value) {
    mTriedEncode = true;
    return DataModel::Encode(mWriter, TLV::AnonymousTag(), value);
  }
  CHIP_ERROR EncodeNull() {
    mTriedEncode = true;
    return mWriter.PutNull(TLV::AnonymousTag());
  }
  // A list: `items(list)` calls list.Encode(item) for each item.
  template <class F>
  CHIP_ERROR EncodeList(F &&items) {
    mTriedEncode = true;
    TLV::TLVType outer;
    ReturnErrorOnFailure(mWriter.StartContainer(TLV::AnonymousTag(), TLV::TLVType::kTLVType_Array, outer));
    ListEncoder list(mWriter);
    ReturnErrorOnFailure(items(list));
    return mWriter.EndContainer(outer);
  }
  CHIP_ERROR EncodeEmptyList() {
    return EncodeList([](ListEncoder &) { return CHIP_NO_ERROR; });
  }

  class ListEncoder {
   public:
    explicit ListEncoder(TLV::TLVWriter &writer) : mWriter(writer) {}
    template <class T>
    CHIP_ERROR Encode(const T &item) {
      return DataModel::Encode(mWriter, TLV::AnonymousTag(), item);
    }

   private:
    TLV::TLVWriter &mWriter;
  };

  bool TriedEncode() const { return mTriedEncode; }
  FabricIndex AccessingFabricIndex() const { return mSubject.fabricIndex; }
  const Access::SubjectDescriptor &Subject() const { return mSubject; }

 private:
  TLV::TLVWriter &mWriter;
  const Access::SubjectDescriptor &mSubject;
  bool mTriedEncode = false;
};

class AttributeValueDecoder {
 public:
  AttributeValueDecoder(TLV::TLVReader &reader, const Access::SubjectDescriptor &subject)
      : mReader(reader), mSubject(subject) {}
  template <class T>
  CHIP_ERROR Decode(T &value) {
    mTriedDecode = true;
    return DataModel::Decode(mReader, value);
  }
  TLV::TLVReader &Reader() {
    mTriedDecode = true;
    return mReader;
  }
  bool TriedDecode() const { return mTriedDecode; }
  FabricIndex AccessingFabricIndex() const { return mSubject.fabricIndex; }
  const Access::SubjectDescriptor &Subject() const { return mSubject; }

 private:
  TLV::TLVReader &mReader;
  const Access::SubjectDescriptor &mSubject;
  bool mTriedDecode = false;
};

// A cluster's own reader and writer of its attributes (external ones
// above all). A Read that encodes nothing, or a Write that decodes
// nothing, leaves the path to the attribute store.
class AttributeAccessInterface {
 public:
  AttributeAccessInterface(Optional<EndpointId> endpoint, ClusterId cluster) : mEndpoint(endpoint), mCluster(cluster) {}
  virtual ~AttributeAccessInterface() = default;
  virtual CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) = 0;
  virtual CHIP_ERROR Write(const ConcreteAttributePath &, AttributeValueDecoder &) { return CHIP_NO_ERROR; }

  bool Matches(EndpointId endpoint, ClusterId cluster) const {
    return cluster == mCluster && (!mEndpoint.HasValue() || mEndpoint.Value() == endpoint);
  }
  AttributeAccessInterface *mNext = nullptr;

 private:
  Optional<EndpointId> mEndpoint;
  ClusterId mCluster;
};

// False when it is registered already.
bool registerAttributeAccessOverride(AttributeAccessInterface *access);
void unregisterAttributeAccessOverride(AttributeAccessInterface *access);

// The answer to one invoke: a status (with an optional cluster status) or
// a response command with its fields.
class CommandHandler {
 public:
  static constexpr size_t kResponseSize = 1280;

  explicit CommandHandler(const Access::SubjectDescriptor &subject) : mSubject(subject) {}

  // The first answer counts; later ones are ignored.
  void AddStatus(const ConcreteCommandPath &path, Status status, const char *context = nullptr);
  void AddClusterSpecificSuccess(const ConcreteCommandPath &path, uint8_t clusterStatus);
  void AddClusterSpecificFailure(const ConcreteCommandPath &path, uint8_t clusterStatus);
  // A response: T has GetCommandId() and Encode(writer, tag). Failure when
  // its fields do not fit.
  template <class T>
  void AddResponse(const ConcreteCommandPath &path, const T &response) {
    if (mAnswered) return;
    TLV::TLVWriter writer;
    writer.Init(mResponse, sizeof mResponse);
    const CHIP_ERROR err = response.Encode(writer, TLV::AnonymousTag());
    if (err != CHIP_NO_ERROR || writer.Finalize() != CHIP_NO_ERROR) {
      AddStatus(path, Status::Failure, "response does not fit");
      return;
    }
    mAnswered = true;
    mHasResponse = true;
    mResponseCommand = T::GetCommandId();
    mResponseLength = writer.GetLengthWritten();
    mStatus = Status::Success;
  }

  const Access::SubjectDescriptor &GetSubjectDescriptor() const { return mSubject; }
  FabricIndex GetAccessingFabricIndex() const { return mSubject.fabricIndex; }

  bool HasAnswered() const { return mAnswered; }
  bool HasResponse() const { return mHasResponse; }
  Status GetStatus() const { return mStatus; }
  Optional<uint8_t> GetClusterStatus() const { return mClusterStatus; }
  CommandId GetResponseCommandId() const { return mResponseCommand; }
  ByteSpan GetResponseData() const { return ByteSpan(mResponse, mResponseLength); }

 private:
  const Access::SubjectDescriptor &mSubject;
  bool mAnswered = false;
  bool mHasResponse = false;
  Status mStatus = Status::Failure;
  Optional<uint8_t> mClusterStatus;
  CommandId mResponseCommand = 0;
  size_t mResponseLength = 0;
  uint8_t mResponse[kResponseSize];
};

// A cluster's own command handler, tried before the generated dispatcher.
class CommandHandlerInterface {
 public:
  struct HandlerContext {
    HandlerContext(CommandHandler &handler, const ConcreteCommandPath &path, TLV::TLVReader &payload)
        : mCommandHandler(handler), mRequestPath(path), mPayload(payload) {}
    void SetCommandHandled() { mCommandHandled = true; }
    CommandHandler &mCommandHandler;
    const ConcreteCommandPath &mRequestPath;
    TLV::TLVReader &mPayload;
    bool mCommandHandled = false;
  };

  CommandHandlerInterface(Optional<EndpointId> endpoint, ClusterId cluster) : mEndpoint(endpoint), mCluster(cluster) {}
  virtual ~CommandHandlerInterface() = default;
  // Handles the command and calls SetCommandHandled, or leaves it to the
  // dispatcher.
  virtual void InvokeCommand(HandlerContext &context) = 0;

  bool Matches(EndpointId endpoint, ClusterId cluster) const {
    return cluster == mCluster && (!mEndpoint.HasValue() || mEndpoint.Value() == endpoint);
  }
  CommandHandlerInterface *mNext = nullptr;

 private:
  Optional<EndpointId> mEndpoint;
  ClusterId mCluster;
};

// 0x1A when it is registered already.
CHIP_ERROR RegisterCommandHandler(CommandHandlerInterface *handler);
void UnregisterCommandHandler(CommandHandlerInterface *handler);

// Reads one attribute: its value with an anonymous tag into `writer`.
Status ReadSingleAttribute(const Access::SubjectDescriptor &subject, const ConcreteAttributePath &path,
                           TLV::TLVWriter &writer);
// Writes one attribute from the element `reader` is on.
Status WriteSingleAttribute(const Access::SubjectDescriptor &subject, const ConcreteAttributePath &path,
                            TLV::TLVReader &reader);
// Invokes one command with the field structure `reader` is on; the answer
// goes to `handler`.
void InvokeSingleCommand(const ConcreteCommandPath &path, TLV::TLVReader &reader, CommandHandler &handler);

}  // namespace app
}  // namespace chip
