// The fabric table and the operational certificate's fields.
#include "matter/server/fabric_table.h"

#include <stdio.h>
#include <string.h>

#include "matter/core/logging.h"
#include "matter/core/memory.h"
#include "matter/tlv/tlv.h"

namespace chip {
namespace {

constexpr char kIndexListKey[] = "g/fidx";
constexpr size_t kKeySize = 16;

// Builds the storage key of one record of a fabric, with the index in hexadecimal: index 10 and
// kind 'm' give "f/a/m". The kind 'm' is the fabric's own record; the certificate letters follow
// below. Changing the format would make stored fabrics unreachable.
void FabricKey(char (&key)[kKeySize], FabricIndex index, char kind = 'm') {
  snprintf(key, sizeof key, "f/%x/%c", index, kind);
}
// The storage key letter of each certificate kind: root, node, intermediate.
constexpr char kCertKeyLetter[3] = {'r', 'n', 'i'};

// The stored record: node id, fabric id (little-endian u64), vendor id
// (u16), the root's public key, the label's length and its bytes.
constexpr size_t kRecordSize = 8 + 8 + 2 + Crypto::kP256_PublicKey_Length + 1 + FabricInfo::kLabelMaxLength;

// Writes byte by byte so that the stored form doesn't depend on the host's byte order; 0x1234 with
// width 2 becomes 34 12. GetLe() is the inverse.
void PutLe(uint8_t *out, uint64_t value, size_t width) {
  for (size_t n = 0; n < width; ++n) out[n] = static_cast<uint8_t>(value >> (8 * n));
}
uint64_t GetLe(const uint8_t *in, size_t width) {
  uint64_t value = 0;
  for (size_t n = 0; n < width; ++n) value |= uint64_t{in[n]} << (8 * n);
  return value;
}

}  // namespace

// Walks the certificate's TLV form and picks out the subject's node and fabric ids and the public
// key. Other elements are skipped. Only the key is mandatory, because root and intermediate
// certificates carry no node id; callers that need the ids must test hasNodeId and hasFabricId.
CHIP_ERROR ExtractOperationalCertFields(const ByteSpan &cert, OperationalCertFields &fields) {
  fields = OperationalCertFields();
  bool hasKey = false;
  TLV::TLVReader reader;
  reader.Init(cert);
  ReturnErrorOnFailure(reader.Next());
  VerifyOrReturnError(reader.GetType() == TLV::kTLVType_Structure, CHIP_ERROR_INVALID_ARGUMENT);
  TLV::TLVType outer;
  ReturnErrorOnFailure(reader.EnterContainer(outer));
  CHIP_ERROR err;
  while ((err = reader.Next()) == CHIP_NO_ERROR) {
    const TLV::Tag tag = reader.GetTag();
    if (tag == TLV::ContextTag(6)) {
      VerifyOrReturnError(reader.GetType() == TLV::kTLVType_List, CHIP_ERROR_INVALID_ARGUMENT);
      TLV::TLVType subjectOuter;
      ReturnErrorOnFailure(reader.EnterContainer(subjectOuter));
      while ((err = reader.Next()) == CHIP_NO_ERROR) {
        if (reader.GetTag() == TLV::ContextTag(17)) {
          ReturnErrorOnFailure(reader.Get(fields.nodeId));
          fields.hasNodeId = true;
        } else if (reader.GetTag() == TLV::ContextTag(21)) {
          ReturnErrorOnFailure(reader.Get(fields.fabricId));
          fields.hasFabricId = true;
        }
      }
      // The loop ends on any error, and only the end of the container is a normal one. Anything
      // else means malformed data and is passed on.
      VerifyOrReturnError(err == CHIP_ERROR_END_OF_TLV, err);
      ReturnErrorOnFailure(reader.ExitContainer(subjectOuter));
    } else if (tag == TLV::ContextTag(9)) {
      ByteSpan key;
      ReturnErrorOnFailure(reader.Get(key));
      // 0x04 marks an uncompressed P-256 point; the compressed forms are shorter and are not
      // accepted.
      VerifyOrReturnError(key.size() == sizeof fields.publicKey && key.data()[0] == 0x04, CHIP_ERROR_INVALID_ARGUMENT);
      memcpy(fields.publicKey, key.data(), key.size());
      hasKey = true;
    }
  }
  VerifyOrReturnError(err == CHIP_ERROR_END_OF_TLV, err);
  ReturnErrorOnFailure(reader.ExitContainer(outer));
  return hasKey ? CHIP_NO_ERROR : CHIP_ERROR_INVALID_ARGUMENT;
}

// Loads the committed fabrics, starting from the stored list of indexes, and drops any pending
// change. No stored list means an empty table, not an error. Only records named in the list are
// looked at.
CHIP_ERROR FabricTable::Init(PersistentStorageDelegate *storage) {
  VerifyOrReturnError(storage != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  mStorage = storage;
  mCount = 0;
  RevertPendingFabricData();
  uint8_t indexes[kMaxFabrics];
  uint16_t size = sizeof indexes;
  const CHIP_ERROR err = mStorage->SyncGetKeyValue(kIndexListKey, indexes, size);
  if (err == CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) return CHIP_NO_ERROR;
  ReturnErrorOnFailure(err);
  for (uint16_t n = 0; n < size && mCount < kMaxFabrics; ++n) {
    char key[kKeySize];
    FabricKey(key, indexes[n]);
    uint8_t record[kRecordSize];
    uint16_t length = sizeof record;
    // A record that is missing, has the wrong size or claims too long a label is logged and
    // skipped, so one bad entry doesn't keep the others from loading. The label check also bounds
    // the memcpy below.
    if (mStorage->SyncGetKeyValue(key, record, length) != CHIP_NO_ERROR || length != kRecordSize ||
        record[8 + 8 + 2 + Crypto::kP256_PublicKey_Length] > FabricInfo::kLabelMaxLength || indexes[n] == 0) {
      ChipLogError(AppServer, "Fabric %u not loaded", indexes[n]);
      continue;
    }
    FabricInfo &info = mFabrics[mCount++];
    info = FabricInfo();
    info.fabricIndex = indexes[n];
    info.nodeId = GetLe(record, 8);
    info.fabricId = GetLe(record + 8, 8);
    info.vendorId = static_cast<VendorId>(GetLe(record + 16, 2));
    memcpy(info.rootPublicKey, record + 18, sizeof info.rootPublicKey);
    const uint8_t labelLength = record[18 + Crypto::kP256_PublicKey_Length];
    // The stored label has no terminator. Store() later runs strlen() on it, so the entry reset
    // above has to supply the zero that follows.
    memcpy(info.label, record + 19 + Crypto::kP256_PublicKey_Length, labelLength);
  }
  return CHIP_NO_ERROR;
}

// Delegates form a linked list through their own next pointer, so the caller keeps ownership and
// must keep the object alive until it is removed. Adding one twice would make the list loop back
// on itself, hence the search first. The newest delegate is called first.
CHIP_ERROR FabricTable::AddFabricDelegate(Delegate *delegate) {
  VerifyOrReturnError(delegate != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  for (Delegate *d = mDelegates; d != nullptr; d = d->next) {
    if (d == delegate) return CHIP_ERROR_DUPLICATE_KEY_ID;
  }
  delegate->next = mDelegates;
  mDelegates = delegate;
  return CHIP_NO_ERROR;
}

void FabricTable::RemoveFabricDelegate(Delegate *delegate) {
  // Walks the links rather than the nodes, so removing the head needs no special case. An unknown
  // delegate is ignored.
  for (Delegate **d = &mDelegates; *d != nullptr; d = &(*d)->next) {
    if (*d == delegate) {
      *d = delegate->next;
      delegate->next = nullptr;
      return;
    }
  }
}

uint8_t FabricTable::FabricCount() const { return mCount; }

const FabricInfo *FabricTable::FindFabricWithIndex(FabricIndex index) const {
  // Needed because mPending has the undefined index while no fabric is pending, and the last line
  // would then return it as a match.
  if (index == kUndefinedFabricIndex) return nullptr;
  for (uint8_t n = 0; n < mCount; ++n) {
    if (mFabrics[n].fabricIndex == index) return &mFabrics[n];
  }
  return mPending.fabricIndex == index ? &mPending : nullptr;
}

const FabricInfo *FabricTable::FabricAt(size_t n) const { return n < mCount ? &mFabrics[n] : nullptr; }

// First step of adding or updating a fabric: creates the key pair that the node certificate must
// later match. mPendingKeyValid is what AddNewPendingFabric() and UpdatePendingFabric() test, so
// it is taken back if the signing request can't be made.
CHIP_ERROR FabricTable::AllocatePendingOperationalKey(MutableByteSpan &csr) {
  VerifyOrReturnError(!HasPendingFabric(), CHIP_ERROR_INCORRECT_STATE);
  ReturnErrorOnFailure(mPendingKey.Initialize(Crypto::ECPKeyTarget::ECDSA));
  mPendingKeyValid = true;
  const CHIP_ERROR err = Crypto::GenerateCertificateSigningRequest(&mPendingKey, csr);
  if (err != CHIP_NO_ERROR) {
    mPendingKey.Clear();
    mPendingKeyValid = false;
  }
  return err;
}

// Keeps a copy of a certificate in memory until commit or revert. The buffer for all three kinds
// is allocated at the first one and freed by RevertPendingFabricData().
CHIP_ERROR FabricTable::KeepPendingCert(CertKind kind, const ByteSpan &cert) {
  VerifyOrReturnError(cert.size() <= kMaxCertLength, CHIP_ERROR_INVALID_ARGUMENT);
  if (mPendingCerts == nullptr) {
    mPendingCerts = static_cast<PendingCerts *>(Platform::MemoryAlloc(sizeof(PendingCerts)));
    VerifyOrReturnError(mPendingCerts != nullptr, CHIP_ERROR_NO_MEMORY);
    // Only the lengths need clearing, as data is read no further than its length. A length of zero
    // means that there is no such certificate.
    memset(mPendingCerts->length, 0, sizeof mPendingCerts->length);
  }
  if (!cert.empty()) memcpy(mPendingCerts->data[kind], cert.data(), cert.size());
  mPendingCerts->length[kind] = static_cast<uint16_t>(cert.size());
  return CHIP_NO_ERROR;
}

CHIP_ERROR FabricTable::AddNewPendingTrustedRootCert(const ByteSpan &rcac) {
  // A second root, or a root during a pending fabric or update, is refused. To replace a pending
  // root, the pending data must be reverted first.
  VerifyOrReturnError(!mPendingRootValid && !HasPendingFabric() && !HasPendingUpdate(), CHIP_ERROR_INCORRECT_STATE);
  VerifyOrReturnError(rcac.size() <= kMaxCertLength, CHIP_ERROR_INVALID_ARGUMENT);
  OperationalCertFields fields;
  ReturnErrorOnFailure(ExtractOperationalCertFields(rcac, fields));
  ReturnErrorOnFailure(KeepPendingCert(kRoot, rcac));
  memcpy(mPending.rootPublicKey, fields.publicKey, sizeof mPending.rootPublicKey);
  mPendingRootValid = true;
  return CHIP_NO_ERROR;
}

// Gives the lowest index from 1 to 254 that no committed fabric uses: with 1 and 3 taken it
// returns 2. An index is therefore free for reuse as soon as its fabric is deleted.
FabricIndex FabricTable::NextFreeIndex() const {
  for (unsigned index = 1; index < 255; ++index) {
    bool used = false;
    for (uint8_t n = 0; n < mCount; ++n) used = used || mFabrics[n].fabricIndex == index;
    if (!used) return static_cast<FabricIndex>(index);
  }
  return kUndefinedFabricIndex;
}

CHIP_ERROR FabricTable::CheckNodeCert(const ByteSpan &noc, const ByteSpan &icac, OperationalCertFields &fields) const {
  VerifyOrReturnError(noc.size() <= kMaxCertLength && icac.size() <= kMaxCertLength, CHIP_ERROR_INVALID_ARGUMENT);
  ReturnErrorOnFailure(ExtractOperationalCertFields(noc, fields));
  if (!icac.empty()) {
    OperationalCertFields intermediate;
    ReturnErrorOnFailure(ExtractOperationalCertFields(icac, intermediate));
  }
  // The certificate must have been issued for the key pair made by
  // AllocatePendingOperationalKey(). Callers check mPendingKeyValid first, since without a key
  // there is nothing to compare with.
  VerifyOrReturnError(memcmp(fields.publicKey, mPendingKey.Pubkey().ConstBytes(), sizeof fields.publicKey) == 0,
                      CHIP_ERROR_INVALID_SIGNATURE);
  VerifyOrReturnError(fields.hasNodeId && IsOperationalNodeId(fields.nodeId) && fields.hasFabricId &&
                          fields.fabricId != 0,
                      CHIP_ERROR_INVALID_INTEGER_VALUE);
  return CHIP_NO_ERROR;
}

// Needs both the pending root and the pending key. Each step that can fail runs before mPending
// gets its index, so an error leaves no half-made fabric visible. Nothing reaches storage until
// CommitPendingFabricData().
CHIP_ERROR FabricTable::AddNewPendingFabric(const ByteSpan &noc, const ByteSpan &icac, VendorId vendorId,
                                            FabricIndex *outIndex) {
  VerifyOrReturnError(mPendingRootValid && mPendingKeyValid && !HasPendingFabric() && !HasPendingUpdate(),
                      CHIP_ERROR_INCORRECT_STATE);
  VerifyOrReturnError(mCount < kMaxFabrics, CHIP_ERROR_NO_MEMORY);
  OperationalCertFields fields;
  ReturnErrorOnFailure(CheckNodeCert(noc, icac, fields));
  ReturnErrorOnFailure(KeepPendingCert(kNoc, noc));
  ReturnErrorOnFailure(KeepPendingCert(kIcac, icac));
  mPending.fabricIndex = NextFreeIndex();
  mPending.nodeId = fields.nodeId;
  mPending.fabricId = fields.fabricId;
  mPending.vendorId = vendorId;
  mPending.label[0] = 0;
  if (outIndex != nullptr) *outIndex = mPending.fabricIndex;
  return CHIP_NO_ERROR;
}

CHIP_ERROR FabricTable::UpdatePendingFabric(FabricIndex index, const ByteSpan &noc, const ByteSpan &icac) {
  // An update keeps the fabric's root, so a pending new root rules it out.
  VerifyOrReturnError(mPendingKeyValid && !mPendingRootValid && !HasPendingFabric() && !HasPendingUpdate(),
                      CHIP_ERROR_INCORRECT_STATE);
  // Searches the committed entries directly, because FindFabricWithIndex() would also return a
  // fabric that is still pending.
  const FabricInfo *current = nullptr;
  for (uint8_t n = 0; n < mCount; ++n) {
    if (mFabrics[n].fabricIndex == index) current = &mFabrics[n];
  }
  VerifyOrReturnError(current != nullptr && index != kUndefinedFabricIndex, CHIP_ERROR_NOT_FOUND);
  OperationalCertFields fields;
  ReturnErrorOnFailure(CheckNodeCert(noc, icac, fields));
  // The certificate must stay on its fabric (and so under its root).
  VerifyOrReturnError(fields.fabricId == current->fabricId, CHIP_ERROR_INVALID_ARGUMENT);
  ReturnErrorOnFailure(KeepPendingCert(kNoc, noc));
  ReturnErrorOnFailure(KeepPendingCert(kIcac, icac));
  mPendingUpdate = *current;
  mPendingUpdate.nodeId = fields.nodeId;
  return CHIP_NO_ERROR;
}

// Writes the fixed-size record that Init() reads back. The buffer starts as zeros, so a short
// label is padded: "Home" stores the length 4, its four bytes and then zeros. Init() rejects any
// other total size, so the layout must change in both places together.
CHIP_ERROR FabricTable::Store(const FabricInfo &info) {
  uint8_t record[kRecordSize] = {0};
  PutLe(record, info.nodeId, 8);
  PutLe(record + 8, info.fabricId, 8);
  PutLe(record + 16, info.vendorId, 2);
  memcpy(record + 18, info.rootPublicKey, sizeof info.rootPublicKey);
  const size_t labelLength = strlen(info.label);
  record[18 + Crypto::kP256_PublicKey_Length] = static_cast<uint8_t>(labelLength);
  memcpy(record + 19 + Crypto::kP256_PublicKey_Length, info.label, labelLength);
  char key[kKeySize];
  FabricKey(key, info.fabricIndex);
  return mStorage->SyncSetKeyValue(key, record, sizeof record);
}

CHIP_ERROR FabricTable::StoreIndexList() {
  uint8_t indexes[kMaxFabrics];
  for (uint8_t n = 0; n < mCount; ++n) indexes[n] = mFabrics[n].fabricIndex;
  // An empty table is stored as no list at all, which Init() reads as empty. A list that was never
  // written counts as deleted.
  if (mCount == 0) {
    const CHIP_ERROR err = mStorage->SyncDeleteKeyValue(kIndexListKey);
    return err == CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND ? CHIP_NO_ERROR : err;
  }
  return mStorage->SyncSetKeyValue(kIndexListKey, indexes, mCount);
}

// Writes the pending certificates under the fabric's keys. withRoot is false for an update, whose
// root stays as stored.
CHIP_ERROR FabricTable::StorePendingCerts(FabricIndex index, bool withRoot) {
  VerifyOrReturnError(mPendingCerts != nullptr, CHIP_ERROR_INCORRECT_STATE);
  for (CertKind kind : {kRoot, kNoc, kIcac}) {
    if (kind == kRoot && !withRoot) continue;
    char key[kKeySize];
    FabricKey(key, index, kCertKeyLetter[kind]);
    const uint16_t length = mPendingCerts->length[kind];
    // An absent certificate must also remove the stored one. Otherwise an update from a chain with
    // an intermediate to one without would leave the old intermediate in place.
    if (length == 0) {
      const CHIP_ERROR err = mStorage->SyncDeleteKeyValue(key);
      VerifyOrReturnError(err == CHIP_NO_ERROR || err == CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND, err);
    } else {
      ReturnErrorOnFailure(mStorage->SyncSetKeyValue(key, mPendingCerts->data[kind], length));
    }
  }
  return CHIP_NO_ERROR;
}

CHIP_ERROR FabricTable::CommitPendingFabricData() {
  VerifyOrReturnError(mStorage != nullptr && (HasPendingFabric() || HasPendingUpdate()), CHIP_ERROR_INCORRECT_STATE);
  if (HasPendingUpdate()) {
    FabricInfo *current = const_cast<FabricInfo *>(FindFabricWithIndex(mPendingUpdate.fabricIndex));
    VerifyOrReturnError(current != nullptr, CHIP_ERROR_INCORRECT_STATE);
    // Starts from the current entry and takes only the node id from the update, so a label set
    // since UpdatePendingFabric() is not lost.
    FabricInfo updated = *current;
    updated.nodeId = mPendingUpdate.nodeId;
    ReturnErrorOnFailure(StorePendingCerts(updated.fabricIndex, false));
    ReturnErrorOnFailure(Store(updated));
    *current = updated;
    // Copied before the revert, which resets the pending data. Delegates are called after it and
    // so see the table with nothing pending.
    const FabricIndex index = updated.fabricIndex;
    RevertPendingFabricData();
    for (Delegate *d = mDelegates; d != nullptr; d = d->next) d->OnFabricUpdated(*this, index);
    return CHIP_NO_ERROR;
  }
  VerifyOrReturnError(mCount < kMaxFabrics, CHIP_ERROR_INCORRECT_STATE);
  // The index list is written last on purpose: if the work stops before that, the new records are
  // not in the list and Init() ignores them.
  ReturnErrorOnFailure(StorePendingCerts(mPending.fabricIndex, true));
  ReturnErrorOnFailure(Store(mPending));
  // The entry must be in the table first because StoreIndexList() builds the list from mFabrics.
  // If that fails, the count is taken back and the pending data stays, so the commit can be
  // repeated or reverted.
  mFabrics[mCount++] = mPending;
  const CHIP_ERROR err = StoreIndexList();
  if (err != CHIP_NO_ERROR) {
    --mCount;
    return err;
  }
  const FabricIndex index = mPending.fabricIndex;
  // The key pair is not kept: this node has no CASE keys to store.
  RevertPendingFabricData();
  for (Delegate *d = mDelegates; d != nullptr; d = d->next) d->OnFabricCommitted(*this, index);
  return CHIP_NO_ERROR;
}

// Drops everything that is pending and touches neither storage nor the committed entries. It also
// serves as the cleanup after a successful commit.
void FabricTable::RevertPendingFabricData() {
  mPending = FabricInfo();
  mPendingUpdate = FabricInfo();
  mPendingRootValid = false;
  if (mPendingKeyValid) mPendingKey.Clear();
  mPendingKeyValid = false;
  Platform::MemoryFree(mPendingCerts);
  mPendingCerts = nullptr;
}

CHIP_ERROR FabricTable::FetchCert(FabricIndex index, CertKind kind, MutableByteSpan &out) const {
  VerifyOrReturnError(index != kUndefinedFabricIndex, CHIP_ERROR_NOT_FOUND);
  // What is pending wins: the new fabric's certificates, or the update's
  // node and intermediate ones.
  const bool pendingNew = HasPendingFabric() && mPending.fabricIndex == index;
  // An update has no root of its own, so a request for the root goes on to the stored one.
  const bool pendingUpdate = HasPendingUpdate() && mPendingUpdate.fabricIndex == index && kind != kRoot;
  if ((pendingNew || pendingUpdate) && mPendingCerts != nullptr) {
    const uint16_t length = mPendingCerts->length[kind];
    VerifyOrReturnError(length <= out.size(), CHIP_ERROR_BUFFER_TOO_SMALL);
    if (length > 0) memcpy(out.data(), mPendingCerts->data[kind], length);
    out.reduce_size(length);
    return CHIP_NO_ERROR;
  }
  // Storage is read only for an index that is in the table, so records left behind under an unused
  // index are not returned.
  bool committed = false;
  for (uint8_t n = 0; n < mCount; ++n) committed = committed || mFabrics[n].fabricIndex == index;
  VerifyOrReturnError(committed && mStorage != nullptr, CHIP_ERROR_NOT_FOUND);
  char key[kKeySize];
  FabricKey(key, index, kCertKeyLetter[kind]);
  // The storage interface takes a 16-bit size. A plain cast would turn a buffer of 65536 bytes
  // into 0, so larger sizes are capped at 65535.
  uint16_t size = static_cast<uint16_t>(out.size() > 0xFFFF ? 0xFFFF : out.size());
  const CHIP_ERROR err = mStorage->SyncGetKeyValue(key, out.data(), size);
  // A fabric without an intermediate is normal and gives an empty result with success. A missing
  // root or node certificate is reported as not found.
  if (err == CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND && kind == kIcac) {
    out.reduce_size(0);
    return CHIP_NO_ERROR;
  }
  VerifyOrReturnError(err != CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND, CHIP_ERROR_NOT_FOUND);
  ReturnErrorOnFailure(err);
  out.reduce_size(size);
  return CHIP_NO_ERROR;
}

// Serves the root between AddNewPendingTrustedRootCert() and the new fabric, while there is no
// fabric index to ask FetchRootCert() for.
CHIP_ERROR FabricTable::FetchPendingTrustedRootCert(MutableByteSpan &out) const {
  VerifyOrReturnError(mPendingRootValid && mPendingCerts != nullptr, CHIP_ERROR_NOT_FOUND);
  const uint16_t length = mPendingCerts->length[kRoot];
  VerifyOrReturnError(length <= out.size(), CHIP_ERROR_BUFFER_TOO_SMALL);
  memcpy(out.data(), mPendingCerts->data[kRoot], length);
  out.reduce_size(length);
  return CHIP_NO_ERROR;
}

CHIP_ERROR FabricTable::FetchRootCert(FabricIndex index, MutableByteSpan &out) const {
  return FetchCert(index, kRoot, out);
}
CHIP_ERROR FabricTable::FetchNOCCert(FabricIndex index, MutableByteSpan &out) const {
  return FetchCert(index, kNoc, out);
}
CHIP_ERROR FabricTable::FetchICACert(FabricIndex index, MutableByteSpan &out) const {
  return FetchCert(index, kIcac, out);
}

CHIP_ERROR FabricTable::SetFabricLabel(FabricIndex index, const CharSpan &label) {
  VerifyOrReturnError(label.size() <= FabricInfo::kLabelMaxLength, CHIP_ERROR_INVALID_ARGUMENT);
  FabricInfo *info = const_cast<FabricInfo *>(FindFabricWithIndex(index));
  VerifyOrReturnError(info != nullptr, CHIP_ERROR_NOT_FOUND);
  memcpy(info->label, label.data(), label.size());
  info->label[label.size()] = 0;
  // A pending fabric has no stored record yet. Its label stays in memory, is written by the commit
  // and is lost on a revert; delegates are not told.
  if (info == &mPending) return CHIP_NO_ERROR;
  ReturnErrorOnFailure(Store(*info));
  for (Delegate *d = mDelegates; d != nullptr; d = d->next) d->OnFabricUpdated(*this, index);
  return CHIP_NO_ERROR;
}

// Removes a committed fabric; a new one that is still pending is not found here and is dropped by
// a revert instead.
CHIP_ERROR FabricTable::Delete(FabricIndex index) {
  uint8_t at = 0;
  while (at < mCount && mFabrics[at].fabricIndex != index) ++at;
  VerifyOrReturnError(index != kUndefinedFabricIndex && at < mCount, CHIP_ERROR_NOT_FOUND);
  if (HasPendingUpdate() && mPendingUpdate.fabricIndex == index) RevertPendingFabricData();
  // Called while the entry is still in the table, so delegates can look up the fabric one last
  // time. OnFabricRemoved() comes after it has gone.
  for (Delegate *d = mDelegates; d != nullptr; d = d->next) d->FabricWillBeRemoved(*this, index);
  // Closes the gap and keeps the order: deleting 2 from 1, 2, 3 leaves 1, 3, and the freed last
  // slot is cleared.
  for (uint8_t n = at; n + 1 < mCount; ++n) mFabrics[n] = mFabrics[n + 1];
  mFabrics[--mCount] = FabricInfo();
  for (char kind : {'m', 'r', 'n', 'i'}) {
    char key[kKeySize];
    FabricKey(key, index, kind);
    (void)mStorage->SyncDeleteKeyValue(key);
  }
  // The result is held back until the delegates have been told, since the fabric has left the
  // table even if the list could not be written.
  const CHIP_ERROR err = StoreIndexList();
  for (Delegate *d = mDelegates; d != nullptr; d = d->next) d->OnFabricRemoved(*this, index);
  return err;
}

// Deletes from the end, so no entries have to be shifted. The loop ends even when storage fails,
// because Delete() lowers mCount before it writes anything.
void FabricTable::DeleteAllFabrics() {
  RevertPendingFabricData();
  while (mCount > 0) (void)Delete(mFabrics[mCount - 1].fabricIndex);
}

}  // namespace chip
