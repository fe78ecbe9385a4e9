// The node's server: start, sessions and the factory reset.
#include "matter/server/server.h"

#include "matter/app/attribute_storage.h"
#include "matter/app/clusters/group_key_management_server.h"
#include "matter/app/clusters/groups_server.h"
#include "matter/core/logging.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/server/general_commissioning_server.h"

namespace chip {
namespace app {
namespace Clusters {
// The root endpoint's clusters whose attributes the providers and the
// server's state answer.
void RegisterOperationalCredentialsAttributeAccess();
void RegisterBasicInformationAttributeAccess();
void RegisterGeneralCommissioningAttributeAccess();
void RegisterGeneralDiagnosticsAttributeAccess();
void RegisterAdministratorCommissioningAttributeAccess();
void RegisterAccessControlAttributeAccess();
}  // namespace Clusters
}  // namespace app

using Protocols::InteractionModel::Status;

namespace {

// What the node keeps per fabric beside the fabric table: the access
// control entries, the group key sets (the IPK's set for each committed
// fabric) and the groups, which go
// with their fabric so that a later fabric reusing its index starts clean.
class FabricDataDelegate final : public FabricTable::Delegate {
 public:
  // Covers fabrics committed while the server runs. Those loaded from storage at start get their
  // IPK set from the loop in Init instead.
  void OnFabricCommitted(const FabricTable &, FabricIndex index) override {
    app::Clusters::GroupKeyManagementServer::AddIpkKeySet(index);
  }
  void OnFabricRemoved(const FabricTable &, FabricIndex index) override { ForgetFabricData(index); }
};

// Registered by address in Init, so it has static storage and outlives the call.
FabricDataDelegate sFabricDataDelegate;

}  // namespace

void ForgetFabricData(FabricIndex index) {
  Access::GetAccessControl().DeleteEntries(index);
  app::Clusters::GroupKeyManagementServer::RemoveFabric(index);
  app::Clusters::GroupsServer::RemoveFabric(index);
}

// Supplies the storage delegate that Server::Init insists on. The pointer refers to mKvsStorage,
// and the server keeps it in mStorage, so mKvsStorage must outlive the server's use of it.
CHIP_ERROR CommonCaseDeviceServerInitParams::InitializeStaticResourcesBeforeServerInit() {
  ChipLogProgress(AppServer, "Initializing subscription resumption storage...");
  ReturnErrorOnFailure(mKvsStorage.Init(&DeviceLayer::PersistedStorage::KeyValueStoreMgr()));
  persistentStorageDelegate = &mKvsStorage;
  return CHIP_NO_ERROR;
}

Server &Server::GetInstance() {
  static Server server;
  return server;
}

CHIP_ERROR Server::Init(const ServerInitParams &params) {
  // mInitialized is set only at the end, so a second call after a successful one fails here, while
  // a call that failed midway leaves the flag false.
  VerifyOrReturnError(!mInitialized && params.persistentStorageDelegate != nullptr, CHIP_ERROR_INCORRECT_STATE);
  mStorage = params.persistentStorageDelegate;
  ReturnErrorOnFailure(mFabrics.Init(mStorage));
  (void)mFabrics.AddFabricDelegate(&sFabricDataDelegate);
  // FabricAt is read from 0 up to the first null, which gives the group servers a plain list of
  // the loaded fabrics' indices.
  FabricIndex committed[FabricTable::kMaxFabrics];
  size_t count = 0;
  for (; count < FabricTable::kMaxFabrics && mFabrics.FabricAt(count) != nullptr; ++count) {
    committed[count] = mFabrics.FabricAt(count)->fabricIndex;
  }
  app::Clusters::GroupKeyManagementServer::Init(mStorage, committed, count);
  app::Clusters::GroupsServer::Init(mStorage, committed, count);
  // Must follow GroupKeyManagementServer::Init, which hands that server its storage.
  for (size_t n = 0; n < count; ++n) app::Clusters::GroupKeyManagementServer::AddIpkKeySet(committed[n]);
  mFailSafe.Init(&mFabrics);
  Access::GetAccessControl().Init(mStorage);
  // Entries of a fabric that was pending when the node stopped: its
  // commissioning never completed, and its index goes to the next fabric.
  for (unsigned index = 1; index < 255; ++index) {
    // The sweep needs both the loaded fabric table and the initialized access control, so it runs
    // after both. An index with entries but no fabric is cleared; one with a fabric is left alone.
    const auto fabric = static_cast<FabricIndex>(index);
    if (mFabrics.FindFabricWithIndex(fabric) == nullptr && Access::GetAccessControl().EntryCount(fabric) > 0) {
      Access::GetAccessControl().DeleteEntries(fabric);
    }
  }
  app::InitDataModel(mStorage);
  ReturnErrorOnFailure(app::Clusters::GeneralCommissioningServer::Register());
  app::Clusters::RegisterOperationalCredentialsAttributeAccess();
  app::Clusters::RegisterBasicInformationAttributeAccess();
  app::Clusters::RegisterGeneralCommissioningAttributeAccess();
  app::Clusters::RegisterGeneralDiagnosticsAttributeAccess();
  app::Clusters::RegisterAdministratorCommissioningAttributeAccess();
  app::Clusters::RegisterAccessControlAttributeAccess();
  mInitialized = true;
  // The platform hears of the start only after the attribute accessors are registered and
  // mInitialized is set.
  DeviceLayer::PlatformMgr().HandleServerStarted();
  ChipLogProgress(AppServer, "Server ready: %u fabrics", mFabrics.FabricCount());
  return CHIP_NO_ERROR;
}

// The reset runs later as platform work and not inside the caller. A command that asks for it is
// still running under Invoke, whose mCurrent points into a session slot that DoFactoryReset
// clears.
void Server::ScheduleFactoryReset() { (void)DeviceLayer::PlatformMgr().ScheduleWork(DoFactoryReset); }

void Server::DoFactoryReset(intptr_t) {
  Server &server = GetInstance();
  server.mFailSafe.DisarmFailSafe();
  server.mWindow.CloseCommissioningWindow();
  server.ExpirePaseSessions();
  // ExpirePaseSessions has cleared the PASE slots; this clears the CASE ones too, before their
  // fabrics are deleted.
  for (Session &session : server.mSessions) session = Session();
  server.mFabrics.DeleteAllFabrics();
  DeviceLayer::ConfigurationMgr().InitiateFactoryReset();
}

Server::Session *Server::Find(SessionHandle session) {
  // Free slots carry kNoSession as their handle, so without this test a lookup of kNoSession would
  // return a free slot as if it were a session.
  if (session == kNoSession) return nullptr;
  for (Session &s : mSessions) {
    if (s.handle == session) return &s;
  }
  return nullptr;
}

const Server::Session *Server::Find(SessionHandle session) const {
  // The cast only shares the lookup; the other overload changes nothing.
  return const_cast<Server *>(this)->Find(session);
}

// Copies the session into the first free slot and gives it a fresh handle, whatever handle the
// argument held. A full table yields kNoSession.
Server::SessionHandle Server::Add(const Session &session) {
  for (Session &s : mSessions) {
    if (s.handle != kNoSession) continue;
    s = session;
    s.handle = mNextHandle;
    // After 0xFFFF the counter goes on at 1, passing over 0.
    mNextHandle = static_cast<SessionHandle>(mNextHandle == 0xFFFF ? 1 : mNextHandle + 1);
    return s.handle;
  }
  return kNoSession;
}

Server::SessionHandle Server::EstablishPaseSession() {
  if (!mWindow.HasPaseSession()) return kNoSession;
  // A new PASE session replaces the old one, so at most one slot is PASE. Clearing first also
  // frees a slot for Add when the table is full.
  for (Session &s : mSessions) {
    if (s.pase) s = Session();
  }
  Session session;
  session.pase = true;
  return Add(session);
}

Server::SessionHandle Server::EstablishCaseSession(FabricIndex fabric, NodeId peer) {
  if (mFabrics.FindFabricWithIndex(fabric) == nullptr || !IsOperationalNodeId(peer)) return kNoSession;
  Session session;
  session.fabric = fabric;
  session.peer = peer;
  // Each CASE session gets its own random challenge. If the generator fails, no slot has been
  // taken yet.
  if (Crypto::DRBG_get_bytes(session.challenge, sizeof session.challenge) != CHIP_NO_ERROR) return kNoSession;
  return Add(session);
}

// A PASE challenge lives in the commissioning window, a CASE challenge in the session itself. The
// CASE span points into the slot, so it must not be used once that slot is cleared or reused.
bool Server::ChallengeOf(const Session &session, ByteSpan &challenge) const {
  if (session.pase) return mWindow.GetPaseAttestationChallenge(challenge);
  challenge = ByteSpan(session.challenge);
  return true;
}

bool Server::GetAttestationChallenge(SessionHandle session, ByteSpan &challenge) const {
  if (!IsSessionValid(session)) return false;
  // IsSessionValid has already found the handle, so Find can't return null here.
  return ChallengeOf(*Find(session), challenge);
}

bool Server::GetCurrentAttestationChallenge(ByteSpan &challenge) const {
  // mCurrent is set only while Invoke runs a command; at other times this returns false and leaves
  // the span untouched.
  return mCurrent != nullptr && ChallengeOf(*mCurrent, challenge);
}

void Server::ExpireSession(SessionHandle session) {
  Session *s = Find(session);
  if (s == nullptr) return;
  // The window holds its own PASE state, which IsSessionValid consults, so it has to end together
  // with the slot.
  if (s->pase) mWindow.ExpirePaseSession();
  *s = Session();
}

void Server::ExpirePaseSessions() {
  mWindow.ExpirePaseSession();
  for (Session &s : mSessions) {
    if (s.pase) s = Session();
  }
}

void Server::ExpireSessionsOnFabric(FabricIndex fabric) {
  for (Session &s : mSessions) {
    // PASE sessions are spared, even when the fabric they are adding is the one named.
    if (!s.pase && s.fabric == fabric) s = Session();
  }
}

// An occupied slot is not enough. A PASE session also needs the window's PASE session, and a CASE
// session needs its fabric in the table, so removing the fabric invalidates its sessions even
// before their slots are cleared.
bool Server::IsSessionValid(SessionHandle session) const {
  const Session *s = Find(session);
  if (s == nullptr) return false;
  if (s->pase) return mWindow.HasPaseSession();
  return mFabrics.FindFabricWithIndex(s->fabric) != nullptr;
}

// Builds the subject afresh on each call from the session's current state. For a dead session it
// returns false and leaves the output as it was.
bool Server::GetSubject(SessionHandle session, Access::SubjectDescriptor &subject) const {
  if (!IsSessionValid(session)) return false;
  const Session *s = Find(session);
  subject = Access::SubjectDescriptor();
  if (s->pase) {
    subject.authMode = Access::AuthMode::kPase;
    // A PASE session works on the fabric its commissioning adds.
    subject.fabricIndex = mFabrics.HasPendingFabric() ? mFabrics.PendingFabricIndex() : kUndefinedFabricIndex;
  } else {
    subject.authMode = Access::AuthMode::kCase;
    subject.fabricIndex = s->fabric;
    subject.subject = s->peer;
  }
  return true;
}

Status Server::Read(SessionHandle session, const app::ConcreteAttributePath &path, TLV::TLVWriter &writer) {
  Access::SubjectDescriptor subject;
  // The access subject comes from the session alone; the caller can't supply one. Write does the
  // same.
  if (!GetSubject(session, subject)) return Status::UnsupportedAccess;
  return app::ReadSingleAttribute(subject, path, writer);
}

Status Server::Write(SessionHandle session, const app::ConcreteAttributePath &path, TLV::TLVReader &reader) {
  Access::SubjectDescriptor subject;
  if (!GetSubject(session, subject)) return Status::UnsupportedAccess;
  return app::WriteSingleAttribute(subject, path, reader);
}

void Server::Invoke(SessionHandle session, const app::ConcreteCommandPath &path, TLV::TLVReader &reader,
                    app::CommandHandler &handler) {
  Access::SubjectDescriptor subject;
  const Access::SubjectDescriptor &claimed = handler.GetSubjectDescriptor();
  // The handler brings its own subject, which must equal the session's in mode, fabric and node. A
  // handler built for a PASE session before a fabric was pending carries kUndefinedFabricIndex and
  // no longer matches once one is.
  if (!GetSubject(session, subject) || claimed.authMode != subject.authMode ||
      claimed.fabricIndex != subject.fabricIndex || claimed.subject != subject.subject) {
    handler.AddStatus(path, Status::UnsupportedAccess, "not the session's subject");
    return;
  }
  // Lets code called by the command reach this session's challenge through
  // GetCurrentAttestationChallenge. It is reset right after, so the pointer doesn't outlast the
  // command.
  mCurrent = Find(session);
  app::InvokeSingleCommand(path, reader, handler);
  mCurrent = nullptr;
}

}  // namespace chip
