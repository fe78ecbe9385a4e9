// The commissioning window and the PASE responder behind it.
//
// OpenBasicCommissioningWindow opens the window for the device's own
// passcode (the verifier, salt and iterations of the commissionable-data
// provider); OpenEnhancedCommissioningWindow for a verifier an
// administrator sends. While it is open, one commissioner at a time runs
// PASE against the verifier in three steps:
//   1. HandlePBKDFParamRequest: the commissioner's random, answered with
//      the device's random, the iterations and the salt;
//   2. HandlePake1: the commissioner's share pA, answered with pB and cB;
//   3. HandlePake3: the commissioner's confirmation cA; on a match the
//      session is established (kSecureSessionEstablished, type PASE) and
//      holds the attestation challenge of its keys.
// A failed step ends the attempt; the window stays open. The window closes
// at its time-out or when commissioning completes.
//
// Loop thread only; NOT thread-safe, NOT interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/ids.h"
#include "matter/core/span.h"
#include "matter/crypto/spake2p.h"
#include "matter/system/clock.h"
#include "matter/system/layer.h"

namespace chip {

enum class CommissioningWindowAdvertisement : uint8_t {
  kAllSupported = 0,
  kDnssdOnly = 1,
};

// The PBKDF parameters a commissioner receives.
struct PbkdfParamResponse {
  uint8_t responderRandom[32] = {0};
  uint32_t iterations = 0;
  uint8_t salt[Crypto::kSpake2p_Max_PBKDF_Salt_Length] = {0};
  size_t saltLength = 0;
};

class CommissioningWindowManager {
 public:
  static constexpr size_t kRandomLength = 32;
  static constexpr size_t kAttestationChallengeLength = 16;
  static constexpr uint32_t kMaxCommissioningTimeoutSeconds = 900;
  static constexpr uint32_t kMinCommissioningTimeoutSeconds = 180;

  // 0x2F for a time-out of 0 or over 900 s; an open window is re-opened
  // with the new time-out.
  CHIP_ERROR OpenBasicCommissioningWindow(System::Clock::Seconds32 timeout,
                                          CommissioningWindowAdvertisement advertisement);
  // 0x2F for a verifier other than 97 bytes, a salt outside 16..32 bytes
  // or iterations outside 1000..100000.
  CHIP_ERROR OpenEnhancedCommissioningWindow(System::Clock::Seconds32 timeout, uint16_t discriminator,
                                             const ByteSpan &verifier, uint32_t iterations, const ByteSpan &salt);
  void CloseCommissioningWindow();
  bool IsCommissioningWindowOpen() const { return mOpen; }
  // Whether the open window is an administrator's (enhanced) one.
  bool IsEnhancedWindow() const { return mOpen && mEnhanced; }
  // The fabric and vendor of the administrator that opened the enhanced
  // window; set after OpenEnhancedCommissioningWindow, cleared when the
  // window closes. kUndefinedFabricIndex without one.
  void SetOpener(FabricIndex fabric, VendorId vendor) {
    mOpenerFabric = fabric;
    mOpenerVendor = vendor;
  }
  FabricIndex GetOpenerFabricIndex() const { return mOpen ? mOpenerFabric : kUndefinedFabricIndex; }
  VendorId GetOpenerVendorId() const { return mOpenerVendor; }

  // The PASE steps (0x03 with the window closed or out of order; 0xAC for
  // a confirmation that does not match).
  CHIP_ERROR HandlePBKDFParamRequest(const ByteSpan &initiatorRandom, PbkdfParamResponse &response);
  CHIP_ERROR HandlePake1(const ByteSpan &pA, uint8_t (&pB)[Crypto::kP256_Point_Length],
                         uint8_t (&cB)[Crypto::kSHA256_Hash_Length]);
  CHIP_ERROR HandlePake3(const ByteSpan &cA);

  // The established PASE session's attestation challenge; false without one.
  bool GetPaseAttestationChallenge(ByteSpan &challenge) const;
  bool HasPaseSession() const { return mPaseEstablished; }
  // Ends the PASE session (commissioning complete, fail-safe expired).
  void ExpirePaseSession();

 private:
  static void OnWindowTimeout(System::Layer *layer, void *context);
  void ResetPase();

  bool mOpen = false;
  bool mEnhanced = false;
  FabricIndex mOpenerFabric = kUndefinedFabricIndex;
  VendorId mOpenerVendor = 0;
  uint8_t mVerifier[Crypto::kSpake2p_VerifierSerialized_Length] = {0};
  uint8_t mSalt[Crypto::kSpake2p_Max_PBKDF_Salt_Length] = {0};
  size_t mSaltLength = 0;
  uint32_t mIterations = 0;

  enum class PaseStep : uint8_t { kIdle, kParamsSent, kPake2Sent };
  PaseStep mStep = PaseStep::kIdle;
  uint8_t mContextHash[Crypto::kSHA256_Hash_Length] = {0};
  Crypto::Spake2p_P256_SHA256_HKDF_HMAC mSpake;
  bool mPaseEstablished = false;
  uint8_t mAttestationChallenge[kAttestationChallengeLength] = {0};
};

// The PASE context both sides hash: "CHIP PAKE V1 Commissioning", the
// initiator's random, the responder's random, the iterations (4 bytes
// little-endian) and the salt, hashed with SHA-256 into `out`.
CHIP_ERROR ComputePaseContext(const ByteSpan &initiatorRandom, const ByteSpan &responderRandom, uint32_t iterations,
                              const ByteSpan &salt, uint8_t (&out)[Crypto::kSHA256_Hash_Length]);
// The attestation challenge of a PASE session's shared secret Ke: the last
// 16 of the 48 bytes HKDF-SHA256(Ke, no salt, "SessionKeys").
CHIP_ERROR DerivePaseAttestationChallenge(const ByteSpan &ke, uint8_t (&out)[16]);

}  // namespace chip
