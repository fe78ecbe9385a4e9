// The key store: slot format, lookups, duplicates, access mode, bounds,
// damage and wipes, checked against the bytes in the chip flash.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto_fixture.h"
#include "nwp_sim.h"

namespace {

using crypto_test::Bytes;

// A plain number to compare with the partition field of a slot address.
constexpr uint32_t kMain = VunoHalCryptoPartitionMain;

// The standard CRC-32, bit by bit, independent of the firmware's table.
uint32_t reference_crc(uint32_t crc, const uint8_t *data, size_t size) {
  // Inverting on entry undoes the inversion of the previous result, so calls can be chained: the
  // CRC of a header passed in with the data gives the CRC of both as one block. A chain starts
  // with 0.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The bracket is all ones when the lowest bit is set and zero otherwise, so the polynomial is
    // applied only for a 1 bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Reads the chip flash past the key store, so a mistake that the store makes both when writing and
// when reading still shows.
Bytes chip_bytes(uint32_t nwp_address, uint32_t length) {
  Bytes out(length);
  EXPECT_EQ(crypto_test::flash().read(crypto_test::nwp_to_chip(nwp_address), out.data(), length), FlashStatus::Ok);
  return out;
}

// Little-endian. The top byte is widened before its shift, because 0x80 or more shifted by 24 does
// not fit an int.
uint32_t le32(const Bytes &b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Stores a key of length equal bytes and frees it whatever the status, so callers own nothing
// afterwards. The fill value lets a later read tell which key was stored.
VunoHalCryptoStatus store(uint32_t type, size_t length, uint8_t fill, VunoHalCryptoPartition partition, uint32_t id,
                          VunoHalCryptoKeySlot *slot = nullptr) {
  VunoHalCryptoKey *key = crypto_test::make_key(type, Bytes(length, fill));
  const VunoHalCryptoStatus status = vuno_hal_crypto_storage_write_ex(key, partition, id, slot);
  vuno_hal_crypto_key_free(key);
  return status;
}

// Reads one key and releases it again. Only a successful read yields a key to free; on any other
// status data keeps its old content.
VunoHalCryptoStatus lookup(VunoHalCryptoPartition partition, uint32_t type, uint32_t id, Bytes *data = nullptr) {
  VunoHalCryptoKey *key = nullptr;
  const VunoHalCryptoStatus status = vuno_hal_crypto_storage_read(&key, partition, type, id);
  if (status == VunoHalCryptoStatusOk) {
    if (data != nullptr) data->assign(key->data, key->data + key->length);
    vuno_hal_crypto_key_free(key);
  }
  return status;
}

// Three keys of different sizes go into an empty partition. A slot is a 28-byte header followed by
// the key bytes, so the second one starts at 28 + 32 = 60. The first two share the id 0x11 and are
// both accepted because their types differ.
TEST(KeyStore, SlotsAreLaidOutBackToBackWithMagicAndCrc) {
  auto out = crypto_test::run([] {
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 8, 0x11), VunoHalCryptoStatusNotFound);
    VunoHalCryptoKeySlot first, second;
    ASSERT_EQ(store(8, 32, 0xA1, VunoHalCryptoPartitionMain, 0x11, &first), VunoHalCryptoStatusOk);
    ASSERT_EQ(store(10, 65, 0x04, VunoHalCryptoPartitionMain, 0x11, &second), VunoHalCryptoStatusOk);
    EXPECT_EQ(first.address.offset, 0u);
    EXPECT_EQ(second.address.offset, 60u);
    VunoHalCryptoKeySlot third;
    ASSERT_EQ(store(2, 32, 0x33, VunoHalCryptoPartitionMain, 5, &third), VunoHalCryptoStatusOk);
    EXPECT_EQ(third.address.offset, 153u);  // 28 + 32 + 28 + 65
    EXPECT_EQ(third.address.partition, kMain);
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);

  // The Main partition begins at NWP address 0, so an offset within it is also the NWP address.
  const Bytes slot = chip_bytes(60, 28 + 65);
  EXPECT_EQ(Bytes(slot.begin(), slot.begin() + 4), (Bytes{0x4F, 0x56, 0x41, 0x54}));  // "TAVO" big-endian
  EXPECT_EQ(slot[4], 0xFF);
  EXPECT_EQ(slot[5], 0xFF);
  // The key size takes two bytes at 6, the type is at 8, the id at 16 and the CRC at 24.
  EXPECT_EQ(slot[6] | (slot[7] << 8), 65);
  EXPECT_EQ(le32(slot, 8), 10u);
  EXPECT_EQ(le32(slot, 12), 0u);
  EXPECT_EQ(le32(slot, 16), 0x11u);
  EXPECT_EQ(le32(slot, 20), 0xFFFFFFFFu);
  // The CRC covers the first 24 header bytes and a full block of 996, in which zeros follow the 65
  // key bytes. Those zeros count for the CRC but are not stored.
  Bytes block(996, 0);
  std::memcpy(block.data(), slot.data() + 28, 65);
  EXPECT_EQ(le32(slot, 24), reference_crc(reference_crc(0, slot.data(), 24), block.data(), 996));
  EXPECT_EQ(Bytes(slot.begin() + 28, slot.end()), Bytes(65, 0x04));
  EXPECT_EQ(chip_bytes(153 + 28 + 32, 4), Bytes(4, 0xFF));  // erased space follows, nothing padded
}

// Stores keys of the largest, a small and the smallest size, then finds them by type and id and by
// walking the partition.
TEST(KeyStore, LookupsIterationAndTheLargestKey) {
  auto out = crypto_test::run([] {
    ASSERT_EQ(store(12, 996, 0x5C, VunoHalCryptoPartitionMain, 1), VunoHalCryptoStatusOk);
    ASSERT_EQ(store(12, 10, 0x01, VunoHalCryptoPartitionMain, 2), VunoHalCryptoStatusOk);
    // A key without data is valid and takes up just its header.
    ASSERT_EQ(store(14, 0, 0, VunoHalCryptoPartitionMain, 3), VunoHalCryptoStatusOk);
    Bytes data;
    ASSERT_EQ(lookup(VunoHalCryptoPartitionMain, 12, 1, &data), VunoHalCryptoStatusOk);
    EXPECT_EQ(data, Bytes(996, 0x5C));
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 14, 3, &data), VunoHalCryptoStatusOk);
    // data still held the 996 bytes of the lookup before, so being empty proves that this one
    // replaced them.
    EXPECT_TRUE(data.empty());
    // Id 3 exists, but under type 14. The next check has the right type and id in the wrong
    // partition.
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 12, 3), VunoHalCryptoStatusNotFound);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionUser, 12, 1), VunoHalCryptoStatusNotFound);

    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot slot;
    ASSERT_EQ(vuno_hal_crypto_storage_read_ex(&key, &slot, VunoHalCryptoPartitionMain, 12, 2), VunoHalCryptoStatusOk);
    // The first slot takes 28 + 996 = 1024 bytes.
    EXPECT_EQ(slot.address.offset, 1024u);
    EXPECT_EQ(slot.header.size, 10);
    EXPECT_EQ(key->type, 12u);
    EXPECT_EQ(key->length, 10);
    vuno_hal_crypto_key_free(key);

    // The iterator returns slots in the order they were written, whatever their type. The caller
    // owns each key it hands out.
    VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(VunoHalCryptoPartitionMain);
    const uint32_t kIds[] = {1, 2, 3};
    for (uint32_t id : kIds) {
      ASSERT_EQ(vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot), VunoHalCryptoStatusOk);
      EXPECT_EQ(slot.header.id, id);
      vuno_hal_crypto_key_free(key);
    }
    // The erased header after the last slot ends the walk. The iterator stays on it, behind slots
    // of 1024, 38 and 28 bytes.
    EXPECT_EQ(vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot), VunoHalCryptoStatusNotFound);
    EXPECT_EQ(iter.address.offset, 1024u + 38u + 28u);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // The largest key's CRC covers its header's 24 bytes and exactly its 996.
  const Bytes slot = chip_bytes(0, 28 + 996);
  // No zero block is needed here, because the key fills all 996 bytes itself.
  EXPECT_EQ(le32(slot, 24), reference_crc(reference_crc(0, slot.data(), 24), slot.data() + 28, 996));
}

// A key counts as a duplicate when partition, type and id all match; its data plays no part.
// Changing only the partition or only the id makes it a new key.
TEST(KeyStore, DuplicatesAreJudgedPerPartition) {
  auto out = crypto_test::run([] {
    ASSERT_EQ(store(8, 32, 1, VunoHalCryptoPartitionMain, 0x11), VunoHalCryptoStatusOk);
    EXPECT_EQ(store(8, 32, 2, VunoHalCryptoPartitionMain, 0x11), VunoHalCryptoStatusDuplicate);
    EXPECT_EQ(store(8, 32, 2, VunoHalCryptoPartitionUser, 0x11), VunoHalCryptoStatusOk);
    EXPECT_EQ(store(8, 32, 2, VunoHalCryptoPartitionMain, 0x12), VunoHalCryptoStatusOk);
    Bytes data;
    ASSERT_EQ(lookup(VunoHalCryptoPartitionMain, 8, 0x11, &data), VunoHalCryptoStatusOk);
    // The refused write had the fill value 2, so this shows that the first key was not replaced.
    EXPECT_EQ(data, Bytes(32, 1));
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("[E][VunoHalCryptoStorage] \033[0mKey with type 8 and id 0x00000011 already exists\r\n"),
            std::string::npos)
      << out.log;
}

// A state of the NVM counter with the access mode that it must give.
struct ModeCase {
  const char *name;
  crypto_test::NvmCounter counter;
  VunoHalCryptoStorageAccessMode mode;
};

// Only a counter that can be read and holds 0 makes the store read-only. A missing or unreadable
// counter and any other value leave it writable. The mode guards writes and wipes, but not reads.
TEST(KeyStore, AccessModeFollowsTheCounterAndGuardsWritesAndWipes) {
  static const ModeCase kCases[] = {
      {"no counter", {false, 0, false, false}, VunoHalCryptoStorageAccessModeReadWrite},
      {"unreadable", {true, 0, true, false}, VunoHalCryptoStorageAccessModeReadWrite},
      {"zero", {true, 0, false, false}, VunoHalCryptoStorageAccessModeReadOnly},
      {"one", {true, 1, false, false}, VunoHalCryptoStorageAccessModeReadWrite},
      {"five", {true, 5, false, false}, VunoHalCryptoStorageAccessModeReadWrite},
  };
  auto out = crypto_test::run([] {
    // Written before the first row, so that every row has a key to read in its mode.
    ASSERT_EQ(store(2, 32, 9, VunoHalCryptoPartitionUser, 1), VunoHalCryptoStatusOk);
    // Each write takes a new id, so none can be refused as a duplicate instead of for the mode.
    uint32_t id = 2;
    for (const ModeCase &c : kCases) {
      SCOPED_TRACE(c.name);
      // The counter changes while the firmware runs, and the new mode must apply from the next
      // call on.
      crypto_test::counter() = c.counter;
      EXPECT_EQ(vuno_hal_crypto_storage_get_access_mode(), c.mode);
      const bool writable = c.mode == VunoHalCryptoStorageAccessModeReadWrite;
      EXPECT_EQ(store(2, 32, 9, VunoHalCryptoPartitionUser, id++),
                writable ? VunoHalCryptoStatusOk : VunoHalCryptoStatusErrorAccess);
      EXPECT_EQ(lookup(VunoHalCryptoPartitionUser, 2, 1), VunoHalCryptoStatusOk);  // reads always work
      // Wipes are tried only where they must be refused. One that succeeded would erase the key
      // that later rows look up.
      if (!writable) {
        EXPECT_EQ(vuno_hal_crypto_storage_wipe(VunoHalCryptoPartitionUser), VunoHalCryptoStatusErrorAccess);
      }
    }
    crypto_test::counter() = {};
    EXPECT_EQ(vuno_hal_crypto_storage_set_access_mode(VunoHalCryptoStorageAccessModeReadOnly), VunoHalCryptoStatusOk);
    EXPECT_EQ(vuno_hal_crypto_storage_get_access_mode(), VunoHalCryptoStorageAccessModeReadOnly);
    // The counter now stands for read-only, and the attempt to lift that fails. Its value must
    // therefore still be 0 after the run.
    crypto_test::counter().write_fails = true;
    EXPECT_EQ(vuno_hal_crypto_storage_set_access_mode(VunoHalCryptoStorageAccessModeReadWrite),
              VunoHalCryptoStatusFail);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_EQ(out.counter.value, 0u);
  // A refused write or wipe logs nothing.
  EXPECT_EQ(out.log.find("[E]"), std::string::npos) << out.log;
}

// Works out the last usable byte of the User partition. The fourth slot would start at 3072; with
// 996 key bytes it would end at 4096, one more than the 4095 available, while 995 bytes end
// exactly there.
TEST(KeyStore, APartitionFillsUpToItsBound) {
  auto out = crypto_test::run([] {
    // Three slots of 1024 bytes leave 1023 bytes before the bound 0x4FFF.
    for (uint32_t id = 0; id < 3; ++id) ASSERT_EQ(store(12, 996, 1, VunoHalCryptoPartitionUser, id), VunoHalCryptoStatusOk);
    EXPECT_EQ(store(12, 996, 1, VunoHalCryptoPartitionUser, 3), VunoHalCryptoStatusStorageFull);
    VunoHalCryptoKeySlot slot;
    ASSERT_EQ(store(12, 995, 1, VunoHalCryptoPartitionUser, 4, &slot), VunoHalCryptoStatusOk);  // ends on the bound
    EXPECT_EQ(slot.address.offset, 3072u);
    // A much smaller key is refused too, since not even a header fits any more.
    EXPECT_EQ(store(2, 32, 1, VunoHalCryptoPartitionUser, 5), VunoHalCryptoStatusStorageFull);
    Bytes data;
    EXPECT_EQ(lookup(VunoHalCryptoPartitionUser, 12, 4, &data), VunoHalCryptoStatusOk);
    EXPECT_EQ(data.size(), 995u);

    VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(VunoHalCryptoPartitionUser);
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoStatus status;
    int count = 0;
    // A partition filled to its bound has no erased header to end the walk, so the iterator stops
    // with StorageFull. The lookup below reports NotFound for the same partition.
    while ((status = vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot)) == VunoHalCryptoStatusOk) {
      vuno_hal_crypto_key_free(key);
      ++count;
    }
    EXPECT_EQ(count, 4);
    EXPECT_EQ(status, VunoHalCryptoStatusStorageFull);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionUser, 12, 9), VunoHalCryptoStatusNotFound);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Key exceeds storage limits\r\n"), std::string::npos) << out.log;
  EXPECT_NE(out.log.find("No free space for key storage\r\n"), std::string::npos);
  // Programming NOR flash can only clear bits. No attempt to set one means that no write went over
  // bytes already in use.
  EXPECT_EQ(crypto_test::flash().bit_set_attempts(), 0u);
}

// Slots have no index and are reached one after another through their sizes. A slot whose CRC is
// wrong ends the walk, so the keys behind it are out of reach although they are intact.
TEST(KeyStore, ADamagedSlotHidesTheSlotsAfterIt) {
  auto out = crypto_test::run([] {
    ASSERT_EQ(store(2, 32, 1, VunoHalCryptoPartitionMain, 1), VunoHalCryptoStatusOk);
    ASSERT_EQ(store(2, 32, 2, VunoHalCryptoPartitionMain, 2), VunoHalCryptoStatusOk);
    ASSERT_EQ(store(2, 32, 3, VunoHalCryptoPartitionMain, 3), VunoHalCryptoStatusOk);
    // One data byte of the second slot loses its bits.
    const uint8_t zero = 0;
    // The sixth data byte of the second slot, which starts at 60 and has a 28-byte header. It goes
    // from 0x02 to 0x00, which needs no erase.
    ASSERT_EQ(crypto_test::flash().program(crypto_test::nwp_to_chip(60 + 28 + 5), &zero, 1), FlashStatus::Ok);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 1), VunoHalCryptoStatusOk);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 2), VunoHalCryptoStatusErrorCrc);
    // The status names the damage that stopped the search; NotFound would claim that the whole
    // partition had been looked through.
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 3), VunoHalCryptoStatusErrorCrc);
    VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(VunoHalCryptoPartitionMain);
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot slot;
    ASSERT_EQ(vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot), VunoHalCryptoStatusOk);
    vuno_hal_crypto_key_free(key);
    EXPECT_EQ(vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot), VunoHalCryptoStatusErrorCrc);
    EXPECT_EQ(iter.address.offset, 60u);  // a failed read does not advance
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Error: Key CRC32 mismatch for read key\r\n"), std::string::npos) << out.log;
}

// A new slot needs an erased header and an erased data area. The two halves of the test break one
// of these each, and the write has to fail instead of looking for a place further on.
TEST(KeyStore, AWriteStopsAtForeignDataOrUncleanFlash) {
  auto out = crypto_test::run([] {
    ASSERT_EQ(store(2, 32, 1, VunoHalCryptoPartitionMain, 1), VunoHalCryptoStatusOk);
    // Bytes behind the slot that are neither a header nor erased.
    const uint8_t foreign[4] = {0x12, 0x34, 0x56, 0x78};
    // Offset 60 is exactly where the next slot would go, behind 28 + 32 bytes.
    ASSERT_EQ(crypto_test::flash().program(crypto_test::nwp_to_chip(60), foreign, 4), FlashStatus::Ok);
    EXPECT_EQ(store(2, 32, 2, VunoHalCryptoPartitionMain, 2), VunoHalCryptoStatusFail);
    // Key 1 lies before the foreign bytes, so its lookup does not reach them.
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 1), VunoHalCryptoStatusOk);

    // An erased header position whose data area is not clean.
    const uint8_t dirty = 0x00;
    // The User partition starts at 0x4000. Byte 40 lies 12 bytes into the data area of its first
    // slot, so the header position itself still looks free.
    ASSERT_EQ(crypto_test::flash().program(crypto_test::nwp_to_chip(0x4000 + 40), &dirty, 1), FlashStatus::Ok);
    EXPECT_EQ(store(2, 32, 3, VunoHalCryptoPartitionUser, 3), VunoHalCryptoStatusFail);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Failed to find a clean place for key storage: 1\r\n"), std::string::npos) << out.log;
}

// Reads end at the first header that is not a slot; one that is not
// erased either hides what is behind it, and says so.
struct EndCase {
  const char *name;
  uint32_t offset;  // behind the one slot (at 60); a byte 0x12 written there
  bool warned;
};

// Runs the same steps for each place of the stray byte.
class KeyStoreEnd : public ::testing::TestWithParam<EndCase> {};

// A search that finds nothing ends with NotFound in both cases; the log alone tells whether
// something unreadable ended it. Looking up key 1 succeeds at the first slot and never gets to
// offset 60.
TEST_P(KeyStoreEnd, AHeaderThatIsNeitherASlotNorErasedIsNamed) {
  static EndCase param;
  param = GetParam();
  auto out = crypto_test::run([] {
    ASSERT_EQ(store(2, 32, 1, VunoHalCryptoPartitionMain, 1), VunoHalCryptoStatusOk);
    const uint8_t foreign = 0x12;
    ASSERT_EQ(crypto_test::flash().program(crypto_test::nwp_to_chip(param.offset), &foreign, 1), FlashStatus::Ok);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 2), VunoHalCryptoStatusNotFound);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 1), VunoHalCryptoStatusOk);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  const std::string line =
      "[W][VunoHalCryptoStorage] \033[0mSlot at 0x0003c is neither a key nor erased: the keys behind it are not read\r\n";
  // Compares the presence of the line with the flag, so an unwanted warning fails the test as
  // well. The 0x0003c in the line is offset 60.
  EXPECT_EQ(out.log.find(line) != std::string::npos, param.warned) << out.log;
}

// The two neighbouring bytes on either side of the header's end: 60 + 27 is its last byte, and 60
// + 28 the first byte behind it.
INSTANTIATE_TEST_SUITE_P(Cases, KeyStoreEnd,
                         ::testing::Values(EndCase{"InTheNextHeader", 60 + 27, true},
                                           EndCase{"BehindTheNextHeader", 60 + 28, false}),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return info.param.name; });

// Fails one read, one program and one erase in turn. All three give the same Fail status, so the
// log is needed to tell their causes apart.
TEST(KeyStore, FlashFailuresAreReportedWithTheSdkStatus) {
  auto out = crypto_test::run([] {
    nwp_sim_inject_fault(NwpCommand::FlashRead, SL_STATUS_FAIL);
    // The partition is empty, so without the fault this lookup would return NotFound.
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 1), VunoHalCryptoStatusFail);
    nwp_sim_inject_fault(NwpCommand::FlashProgram, SL_STATUS_TIMEOUT);
    EXPECT_EQ(store(2, 32, 1, VunoHalCryptoPartitionMain, 1), VunoHalCryptoStatusFail);
    nwp_sim_inject_fault(NwpCommand::FlashErase, SL_STATUS_TIMEOUT);
    EXPECT_EQ(vuno_hal_crypto_storage_wipe(VunoHalCryptoPartitionMain), VunoHalCryptoStatusFail);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Failed to read from NWP flash: 0x00000001\r\n"), std::string::npos) << out.log;
  EXPECT_NE(out.log.find("Failed to write to NWP flash: 0x00000007\r\n"), std::string::npos);
}

// A write the flash reports done but did not store as asked: the read-back
// catches it in the header (the first program) and in the data (the second).
class KeyStoreBadWrite : public ::testing::TestWithParam<uint32_t> {};

// FailWrite is kept apart from Fail, which the store returns when the flash itself reports an
// error. Here the flash reports success, and only reading the slot back shows the difference.
TEST_P(KeyStoreBadWrite, AWriteThatDidNotTakeIsFailWrite) {
  static uint32_t good_programs_first;
  good_programs_first = GetParam();
  auto out = crypto_test::run([] {
    // With 0 good programs first, the header is stored badly; with 1, the header is good and the
    // data is bad. This relies on the header being programmed before the data.
    crypto_test::flash().program_badly_next(1, good_programs_first);
    EXPECT_EQ(store(2, 32, 0x5A, VunoHalCryptoPartitionMain, 7), VunoHalCryptoStatusFailWrite);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Failed to write key\r\n"), std::string::npos) << out.log;
}

INSTANTIATE_TEST_SUITE_P(Programs, KeyStoreBadWrite, ::testing::Values(0u, 1u),
                         [](const auto &info) { return info.param == 0 ? "Header" : "Data"; });

// Both partitions hold a key of the same type and id, so the lookups after the wipe show which of
// them was erased.
TEST(KeyStore, AWipeErasesOnePartition) {
  auto out = crypto_test::run([] {
    ASSERT_EQ(store(2, 32, 1, VunoHalCryptoPartitionMain, 1), VunoHalCryptoStatusOk);
    ASSERT_EQ(store(2, 32, 1, VunoHalCryptoPartitionUser, 1), VunoHalCryptoStatusOk);
    ASSERT_EQ(vuno_hal_crypto_storage_wipe(VunoHalCryptoPartitionMain), VunoHalCryptoStatusOk);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionMain, 2, 1), VunoHalCryptoStatusNotFound);
    EXPECT_EQ(lookup(VunoHalCryptoPartitionUser, 2, 1), VunoHalCryptoStatusOk);
    VunoHalCryptoKeySlot slot;
    // The same key can be stored again without being a duplicate, and it goes to the start of the
    // partition.
    ASSERT_EQ(store(2, 32, 1, VunoHalCryptoPartitionMain, 1, &slot), VunoHalCryptoStatusOk);
    EXPECT_EQ(slot.address.offset, 0u);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // The last 16 bytes before the User partition at 0x4000, so the erase reached the end of Main.
  EXPECT_EQ(chip_bytes(0x3FF0, 16), Bytes(16, 0xFF));
}

// A partition number outside the enum is a programming error and stops the device; there is no
// status for it. The lookup helper therefore never gets to its return.
TEST(KeyStore, AnUnknownPartitionIsFatal) {
  auto out = crypto_test::run([] { lookup(static_cast<VunoHalCryptoPartition>(2), 2, 1); });
  EXPECT_TRUE(out.halted);
  EXPECT_NE(out.log.find("vuno_check failed"), std::string::npos);
}

}  // namespace
