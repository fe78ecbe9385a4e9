// The Operational Credentials cluster's commands (through the generated
// dispatcher):
//   AttestationRequest / CSRRequest: elements signed with the device
//     attestation key over elements || the session's attestation
//     challenge; CertificateChainRequest: the DAC or the PAI;
//   AddTrustedRootCertificate, AddNOC: the pending fabric under the
//     fail-safe, with an Administer entry for the case-admin subject;
//   CSRRequest for an update, then UpdateNOC: a new node certificate for
//     the accessing fabric under the fail-safe that fabric armed;
//   UpdateFabricLabel, RemoveFabric on committed fabrics.
// Its attributes are in operational_credentials_attributes.cpp.
#include <string.h>

#include "matter/app/cluster_callbacks.h"
#include "matter/app/cluster_objects.h"
#include "matter/core/logging.h"
#include "matter/core/memory.h"
#include "matter/device_layer/device_attestation_credentials_provider.h"
#include "matter/server/server.h"

namespace {

using chip::ByteSpan;
using chip::CharSpan;
using chip::FabricIndex;
using chip::MutableByteSpan;
using chip::Server;
using chip::app::CommandHandler;
using chip::app::ConcreteCommandPath;
using chip::Protocols::InteractionModel::Status;
using namespace chip::app::Clusters::OperationalCredentials;
using NocStatus = chip::app::Clusters::OperationalCredentials::NodeOperationalCertStatusEnum;

// Implements the credential commands as callbacks that return true because each has answered the
// request itself, with an interaction status or a response. The steps meet in the server's
// fail-safe context and fabric table. A new fabric takes CSRRequest and AddTrustedRootCertificate,
// in either order, then AddNOC; an update takes CSRRequest with isForUpdateNOC set, then
// UpdateNOC. Their results stay pending until CommissioningComplete commits them or the fail-safe
// expires, whereas UpdateFabricLabel and RemoveFabric act at once. Attestation and CSR answers
// share EncodeElements and SignElements.
constexpr size_t kNonceLength = 32;
constexpr size_t kMaxCertificateLength = 600;
constexpr size_t kMaxCsrLength = 256;
// Elements of at most 900 bytes, followed by the challenge for signing.
constexpr size_t kMaxElementsLength = 900;

// Signs `elements` followed by the session's challenge (in `buffer` after
// `length` bytes of elements) with the device attestation key.
CHIP_ERROR SignElements(uint8_t *buffer, size_t length, size_t capacity, uint8_t (&signature)[64]) {
  // The challenge belongs to the current secure session, which ties the signature to that session;
  // without one there is nothing to sign.
  ByteSpan challenge;
  VerifyOrReturnError(Server::GetInstance().GetCurrentAttestationChallenge(challenge), CHIP_ERROR_INCORRECT_STATE);
  // Callers reserve 16 bytes beyond kMaxElementsLength for the challenge: 900 bytes of elements
  // and a 16-byte challenge just fit the 916.
  VerifyOrReturnError(length + challenge.size() <= capacity, CHIP_ERROR_BUFFER_TOO_SMALL);
  // The challenge is appended for signing only. Callers send the first `length` bytes, so it is
  // not part of the response.
  memcpy(buffer + length, challenge.data(), challenge.size());
  chip::Credentials::DeviceAttestationCredentialsProvider *provider =
      chip::Credentials::GetDeviceAttestationCredentialsProvider();
  VerifyOrReturnError(provider != nullptr, CHIP_ERROR_INCORRECT_STATE);
  MutableByteSpan out(signature);
  ReturnErrorOnFailure(provider->SignWithDeviceAttestationKey(ByteSpan(buffer, length + challenge.size()), out));
  // `out` begins as the whole 64-byte array and is resized to what was written. Callers send all
  // 64 bytes, so a shorter signature would carry uninitialised ones along.
  return out.size() == sizeof signature ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

// A structure of two byte strings with context tags 1 and 2 into `buffer`.
CHIP_ERROR EncodeElements(uint8_t *buffer, size_t capacity, const ByteSpan &first, const ByteSpan &nonce,
                          size_t &length) {
  // The writer is bounded by `capacity`, so elements that do not fit come back as an error from
  // one of the calls below.
  chip::TLV::TLVWriter writer;
  writer.Init(buffer, capacity);
  chip::TLV::TLVType outer;
  ReturnErrorOnFailure(writer.StartContainer(chip::TLV::AnonymousTag(), chip::TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(writer.Put(chip::TLV::ContextTag(1), first));
  ReturnErrorOnFailure(writer.Put(chip::TLV::ContextTag(2), nonce));
  ReturnErrorOnFailure(writer.EndContainer(outer));
  ReturnErrorOnFailure(writer.Finalize());
  // Set last: on an error the caller's length keeps the value it had before the call.
  length = writer.GetLengthWritten();
  return CHIP_NO_ERROR;
}

// Refusals leave `index` at 0, the undefined index, and the optional fabricIndex is then left out
// of the response.
void NocAnswer(CommandHandler *handler, const ConcreteCommandPath &path, NocStatus status, FabricIndex index = 0) {
  Commands::NOCResponse::Type response;
  response.statusCode = status;
  if (index != chip::kUndefinedFabricIndex) response.fabricIndex.SetValue(index);
  handler->AddResponse(path, response);
}

// Whether `index` is a committed fabric (not the one being added).
bool IsCommittedFabric(FabricIndex index) {
  const chip::FabricTable &fabrics = Server::GetInstance().GetFabricTable();
  for (size_t n = 0; fabrics.FabricAt(n) != nullptr; ++n) {
    if (fabrics.FabricAt(n)->fabricIndex == index) return true;
  }
  return false;
}

// The NOCResponse status of a refused node certificate.
NocStatus NocStatusFor(CHIP_ERROR err) {
  if (err == CHIP_ERROR_INVALID_SIGNATURE) return NocStatus::kInvalidPublicKey;
  if (err == CHIP_ERROR_INVALID_INTEGER_VALUE) return NocStatus::kInvalidNodeOpId;
  if (err == CHIP_ERROR_NOT_FOUND) return NocStatus::kInvalidFabricIndex;
  // Everything not listed above counts as a bad certificate. Callers therefore pick out
  // CHIP_ERROR_NO_MEMORY first, or a memory shortage would be blamed on the NOC.
  return NocStatus::kInvalidNOC;
}

// An absent intermediate passes, as does a certificate of exactly kMaxCertLength. The NOCs
// attribute sets aside that much for each certificate when it reads them back.
bool CertificatesTooLong(const ByteSpan &noc, const chip::Optional<ByteSpan> &icac) {
  return noc.size() > chip::FabricTable::kMaxCertLength ||
         (icac.HasValue() && icac.Value().size() > chip::FabricTable::kMaxCertLength);
}

// Answers the request with `status` unless the fail-safe is armed.
bool FailSafeMissing(CommandHandler *handler, const ConcreteCommandPath &path) {
  // A result of true means that the request is already answered and the caller must return. This
  // asks whether the fail-safe is armed at all; commands bound to one fabric use IsFailSafeArmed
  // with the accessing index instead.
  if (Server::GetInstance().GetFailSafeContext().IsFailSafeArmed()) return false;
  handler->AddStatus(path, Status::FailsafeRequired);
  return true;
}

}  // namespace

// Sends the certification declaration and the requester's nonce, signed with the attestation key.
// It neither needs the fail-safe nor changes the fabric table.
bool emberAfOperationalCredentialsClusterAttestationRequestCallback(
    CommandHandler *handler, const ConcreteCommandPath &path, const Commands::AttestationRequest::DecodableType &data) {
  if (data.attestationNonce.size() != kNonceLength) {
    handler->AddStatus(path, Status::InvalidCommand);
    return true;
  }
  auto *provider = chip::Credentials::GetDeviceAttestationCredentialsProvider();
  // `cd` is a view of this array, cut to the declaration's length by the provider. Even a full 512
  // bytes and the 32-byte nonce make 544, which leaves ample room for the TLV framing within 900.
  uint8_t declaration[512];
  MutableByteSpan cd(declaration);
  if (provider == nullptr || provider->GetCertificationDeclaration(cd) != CHIP_NO_ERROR) {
    handler->AddStatus(path, Status::Failure, "no certification declaration");
    return true;
  }
  uint8_t *buffer = static_cast<uint8_t *>(chip::Platform::MemoryAlloc(kMaxElementsLength + 16));
  if (buffer == nullptr) {
    handler->AddStatus(path, Status::ResourceExhausted);
    return true;
  }
  size_t length = 0;
  uint8_t signature[64];
  // Each step runs only if the one before it succeeded, so every outcome meets at the single
  // MemoryFree below.
  CHIP_ERROR err = EncodeElements(buffer, kMaxElementsLength, cd, data.attestationNonce, length);
  if (err == CHIP_NO_ERROR) err = SignElements(buffer, length, kMaxElementsLength + 16, signature);
  if (err == CHIP_NO_ERROR) {
    Commands::AttestationResponse::Type response;
    response.attestationElements = ByteSpan(buffer, length);
    response.attestationSignature = ByteSpan(signature);
    handler->AddResponse(path, response);
  } else {
    ChipLogError(Zcl, "Attestation failed: %s", chip::ErrorStr(err));
    handler->AddStatus(path, Status::Failure);
  }
  // The response's spans point into the buffer, so it is freed only after AddResponse.
  chip::Platform::MemoryFree(buffer);
  return true;
}

bool emberAfOperationalCredentialsClusterCertificateChainRequestCallback(
    CommandHandler *handler, const ConcreteCommandPath &path,
    const Commands::CertificateChainRequest::DecodableType &data) {
  auto *provider = chip::Credentials::GetDeviceAttestationCredentialsProvider();
  uint8_t *buffer = static_cast<uint8_t *>(chip::Platform::MemoryAlloc(kMaxCertificateLength));
  if (buffer == nullptr || provider == nullptr) {
    // MemoryFree accepts null, so this one exit covers a failed allocation as well as a missing
    // provider.
    chip::Platform::MemoryFree(buffer);
    handler->AddStatus(path, Status::Failure);
    return true;
  }
  MutableByteSpan certificate(buffer, kMaxCertificateLength);
  // This value remains when the type is neither DAC nor PAI, and is answered as InvalidCommand.
  // Other errors, which come from the provider, become Failure.
  CHIP_ERROR err = CHIP_ERROR_INVALID_ARGUMENT;
  if (data.certificateType == CertificateChainTypeEnum::kDACCertificate) {
    err = provider->GetDeviceAttestationCert(certificate);
  } else if (data.certificateType == CertificateChainTypeEnum::kPAICertificate) {
    err = provider->GetProductAttestationIntermediateCert(certificate);
  }
  if (err == CHIP_NO_ERROR) {
    Commands::CertificateChainResponse::Type response;
    response.certificate = certificate;
    handler->AddResponse(path, response);
  } else {
    handler->AddStatus(path, err == CHIP_ERROR_INVALID_ARGUMENT ? Status::InvalidCommand : Status::Failure);
  }
  chip::Platform::MemoryFree(buffer);
  return true;
}

// Has the fabric table create a pending operational key pair and returns its signing request with
// the nonce, signed like the attestation elements. AddNOC and UpdateNOC later look for that
// pending key.
bool emberAfOperationalCredentialsClusterCSRRequestCallback(CommandHandler *handler, const ConcreteCommandPath &path,
                                                            const Commands::CSRRequest::DecodableType &data) {
  chip::FailSafeContext &failSafe = Server::GetInstance().GetFailSafeContext();
  const FabricIndex accessing = handler->GetAccessingFabricIndex();
  // The fail-safe must be the accessing fabric's (over PASE: armed before
  // any fabric is pending).
  if (!failSafe.IsFailSafeArmed(accessing)) {
    handler->AddStatus(path, Status::FailsafeRequired);
    return true;
  }
  // An absent flag counts as false, that is, as a request for a new fabric.
  const bool forUpdate = data.isForUpdateNOC.HasValue() && data.isForUpdateNOC.Value();
  // An update needs a committed fabric to act on, so a fabric that is itself still pending cannot
  // ask for one.
  if (data.CSRNonce.size() != kNonceLength || (forUpdate && !IsCommittedFabric(accessing))) {
    handler->AddStatus(path, Status::InvalidCommand);
    return true;
  }
  // One arming allows one NOC command, so a further key pair would have no certificate to go with.
  if (failSafe.NocCommandHasBeenInvoked()) {
    handler->AddStatus(path, Status::ConstraintError);
    return true;
  }
  // One block serves two purposes: 256 bytes for the CSR, then 900 for the elements and 16 for the
  // challenge, 1172 in all. The parts must not overlap, since EncodeElements reads the CSR while
  // it writes the elements.
  uint8_t *buffer = static_cast<uint8_t *>(chip::Platform::MemoryAlloc(kMaxCsrLength + kMaxElementsLength + 16));
  if (buffer == nullptr) {
    handler->AddStatus(path, Status::ResourceExhausted);
    return true;
  }
  uint8_t *elements = buffer + kMaxCsrLength;
  MutableByteSpan csr(buffer, kMaxCsrLength);
  size_t length = 0;
  uint8_t signature[64];
  CHIP_ERROR err = Server::GetInstance().GetFabricTable().AllocatePendingOperationalKey(csr);
  if (err == CHIP_NO_ERROR) err = EncodeElements(elements, kMaxElementsLength, csr, data.CSRNonce, length);
  if (err == CHIP_NO_ERROR) err = SignElements(elements, length, kMaxElementsLength + 16, signature);
  if (err == CHIP_NO_ERROR) {
    // This decides which command may use the key: AddNOC refuses one requested for an update, and
    // UpdateNOC refuses any other. Both answer kMissingCsr.
    failSafe.SetCsrRequestForUpdateNoc(forUpdate);
    Commands::CSRResponse::Type response;
    response.NOCSRElements = ByteSpan(elements, length);
    response.attestationSignature = ByteSpan(signature);
    handler->AddResponse(path, response);
  } else {
    ChipLogError(Zcl, "CSR request failed: %s", chip::ErrorStr(err));
    handler->AddStatus(path, Status::Failure);
  }
  chip::Platform::MemoryFree(buffer);
  return true;
}

bool emberAfOperationalCredentialsClusterAddTrustedRootCertificateCallback(
    CommandHandler *handler, const ConcreteCommandPath &path,
    const Commands::AddTrustedRootCertificate::DecodableType &data) {
  if (FailSafeMissing(handler, path)) return true;
  chip::FailSafeContext &failSafe = Server::GetInstance().GetFailSafeContext();
  // One arming takes a single root, and it must come before AddNOC, which builds the new fabric on
  // it.
  if (failSafe.AddTrustedRootCertHasBeenInvoked() || failSafe.AddNocCommandHasBeenInvoked()) {
    handler->AddStatus(path, Status::ConstraintError);
    return true;
  }
  if (Server::GetInstance().GetFabricTable().AddNewPendingTrustedRootCert(data.rootCACertificate) != CHIP_NO_ERROR) {
    handler->AddStatus(path, Status::InvalidCommand);
    return true;
  }
  // The flag is set only once the table has accepted the root, so a refused certificate does not
  // use up the one attempt.
  failSafe.SetAddTrustedRootCertInvoked();
  handler->AddStatus(path, Status::Success);
  return true;
}

// Builds the pending fabric from the pending root and key pair, then gives it an administrator.
// The fabric table and the access entries are left alone until all the checks have passed, and the
// fail-safe learns of the fabric last.
bool emberAfOperationalCredentialsClusterAddNOCCallback(CommandHandler *handler, const ConcreteCommandPath &path,
                                                        const Commands::AddNOC::DecodableType &data) {
  if (FailSafeMissing(handler, path)) return true;
  Server &server = Server::GetInstance();
  chip::FailSafeContext &failSafe = server.GetFailSafeContext();
  chip::FabricTable &fabrics = server.GetFabricTable();
  // The root must already be pending, and neither AddNOC nor UpdateNOC may have succeeded under
  // this arming.
  if (failSafe.NocCommandHasBeenInvoked() || !failSafe.AddTrustedRootCertHasBeenInvoked()) {
    handler->AddStatus(path, Status::ConstraintError);
    return true;
  }
  if (data.IPKValue.size() != 16 || CertificatesTooLong(data.NOCValue, data.ICACValue)) {
    handler->AddStatus(path, Status::InvalidCommand);
    return true;
  }
  // A key pair requested for an update does not start a new fabric.
  if (!fabrics.HasPendingOperationalKey() || failSafe.IsCsrRequestForUpdateNoc()) {
    // NocAnswer returns nothing, so the comma expression sends the answer and then yields the
    // callback's true.
    return NocAnswer(handler, path, NocStatus::kMissingCsr), true;
  }
  if (!chip::IsOperationalNodeId(data.caseAdminSubject)) {
    return NocAnswer(handler, path, NocStatus::kInvalidAdminSubject), true;
  }
  // FabricCount leaves out a pending fabric. With kMaxFabrics - 1 committed ones, the new fabric
  // still takes the last place.
  if (fabrics.FabricCount() >= chip::FabricTable::kMaxFabrics) {
    return NocAnswer(handler, path, NocStatus::kTableFull), true;
  }
  FabricIndex index = chip::kUndefinedFabricIndex;
  const CHIP_ERROR err =
      fabrics.AddNewPendingFabric(data.NOCValue, data.ICACValue.ValueOr(ByteSpan()), data.adminVendorId, &index);
  // A memory shortage says nothing about the certificate, so it is answered before NocStatusFor
  // could turn it into kInvalidNOC.
  if (err == CHIP_ERROR_NO_MEMORY) {
    handler->AddStatus(path, Status::ResourceExhausted);
    return true;
  }
  if (err != CHIP_NO_ERROR) return NocAnswer(handler, path, NocStatusFor(err)), true;

  // The entry grants caseAdminSubject the Administer privilege over CASE, on the new fabric only.
  // Without it the fabric would begin with nobody entitled to manage the device through it.
  chip::Access::AccessControl::Entry entry;
  entry.fabricIndex = index;
  entry.privilege = chip::Access::Privilege::kAdminister;
  entry.authMode = chip::Access::AuthMode::kCase;
  entry.subjectCount = 1;
  entry.subjects[0] = data.caseAdminSubject;
  if (chip::Access::GetAccessControl().CreateEntry(entry) != CHIP_NO_ERROR) {
    // The fabric is already pending here and has to be taken back, so that none remains without
    // its administrator entry.
    fabrics.RevertPendingFabricData();
    return NocAnswer(handler, path, NocStatus::kTableFull), true;
  }
  // Passes the new index to the fail-safe. An expiry then forgets this fabric's data, and
  // CommissioningComplete is expected from this fabric.
  failSafe.SetAddNocCommandInvoked(index);
  NocAnswer(handler, path, NocStatus::kOk, index);
  return true;
}

// Puts a new node certificate for the accessing fabric up as pending. Unlike AddNOC it creates no
// access entry, and it answers with the index the fabric already has.
bool emberAfOperationalCredentialsClusterUpdateNOCCallback(CommandHandler *handler, const ConcreteCommandPath &path,
                                                           const Commands::UpdateNOC::DecodableType &data) {
  Server &server = Server::GetInstance();
  chip::FailSafeContext &failSafe = server.GetFailSafeContext();
  chip::FabricTable &fabrics = server.GetFabricTable();
  const FabricIndex accessing = handler->GetAccessingFabricIndex();
  if (CertificatesTooLong(data.NOCValue, data.ICACValue)) {
    handler->AddStatus(path, Status::InvalidCommand);
    return true;
  }
  // It is not enough that some fail-safe is armed: it must be the accessing fabric's own, as its
  // expiry reverts this update.
  if (!failSafe.IsFailSafeArmed(accessing)) {
    handler->AddStatus(path, Status::FailsafeRequired);
    return true;
  }
  // A pending root belongs to the adding of a fabric, so it rules out an update under the same
  // arming.
  if (failSafe.NocCommandHasBeenInvoked() || failSafe.AddTrustedRootCertHasBeenInvoked()) {
    handler->AddStatus(path, Status::ConstraintError);
    return true;
  }
  if (!fabrics.HasPendingOperationalKey() || !failSafe.IsCsrRequestForUpdateNoc()) {
    return NocAnswer(handler, path, NocStatus::kMissingCsr), true;
  }
  // Over PASE there is no fabric of one's own to update.
  if (server.CurrentSessionIsPase() || !IsCommittedFabric(accessing)) {
    return NocAnswer(handler, path, NocStatus::kInvalidFabricIndex), true;
  }
  // The table holds the update apart from the committed entry, so the fabric can fall back to its
  // old certificate if the fail-safe expires.
  const CHIP_ERROR err = fabrics.UpdatePendingFabric(accessing, data.NOCValue, data.ICACValue.ValueOr(ByteSpan()));
  if (err == CHIP_ERROR_NO_MEMORY) {
    handler->AddStatus(path, Status::ResourceExhausted);
    return true;
  }
  if (err != CHIP_NO_ERROR) return NocAnswer(handler, path, NocStatusFor(err)), true;
  // CommissioningComplete tells an update from a new fabric by this flag, so it is set only once
  // the certificate is accepted.
  failSafe.SetUpdateNocCommandInvoked();
  NocAnswer(handler, path, NocStatus::kOk, accessing);
  return true;
}

bool emberAfOperationalCredentialsClusterUpdateFabricLabelCallback(
    CommandHandler *handler, const ConcreteCommandPath &path, const Commands::UpdateFabricLabel::DecodableType &data) {
  if (data.label.size() > chip::FabricInfo::kLabelMaxLength) {
    handler->AddStatus(path, Status::ConstraintError);
    return true;
  }
  chip::FabricTable &fabrics = Server::GetInstance().GetFabricTable();
  const FabricIndex accessing = handler->GetAccessingFabricIndex();
  // A session without a fabric, such as PASE before AddNOC, has no label to set.
  if (fabrics.FindFabricWithIndex(accessing) == nullptr) {
    handler->AddStatus(path, Status::UnsupportedAccess);
    return true;
  }
  for (size_t n = 0; fabrics.FabricAt(n) != nullptr; ++n) {
    const chip::FabricInfo *other = fabrics.FabricAt(n);
    // A label must be unique among committed fabrics, except the empty one, which several may
    // share. The fabric's own entry is skipped, so setting the same label again succeeds. Lengths
    // are compared first because data.label carries its own length: "Home" and "Home2" differ at 4
    // against 5, before memcmp reads a byte.
    if (other->fabricIndex != accessing && data.label.size() > 0 && strlen(other->label) == data.label.size() &&
        memcmp(other->label, data.label.data(), data.label.size()) == 0) {
      return NocAnswer(handler, path, NocStatus::kLabelConflict), true;
    }
  }
  if (fabrics.SetFabricLabel(accessing, data.label) != CHIP_NO_ERROR) {
    handler->AddStatus(path, Status::Failure);
    return true;
  }
  NocAnswer(handler, path, NocStatus::kOk, accessing);
  return true;
}

bool emberAfOperationalCredentialsClusterRemoveFabricCallback(CommandHandler *handler,
                                                              const ConcreteCommandPath &path,
                                                              const Commands::RemoveFabric::DecodableType &data) {
  Server &server = Server::GetInstance();
  // No fail-safe is needed and nothing stays pending. An error from Delete is answered as
  // kInvalidFabricIndex, and the sessions are then left alone.
  if (server.GetFabricTable().Delete(data.fabricIndex) != CHIP_NO_ERROR) {
    return NocAnswer(handler, path, NocStatus::kInvalidFabricIndex), true;
  }
  NocAnswer(handler, path, NocStatus::kOk, data.fabricIndex);
  // Sessions expire after the answer has been added, because the request may have come over a
  // session of the very fabric being removed.
  server.ExpireSessionsOnFabric(data.fabricIndex);
  return true;
}
