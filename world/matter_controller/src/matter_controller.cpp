// The simulated Matter controller.
#include "world/matter_controller.h"

#include <cstring>
#include <functional>

#include "matter/app/cluster_ids.h"
#include "matter/app/cluster_objects.h"
#include "matter/app/interaction_model.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/crypto/spake2p.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/tlv/tlv.h"
#include "mbedtls/x509_crt.h"
#include "vuno/semaphore.h"
#include "vuno_hal/crypto.h"

namespace world_matter {
namespace {

using chip::ByteSpan;
using chip::Server;
using chip::Protocols::InteractionModel::Status;
namespace Clusters = chip::app::Clusters;
namespace GC = chip::app::Clusters::GeneralCommissioning;
namespace OC = chip::app::Clusters::OperationalCredentials;

Bytes random_bytes(size_t size) {
  Bytes out(size);
  (void)chip::Crypto::DRBG_get_bytes(out.data(), out.size());
  return out;
}

// Gives the request as one anonymous TLV element, or no bytes when it does not encode within 1024.
// Callers need not test for that: invoke_on finds no element in an empty buffer and answers
// InvalidCommand without calling the server.
template <class T>
Bytes encode(const T &value) {
  Bytes out(1024);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  if (value.Encode(writer, chip::TLV::AnonymousTag()) != CHIP_NO_ERROR || writer.Finalize() != CHIP_NO_ERROR) {
    return {};
  }
  out.resize(writer.GetLengthWritten());
  return out;
}

// The byte spans in a decoded response point into `tlv`, so `tlv` must outlive `value`; the
// callers copy out what they keep.
template <class T>
CHIP_ERROR decode(const Bytes &tlv, T &value) {
  chip::TLV::TLVReader reader;
  reader.Init(tlv.data(), tlv.size());
  ReturnErrorOnFailure(reader.Next());
  return value.Decode(reader);
}

// The byte strings of a structure under context tags 1 and 2.
CHIP_ERROR elements_fields(const Bytes &elements, Bytes &first, Bytes &second) {
  // Serves both the attestation elements (declaration, nonce) and the CSR elements (request,
  // nonce). A missing member leaves its output as it was passed in; callers pass empty vectors, so
  // a missing nonce fails their comparison with the 32 bytes sent.
  chip::TLV::TLVReader reader;
  reader.Init(elements.data(), elements.size());
  ReturnErrorOnFailure(reader.Next());
  chip::TLV::TLVType outer;
  ReturnErrorOnFailure(reader.EnterContainer(outer));
  CHIP_ERROR err;
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    ByteSpan span;
    if (reader.GetTag() == chip::TLV::ContextTag(1) && reader.Get(span) == CHIP_NO_ERROR) {
      first.assign(span.data(), span.data() + span.size());
    } else if (reader.GetTag() == chip::TLV::ContextTag(2) && reader.Get(span) == CHIP_NO_ERROR) {
      second.assign(span.data(), span.data() + span.size());
    }
  }
  return err == CHIP_ERROR_END_OF_TLV ? CHIP_NO_ERROR : err;
}

// The uncompressed P-256 key of a DER certificate or request: the first
// BIT STRING of 66 bytes holding 0x04 and the two coordinates.
bool der_public_key(const Bytes &der, Bytes &key) {
  static const uint8_t kPrefix[] = {0x03, 0x42, 0x00, 0x04};
  // Four prefix bytes and 64 bytes of coordinates must still fit at `at`. Adding on the left, not
  // subtracting from der.size(), keeps short input from wrapping the unsigned size.
  for (size_t at = 0; at + sizeof kPrefix + 64 <= der.size(); ++at) {
    if (memcmp(der.data() + at, kPrefix, sizeof kPrefix) == 0) {
      // Skips the tag, the length and the unused-bits byte, so the key starts at 0x04 and is 65
      // bytes long, the form P256PublicKey takes.
      key.assign(der.begin() + static_cast<long>(at) + 3, der.begin() + static_cast<long>(at) + 3 + 65);
      return true;
    }
  }
  return false;
}

// Whether `signature` (raw r || s) signs `message` with the certificate's key.
bool verify_with_certificate(const Bytes &certificate, const Bytes &message, const Bytes &signature) {
  Bytes key;
  // The exact length is checked before the copy below, which writes signature.size() bytes into a
  // fixed-size object.
  if (!der_public_key(certificate, key) || signature.size() != chip::Crypto::kP256_ECDSA_Signature_Length_Raw) {
    return false;
  }
  chip::Crypto::P256PublicKey public_key(ByteSpan(key.data(), key.size()));
  chip::Crypto::P256ECDSASignature sig;
  memcpy(sig.Bytes(), signature.data(), signature.size());
  (void)sig.SetLength(signature.size());
  return public_key.ECDSA_validate_msg_signature(message.data(), message.size(), sig) == CHIP_NO_ERROR;
}

// The DAC against the PAI and the trust anchor.
bool verify_chain(const Bytes &dac, const Bytes &pai, const Bytes &paa, std::string *why) {
  mbedtls_x509_crt leaf, chain, root;
  mbedtls_x509_crt_init(&leaf);
  mbedtls_x509_crt_init(&chain);
  mbedtls_x509_crt_init(&root);
  vuno_hal_crypto_mbedtls_lock();
  // Parsing the PAI into `leaf` appends it to the same list behind the DAC. mbedtls verifies the
  // head of the list and uses the rest as untrusted intermediates, so the DAC must be parsed
  // first. The trust anchor stays in a list of its own.
  bool ok = mbedtls_x509_crt_parse_der(&leaf, dac.data(), dac.size()) == 0 &&
            mbedtls_x509_crt_parse_der(&leaf, pai.data(), pai.size()) == 0 &&
            mbedtls_x509_crt_parse_der(&root, paa.data(), paa.size()) == 0;
  uint32_t flags = 0;
  if (ok) {
    const int rc = mbedtls_x509_crt_verify(&leaf, &root, nullptr, nullptr, &flags, nullptr, nullptr);
    ok = rc == 0;
    if (!ok) *why = "chain does not verify, flags " + std::to_string(flags);
  } else {
    *why = "certificate does not parse";
  }
  // Both outcomes reach this point: a return between lock and unlock would leave mbedtls locked
  // for the rest of the firmware.
  vuno_hal_crypto_mbedtls_unlock();
  // Freeing is valid after a failed parse too, since every list was initialised first.
  mbedtls_x509_crt_free(&leaf);
  mbedtls_x509_crt_free(&chain);
  mbedtls_x509_crt_free(&root);
  return ok;
}

// A Matter TLV certificate with the fields the node reads: the subject's
// node id (17) and fabric id (21), and the public key (9).
Bytes tlv_certificate(const Bytes &public_key, chip::NodeId node, uint64_t fabric) {
  // With a 65-byte key the result takes at most 93 bytes: 10 for each full-width id, 68 for the
  // key and 5 for the containers. No signature is written.
  Bytes out(256);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  chip::TLV::TLVType outer, subject;
  (void)writer.StartContainer(chip::TLV::AnonymousTag(), chip::TLV::kTLVType_Structure, outer);
  (void)writer.StartContainer(chip::TLV::ContextTag(6), chip::TLV::kTLVType_List, subject);
  // Zero means the id is left out; add_noc uses this for the root certificate, whose subject has
  // no node id.
  if (node != 0) (void)writer.Put(chip::TLV::ContextTag(17), node);
  if (fabric != 0) (void)writer.Put(chip::TLV::ContextTag(21), fabric);
  (void)writer.EndContainer(subject);
  (void)writer.Put(chip::TLV::ContextTag(9), ByteSpan(public_key.data(), public_key.size()));
  (void)writer.EndContainer(outer);
  (void)writer.Finalize();
  out.resize(writer.GetLengthWritten());
  return out;
}

}  // namespace

Controller::Controller(ControllerOptions options) : options_(std::move(options)) {}

// Must be called from a thread other than the Matter loop's: on the loop itself it would wait for
// work that the loop cannot reach until the call returns.
void Controller::run_on_loop(const std::function<void()> &function, std::chrono::nanoseconds *spent) {
  struct Work {
    const std::function<void()> *function;
    VunoSemaphore *done;
    std::chrono::nanoseconds *spent;
  };
  // Work lives on the caller's stack and holds pointers to the caller's function and counter. This
  // is valid because the caller does not leave before the semaphore is released.
  Work work{&function, vuno_semaphore_alloc(1, 0), spent};
  const CHIP_ERROR err = chip::DeviceLayer::PlatformMgr().ScheduleWork(
      [](intptr_t arg) {
        auto *w = reinterpret_cast<Work *>(arg);
        const auto start = std::chrono::steady_clock::now();
        (*w->function)();
        // Added before the release, so the waiting thread sees the new total when it wakes. Time
        // spent queued is not counted.
        if (w->spent != nullptr) *w->spent += std::chrono::steady_clock::now() - start;
        // Must be the last use of `w`: once released, the caller may return and the Work object is
        // gone.
        vuno_semaphore_release(w->done);
      },
      reinterpret_cast<intptr_t>(&work));
  // If scheduling failed, nobody would release the semaphore, so there is no wait. The function
  // has then not run, and the variables it captures keep the caller's initial values.
  if (err == CHIP_NO_ERROR) vuno_semaphore_acquire(work.done, VunoWaitForever);
  vuno_semaphore_free(work.done);
}
Controller::~Controller() = default;

const Bytes &Controller::empty_fields() {
  // A structure with no members, not an empty buffer: invoke_on needs an element to read and
  // answers InvalidCommand when there is none.
  static const Bytes empty = {0x15, 0x18};
  return empty;
}

// The values take the tags in list order, so fields({1, 5}) puts 1 under tag 0 and 5 under tag 1.
// The 128 bytes hold twelve full-width values: 10 bytes each and 2 for the structure.
Bytes Controller::fields(std::initializer_list<uint64_t> values) {
  Bytes out(128);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  chip::TLV::TLVType outer;
  (void)writer.StartContainer(chip::TLV::AnonymousTag(), chip::TLV::kTLVType_Structure, outer);
  uint8_t tag = 0;
  for (uint64_t value : values) (void)writer.Put(chip::TLV::ContextTag(tag++), value);
  (void)writer.EndContainer(outer);
  (void)writer.Finalize();
  out.resize(writer.GetLengthWritten());
  return out;
}

// Hands `err` back so that a step can record the reason and return in one statement.
CHIP_ERROR Controller::fail(CHIP_ERROR err, const std::string &why) {
  error_ = why;
  return err;
}

// Only the device's half of the exchange runs on the loop; the prover's arithmetic stays on the
// calling thread, so loop_time_ does not include it.
CHIP_ERROR Controller::pase(uint32_t passcode) {
  const Bytes initiator_random = random_bytes(chip::CommissioningWindowManager::kRandomLength);
  chip::PbkdfParamResponse params;
  CHIP_ERROR err = CHIP_NO_ERROR;
  run_on_loop([&] {
    err = Server::GetInstance().GetCommissioningWindowManager().HandlePBKDFParamRequest(
        ByteSpan(initiator_random.data(), initiator_random.size()), params);
  }, &loop_time_);
  if (err != CHIP_NO_ERROR) return fail(err, "PBKDF parameters refused");

  uint8_t context[chip::Crypto::kSHA256_Hash_Length];
  // The context hashes the parameters both sides have seen. The prover must be initialised with
  // the same context as the device, or the confirmation values will not match even with the right
  // passcode.
  ReturnErrorOnFailure(chip::ComputePaseContext(ByteSpan(initiator_random.data(), initiator_random.size()),
                                                ByteSpan(params.responderRandom), params.iterations,
                                                ByteSpan(params.salt, params.saltLength), context));
  // Holds two values of equal length back to back, both derived from the passcode; BeginProver
  // takes them as separate halves.
  uint8_t ws[2 * chip::Crypto::kSpake2p_WS_Length];
  ReturnErrorOnFailure(chip::Crypto::Spake2pVerifier::ComputeWS(
      params.iterations, ByteSpan(params.salt, params.saltLength), passcode, ws, sizeof ws));
  chip::Crypto::Spake2p_P256_SHA256_HKDF_HMAC prover;
  ReturnErrorOnFailure(prover.Init(context, sizeof context));
  ReturnErrorOnFailure(prover.BeginProver(nullptr, 0, nullptr, 0, ws, chip::Crypto::kSpake2p_WS_Length,
                                          ws + chip::Crypto::kSpake2p_WS_Length, chip::Crypto::kSpake2p_WS_Length));
  // Wiped as soon as the prover has taken them, since they stand in for the passcode.
  chip::Crypto::ClearSecretData(ws, sizeof ws);
  uint8_t pA[65];
  size_t length = sizeof pA;
  ReturnErrorOnFailure(prover.ComputeRoundOne(nullptr, 0, pA, &length));

  uint8_t pB[65], cB[32];
  run_on_loop([&] {
    err = Server::GetInstance().GetCommissioningWindowManager().HandlePake1(ByteSpan(pA), pB, cB);
  }, &loop_time_);
  if (err != CHIP_NO_ERROR) return fail(err, "Pake1 refused");
  uint8_t cA[32];
  length = sizeof cA;
  // Has to come after Pake1, because it needs the device's share pB. It yields cA for the device
  // and prepares the prover to check the device's cB.
  ReturnErrorOnFailure(prover.ComputeRoundTwo(pB, sizeof pB, cA, &length));
  err = prover.KeyConfirm(cB, sizeof cB);
  // The device learns of a mismatch from cA as well: send it either way.
  run_on_loop([&] {
    const CHIP_ERROR device = Server::GetInstance().GetCommissioningWindowManager().HandlePake3(ByteSpan(cA));
    // Keeps the prover's own failure if there was one; the device's answer counts only when cB was
    // right. The session is opened only when both sides agreed.
    if (err == CHIP_NO_ERROR) err = device;
    if (err == CHIP_NO_ERROR) pase_session_ = Server::GetInstance().EstablishPaseSession();
  }, &loop_time_);
  if (err != CHIP_NO_ERROR) return fail(err, "PASE failed");
  uint8_t ke[32];
  length = sizeof ke;
  ReturnErrorOnFailure(prover.GetKeys(ke, &length));
  uint8_t challenge[16];
  ReturnErrorOnFailure(chip::DerivePaseAttestationChallenge(ByteSpan(ke, length), challenge));
  chip::Crypto::ClearSecretData(ke, sizeof ke);
  // attest() and request_csr() append this challenge to the bytes whose signature they check, so
  // it must belong to the session in use.
  challenge_.assign(challenge, challenge + sizeof challenge);
  // session() prefers a CASE session. Without this reset, commissioning again with the same
  // controller would send the next steps over the earlier CASE session instead of the new PASE
  // one.
  case_session_ = 0;
  return pase_session_ != 0 ? CHIP_NO_ERROR : fail(CHIP_ERROR_INCORRECT_STATE, "no PASE session");
}

InvokeResult Controller::invoke_on(Server::SessionHandle session, chip::EndpointId endpoint, chip::ClusterId cluster,
                                   chip::CommandId command, const Bytes &fields) {
  InvokeResult result;
  run_on_loop([&] {
    chip::Access::SubjectDescriptor subject;
    (void)Server::GetInstance().GetSubject(session, subject);
    // The handler is created, used and deleted inside the loop work, and everything the caller
    // needs is copied into `result` before the delete.
    auto *handler = new chip::app::CommandHandler(subject);
    chip::TLV::TLVReader reader;
    reader.Init(fields.data(), fields.size());
    const chip::app::ConcreteCommandPath path(endpoint, cluster, command);
    // Moves the reader onto the fields structure, as the server expects. With nothing to read, the
    // command is not dispatched and InvalidCommand is recorded instead.
    if (reader.Next() == CHIP_NO_ERROR) {
      Server::GetInstance().Invoke(session, path, reader, *handler);
    } else {
      handler->AddStatus(path, Status::InvalidCommand);
    }
    result.status = handler->GetStatus();
    // cluster_status keeps its -1 when the answer holds no cluster-specific status.
    if (handler->GetClusterStatus().HasValue()) result.cluster_status = handler->GetClusterStatus().Value();
    result.has_response = handler->HasResponse();
    result.response_command = handler->GetResponseCommandId();
    const ByteSpan data = handler->GetResponseData();
    // Copied because the span points at data belonging to the handler, which is deleted next.
    result.response.assign(data.data(), data.data() + data.size());
    delete handler;
  }, &loop_time_);
  return result;
}

InvokeResult Controller::invoke(chip::EndpointId endpoint, chip::ClusterId cluster, chip::CommandId command,
                                const Bytes &fields) {
  return invoke_on(session(), endpoint, cluster, command, fields);
}

Status Controller::read(chip::EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute,
                        Bytes *value) {
  Status status = Status::Failure;
  // Working space for the value: cut to the written length on success and emptied otherwise, so
  // the caller does not see the unused tail.
  Bytes out(1024);
  run_on_loop([&] {
    chip::TLV::TLVWriter writer;
    writer.Init(out.data(), out.size());
    status = Server::GetInstance().Read(session(), chip::app::ConcreteAttributePath(endpoint, cluster, attribute),
                                        writer);
    if (status == Status::Success && writer.Finalize() == CHIP_NO_ERROR) {
      out.resize(writer.GetLengthWritten());
    } else {
      out.clear();
    }
  }, &loop_time_);
  if (value != nullptr) *value = out;
  return status;
}

Status Controller::write(chip::EndpointId endpoint, chip::ClusterId cluster, chip::AttributeId attribute,
                         const Bytes &value) {
  Status status = Status::Failure;
  run_on_loop([&] {
    chip::TLV::TLVReader reader;
    reader.Init(value.data(), value.size());
    // A value without a TLV element does not reach the server and answers InvalidDataType. This is
    // also how write_acl reports a list that encode_acl could not encode: the empty result ends
    // here and the device's ACL stays unchanged.
    status = reader.Next() == CHIP_NO_ERROR
                 ? Server::GetInstance().Write(session(), chip::app::ConcreteAttributePath(endpoint, cluster, attribute),
                                               reader)
                 : Status::InvalidDataType;
  }, &loop_time_);
  return status;
}

Status Controller::read_acl(std::vector<AclEntry> *entries) {
  Bytes tlv;
  const Status status = read(0, Clusters::AccessControl::Id, Clusters::AccessControl::Attributes::Acl::Id, &tlv);
  // InvalidDataType here means that the device answered but its list did not decode. When the read
  // itself fails, `entries` is not touched.
  if (status == Status::Success && !decode_acl(tlv, entries)) return Status::InvalidDataType;
  return status;
}

Status Controller::write_acl(const std::vector<AclEntry> &entries) {
  return write(0, Clusters::AccessControl::Id, Clusters::AccessControl::Attributes::Acl::Id, encode_acl(entries));
}

CHIP_ERROR Controller::arm(uint16_t seconds) {
  GC::Commands::ArmFailSafe::Type arm;
  arm.expiryLengthSeconds = seconds;
  arm.breadcrumb = 1;
  InvokeResult result = invoke(0, GC::Id, GC::Commands::ArmFailSafe::Id, encode(arm));
  GC::Commands::ArmFailSafeResponse::Type response;
  // Three things must hold: a response command came, it decodes, and its code is kOk. A bare
  // status counts as a refusal, even a successful one; the other steps that expect a response test
  // it the same way.
  if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR ||
      response.errorCode != GC::CommissioningErrorEnum::kOk) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "ArmFailSafe refused");
  }
  // Zero seconds disarms the fail-safe, so there is nothing to configure after it.
  if (seconds == 0) return CHIP_NO_ERROR;
  GC::Commands::SetRegulatoryConfig::Type regulatory;
  regulatory.newRegulatoryConfig = GC::RegulatoryLocationTypeEnum::kIndoor;
  // The length is given explicitly because the country code is two characters without a
  // terminator.
  regulatory.countryCode = chip::CharSpan("XX", 2);
  regulatory.breadcrumb = 2;
  result = invoke(0, GC::Id, GC::Commands::SetRegulatoryConfig::Id, encode(regulatory));
  GC::Commands::SetRegulatoryConfigResponse::Type regulatory_response;
  if (!result.has_response || decode(result.response, regulatory_response) != CHIP_NO_ERROR ||
      regulatory_response.errorCode != GC::CommissioningErrorEnum::kOk) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "SetRegulatoryConfig refused");
  }
  return CHIP_NO_ERROR;
}

CHIP_ERROR Controller::attest() {
  for (auto type : {OC::CertificateChainTypeEnum::kDACCertificate, OC::CertificateChainTypeEnum::kPAICertificate}) {
    OC::Commands::CertificateChainRequest::Type request;
    request.certificateType = type;
    const InvokeResult result = invoke(0, OC::Id, OC::Commands::CertificateChainRequest::Id, encode(request));
    OC::Commands::CertificateChainResponse::Type response;
    if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR) {
      return fail(CHIP_ERROR_CERT_NOT_FOUND, "certificate chain request failed");
    }
    // The response's span points into `result`, which ends with this pass of the loop, so the
    // certificate is copied into the member.
    Bytes &certificate = type == OC::CertificateChainTypeEnum::kDACCertificate ? dac_ : pai_;
    certificate.assign(response.certificate.data(), response.certificate.data() + response.certificate.size());
  }
  // Must stay alive until the request is encoded, as the request holds only a span, and afterwards
  // for the comparison with the echoed nonce.
  const Bytes nonce = random_bytes(32);
  OC::Commands::AttestationRequest::Type request;
  request.attestationNonce = ByteSpan(nonce.data(), nonce.size());
  const InvokeResult result = invoke(0, OC::Id, OC::Commands::AttestationRequest::Id, encode(request));
  OC::Commands::AttestationResponse::Type response;
  if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "attestation request failed");
  }
  attestation_elements_.assign(response.attestationElements.data(),
                               response.attestationElements.data() + response.attestationElements.size());
  attestation_signature_.assign(response.attestationSignature.data(),
                                response.attestationSignature.data() + response.attestationSignature.size());
  Bytes declaration, echoed;
  // The echo shows that the elements were made for this request and are not an earlier answer sent
  // again.
  if (elements_fields(attestation_elements_, declaration, echoed) != CHIP_NO_ERROR || echoed != nonce) {
    return fail(CHIP_ERROR_INVALID_ARGUMENT, "attestation elements without the nonce");
  }
  // The signature covers the elements followed by the session's challenge. The challenge is not
  // taken from the response but from this side's own session, so a signature made for another
  // session does not verify.
  Bytes message = attestation_elements_;
  message.insert(message.end(), challenge_.begin(), challenge_.end());
  if (!verify_with_certificate(dac_, message, attestation_signature_)) {
    return fail(CHIP_ERROR_INVALID_SIGNATURE, "attestation signature does not verify");
  }
  std::string why;
  // Comes last and only with a trust anchor. Without one, the signature shows that the device
  // holds the key of the certificate it sent, but not who issued that certificate.
  if (!options_.paa_certificate.empty() && !verify_chain(dac_, pai_, options_.paa_certificate, &why)) {
    return fail(CHIP_ERROR_INVALID_SIGNATURE, why);
  }
  return CHIP_NO_ERROR;
}

// Needs dac_ from an earlier attest() on this object. With no DAC there is no key to check the
// signature with, and the request fails as not verified.
CHIP_ERROR Controller::request_csr(bool for_update) {
  const Bytes nonce = random_bytes(32);
  OC::Commands::CSRRequest::Type request;
  request.CSRNonce = ByteSpan(nonce.data(), nonce.size());
  // For a first certificate the optional flag is left out altogether instead of being sent as
  // false.
  if (for_update) request.isForUpdateNOC.SetValue(true);
  const InvokeResult result = invoke(0, OC::Id, OC::Commands::CSRRequest::Id, encode(request));
  OC::Commands::CSRResponse::Type response;
  if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "CSR request failed");
  }
  const Bytes elements(response.NOCSRElements.data(), response.NOCSRElements.data() + response.NOCSRElements.size());
  const Bytes signature(response.attestationSignature.data(),
                        response.attestationSignature.data() + response.attestationSignature.size());
  Bytes message = elements;
  message.insert(message.end(), challenge_.begin(), challenge_.end());
  if (!verify_with_certificate(dac_, message, signature)) {
    return fail(CHIP_ERROR_INVALID_SIGNATURE, "CSR signature does not verify");
  }
  Bytes csr, echoed;
  // The order matters: operational_key_ is replaced only once the nonce has matched, so a rejected
  // answer leaves the previous key in place.
  if (elements_fields(elements, csr, echoed) != CHIP_NO_ERROR || echoed != nonce ||
      !der_public_key(csr, operational_key_)) {
    return fail(CHIP_ERROR_INVALID_ARGUMENT, "CSR elements malformed");
  }
  return CHIP_NO_ERROR;
}

CHIP_ERROR Controller::add_noc() {
  // A new root for every call. Its private half ends with this function: tlv_certificate writes no
  // signature, so only the public key is used, and update_noc manages without the root.
  chip::Crypto::P256Keypair root;
  ReturnErrorOnFailure(root.Initialize(chip::Crypto::ECPKeyTarget::ECDSA));
  root_key_.assign(root.Pubkey().ConstBytes(), root.Pubkey().ConstBytes() + 65);
  OC::Commands::AddTrustedRootCertificate::Type add_root;
  rcac_ = tlv_certificate(root_key_, 0, options_.fabric_id);
  const Bytes &rcac = rcac_;
  add_root.rootCACertificate = ByteSpan(rcac.data(), rcac.size());
  InvokeResult result = invoke(0, OC::Id, OC::Commands::AddTrustedRootCertificate::Id, encode(add_root));
  // This command answers with a plain status and no response command, so the status is all there
  // is to check.
  if (result.status != Status::Success) return fail(CHIP_ERROR_INCORRECT_STATE, "root refused");

  noc_ = tlv_certificate(operational_key_, options_.device_node_id, options_.fabric_id);
  const Bytes &noc = noc_;
  const Bytes ipk = random_bytes(16);
  OC::Commands::AddNOC::Type add_noc;
  add_noc.NOCValue = ByteSpan(noc.data(), noc.size());
  add_noc.IPKValue = ByteSpan(ipk.data(), ipk.size());
  // The same node id that complete() and reconnect() open the CASE session with, so the
  // administrator named here is the one that later connects.
  add_noc.caseAdminSubject = options_.node_id;
  add_noc.adminVendorId = options_.vendor_id;
  result = invoke(0, OC::Id, OC::Commands::AddNOC::Id, encode(add_noc));
  OC::Commands::NOCResponse::Type response;
  // The fabric index is optional in the response but required here, because complete() opens its
  // session with it.
  if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR ||
      response.statusCode != OC::NodeOperationalCertStatusEnum::kOk || !response.fabricIndex.HasValue()) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "AddNOC refused");
  }
  fabric_index_ = response.fabricIndex.Value();
  return CHIP_NO_ERROR;
}

CHIP_ERROR Controller::complete() {
  // Kept local until the device accepts CommissioningComplete, so that after a failure session()
  // still gives the PASE session.
  Server::SessionHandle session = 0;
  run_on_loop([&] { session = Server::GetInstance().EstablishCaseSession(fabric_index_, options_.node_id); }, &loop_time_);
  if (session == 0) return fail(CHIP_ERROR_INCORRECT_STATE, "no CASE session");
  // Uses invoke_on because invoke() would choose the PASE session, while CommissioningComplete has
  // to arrive over CASE on the new fabric.
  const InvokeResult result = invoke_on(session, 0, GC::Id, GC::Commands::CommissioningComplete::Id, empty_fields());
  GC::Commands::CommissioningCompleteResponse::Type response;
  if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR ||
      response.errorCode != GC::CommissioningErrorEnum::kOk) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "CommissioningComplete refused");
  }
  case_session_ = session;
  pase_session_ = 0;
  // From here on the signatures cover the CASE session's challenge; update_noc relies on it when
  // it checks its CSR.
  return take_case_challenge();
}

CHIP_ERROR Controller::take_case_challenge() {
  ByteSpan challenge;
  bool known = false;
  run_on_loop([&] {
    known = Server::GetInstance().GetAttestationChallenge(case_session_, challenge);
    // Copied while still on the loop, since the span refers to data held by the server. If the
    // session is unknown, challenge_ keeps its former value.
    if (known) challenge_.assign(challenge.data(), challenge.data() + challenge.size());
  }, &loop_time_);
  return known ? CHIP_NO_ERROR : fail(CHIP_ERROR_INCORRECT_STATE, "no challenge for the CASE session");
}

Bytes Controller::node_certificate(chip::NodeId node, uint64_t fabric, const Bytes &key) const {
  return tlv_certificate(key.empty() ? operational_key_ : key, node, fabric);
}

CHIP_ERROR Controller::update_noc(chip::NodeId node) {
  if (case_session_ == 0) return fail(CHIP_ERROR_INCORRECT_STATE, "not commissioned");
  ReturnErrorOnFailure(arm(options_.fail_safe_seconds));
  // The device makes a new key pair for the update and operational_key_ becomes its public half.
  // The certificate below is built from that key, so it cannot be made before this step.
  ReturnErrorOnFailure(request_csr(true));
  const Bytes noc = node_certificate(node, options_.fabric_id);
  OC::Commands::UpdateNOC::Type update;
  update.NOCValue = ByteSpan(noc.data(), noc.size());
  // Sent over the existing CASE session. Unlike add_noc, no fabric index is taken from the answer:
  // the update stays on the same fabric and fabric_index_ remains in use.
  InvokeResult result = invoke(0, OC::Id, OC::Commands::UpdateNOC::Id, encode(update));
  OC::Commands::NOCResponse::Type response;
  if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR ||
      response.statusCode != OC::NodeOperationalCertStatusEnum::kOk) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "UpdateNOC refused");
  }
  result = invoke(0, GC::Id, GC::Commands::CommissioningComplete::Id, empty_fields());
  GC::Commands::CommissioningCompleteResponse::Type complete_response;
  if (!result.has_response || decode(result.response, complete_response) != CHIP_NO_ERROR ||
      complete_response.errorCode != GC::CommissioningErrorEnum::kOk) {
    return fail(CHIP_ERROR_INCORRECT_STATE, "CommissioningComplete refused");
  }
  // Recorded only after CommissioningComplete, so noc() and the device's node id describe the
  // certificate that was committed, not one whose update failed halfway.
  noc_ = noc;
  options_.device_node_id = node;
  return CHIP_NO_ERROR;
}

// Each step leaves what a later one needs: pase() the session and challenge, attest() the DAC that
// request_csr() verifies with, request_csr() the key that add_noc() certifies, and add_noc() the
// fabric index for complete(). The first failure ends the sequence without disarming the
// fail-safe.
CHIP_ERROR Controller::commission(uint32_t passcode) {
  ReturnErrorOnFailure(pase(passcode));
  ReturnErrorOnFailure(arm(options_.fail_safe_seconds));
  ReturnErrorOnFailure(attest());
  ReturnErrorOnFailure(request_csr());
  ReturnErrorOnFailure(add_noc());
  return complete();
}

CHIP_ERROR Controller::reconnect() {
  run_on_loop([&] {
    const chip::FabricTable &fabrics = Server::GetInstance().GetFabricTable();
    // Looks the index up by fabric id, so a new Controller with the same options can connect to a
    // device commissioned earlier. If several fabrics share the id, the last one found is used; if
    // none does, fabric_index_ keeps its value.
    for (size_t n = 0; fabrics.FabricAt(n) != nullptr; ++n) {
      if (fabrics.FabricAt(n)->fabricId == options_.fabric_id) fabric_index_ = fabrics.FabricAt(n)->fabricIndex;
    }
    case_session_ = Server::GetInstance().EstablishCaseSession(fabric_index_, options_.node_id);
  }, &loop_time_);
  if (case_session_ == 0) return fail(CHIP_ERROR_INCORRECT_STATE, "no fabric to reconnect to");
  return take_case_challenge();
}

int Controller::remove_fabric(chip::FabricIndex fabric) {
  OC::Commands::RemoveFabric::Type request;
  // kUndefinedFabricIndex, the default argument, stands for this controller's own fabric.
  request.fabricIndex = fabric == chip::kUndefinedFabricIndex ? fabric_index_ : fabric;
  const InvokeResult result = invoke(0, OC::Id, OC::Commands::RemoveFabric::Id, encode(request));
  OC::Commands::NOCResponse::Type response;
  // -1 cannot be confused with a NOCResponse code, where 0 means success. The sessions and fabric
  // index held here are not reset by a removal; the next pase() replaces the session, and
  // add_noc() the index.
  if (!result.has_response || decode(result.response, response) != CHIP_NO_ERROR) return -1;
  return static_cast<int>(response.statusCode);
}

}  // namespace world_matter
