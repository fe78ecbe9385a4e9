// The commissioning window and its PASE responder.
#include "matter/server/commissioning_window_manager.h"

#include <string.h>

#include "matter/core/logging.h"
#include "matter/device_layer/commissionable_data_provider.h"
#include "matter/device_layer/device_event.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/device_layer/system_layer.h"

namespace chip {

// Hashes the values that both sides of the exchange must agree on. The order of the AddData()
// calls is part of the result: a peer that feeds the same values in another order gets a different
// hash, and the key confirmation fails.
CHIP_ERROR ComputePaseContext(const ByteSpan &initiatorRandom, const ByteSpan &responderRandom, uint32_t iterations,
                              const ByteSpan &salt, uint8_t (&out)[Crypto::kSHA256_Hash_Length]) {
  static const char kPrefix[] = "CHIP PAKE V1 Commissioning";
  // The count is hashed as four little-endian bytes whatever the host's byte order; 1000 (0x3E8)
  // becomes E8 03 00 00.
  const uint8_t iterationBytes[4] = {static_cast<uint8_t>(iterations), static_cast<uint8_t>(iterations >> 8),
                                     static_cast<uint8_t>(iterations >> 16), static_cast<uint8_t>(iterations >> 24)};
  Crypto::Hash_SHA256_stream hash;
  ReturnErrorOnFailure(hash.Begin());
  // The array's size includes the string's terminating zero, which must stay out of the hash.
  ReturnErrorOnFailure(hash.AddData(ByteSpan(reinterpret_cast<const uint8_t *>(kPrefix), sizeof kPrefix - 1)));
  ReturnErrorOnFailure(hash.AddData(initiatorRandom));
  ReturnErrorOnFailure(hash.AddData(responderRandom));
  ReturnErrorOnFailure(hash.AddData(ByteSpan(iterationBytes)));
  ReturnErrorOnFailure(hash.AddData(salt));
  MutableByteSpan digest(out);
  return hash.Finish(digest);
}

// Expands the shared secret to 48 bytes, the size of three 16-byte session keys, and keeps the
// last of them, bytes 32 to 47. out is written only on success, and the whole expansion is wiped
// on either path because the first 32 bytes are key material too.
CHIP_ERROR DerivePaseAttestationChallenge(const ByteSpan &ke, uint8_t (&out)[16]) {
  static const uint8_t kInfo[] = {'S', 'e', 's', 's', 'i', 'o', 'n', 'K', 'e', 'y', 's'};
  uint8_t keys[48];
  Crypto::HKDF_sha hkdf;
  const CHIP_ERROR err = hkdf.HKDF_SHA256(ke.data(), ke.size(), nullptr, 0, kInfo, sizeof kInfo, keys, sizeof keys);
  if (err == CHIP_NO_ERROR) memcpy(out, keys + 32, sizeof out);
  Crypto::ClearSecretData(keys, sizeof keys);
  return err;
}

CHIP_ERROR CommissioningWindowManager::OpenBasicCommissioningWindow(System::Clock::Seconds32 timeout,
                                                                    CommissioningWindowAdvertisement) {
  // Zero is refused as well as anything above the maximum, so a window can't be opened without a
  // running time.
  VerifyOrReturnError(timeout.count() > 0 && timeout.count() <= kMaxCommissioningTimeoutSeconds,
                      CHIP_ERROR_INVALID_ARGUMENT);
  DeviceLayer::CommissionableDataProvider *provider = DeviceLayer::GetCommissionableDataProvider();
  VerifyOrReturnError(provider != nullptr, CHIP_ERROR_INCORRECT_STATE);
  size_t verifierLength = 0;
  MutableByteSpan verifier(mVerifier);
  ReturnErrorOnFailure(provider->GetSpake2pVerifier(verifier, verifierLength));
  VerifyOrReturnError(verifierLength == sizeof mVerifier, CHIP_ERROR_INVALID_ARGUMENT);
  // The span starts at the full size of mSalt and the provider shrinks it to what it wrote, so
  // salt.size() is the real length afterwards.
  MutableByteSpan salt(mSalt);
  ReturnErrorOnFailure(provider->GetSpake2pSalt(salt));
  VerifyOrReturnError(salt.size() >= Crypto::kSpake2p_Min_PBKDF_Salt_Length, CHIP_ERROR_INVALID_ARGUMENT);
  mSaltLength = salt.size();
  ReturnErrorOnFailure(provider->GetSpake2pIterationCount(mIterations));
  // The old timer must go first, or the deadline of an earlier window would close the new one. The
  // timer counts in milliseconds: 180 s is started as 180000.
  DeviceLayer::SystemLayer().CancelTimer(OnWindowTimeout, this);
  ReturnErrorOnFailure(DeviceLayer::SystemLayer().StartTimer(System::Clock::Milliseconds32(timeout.count() * 1000), OnWindowTimeout, this));
  mOpen = true;
  mEnhanced = false;
  mOpenerFabric = kUndefinedFabricIndex;
  mOpenerVendor = 0;
  // An exchange begun under the earlier verifier and salt can't continue with the new ones; the
  // peer has to start again with a parameter request.
  ResetPase();
  ChipLogProgress(AppServer, "Commissioning window open for %lu s", static_cast<unsigned long>(timeout.count()));
  return CHIP_NO_ERROR;
}

// Takes the verifier, iteration count and salt from the caller instead of the provider. All
// arguments are checked before the timer or a member is touched, so a refused call leaves a window
// that is already open as it was.
CHIP_ERROR CommissioningWindowManager::OpenEnhancedCommissioningWindow(System::Clock::Seconds32 timeout, uint16_t,
                                                                       const ByteSpan &verifier, uint32_t iterations,
                                                                       const ByteSpan &salt) {
  VerifyOrReturnError(timeout.count() > 0 && timeout.count() <= kMaxCommissioningTimeoutSeconds,
                      CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(verifier.size() == sizeof mVerifier, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(salt.size() >= Crypto::kSpake2p_Min_PBKDF_Salt_Length &&
                          salt.size() <= Crypto::kSpake2p_Max_PBKDF_Salt_Length,
                      CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(iterations >= Crypto::kSpake2p_Min_PBKDF_Iterations &&
                          iterations <= Crypto::kSpake2p_Max_PBKDF_Iterations,
                      CHIP_ERROR_INVALID_ARGUMENT);
  DeviceLayer::SystemLayer().CancelTimer(OnWindowTimeout, this);
  ReturnErrorOnFailure(DeviceLayer::SystemLayer().StartTimer(System::Clock::Milliseconds32(timeout.count() * 1000), OnWindowTimeout, this));
  memcpy(mVerifier, verifier.data(), verifier.size());
  memcpy(mSalt, salt.data(), salt.size());
  mSaltLength = salt.size();
  mIterations = iterations;
  mOpen = true;
  mEnhanced = true;
  ResetPase();
  return CHIP_NO_ERROR;
}

// Also serves as the timeout handler's work and may be called when nothing is open. It ends an
// exchange in progress but leaves mPaseEstablished alone: a session that was already set up
// outlives the window until ExpirePaseSession().
void CommissioningWindowManager::CloseCommissioningWindow() {
  DeviceLayer::SystemLayer().CancelTimer(OnWindowTimeout, this);
  if (mOpen) ChipLogProgress(AppServer, "Commissioning window closed");
  mOpen = false;
  mEnhanced = false;
  mOpenerFabric = kUndefinedFabricIndex;
  mOpenerVendor = 0;
  if (mStep != PaseStep::kIdle) ResetPase();
}

void CommissioningWindowManager::OnWindowTimeout(System::Layer *, void *context) {
  // context is the this pointer given to StartTimer(). CancelTimer() has to be given the same
  // function and pointer to find the timer.
  static_cast<CommissioningWindowManager *>(context)->CloseCommissioningWindow();
}

// Returns the exchange to its start. With mStep idle, HandlePake1() and HandlePake3() refuse their
// messages until HandlePBKDFParamRequest() has run again.
void CommissioningWindowManager::ResetPase() {
  mSpake.Clear();
  mStep = PaseStep::kIdle;
  Crypto::ClearSecretData(mContextHash, sizeof mContextHash);
}

void CommissioningWindowManager::ExpirePaseSession() {
  mPaseEstablished = false;
  Crypto::ClearSecretData(mAttestationChallenge, sizeof mAttestationChallenge);
}

// On success challenge is a view of the member, not a copy, so its bytes turn to zero once
// ExpirePaseSession() runs. When it returns false, challenge is left unchanged.
bool CommissioningWindowManager::GetPaseAttestationChallenge(ByteSpan &challenge) const {
  if (!mPaseEstablished) return false;
  challenge = ByteSpan(mAttestationChallenge);
  return true;
}

CHIP_ERROR CommissioningWindowManager::HandlePBKDFParamRequest(const ByteSpan &initiatorRandom,
                                                               PbkdfParamResponse &response) {
  VerifyOrReturnError(mOpen, CHIP_ERROR_INCORRECT_STATE);
  VerifyOrReturnError(initiatorRandom.size() == kRandomLength, CHIP_ERROR_INVALID_ARGUMENT);
  // A new request is accepted at any step and abandons the exchange before it. mStep moves on only
  // at the end, so a failure on the way leaves the responder idle.
  ResetPase();
  response = PbkdfParamResponse();
  ReturnErrorOnFailure(Crypto::DRBG_get_bytes(response.responderRandom, sizeof response.responderRandom));
  response.iterations = mIterations;
  memcpy(response.salt, mSalt, mSaltLength);
  response.saltLength = mSaltLength;
  // Uses the same random, count and salt that go into the response, so the peer can compute an
  // equal hash from what it receives.
  ReturnErrorOnFailure(ComputePaseContext(initiatorRandom, ByteSpan(response.responderRandom), mIterations,
                                          ByteSpan(mSalt, mSaltLength), mContextHash));
  mStep = PaseStep::kParamsSent;
  return CHIP_NO_ERROR;
}

CHIP_ERROR CommissioningWindowManager::HandlePake1(const ByteSpan &pA, uint8_t (&pB)[Crypto::kP256_Point_Length],
                                                   uint8_t (&cB)[Crypto::kSHA256_Hash_Length]) {
  VerifyOrReturnError(mOpen && mStep == PaseStep::kParamsSent, CHIP_ERROR_INCORRECT_STATE);
  Crypto::Spake2pVerifier verifier;
  // From here errors are carried in err instead of returned, so that the wipe of mW0 below is
  // reached on every path.
  CHIP_ERROR err = verifier.Deserialize(ByteSpan(mVerifier));
  if (err == CHIP_NO_ERROR) err = mSpake.Init(mContextHash, sizeof mContextHash);
  if (err == CHIP_NO_ERROR) {
    err = mSpake.BeginVerifier(nullptr, 0, nullptr, 0, verifier.mW0, sizeof verifier.mW0, verifier.mL,
                               sizeof verifier.mL);
  }
  size_t length = sizeof pB;
  if (err == CHIP_NO_ERROR) err = mSpake.ComputeRoundOne(pA.data(), pA.size(), pB, &length);
  // length is both input and output. It holds the size of the point after round one and must be
  // set to the size of cB before round two.
  length = sizeof cB;
  if (err == CHIP_NO_ERROR) err = mSpake.ComputeRoundTwo(pA.data(), pA.size(), cB, &length);
  Crypto::ClearSecretData(verifier.mW0, sizeof verifier.mW0);
  if (err != CHIP_NO_ERROR) {
    ResetPase();
    return err;
  }
  mStep = PaseStep::kPake2Sent;
  return CHIP_NO_ERROR;
}

CHIP_ERROR CommissioningWindowManager::HandlePake3(const ByteSpan &cA) {
  VerifyOrReturnError(mOpen && mStep == PaseStep::kPake2Sent, CHIP_ERROR_INCORRECT_STATE);
  // The peer's confirmation is checked before any key is fetched, so a peer with the wrong
  // passcode never gets as far as a challenge.
  CHIP_ERROR err = mSpake.KeyConfirm(cA.data(), cA.size());
  uint8_t ke[Crypto::kSHA256_Hash_Length];
  size_t keLength = sizeof ke;
  if (err == CHIP_NO_ERROR) err = mSpake.GetKeys(ke, &keLength);
  if (err == CHIP_NO_ERROR) err = DerivePaseAttestationChallenge(ByteSpan(ke, keLength), mAttestationChallenge);
  Crypto::ClearSecretData(ke, sizeof ke);
  // Done for success and failure alike: the secrets are no longer needed, and after a wrong
  // confirmation the peer can't try another cA but must begin with a new parameter request.
  ResetPase();
  if (err != CHIP_NO_ERROR) {
    ChipLogError(SecureChannel, "PASE failed: %s", ErrorStr(err));
    return err;
  }
  mPaseEstablished = true;
  DeviceLayer::ChipDeviceEvent event{};
  event.Type = DeviceLayer::DeviceEventType::kSecureSessionEstablished;
  // A PASE peer is known only by the passcode and has no operational identity yet, so node and
  // fabric are reported as undefined.
  event.SecureSessionEstablished.PeerNodeId = kUndefinedNodeId;
  event.SecureSessionEstablished.FabricIndex = kUndefinedFabricIndex;
  event.SecureSessionEstablished.SessionType = static_cast<uint8_t>(DeviceLayer::SecureSessionType::kPASE);
  event.SecureSessionEstablished.LocalInitiator = false;
  return DeviceLayer::PlatformMgr().PostEvent(&event);
}

}  // namespace chip
