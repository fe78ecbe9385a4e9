// The node's server: what Server::Init brings up on the device's storage
// (the fabric table, the access control list, the data model with its
// stored attributes, the General Commissioning handler), the commissioning
// window with its PASE responder, the fail-safe, the factory reset, and
// the sessions a commissioner or administrator acts through.
//
// There are no secure channels or wire messages here: a session is a
// handle the server hands out once PASE has run against the window
// (EstablishPaseSession) or, for a committed or pending fabric,
// EstablishCaseSession; Read, Write and Invoke take the session and use
// the subject it stands for with the data model's access checks.
//
// Loop thread only (or under the stack lock); NOT thread-safe, NOT
// interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/app/interaction_model.h"
#include "matter/core/error.h"
#include "matter/core/span.h"
#include "matter/device_layer/persistent_storage_delegate.h"
#include "matter/server/commissioning_window_manager.h"
#include "matter/server/fabric_table.h"
#include "matter/server/fail_safe_context.h"
#include "matter/setup_payload/setup_payload.h"

namespace chip {

class AppDelegate;

struct ServerInitParams {
  uint16_t operationalServicePort = 0;
  uint16_t userDirectedCommissioningPort = 0;
  AppDelegate *appDelegateCallback = nullptr;
  uintptr_t interfaceId = 0;
  PersistentStorageDelegate *persistentStorageDelegate = nullptr;
};

// The common set-up on the key-value store: the ports 5540 and 5550 and
// the persistent storage over the platform's key-value store manager.
struct CommonCaseDeviceServerInitParams : public ServerInitParams {
  static constexpr uint16_t kOperationalServicePort = 5540;
  static constexpr uint16_t kUserDirectedCommissioningPort = 5550;

  CommonCaseDeviceServerInitParams() {
    operationalServicePort = kOperationalServicePort;
    userDirectedCommissioningPort = kUserDirectedCommissioningPort;
  }
  // Sets up the storage the server keeps its state in.
  CHIP_ERROR InitializeStaticResourcesBeforeServerInit();

 private:
  KvsPersistentStorageDelegate mKvsStorage;
};

class Server {
 public:
  using SessionHandle = uint16_t;
  static constexpr SessionHandle kNoSession = 0;

  static Server &GetInstance();

  // 0x03 when started already or without storage.
  CHIP_ERROR Init(const ServerInitParams &params);
  bool IsInitialized() const { return mInitialized; }

  FabricTable &GetFabricTable() { return mFabrics; }
  CommissioningWindowManager &GetCommissioningWindowManager() { return mWindow; }
  FailSafeContext &GetFailSafeContext() { return mFailSafe; }
  PersistentStorageDelegate &GetPersistentStorage() { return *mStorage; }

  // Erases the fabrics and the node's stored state on the loop, then the
  // configuration manager's factory reset.
  void ScheduleFactoryReset();

  // A PASE session once the window's PASE has been confirmed; kNoSession
  // when it has not.
  SessionHandle EstablishPaseSession();
  // A session of `peer` on a committed or pending fabric; kNoSession for
  // an unknown fabric or a peer id that is not operational. Each such
  // session gets a fresh random attestation challenge (a real CASE derives
  // it from the handshake; both ends know it).
  SessionHandle EstablishCaseSession(FabricIndex fabric, NodeId peer);
  // The attestation challenge of a valid session (PASE: the window's).
  bool GetAttestationChallenge(SessionHandle session, ByteSpan &challenge) const;
  // During an Invoke: its session's attestation challenge.
  bool GetCurrentAttestationChallenge(ByteSpan &challenge) const;
  void ExpireSession(SessionHandle session);
  // Ends the PASE session (commissioning complete, fail-safe expired).
  void ExpirePaseSessions();
  // Sessions of a removed fabric end.
  void ExpireSessionsOnFabric(FabricIndex fabric);
  bool IsSessionValid(SessionHandle session) const;

  // The interaction model through a session: UnsupportedAccess for a
  // session that is no longer valid.
  Protocols::InteractionModel::Status Read(SessionHandle session, const app::ConcreteAttributePath &path,
                                           TLV::TLVWriter &writer);
  Protocols::InteractionModel::Status Write(SessionHandle session, const app::ConcreteAttributePath &path,
                                            TLV::TLVReader &reader);
  // `handler` must carry the session's subject (GetSubject).
  void Invoke(SessionHandle session, const app::ConcreteCommandPath &path, TLV::TLVReader &reader,
              app::CommandHandler &handler);
  // The subject of a session (false when it is not valid).
  bool GetSubject(SessionHandle session, Access::SubjectDescriptor &subject) const;
  // During an Invoke: whether its session is the PASE session.
  bool CurrentSessionIsPase() const { return mCurrent != nullptr && mCurrent->pase; }

 private:
  struct Session {
    SessionHandle handle = kNoSession;
    bool pase = false;
    FabricIndex fabric = kUndefinedFabricIndex;
    NodeId peer = kUndefinedNodeId;
    uint8_t challenge[CommissioningWindowManager::kAttestationChallengeLength] = {0};
  };
  bool ChallengeOf(const Session &session, ByteSpan &challenge) const;
  static constexpr size_t kMaxSessions = 4;

  Session *Find(SessionHandle session);
  const Session *Find(SessionHandle session) const;
  SessionHandle Add(const Session &session);
  static void DoFactoryReset(intptr_t arg);

  bool mInitialized = false;
  PersistentStorageDelegate *mStorage = nullptr;
  FabricTable mFabrics;
  CommissioningWindowManager mWindow;
  FailSafeContext mFailSafe;
  Session mSessions[kMaxSessions];
  SessionHandle mNextHandle = 1;
  const Session *mCurrent = nullptr;
};

// Forgets what the node keeps for a fabric beside the fabric table (its
// access control entries, group key sets and groups): on its removal
// (RemoveFabric, the factory reset), or when its commissioning is
// reverted.
void ForgetFabricData(FabricIndex index);

// The onboarding payload of this device: version 0, the vendor and
// product id of the device-instance provider, the standard flow,
// `rendezvous`, the long discriminator and the passcode of the
// commissionable-data provider.
CHIP_ERROR GetPayloadContents(SetupPayload &payload, RendezvousInformationFlags rendezvous);
// "MT:" and the Base38 payload into `qrCode` (cut to the text).
CHIP_ERROR GetQRCode(MutableCharSpan &qrCode, RendezvousInformationFlags rendezvous);
// The 11-digit manual pairing code into `manualCode` (cut to the text).
CHIP_ERROR GetManualPairingCode(MutableCharSpan &manualCode, RendezvousInformationFlags rendezvous);

}  // namespace chip
