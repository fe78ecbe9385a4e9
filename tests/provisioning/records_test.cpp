// The factory's records and slot format, without a device.
#include <gtest/gtest.h>

#include <cstring>

#include "provisioning/factory_records.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace {

using provisioning::Bytes;
using provisioning::FactoryRecord;

// Two digits make one byte. An odd last digit is dropped, because the loop needs a full pair:
// "b96" gives only 0xB9.
Bytes from_hex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(ProvisioningRecords, Spake2pVerifierMatchesMattersTestVector) {
  // Matter's published test parameters: passcode 20202021, salt
  // "SPAKE2P Key Salt", 1000 iterations.
  const std::string salt_text = "SPAKE2P Key Salt";
  const Bytes salt(salt_text.begin(), salt_text.end());
  Bytes verifier;
  std::string error;
  ASSERT_TRUE(provisioning::spake2p_verifier(20202021, salt, 1000, &verifier, &error)) << error;
  EXPECT_EQ(verifier, from_hex("b96170aae803346884724fe9a3b287c30330c2a660375d17bb205a8cf1aecb350457f8ab79ee253ab6a8e4"
                               "6bb09e543ae422736de501e3db37d441fe344920d09548e4c18240630c4ff4913c53513839b7c07fcc0627"
                               "a1b8573a149fcd1fa466cf"));
}

TEST(ProvisioningRecords, TheAesCheckKeysMakeTheirCiphertexts) {
  std::string error;
  EXPECT_TRUE(provisioning::check_aes_constants(&error)) << error;
}

TEST(ProvisioningRecords, SlotsArePackedWithHeaderAndCrc) {
  // Each record reads as type, id and payload: the second one comes back below as type 14 and id
  // 2.
  const std::vector<FactoryRecord> records = {{12, 17, Bytes(10, 0xAB)}, {14, 2, Bytes{0xE8, 0x03, 0, 0}}};
  Bytes image;
  std::string error;
  ASSERT_TRUE(provisioning::encode_main_partition(records, &image, &error)) << error;
  // No padding goes between slots: 28 + 10 + 28 + 4 is 70 bytes. The check is fatal because the
  // reads below use fixed offsets into the image.
  ASSERT_EQ(image.size(), 28u + 10u + 28u + 4u);
  VunoHalCryptoKeySlotHeader header;
  // The second slot starts at 28 + 10 = 38, which is no multiple of four, so the header is copied
  // out rather than read through a cast pointer.
  std::memcpy(&header, image.data() + 38, sizeof header);
  EXPECT_EQ(header.magic_number, VUNO_HAL_CRYPTO_SLOT_MAGIC);
  EXPECT_EQ(header.reserved, 0xFFFF);
  // The size counts the payload alone, without the 28 header bytes.
  EXPECT_EQ(header.size, 4);
  EXPECT_EQ(header.type, 14u);
  EXPECT_EQ(header.flags, 0u);
  EXPECT_EQ(header.id, 2u);
  EXPECT_EQ(header.reserved1, 0xFFFFFFFFu);
  EXPECT_EQ(Bytes(image.begin() + 66, image.end()), (Bytes{0xE8, 0x03, 0, 0}));
}

TEST(ProvisioningRecords, AnEmptyRecordIsAHeaderAlone) {
  Bytes image;
  std::string error;
  ASSERT_TRUE(provisioning::encode_main_partition({{15, 9, {}}, {14, 2, Bytes{1}}}, &image, &error)) << error;
  ASSERT_EQ(image.size(), 28u + 28u + 1u);
  VunoHalCryptoKeySlotHeader header;
  std::memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(header.size, 0);
  EXPECT_EQ(header.type, 15u);
  EXPECT_EQ(header.id, 9u);
  // With no payload after the first header, the next slot follows at once at offset 28.
  std::memcpy(&header, image.data() + 28, sizeof header);
  EXPECT_EQ(header.magic_number, VUNO_HAL_CRYPTO_SLOT_MAGIC);
  EXPECT_EQ(header.size, 1);
}

TEST(ProvisioningRecords, RecordsThatDoNotFitAreRefused) {
  Bytes image;
  std::string error;
  // A payload of 996 bytes and its header fill the 1024 bytes named below; this one is a byte
  // longer.
  EXPECT_FALSE(provisioning::encode_main_partition({{12, 1, Bytes(997, 0)}}, &image, &error));
  EXPECT_NE(error.find("more than a key holds"), std::string::npos);
  // Sixteen slots of 1024 bytes are more than the partition's 16383.
  std::vector<FactoryRecord> many;
  for (uint32_t id = 0; id < 16; ++id) many.push_back({12, id, Bytes(996, 0)});
  // Each record fits by itself, so only the sum can fail: 16 x 1024 is 16384, one byte too many.
  EXPECT_FALSE(provisioning::encode_main_partition(many, &image, &error));
  EXPECT_NE(error.find("the Main partition holds 16383"), std::string::npos) << error;
}

}  // namespace
