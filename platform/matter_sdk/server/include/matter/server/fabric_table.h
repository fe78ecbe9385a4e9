// The fabric table: the fabrics this node has joined, each with its index,
// node id, fabric id, the administrator's vendor id, the root's public key
// and a label, kept in the server's storage ("f/<index>/m" per fabric and
// "g/fidx" for the list of indexes), and its certificates as received:
// the root ("f/<index>/r"), the node's ("f/<index>/n") and the optional
// intermediate ("f/<index>/i"). The certificates are read from storage
// when asked for, so RAM holds only the fields above.
//
// Commissioning adds a fabric in two steps under the fail-safe: a pending
// root and operational key pair, then the pending fabric of the node's
// certificate; CommitPendingFabricData stores it, RevertPendingFabricData
// (the fail-safe expiring) forgets it. An update replaces a committed
// fabric's node certificate the same way: a pending key pair, then the
// pending update, committed or reverted. The certificates of what is
// pending live on the heap until then. The operational private key stays
// in RAM: this node keeps no CASE keys across a restart.
//
// Delegates hear of removals and commits, newest first.
//
// Loop thread only (or under the stack lock); NOT thread-safe, NOT
// interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/ids.h"
#include "matter/core/span.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/device_layer/persistent_storage_delegate.h"

namespace chip {

using FabricId = uint64_t;

struct FabricInfo {
  static constexpr size_t kLabelMaxLength = 32;

  FabricIndex fabricIndex = kUndefinedFabricIndex;
  NodeId nodeId = kUndefinedNodeId;
  FabricId fabricId = 0;
  VendorId vendorId = 0;
  uint8_t rootPublicKey[Crypto::kP256_PublicKey_Length] = {0};
  char label[kLabelMaxLength + 1] = {0};
};

struct OperationalCertFields;

class FabricTable {
 public:
  static constexpr uint8_t kMaxFabrics = 5;
  // The largest certificate taken (the Matter TLV form's limit).
  static constexpr size_t kMaxCertLength = 400;

  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void FabricWillBeRemoved(const FabricTable &, FabricIndex) {}
    virtual void OnFabricRemoved(const FabricTable &, FabricIndex) {}
    virtual void OnFabricCommitted(const FabricTable &, FabricIndex) {}
    virtual void OnFabricUpdated(const FabricTable &, FabricIndex) {}
    Delegate *next = nullptr;
  };

  // Loads the stored fabrics. A record that does not parse is skipped.
  CHIP_ERROR Init(PersistentStorageDelegate *storage);
  // 0x1A when it is added already.
  CHIP_ERROR AddFabricDelegate(Delegate *delegate);
  void RemoveFabricDelegate(Delegate *delegate);

  // Committed fabrics (the pending one does not count).
  uint8_t FabricCount() const;
  // A committed or the pending fabric; null when none has the index.
  const FabricInfo *FindFabricWithIndex(FabricIndex index) const;
  // The `n`-th committed fabric; null past the end.
  const FabricInfo *FabricAt(size_t n) const;

  // A new operational key pair for the pending fabric and its DER
  // certificate-signing request into `csr` (cut to it).
  CHIP_ERROR AllocatePendingOperationalKey(MutableByteSpan &csr);
  bool HasPendingOperationalKey() const { return mPendingKeyValid; }
  // The root certificate of the pending fabric (0x03 when one is pending,
  // 0x2F when it is malformed or over kMaxCertLength, 0x0B without heap).
  CHIP_ERROR AddNewPendingTrustedRootCert(const ByteSpan &rcac);
  bool HasPendingRootCert() const { return mPendingRootValid; }
  // The pending fabric of the node certificate `noc` (and the optional
  // intermediate `icac`, empty for none): its public key must be the
  // pending key pair's (0x14 otherwise), its node id operational and its
  // fabric id non-zero (0x8F otherwise); 0x0B when the table is full,
  // 0x03 without a pending root and key or with something pending
  // already, 0x2F for a malformed or oversized certificate.
  CHIP_ERROR AddNewPendingFabric(const ByteSpan &noc, const ByteSpan &icac, VendorId vendorId,
                                 FabricIndex *outIndex);
  bool HasPendingFabric() const { return mPending.fabricIndex != kUndefinedFabricIndex; }
  FabricIndex PendingFabricIndex() const { return mPending.fabricIndex; }
  // A new node certificate for the committed fabric `index`: the same
  // checks as a new fabric, and its fabric id must be the fabric's (0x2F
  // otherwise); 0x33 for an unknown fabric; 0x03 without a pending key
  // pair or with something pending already. The root stays.
  CHIP_ERROR UpdatePendingFabric(FabricIndex index, const ByteSpan &noc, const ByteSpan &icac);
  bool HasPendingUpdate() const { return mPendingUpdate.fabricIndex != kUndefinedFabricIndex; }
  // The fabric as the pending update makes it; null without one.
  const FabricInfo *PendingUpdate() const { return HasPendingUpdate() ? &mPendingUpdate : nullptr; }
  // Stores the pending fabric or update; 0x03 without one.
  CHIP_ERROR CommitPendingFabricData();
  // Forgets the pending fabric or update, root and key pair.
  void RevertPendingFabricData();

  // The certificates of a committed fabric, or of the pending fabric or
  // update (whose own certificates then win), into `out` (cut to the
  // certificate). 0x33 for an unknown fabric or a certificate not held,
  // 0x19 when `out` is too small; a fabric without an intermediate gives
  // an empty ICAC.
  CHIP_ERROR FetchRootCert(FabricIndex index, MutableByteSpan &out) const;
  CHIP_ERROR FetchNOCCert(FabricIndex index, MutableByteSpan &out) const;
  CHIP_ERROR FetchICACert(FabricIndex index, MutableByteSpan &out) const;
  // The root certificate added for the fabric being commissioned; 0x33
  // without one.
  CHIP_ERROR FetchPendingTrustedRootCert(MutableByteSpan &out) const;

  // 0x2F for a label over 32 bytes, 0x33 for an unknown fabric.
  CHIP_ERROR SetFabricLabel(FabricIndex index, const CharSpan &label);
  // Removes a committed fabric from RAM and storage; 0x33 when unknown.
  CHIP_ERROR Delete(FabricIndex index);
  // Removes every fabric (factory reset).
  void DeleteAllFabrics();

 private:
  // The certificates received for what is pending (lengths 0: none).
  struct PendingCerts {
    uint16_t length[3];
    uint8_t data[3][kMaxCertLength];
  };
  enum CertKind : uint8_t { kRoot = 0, kNoc = 1, kIcac = 2 };

  CHIP_ERROR Store(const FabricInfo &info);
  CHIP_ERROR StoreIndexList();
  FabricIndex NextFreeIndex() const;
  CHIP_ERROR KeepPendingCert(CertKind kind, const ByteSpan &cert);
  CHIP_ERROR StorePendingCerts(FabricIndex index, bool withRoot);
  CHIP_ERROR FetchCert(FabricIndex index, CertKind kind, MutableByteSpan &out) const;
  // The checks of a new node certificate against the pending key pair.
  CHIP_ERROR CheckNodeCert(const ByteSpan &noc, const ByteSpan &icac, OperationalCertFields &fields) const;

  PersistentStorageDelegate *mStorage = nullptr;
  FabricInfo mFabrics[kMaxFabrics];
  uint8_t mCount = 0;
  FabricInfo mPending;
  FabricInfo mPendingUpdate;
  PendingCerts *mPendingCerts = nullptr;
  bool mPendingRootValid = false;
  bool mPendingKeyValid = false;
  Crypto::P256Keypair mPendingKey;
  Delegate *mDelegates = nullptr;
};

// The fields of a Matter operational certificate (Matter TLV form) this
// node reads: node id (subject tag 17), fabric id (tag 21) and the public
// key (tag 9). 0x2F when one is missing or malformed.
struct OperationalCertFields {
  NodeId nodeId = kUndefinedNodeId;
  FabricId fabricId = 0;
  uint8_t publicKey[Crypto::kP256_PublicKey_Length] = {0};
  bool hasNodeId = false;
  bool hasFabricId = false;
};
CHIP_ERROR ExtractOperationalCertFields(const ByteSpan &cert, OperationalCertFields &fields);
// Whether `node` is an operational node id (1 to 0xFFFFFFEFFFFFFFFF).
inline bool IsOperationalNodeId(NodeId node) { return node != 0 && node <= 0xFFFFFFEFFFFFFFFFull; }

}  // namespace chip
