// The key-store verification: the census of the Main partition and the AES
// check keys, with the exact log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "crypto_fixture.h"
#include "factory_aes.h"
#include "vuno_hal/crypto_verify.h"

namespace {

using crypto_test::Bytes;

struct Row {
  uint32_t type;
  uint32_t id;
};

// The expected keys, as the product defines them (36 rows).
std::vector<Row> expected_rows() {
  // The 8 rows here plus 11 of type 12, 3 of type 13, 5 of type 14 and 9 of type 15 make the 36
  // that the tests count in the log.
  std::vector<Row> rows = {{2, 5}, {2, 6}, {8, 0}, {8, 1}, {8, 2}, {8, 17}, {10, 17}, {11, 17}};
  for (uint32_t id : {0, 1, 2, 3, 4, 16, 17, 20, 21, 22, 23}) rows.push_back({12, id});
  for (uint32_t id = 0; id < 3; ++id) rows.push_back({13, id});
  for (uint32_t id = 0; id < 5; ++id) rows.push_back({14, id});
  for (uint32_t id = 0; id < 9; ++id) rows.push_back({15, id});
  return rows;
}

// The bytes are arbitrary, since the census passes with them; what varies by type is the length:
// 32, 65 or 40 bytes.
Bytes filler_for(uint32_t type) {
  switch (type) {
    case 2: case 8: return Bytes(32, 0x42);
    case 10: return Bytes(65, 0x04);
    default: return Bytes(40, 0x17);
  }
}

// The key object is freed after the write, so the heap check sees no leftovers from filling the
// store.
void store(uint32_t type, const Bytes &data, VunoHalCryptoPartition partition, uint32_t id) {
  VunoHalCryptoKey *key = crypto_test::make_key(type, data);
  EXPECT_EQ(vuno_hal_crypto_storage_write_ex(key, partition, id, nullptr), VunoHalCryptoStatusOk);
  vuno_hal_crypto_key_free(key);
}

// Every expected row once and the five check keys, into `partition`; the
// check key of `wrong_aes_id` gets other bytes.
void store_complete(VunoHalCryptoPartition partition, int wrong_aes_id = -1) {
  for (const factory_aes::CheckKey &check : factory_aes::kCheckKeys) {
    Bytes key(check.key, check.key + sizeof check.key);
    // One flipped bit is enough to change the ciphertext while the key keeps its size and can
    // still be read. The default of -1 matches none of the check keys.
    if (static_cast<int>(check.id) == wrong_aes_id) key[0] ^= 1;
    store(VunoHalCryptoKeyTypeAes256, key, partition, check.id);
  }
  // The rows go in after the check keys, which makes (15, 8) the last slot. The damaged-slot test
  // depends on this order.
  for (const Row &row : expected_rows()) store(row.type, filler_for(row.type), partition, row.id);
}

// The search resumes one character after each hit, so overlapping matches would count too.
size_t count(const std::string &log, const std::string &needle) {
  size_t n = 0;
  for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
  return n;
}

TEST(KeyStoreVerify, AnErasedStoreMissesEveryRowAndSkipsTheAesChecks) {
  auto out = crypto_test::run([] { EXPECT_FALSE(crypto_backup_verify_enclave()); });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_EQ(count(out.log, " is missing.\r\n"), 36u);
  EXPECT_NE(out.log.find("[E][CryptoBackupVerify] \033[0mKey 0x05 of type 0x02 is missing.\r\n"), std::string::npos)
      << out.log;
  EXPECT_NE(out.log.find("Key 0x17 of type 0x0C is missing.\r\n"), std::string::npos);
  // With rows missing, the verification ends before the AES checks and leaves no line about them.
  EXPECT_EQ(out.log.find("AES key"), std::string::npos);
  // Reported in table order.
  EXPECT_LT(out.log.find("Key 0x06 of type 0x02"), out.log.find("Key 0x00 of type 0x08"));
}

TEST(KeyStoreVerify, ACompleteStoreWithTheRightKeysPasses) {
  auto out = crypto_test::run([] {
    store_complete(VunoHalCryptoPartitionMain);
    EXPECT_TRUE(crypto_backup_verify_enclave());
    EXPECT_TRUE(vuno_hal_info_verify_crypto_enclave());
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // Success is silent: neither call may log a line under this tag.
  EXPECT_EQ(out.log.find("[CryptoBackupVerify]"), std::string::npos) << out.log;
}

// Copies the first slot of the User partition behind the last slot of Main,
// as a restore from outside the store's own write could leave it.
void copy_user_slot_into_main(uint32_t main_end, uint32_t size) {
  // A slot is 28 bytes of header followed by the data, so a 40-byte key takes 68 bytes.
  Bytes slot(28 + size);
  NorFlash &flash = crypto_test::flash();
  ASSERT_EQ(flash.read(crypto_test::nwp_to_chip(0x4000), slot.data(), slot.size()), FlashStatus::Ok);
  // The target must still be erased, because programming NOR flash can clear bits but not set
  // them. That is why the copy goes right behind the last slot.
  ASSERT_EQ(flash.program(crypto_test::nwp_to_chip(main_end), slot.data(), slot.size()), FlashStatus::Ok);
}

// Walks the partition until the iterator returns anything but Ok; its offset then stands where the
// next slot would begin. Each step hands out a key object that has to be freed here.
uint32_t main_end() {
  VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(VunoHalCryptoPartitionMain);
  VunoHalCryptoKey *key = nullptr;
  VunoHalCryptoKeySlot slot;
  while (vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot) == VunoHalCryptoStatusOk) {
    vuno_hal_crypto_key_free(key);
  }
  return iter.address.offset;
}

TEST(KeyStoreVerify, AnExtraCopyIsOneDuplicateLine) {
  auto out = crypto_test::run([] {
    store_complete(VunoHalCryptoPartitionMain);
    // Type 12 with id 17 is already in Main. This copy has to be the first slot of User, as that
    // is the one the helper reads, and it is, because each run starts on erased flash.
    store(12, filler_for(12), VunoHalCryptoPartitionUser, 17);
    copy_user_slot_into_main(main_end(), filler_for(12).size());
    EXPECT_FALSE(crypto_backup_verify_enclave());
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_EQ(count(out.log, "[CryptoBackupVerify]"), 1u) << out.log;
  // The number is of surplus copies, not of all copies: two slots of the key give "1 duplicates".
  // Id 17 and type 12 appear in hex as 0x11 and 0x0C.
  EXPECT_NE(out.log.find("[E][CryptoBackupVerify] \033[0mKey 0x11 of type 0x0C has 1 duplicates.\r\n"),
            std::string::npos)
      << out.log;
}

TEST(KeyStoreVerify, KeysInTheUserPartitionDoNotCount) {
  auto out = crypto_test::run([] {
    store_complete(VunoHalCryptoPartitionUser);
    EXPECT_FALSE(crypto_backup_verify_enclave());
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  // Even a full set in the other partition leaves all 36 rows missing, so the census looks at Main
  // alone.
  EXPECT_EQ(count(out.log, " is missing.\r\n"), 36u);
}

TEST(KeyStoreVerify, AWrongCheckKeyIsACiphertextMismatch) {
  auto out = crypto_test::run([] {
    store_complete(VunoHalCryptoPartitionMain, 3);
    EXPECT_FALSE(crypto_backup_verify_enclave());
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // A single line also shows that the other four check keys matched and that the census found
  // nothing to report.
  EXPECT_EQ(count(out.log, "[CryptoBackupVerify]"), 1u) << out.log;
  EXPECT_NE(out.log.find("[E][CryptoBackupVerify] \033[0mAES key 0x03 ciphertext mismatch.\r\n"),
            std::string::npos);
}

TEST(KeyStoreVerify, AMissingCheckKeyStopsTheChecks) {
  auto out = crypto_test::run([] {
    // All rows but no check keys: the census passes and the AES checks are reached, where the
    // first read fails.
    for (const Row &row : expected_rows()) store(row.type, filler_for(row.type), VunoHalCryptoPartitionMain, row.id);
    EXPECT_FALSE(crypto_backup_verify_enclave());
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  // All five check keys are absent, so going on after the first failure would give five lines
  // instead of one.
  EXPECT_EQ(count(out.log, "[CryptoBackupVerify]"), 1u) << out.log;
  EXPECT_NE(out.log.find("AES key 0x00 read failed.\r\n"), std::string::npos);
}

TEST(KeyStoreVerify, ADamagedSlotEndsTheCensusEarly) {
  // Static, so the lambda can write it without a capture.
  static uint32_t damaged_at;
  auto out = crypto_test::run([] {
    store_complete(VunoHalCryptoPartitionMain);
    // Damage the data of the slot of (15, 8), the last one written.
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot slot;
    ASSERT_EQ(vuno_hal_crypto_storage_read_ex(&key, &slot, VunoHalCryptoPartitionMain, 15, 8), VunoHalCryptoStatusOk);
    // The read was needed for the slot address alone; its key object still has to be given back
    // for the leak check.
    vuno_hal_crypto_key_free(key);
    damaged_at = slot.address.offset;
    const uint8_t zero = 0;
    // Zero can be programmed over any byte without an erase. It lands on the first data byte, just
    // past the 28-byte header.
    ASSERT_EQ(crypto_test::flash().program(crypto_test::nwp_to_chip(damaged_at + 28), &zero, 1), FlashStatus::Ok);
    EXPECT_FALSE(crypto_backup_verify_enclave());
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // The walk stops at the damaged slot, and as that is the last one, a single row is lost. Damage
  // further forward would make the rows stored behind it missing too.
  EXPECT_EQ(count(out.log, " is missing.\r\n"), 1u) << out.log;
  EXPECT_NE(out.log.find("Key 0x08 of type 0x0F is missing.\r\n"), std::string::npos);
  EXPECT_EQ(out.log.find("AES key"), std::string::npos);
}

bool contains(const Bytes &haystack, const uint8_t *needle, size_t size) {
  return std::search(haystack.begin(), haystack.end(), needle, needle + size) != haystack.end();
}

TEST(KeyStoreVerify, TheFirmwareCarriesTheCiphertextsButNotTheCheckKeys) {
  std::ifstream file(CRYPTO_LIBRARY_FILE, std::ios::binary);
  // Stops here if the library cannot be opened; in an empty buffer the search for the keys would
  // find nothing and prove nothing.
  ASSERT_TRUE(file) << CRYPTO_LIBRARY_FILE;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const Bytes library((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const factory_aes::CheckKey &check : factory_aes::kCheckKeys) {
    SCOPED_TRACE(check.id);
    // Finding the ciphertext shows that such tables appear byte for byte in the library, which
    // gives weight to the key not being found.
    EXPECT_TRUE(contains(library, check.ciphertext, sizeof check.ciphertext));
    EXPECT_FALSE(contains(library, check.key, sizeof check.key));
  }
}

}  // namespace
