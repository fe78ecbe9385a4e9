// A simulated Matter controller for the simulation build: it commissions
// the device's Matter node and then acts as its administrator, calling the
// node's server directly instead of sending Matter messages.
//
//   pase         PBKDF parameters, then SPAKE2+ as the prover with the
//                passcode against the device's verifier; a PASE session;
//   arm          ArmFailSafe (and SetRegulatoryConfig);
//   attest       the DAC and PAI, an AttestationRequest with a fresh nonce;
//                the signature over elements || challenge is checked with
//                the DAC's key, and the DAC against the PAI and the root;
//   request_csr  CSRRequest with a fresh nonce, the signature checked, the
//                operational public key taken from the request;
//   add_noc      the fabric's root and the node's certificate (Matter TLV
//                fields: subject node id and fabric id, public key) with
//                this controller as the case-admin subject;
//   complete     a CASE session on the new fabric, CommissioningComplete.
//
// Once commissioned, update_noc replaces the device's node certificate
// over the CASE session: ArmFailSafe, CSRRequest for an update (signed
// over the session's attestation challenge), UpdateNOC, then
// CommissioningComplete.
//
// Every step runs on the Matter loop thread as scheduled work (so the
// stack's threading and lock rules hold) while the calling thread waits.
// Call from one thread of the running firmware (a test body); NOT
// thread-safe, NOT interrupt-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "matter/app/data_model_types.h"
#include "matter/core/error.h"
#include "matter/server/server.h"
#include "world/matter_acl.h"

namespace world_matter {

using Bytes = std::vector<uint8_t>;

struct ControllerOptions {
  chip::NodeId node_id = 112233;           // this controller's node id
  chip::NodeId device_node_id = 0x0DE1CE;  // the id given to the device
  uint64_t fabric_id = 1;
  uint16_t vendor_id = 0xFFF1;
  uint16_t fail_safe_seconds = 60;
  // The attestation trust anchor (DER); empty skips the chain check.
  Bytes paa_certificate;
};

// An invoke's answer: a status, or a response command with its fields.
struct InvokeResult {
  chip::Protocols::InteractionModel::Status status = chip::Protocols::InteractionModel::Status::Failure;
  int cluster_status = -1;  // a cluster-specific status, when one came
  bool has_response = false;
  chip::CommandId response_command = 0;
  Bytes response;  // the response's fields (TLV)
};

class Controller {
 public:
  explicit Controller(ControllerOptions options = {});
  ~Controller();

  // Each step answers CHIP_NO_ERROR or what failed; `error()` says why.
  CHIP_ERROR pase(uint32_t passcode);
  CHIP_ERROR arm(uint16_t seconds);
  CHIP_ERROR attest();
  // `for_update`: the key pair is for UpdateNOC.
  CHIP_ERROR request_csr(bool for_update = false);
  CHIP_ERROR add_noc();
  CHIP_ERROR complete();
  // All of the above in order.
  CHIP_ERROR commission(uint32_t passcode);
  // A new node certificate with node id `node` for the device on this
  // controller's fabric, committed.
  CHIP_ERROR update_noc(chip::NodeId node);

  // A Matter TLV certificate of the device's operational key (the last
  // CSR's) with `node` and `fabric` in its subject; `key` overrides the key.
  Bytes node_certificate(chip::NodeId node, uint64_t fabric, const Bytes &key = {}) const;
  // The certificates this controller gave the device.
  const Bytes &root_certificate() const { return rcac_; }
  const Bytes &noc() const { return noc_; }
  // The fabric's root public key (65 bytes).
  const Bytes &root_public_key() const { return root_key_; }

  // On the current session (CASE once complete, else PASE).
  InvokeResult invoke(chip::EndpointId endpoint, chip::ClusterId cluster, chip::CommandId command,
                      const Bytes &fields = empty_fields());
  // The attribute's value as TLV (anonymous tag).
  chip::Protocols::InteractionModel::Status read(chip::EndpointId endpoint, chip::ClusterId cluster,
                                                 chip::AttributeId attribute, Bytes *value);
  chip::Protocols::InteractionModel::Status write(chip::EndpointId endpoint, chip::ClusterId cluster,
                                                  chip::AttributeId attribute, const Bytes &value);
  // The Access Control cluster's ACL on the root endpoint (the entries of
  // this session's fabric); a write replaces them whole.
  chip::Protocols::InteractionModel::Status read_acl(std::vector<AclEntry> *entries);
  chip::Protocols::InteractionModel::Status write_acl(const std::vector<AclEntry> &entries);
  // RemoveFabric of `fabric` (default: this controller's); the NOCResponse
  // status code, or -1 when the command failed.
  int remove_fabric(chip::FabricIndex fabric = chip::kUndefinedFabricIndex);
  // A CASE session on the committed fabric (after a reboot of the device).
  CHIP_ERROR reconnect();

  chip::FabricIndex fabric_index() const { return fabric_index_; }
  // The last AttestationResponse and the DAC (for outside checks).
  const Bytes &attestation_elements() const { return attestation_elements_; }
  const Bytes &attestation_signature() const { return attestation_signature_; }
  const Bytes &attestation_challenge() const { return challenge_; }
  const Bytes &dac() const { return dac_; }
  const Bytes &pai() const { return pai_; }
  const std::string &error() const { return error_; }

  // The host time the device's side of this controller's steps took on
  // the Matter loop, so far.
  std::chrono::nanoseconds loop_time() const { return loop_time_; }
  // Runs `function` on the Matter loop as scheduled work and waits for it.
  static void run_on_loop(const std::function<void()> &function, std::chrono::nanoseconds *spent = nullptr);

  static const Bytes &empty_fields();
  // TLV helpers for tests: an anonymous structure with the unsigned
  // integers `values` under context tags 0, 1, ...
  static Bytes fields(std::initializer_list<uint64_t> values);

 private:
  CHIP_ERROR fail(CHIP_ERROR err, const std::string &why);
  // The attestation challenge of the CASE session, as CASE would give it.
  CHIP_ERROR take_case_challenge();
  InvokeResult invoke_on(chip::Server::SessionHandle session, chip::EndpointId endpoint, chip::ClusterId cluster,
                         chip::CommandId command, const Bytes &fields);
  chip::Server::SessionHandle session() const { return case_session_ != 0 ? case_session_ : pase_session_; }

  ControllerOptions options_;
  std::string error_;
  chip::Server::SessionHandle pase_session_ = 0;
  chip::Server::SessionHandle case_session_ = 0;
  chip::FabricIndex fabric_index_ = chip::kUndefinedFabricIndex;
  Bytes challenge_;
  Bytes dac_, pai_;
  Bytes attestation_elements_, attestation_signature_;
  Bytes operational_key_;  // the device's operational public key (65 bytes)
  Bytes root_key_;         // this fabric's root public key
  Bytes rcac_, noc_;       // the certificates given to the device
  std::chrono::nanoseconds loop_time_{0};
};

}  // namespace world_matter
