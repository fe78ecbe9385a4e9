// Encoders and decoders of the commissioning clusters' commands.
#include "matter/app/cluster_objects.h"

namespace chip {
namespace app {
namespace Clusters {
namespace {

using TLV::ContextTag;

// Writes a structure whose members `fields(writer)` puts.
template <class F>
CHIP_ERROR EncodeStruct(TLV::TLVWriter &writer, TLV::Tag tag, F &&fields) {
  TLV::TLVType outer;
  ReturnErrorOnFailure(writer.StartContainer(tag, TLV::TLVType::kTLVType_Structure, outer));
  ReturnErrorOnFailure(fields());
  return writer.EndContainer(outer);
}

template <class T>
CHIP_ERROR PutOptional(TLV::TLVWriter &writer, uint8_t tag, const Optional<T> &value) {
  return value.HasValue() ? DataModel::Encode(writer, ContextTag(tag), value.Value()) : CHIP_NO_ERROR;
}

constexpr uint32_t Bits(uint32_t a) { return 1u << a; }
constexpr uint32_t Bits(uint32_t a, uint32_t b) { return 1u << a | 1u << b; }

}  // namespace

using DataModel::Decode;
using DataModel::DecodeStruct;
using DataModel::Encode;

namespace GeneralCommissioning {
namespace Commands {

CHIP_ERROR ArmFailSafe::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), expiryLengthSeconds));
    return DataModel::Encode(w, ContextTag(1), breadcrumb);
  });
}
CHIP_ERROR ArmFailSafe::Type::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, Bits(0, 1), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, expiryLengthSeconds);
    if (t == 1) return DataModel::Decode(r, breadcrumb);
    return CHIP_NO_ERROR;
  });
}

CHIP_ERROR SetRegulatoryConfig::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), newRegulatoryConfig));
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(1), countryCode));
    return DataModel::Encode(w, ContextTag(2), breadcrumb);
  });
}
CHIP_ERROR SetRegulatoryConfig::Type::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, Bits(0) | Bits(1, 2), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, newRegulatoryConfig);
    if (t == 1) return DataModel::Decode(r, countryCode);
    if (t == 2) return DataModel::Decode(r, breadcrumb);
    return CHIP_NO_ERROR;
  });
}

template <CommandId kId>
CHIP_ERROR CommissioningResponse<kId>::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), errorCode));
    return DataModel::Encode(w, ContextTag(1), debugText);
  });
}
template <CommandId kId>
CHIP_ERROR CommissioningResponse<kId>::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, Bits(0, 1), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, errorCode);
    if (t == 1) return DataModel::Decode(r, debugText);
    return CHIP_NO_ERROR;
  });
}
template struct CommissioningResponse<ArmFailSafeResponse::Id>;
template struct CommissioningResponse<SetRegulatoryConfigResponse::Id>;
template struct CommissioningResponse<CommissioningCompleteResponse::Id>;

}  // namespace Commands
}  // namespace GeneralCommissioning

namespace OperationalCredentials {
namespace Commands {

// A type of two byte-string fields (tags 0 and 1).
#define TWO_BYTES_FIELDS(Name, first, second)                                     \
  CHIP_ERROR Name::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {          \
    return EncodeStruct(w, tag, [&] {                                             \
      ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), first));           \
      return DataModel::Encode(w, ContextTag(1), second);                         \
    });                                                                           \
  }                                                                               \
  CHIP_ERROR Name::Type::Decode(TLV::TLVReader &r) {                              \
    return DecodeStruct(r, Bits(0, 1), [&](uint8_t t) {                           \
      if (t == 0) return DataModel::Decode(r, first);                             \
      if (t == 1) return DataModel::Decode(r, second);                            \
      return CHIP_NO_ERROR;                                                       \
    });                                                                           \
  }
// A type of one field (tag 0).
#define ONE_FIELD(Name, first)                                                    \
  CHIP_ERROR Name::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {          \
    return EncodeStruct(w, tag, [&] { return DataModel::Encode(w, ContextTag(0), first); }); \
  }                                                                               \
  CHIP_ERROR Name::Type::Decode(TLV::TLVReader &r) {                              \
    return DecodeStruct(r, Bits(0), [&](uint8_t t) {                              \
      return t == 0 ? DataModel::Decode(r, first) : CHIP_NO_ERROR;                \
    });                                                                           \
  }

ONE_FIELD(AttestationRequest, attestationNonce)
TWO_BYTES_FIELDS(AttestationResponse, attestationElements, attestationSignature)
ONE_FIELD(CertificateChainRequest, certificateType)
ONE_FIELD(CertificateChainResponse, certificate)
TWO_BYTES_FIELDS(CSRResponse, NOCSRElements, attestationSignature)
ONE_FIELD(UpdateFabricLabel, label)
ONE_FIELD(RemoveFabric, fabricIndex)
ONE_FIELD(AddTrustedRootCertificate, rootCACertificate)

#undef ONE_FIELD
#undef TWO_BYTES_FIELDS

CHIP_ERROR CSRRequest::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), CSRNonce));
    return PutOptional(w, 1, isForUpdateNOC);
  });
}
CHIP_ERROR CSRRequest::Type::Decode(TLV::TLVReader &r) {
  isForUpdateNOC.ClearValue();
  return DecodeStruct(r, Bits(0), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, CSRNonce);
    if (t == 1) return DataModel::Decode(r, isForUpdateNOC);
    return CHIP_NO_ERROR;
  });
}

CHIP_ERROR AddNOC::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), NOCValue));
    ReturnErrorOnFailure(PutOptional(w, 1, ICACValue));
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(2), IPKValue));
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(3), caseAdminSubject));
    return DataModel::Encode(w, ContextTag(4), adminVendorId);
  });
}
CHIP_ERROR AddNOC::Type::Decode(TLV::TLVReader &r) {
  ICACValue.ClearValue();
  return DecodeStruct(r, Bits(0) | Bits(2) | Bits(3, 4), [&](uint8_t t) {
    switch (t) {
      case 0: return DataModel::Decode(r, NOCValue);
      case 1: return DataModel::Decode(r, ICACValue);
      case 2: return DataModel::Decode(r, IPKValue);
      case 3: return DataModel::Decode(r, caseAdminSubject);
      case 4: return DataModel::Decode(r, adminVendorId);
      default: return CHIP_NO_ERROR;
    }
  });
}

CHIP_ERROR UpdateNOC::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), NOCValue));
    return PutOptional(w, 1, ICACValue);
  });
}
CHIP_ERROR UpdateNOC::Type::Decode(TLV::TLVReader &r) {
  ICACValue.ClearValue();
  return DecodeStruct(r, Bits(0), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, NOCValue);
    if (t == 1) return DataModel::Decode(r, ICACValue);
    return CHIP_NO_ERROR;
  });
}

CHIP_ERROR NOCResponse::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), statusCode));
    ReturnErrorOnFailure(PutOptional(w, 1, fabricIndex));
    return PutOptional(w, 2, debugText);
  });
}
CHIP_ERROR NOCResponse::Type::Decode(TLV::TLVReader &r) {
  fabricIndex.ClearValue();
  debugText.ClearValue();
  return DecodeStruct(r, Bits(0), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, statusCode);
    if (t == 1) return DataModel::Decode(r, fabricIndex);
    if (t == 2) return DataModel::Decode(r, debugText);
    return CHIP_NO_ERROR;
  });
}

}  // namespace Commands
}  // namespace OperationalCredentials

namespace GeneralDiagnostics {
namespace Commands {

CHIP_ERROR TestEventTrigger::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), enableKey));
    return DataModel::Encode(w, ContextTag(1), eventTrigger);
  });
}
CHIP_ERROR TestEventTrigger::Type::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, Bits(0, 1), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, enableKey);
    if (t == 1) return DataModel::Decode(r, eventTrigger);
    return CHIP_NO_ERROR;
  });
}

CHIP_ERROR TimeSnapshotResponse::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), systemTimeMs));
    return DataModel::Encode(w, ContextTag(1), posixTimeMs);
  });
}
CHIP_ERROR TimeSnapshotResponse::Type::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, Bits(0, 1), [&](uint8_t t) {
    if (t == 0) return DataModel::Decode(r, systemTimeMs);
    if (t == 1) return DataModel::Decode(r, posixTimeMs);
    return CHIP_NO_ERROR;
  });
}

}  // namespace Commands
}  // namespace GeneralDiagnostics

namespace AdministratorCommissioning {
namespace Commands {

CHIP_ERROR OpenCommissioningWindow::Type::Encode(TLV::TLVWriter &w, TLV::Tag tag) const {
  return EncodeStruct(w, tag, [&] {
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(0), commissioningTimeout));
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(1), PAKEPasscodeVerifier));
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(2), discriminator));
    ReturnErrorOnFailure(DataModel::Encode(w, ContextTag(3), iterations));
    return DataModel::Encode(w, ContextTag(4), salt);
  });
}
CHIP_ERROR OpenCommissioningWindow::Type::Decode(TLV::TLVReader &r) {
  return DecodeStruct(r, Bits(0, 1) | Bits(2, 3) | Bits(4), [&](uint8_t t) {
    switch (t) {
      case 0: return DataModel::Decode(r, commissioningTimeout);
      case 1: return DataModel::Decode(r, PAKEPasscodeVerifier);
      case 2: return DataModel::Decode(r, discriminator);
      case 3: return DataModel::Decode(r, iterations);
      case 4: return DataModel::Decode(r, salt);
      default: return CHIP_NO_ERROR;
    }
  });
}

}  // namespace Commands
}  // namespace AdministratorCommissioning

}  // namespace Clusters
}  // namespace app
}  // namespace chip
