// The fabric table on the key-value store: a fabric's certificates are
// stored when it is committed, read back by a table started again on the
// same storage (what a reboot does), replaced by a committed update (an
// intermediate the update does not carry goes), left alone by a reverted
// one, and erased with the fabric; what is pending lives on the heap only
// until then.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "matter/crypto/crypto_pal.h"
#include "matter/device_layer/key_value_store_manager.h"
#include "matter/device_layer/persistent_storage_delegate.h"
#include "matter/server/fabric_table.h"
#include "matter/tlv/tlv.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "tinycrypt/ecc.h"

namespace {

using Bytes = std::vector<uint8_t>;

int test_rng(uint8_t *dest, unsigned size) {
  return chip::Crypto::DRBG_get_bytes(dest, size) == CHIP_NO_ERROR ? int(size) : 0;
}

// A Matter TLV certificate with the fields the table reads.
Bytes certificate(const Bytes &public_key, chip::NodeId node, uint64_t fabric) {
  Bytes out(256);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  chip::TLV::TLVType outer, subject;
  EXPECT_EQ(writer.StartContainer(chip::TLV::AnonymousTag(), chip::TLV::kTLVType_Structure, outer), CHIP_NO_ERROR);
  EXPECT_EQ(writer.StartContainer(chip::TLV::ContextTag(6), chip::TLV::kTLVType_List, subject), CHIP_NO_ERROR);
  if (node != 0) {
    EXPECT_EQ(writer.Put(chip::TLV::ContextTag(17), node), CHIP_NO_ERROR);
  }
  EXPECT_EQ(writer.Put(chip::TLV::ContextTag(21), fabric), CHIP_NO_ERROR);
  EXPECT_EQ(writer.EndContainer(subject), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Put(chip::TLV::ContextTag(9), chip::ByteSpan(public_key.data(), public_key.size())), CHIP_NO_ERROR);
  EXPECT_EQ(writer.EndContainer(outer), CHIP_NO_ERROR);
  EXPECT_EQ(writer.Finalize(), CHIP_NO_ERROR);
  out.resize(writer.GetLengthWritten());
  return out;
}

// The pending key pair's public key, from its request (the BIT STRING of
// 66 bytes holding 0x04 and the coordinates).
Bytes pending_key(chip::FabricTable &table) {
  uint8_t buffer[256];
  chip::MutableByteSpan csr(buffer);
  EXPECT_EQ(table.AllocatePendingOperationalKey(csr), CHIP_NO_ERROR);
  static const uint8_t kPrefix[] = {0x03, 0x42, 0x00, 0x04};
  for (size_t at = 0; at + sizeof kPrefix + 64 <= csr.size(); ++at) {
    if (memcmp(csr.data() + at, kPrefix, sizeof kPrefix) == 0) return Bytes(csr.data() + at + 3, csr.data() + at + 68);
  }
  ADD_FAILURE() << "no key in the request";
  return {};
}

enum class Cert { kRoot, kNoc, kIcac };

// A certificate of the fabric as the table gives it ("missing" for 0x33).
Bytes fetch(const chip::FabricTable &table, chip::FabricIndex index, Cert which) {
  uint8_t buffer[chip::FabricTable::kMaxCertLength];
  chip::MutableByteSpan out(buffer);
  const CHIP_ERROR err = which == Cert::kRoot  ? table.FetchRootCert(index, out)
                         : which == Cert::kNoc ? table.FetchNOCCert(index, out)
                                               : table.FetchICACert(index, out);
  if (err == CHIP_ERROR_NOT_FOUND) return Bytes{'m', 'i', 's', 's', 'i', 'n', 'g'};
  EXPECT_EQ(err, CHIP_NO_ERROR);
  return Bytes(out.data(), out.data() + out.size());
}

bool stored(chip::PersistentStorageDelegate &storage, const char *key) {
  uint8_t buffer[chip::FabricTable::kMaxCertLength];
  uint16_t size = sizeof buffer;
  return storage.SyncGetKeyValue(key, buffer, size) != CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND;
}

TEST(FabricTable, CertificatesAreStoredUpdatedAndErasedWithTheirFabric) {
  auto out = matter_test::run([] {
    matter_test::start_loop();
    ASSERT_EQ(matter_test::start_storage(), 0u);
    uECC_set_rng(test_rng);
    // The generator's first draw sets up what lasts for the run.
    matter_test::on_loop([] {
      chip::Crypto::P256Keypair warm;
      ASSERT_EQ(warm.Initialize(chip::Crypto::ECPKeyTarget::ECDSA), CHIP_NO_ERROR);
    });
    matter_test::mark_heap();
    matter_test::on_loop([] {
      auto *storage = new chip::KvsPersistentStorageDelegate();
      ASSERT_EQ(storage->Init(&chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr()), CHIP_NO_ERROR);
      Bytes root_key(65, 0x11), icac_key(65, 0x22);
      root_key[0] = icac_key[0] = 0x04;
      const Bytes rcac = certificate(root_key, 0, 7), icac = certificate(icac_key, 0, 7);

      auto *table = new chip::FabricTable();
      ASSERT_EQ(table->Init(storage), CHIP_NO_ERROR);
      const Bytes noc = certificate(pending_key(*table), 0x1234, 7);
      chip::FabricIndex index = chip::kUndefinedFabricIndex;
      ASSERT_EQ(table->AddNewPendingTrustedRootCert(chip::ByteSpan(rcac.data(), rcac.size())), CHIP_NO_ERROR);
      ASSERT_EQ(table->AddNewPendingFabric(chip::ByteSpan(noc.data(), noc.size()), chip::ByteSpan(icac.data(), icac.size()),
                                           0xFFF1, &index),
                CHIP_NO_ERROR);
      // Pending: served from the heap, nothing stored yet.
      EXPECT_EQ(fetch(*table, index, Cert::kNoc), noc);
      EXPECT_FALSE(stored(*storage, "f/1/n"));
      ASSERT_EQ(table->CommitPendingFabricData(), CHIP_NO_ERROR);
      delete table;

      // A table started again on the same storage.
      table = new chip::FabricTable();
      ASSERT_EQ(table->Init(storage), CHIP_NO_ERROR);
      ASSERT_EQ(table->FabricCount(), 1u);
      EXPECT_EQ(fetch(*table, index, Cert::kRoot), rcac);
      EXPECT_EQ(fetch(*table, index, Cert::kNoc), noc);
      EXPECT_EQ(fetch(*table, index, Cert::kIcac), icac);
      EXPECT_EQ(fetch(*table, 2, Cert::kRoot), (Bytes{'m', 'i', 's', 's', 'i', 'n', 'g'}));
      uint8_t small[8];
      chip::MutableByteSpan too_small(small);
      EXPECT_EQ(table->FetchNOCCert(index, too_small), CHIP_ERROR_BUFFER_TOO_SMALL);

      // An update to another fabric id or over the limit is refused; a
      // reverted one leaves the stored certificates.
      Bytes key = pending_key(*table);
      const Bytes other_fabric = certificate(key, 0x99, 8);
      EXPECT_EQ(table->UpdatePendingFabric(index, chip::ByteSpan(other_fabric.data(), other_fabric.size()), {}),
                CHIP_ERROR_INVALID_ARGUMENT);
      const Bytes oversized(chip::FabricTable::kMaxCertLength + 1, 0x15);
      EXPECT_EQ(table->UpdatePendingFabric(index, chip::ByteSpan(oversized.data(), oversized.size()), {}),
                CHIP_ERROR_INVALID_ARGUMENT);
      const Bytes reverted = certificate(key, 0x99, 7);
      ASSERT_EQ(table->UpdatePendingFabric(index, chip::ByteSpan(reverted.data(), reverted.size()), {}), CHIP_NO_ERROR);
      EXPECT_EQ(table->PendingUpdate()->nodeId, 0x99u);
      EXPECT_EQ(table->FabricAt(0)->nodeId, 0x1234u);
      EXPECT_EQ(fetch(*table, index, Cert::kNoc), reverted);
      EXPECT_EQ(fetch(*table, index, Cert::kIcac), Bytes{});
      table->RevertPendingFabricData();
      EXPECT_EQ(fetch(*table, index, Cert::kNoc), noc);
      EXPECT_EQ(fetch(*table, index, Cert::kIcac), icac);

      // A committed update without an intermediate.
      key = pending_key(*table);
      const Bytes updated = certificate(key, 0x5678, 7);
      ASSERT_EQ(table->UpdatePendingFabric(index, chip::ByteSpan(updated.data(), updated.size()), {}), CHIP_NO_ERROR);
      ASSERT_EQ(table->CommitPendingFabricData(), CHIP_NO_ERROR);
      delete table;
      table = new chip::FabricTable();
      ASSERT_EQ(table->Init(storage), CHIP_NO_ERROR);
      EXPECT_EQ(table->FabricAt(0)->nodeId, 0x5678u);
      EXPECT_EQ(fetch(*table, index, Cert::kRoot), rcac);
      EXPECT_EQ(fetch(*table, index, Cert::kNoc), updated);
      EXPECT_EQ(fetch(*table, index, Cert::kIcac), Bytes{});
      EXPECT_FALSE(stored(*storage, "f/1/i"));

      ASSERT_EQ(table->Delete(index), CHIP_NO_ERROR);
      for (const char *k : {"f/1/m", "f/1/r", "f/1/n", "f/1/i", "g/fidx"}) {
        EXPECT_FALSE(stored(*storage, k)) << k;
      }
      delete table;
      delete storage;
    });
  });
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

}  // namespace
