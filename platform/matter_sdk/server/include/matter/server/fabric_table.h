// The fabric table: the fabrics this node has joined, each with its index,
// node id, fabric id, the administrator's vendor id, the root's public key
// and a label, kept in the server's storage ("f/<index>/m" per fabric and
// "g/fidx" for the list of indexes).
//
// Commissioning adds a fabric in two steps under the fail-safe: a pending
// root and operational key pair, then the pending fabric of the node's
// certificate; CommitPendingFabricData stores it, RevertPendingFabricData
// (the fail-safe expiring) forgets it. The operational private key stays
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

class FabricTable {
 public:
  static constexpr uint8_t kMaxFabrics = 5;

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
  // The root certificate of the pending fabric (0x03 when one is pending).
  CHIP_ERROR AddNewPendingTrustedRootCert(const ByteSpan &rcac);
  bool HasPendingRootCert() const { return mPendingRootValid; }
  // The pending fabric of the node certificate `noc`: its public key must
  // be the pending key pair's (0x14 otherwise), its node id operational
  // (0x8F otherwise); 0x0B when the table is full, 0x03 without a pending
  // root and key or with a fabric pending already.
  CHIP_ERROR AddNewPendingFabric(const ByteSpan &noc, VendorId vendorId, FabricIndex *outIndex);
  bool HasPendingFabric() const { return mPending.fabricIndex != kUndefinedFabricIndex; }
  FabricIndex PendingFabricIndex() const { return mPending.fabricIndex; }
  // Stores the pending fabric; 0x03 without one.
  CHIP_ERROR CommitPendingFabricData();
  // Forgets the pending fabric, root and key pair.
  void RevertPendingFabricData();

  // 0x2F for a label over 32 bytes, 0x33 for an unknown fabric.
  CHIP_ERROR SetFabricLabel(FabricIndex index, const CharSpan &label);
  // Removes a committed fabric from RAM and storage; 0x33 when unknown.
  CHIP_ERROR Delete(FabricIndex index);
  // Removes every fabric (factory reset).
  void DeleteAllFabrics();

 private:
  CHIP_ERROR Store(const FabricInfo &info);
  CHIP_ERROR StoreIndexList();
  FabricIndex NextFreeIndex() const;

  PersistentStorageDelegate *mStorage = nullptr;
  FabricInfo mFabrics[kMaxFabrics];
  uint8_t mCount = 0;
  FabricInfo mPending;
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
