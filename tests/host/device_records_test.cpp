// The host clients' records against the firmware's structures: what one
// side encodes, the other reads field for field.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto_backup.h"
#include "host_intercom/clients/key_backup.h"
#include "host_intercom/clients/sl_info.h"
#include "host_intercom/clients/tls_crypto.h"
#include "sl_info.h"
#include "tls_crypto.h"

namespace {

namespace tls = host_intercom::tls_crypto;
namespace backup = host_intercom::key_backup;
namespace info = host_intercom::sl_info;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + 3 * i);
  return out;
}

TEST(TlsCryptoCodec, ARequestReadsBackAsTheDevicesStructure) {
  struct Case {
    tls::Request request;
    uint32_t length;
  };
  const Case kCases[] = {
      {{0, 0x1234, 1, {}, std::nullopt}, 0},
      {{1, 0xFFFF, 0, pattern(130, 1), std::nullopt}, 130},
      {{1, 7, 5, pattern(800, 2), std::nullopt}, 800},
      {{1, 8, 1, pattern(900, 3), std::nullopt}, 900},  // 800 carried, the length says 900
      {{1, 9, 1, pattern(5, 4), 0x10005}, 0x10005},
      {{2, 10, 255, {}, std::nullopt}, 0},
  };
  for (const Case &c : kCases) {
    const std::vector<uint8_t> bytes = tls::encode(c.request);
    ASSERT_EQ(bytes.size(), sizeof(TlsCryptoRequest));
    TlsCryptoRequest r;
    memcpy(&r, bytes.data(), sizeof r);
    EXPECT_EQ(r.type, c.request.type);
    EXPECT_EQ(r.id, c.request.id);
    EXPECT_EQ(r.key_id, c.request.key_id);
    EXPECT_EQ(r.message.length, c.length);
    const size_t carried = std::min<size_t>(c.request.message.size(), 800);
    if (carried != 0) EXPECT_EQ(memcmp(r.message.bytes, c.request.message.data(), carried), 0);
    for (size_t i = carried; i < 800; ++i) EXPECT_EQ(r.message.bytes[i], 0);
  }
}

TEST(TlsCryptoCodec, AResponseDecodesWhatTheDeviceWrote) {
  struct Case {
    uint8_t type, status;
    uint32_t length;
    size_t expected_data;  // bytes decoded
  };
  const Case kCases[] = {
      {0, 0, 800, 800}, {0, 0, 453, 453}, {0, 0, 801, 0},  {1, 0, 72, 72},
      {1, 0, 80, 80},   {1, 0, 81, 0},    {1, 2, 72, 0},   {0, 2, 100, 0},
      {5, 0, 10, 0},
  };
  for (const Case &c : kCases) {
    TlsCryptoResponse r{};
    r.type = c.type;
    r.status = c.status;
    r.id = 0xBEEF;
    const std::vector<uint8_t> data = pattern(800, 9);
    if (c.type == 0) {
      memcpy(r.certificate.bytes, data.data(), 800);
      r.certificate.length = c.length;
    } else {
      memcpy(r.signature.bytes, data.data(), 80);
      r.signature.length = c.length;
    }
    std::vector<uint8_t> bytes(sizeof r);
    memcpy(bytes.data(), &r, sizeof r);
    const auto decoded = tls::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->type, c.type);
    EXPECT_EQ(decoded->status, c.status);
    EXPECT_EQ(decoded->id, 0xBEEF);
    EXPECT_EQ(decoded->data, std::vector<uint8_t>(data.begin(), data.begin() + c.expected_data));
  }
  for (size_t size : {0u, 807u, 809u, 812u}) EXPECT_FALSE(tls::decode(std::vector<uint8_t>(size)));
}

TEST(KeyBackupCodec, EventsRoundTripThroughTheDevicesStructure) {
  backup::Event e;
  e.cmd = static_cast<uint32_t>(backup::Cmd::Write);
  e.address = 0x4E00;
  e.data_size = 512;
  e.data = pattern(512, 5);
  const std::vector<uint8_t> bytes = backup::encode(e);
  ASSERT_EQ(bytes.size(), sizeof(CryptoBackupEvent));
  CryptoBackupEvent d;
  memcpy(&d, bytes.data(), sizeof d);
  EXPECT_EQ(d.cmd, CryptoBackupCmdWrite);
  EXPECT_EQ(d.address, 0x4E00u);
  EXPECT_EQ(d.data_size, 512u);
  EXPECT_EQ(memcmp(d.data, e.data.data(), 512), 0);
  d.cmd = CryptoBackupCmdError;
  std::vector<uint8_t> back(sizeof d);
  memcpy(back.data(), &d, sizeof d);
  const auto decoded = backup::decode(back);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->cmd, 0xFFFFFFFFu);
  EXPECT_EQ(decoded->data, e.data);
  EXPECT_FALSE(backup::decode(std::vector<uint8_t>(523)));
  // The command values are the device's.
  EXPECT_EQ(static_cast<uint32_t>(backup::Cmd::UserDataWipe), CryptoBackupCmdUserDataWipe);
  EXPECT_EQ(static_cast<uint32_t>(backup::Cmd::Ask), CryptoBackupCmdAsk);
  EXPECT_EQ(static_cast<uint32_t>(backup::Cmd::Nack), CryptoBackupCmdNack);
  EXPECT_EQ(backup::kAreaSize, CRYPTO_BACKUP_AREA_SIZE);
}

TEST(SlInfoCodec, AFrameDecodesOnlyWithBothFieldsTerminated) {
  SlInfoIntercomFrame f{};
  strcpy(f.key, "sl_enclave_valid");
  strcpy(f.value, "true");
  f.is_last = 1;
  std::vector<uint8_t> bytes(sizeof f);
  memcpy(bytes.data(), &f, sizeof f);
  const auto p = info::decode(bytes);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->key, "sl_enclave_valid");
  EXPECT_EQ(p->value, "true");
  EXPECT_TRUE(p->last);
  EXPECT_EQ(info::describe(*p), "sl_enclave_valid = true");
  memset(f.value, 'v', sizeof f.value);  // no terminator
  memcpy(bytes.data(), &f, sizeof f);
  EXPECT_FALSE(info::decode(bytes));
  EXPECT_FALSE(info::decode(std::vector<uint8_t>(258)));
}

}  // namespace
