// The TLS crypto service end to end: the host's requests on channel 7 and
// the device's responses, with keys and certificates in the key store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services_fixture.h"
#include "tls_crypto.h"
#include "vuno/record.h"
#include "vuno_hal/crypto.h"

namespace {

using services_test::Bytes;

// RFC 6979 A.2.5 (P-256): private key and public point (/work/shared/vectors).
const Bytes kDevicePrivate = {0xc9, 0xaf, 0xa9, 0xd8, 0x45, 0xba, 0x75, 0x16, 0x6b, 0x5c, 0x21,
                              0x57, 0x67, 0xb1, 0xd6, 0x93, 0x4e, 0x50, 0xc3, 0xdb, 0x36, 0xe8,
                              0x9b, 0x12, 0x7b, 0x8a, 0x62, 0x2b, 0x12, 0x0f, 0x67, 0x21};
// Belongs to kDevicePrivate, so it checks the signatures made with the key stored under id 17.
const Bytes kDevicePublic = {
    0x04, 0x60, 0xfe, 0xd4, 0xba, 0x25, 0x5a, 0x9d, 0x31, 0xc9, 0x61, 0xeb, 0x74, 0xc6, 0x35, 0x6d, 0x68,
    0xc0, 0x49, 0xb8, 0x92, 0x3b, 0x61, 0xfa, 0x6c, 0xe6, 0x69, 0x62, 0x2e, 0x60, 0xf2, 0x9f, 0xb6, 0x79,
    0x03, 0xfe, 0x10, 0x08, 0xb8, 0xbc, 0x99, 0xa4, 0x1a, 0xe9, 0xe9, 0x56, 0x28, 0xbc, 0x64, 0xf2, 0xf1,
    0xb2, 0x0c, 0x2d, 0x7e, 0x9f, 0x51, 0x77, 0xa3, 0xc2, 0x94, 0xd4, 0x46, 0x22, 0x99};

// Byte i is seed + 7 * i modulo 256: seed 250 gives 250, 1, 8. Different seeds give different
// contents, so data that got mixed up does not compare equal or verify.
Bytes pattern(size_t size, uint8_t seed) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
  return out;
}

// The declared length can be set apart from the bytes sent, to build requests that lie about their
// size. With the default UINT32_MAX it is the message's own size.
Bytes request(uint8_t type, uint16_t id, uint8_t key_id, const Bytes &message = {}, uint32_t length = UINT32_MAX) {
  TlsCryptoRequest r{};
  r.type = type;
  r.id = id;
  r.key_id = key_id;
  // At most the field's capacity is copied. The rest of the structure stays zero from its
  // initialiser, whatever length is declared.
  if (!message.empty()) memcpy(r.message.bytes, message.data(), std::min<size_t>(message.size(), sizeof r.message.bytes));
  r.message.length = length == UINT32_MAX ? static_cast<uint32_t>(message.size()) : length;
  const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
  return Bytes(bytes, bytes + sizeof r);
}

// A payload of the wrong size fails the test, but is still copied only as far as both sides reach;
// fields that a short one lacks read as zero.
TlsCryptoResponse response_of(const Bytes &payload) {
  TlsCryptoResponse r{};
  EXPECT_EQ(payload.size(), sizeof r);
  if (!payload.empty()) memcpy(&r, payload.data(), std::min(payload.size(), sizeof r));
  return r;
}

// In a run: whether `signature` is a valid ECDSA P-256/SHA-256 signature of
// `message` by `public_key`, checked with the crypto layer.
bool verifies(const Bytes &public_key, const Bytes &message, const uint8_t *signature, size_t length) {
  VunoHalCryptoKey *key = nullptr;
  if (vuno_hal_crypto_key_init_raw(&key, VunoHalCryptoKeyTypeEcdsaPub256, public_key.data(), public_key.size()) !=
      VunoHalCryptoStatusOk) {
    return false;
  }
  VunoHalCryptoEcdsaVerify *verify = nullptr;
  bool ok = false;
  if (vuno_hal_crypto_ecdsa_verify_init(&verify, VunoHalCryptoEcdsaModeSha256, key) == VunoHalCryptoStatusOk) {
    // data() of an empty vector may be null, so an empty message passes the signature's address
    // instead, with size 0.
    ok = vuno_hal_crypto_ecdsa_verify(verify, message.empty() ? signature : message.data(),
                                      static_cast<uint16_t>(message.size()), signature,
                                      static_cast<uint16_t>(length)) == VunoHalCryptoStatusOk;
    vuno_hal_crypto_ecdsa_verify_deinit(verify);
  }
  // Freed on success and failure alike, and after the verify context that was initialised with it.
  // The heap comparison in the tests would otherwise count the key as a leak of the service.
  vuno_hal_crypto_key_free(key);
  return ok;
}

// The store of these tests: the intermediate's certificate (id 16) and a
// wrapped key (16, its public point returned), the device key (17, plain),
// no device certificate, and a certificate too long for the response (18).
const Bytes kIntermediateCertificate = pattern(800, 3);
Bytes provision_store() {
  // A request's key id is counted from store id 16, so key id 0 means 16 and key id 1 means 17. A
  // certificate and a private key can share an id, because the type tells them apart.
  services_test::store_key(VunoHalCryptoKeyTypeCrtDerEcdsa256, 16, kIntermediateCertificate);
  services_test::store_key(VunoHalCryptoKeyTypeEcdsaPriv256, 17, kDevicePrivate);
  // One byte more than the 800 that fit into a response.
  services_test::store_key(VunoHalCryptoKeyTypeCrtDerEcdsa256, 18, pattern(801, 5));
  VunoHalCryptoKey *priv = nullptr;
  EXPECT_EQ(vuno_hal_crypto_gen_random_key(&priv, VunoHalCryptoKeyTypeEcdsaPriv256), VunoHalCryptoStatusOk);
  VunoHalCryptoKey *pub = nullptr;
  EXPECT_EQ(vuno_hal_crypto_gen_asymmetric_pub_key(priv, &pub), VunoHalCryptoStatusOk);
  // The wrapped key is random for each run, so its public point is copied out before the key
  // objects are freed; no constant could stand in for it.
  const Bytes intermediate_public(pub->data, pub->data + pub->length);
  services_test::store_key(VunoHalCryptoKeyTypeEcdsaPriv256, 16, Bytes(priv->data, priv->data + priv->length), true);
  vuno_hal_crypto_key_free(pub);
  vuno_hal_crypto_key_free(priv);
  return intermediate_public;
}

// Reports failure by its result, so that the caller's ASSERT_TRUE ends the run's lambda. When it
// returns true the service is announced and idle, which makes the free heap read after it a steady
// baseline.
bool start_service() {
  if (!services_test::start_link()) return false;
  services_test::start_service("TlsCryptoSrv", "tls_crypto", 1024, tls_crypto_srv);
  if (!services_test::wait_until([] { return link_test::engine().device_announced(IntercomChannelIdTlsCrypto); })) {
    return false;
  }
  vTaskDelay(5);  // the service logs its channel and goes idle
  return true;
}

// One request and what must come of it. The type and key id go out as they are, so a row can also
// carry values the service does not know.
struct Case {
  const char *name;
  uint8_t type;
  uint8_t key_id;
  Bytes message;
  uint32_t length;  // UINT32_MAX: the message's size
  uint8_t status;
  const char *log;  // a line the request leaves, or null
};

TEST(TlsCrypto, EveryRequestIsAnsweredWithItsTypeAndIdWhateverItsOutcome) {
  // Row n is sent with id 1001 + n, and the expected log lines contain that id, so inserting a row
  // shifts the numbers in the rows after it. The length 0x10005 has 5 in its low 16 bits and comes
  // with a 5-byte message: a service that cut the length to 16 bits would wrongly sign it.
  static const Case kCases[] = {
      {"intermediate certificate", TlsCryptoRequestTypeGetCertificate, 0, {}, UINT32_MAX, TlsCryptoStatusOk,
       "[D] GetCertificate OK"},
      {"no device certificate", TlsCryptoRequestTypeGetCertificate, 1, {}, UINT32_MAX, TlsCryptoStatusErrorInternal,
       "[E] GetCertificate (1002) failed with error: 2"},
      {"certificate too long", TlsCryptoRequestTypeGetCertificate, 2, {}, UINT32_MAX, TlsCryptoStatusErrorInternal,
       "[E] GetCertificate (1003) failed with error: 2"},
      {"key id 5 reads id 21", TlsCryptoRequestTypeGetCertificate, 5, {}, UINT32_MAX, TlsCryptoStatusErrorInternal,
       "[E] GetCertificate (1004) failed with error: 2"},
      {"plain device key", TlsCryptoRequestTypeSignMessage, 1, pattern(130, 1), UINT32_MAX, TlsCryptoStatusOk,
       "[W] Using unwrapped private key"},
      {"wrapped key", TlsCryptoRequestTypeSignMessage, 0, pattern(64, 2), UINT32_MAX, TlsCryptoStatusOk,
       "[D] SignMessage OK"},
      {"longest message", TlsCryptoRequestTypeSignMessage, 1, pattern(800, 3), UINT32_MAX, TlsCryptoStatusOk,
       nullptr},
      {"one byte too long", TlsCryptoRequestTypeSignMessage, 1, pattern(800, 4), 801, TlsCryptoStatusErrorInternal,
       "[E] SignMessage (1008) failed with error: 2"},
      {"0x10005 is not 5", TlsCryptoRequestTypeSignMessage, 1, pattern(5, 5), 0x10005, TlsCryptoStatusErrorInternal,
       "[E] SignMessage (1009) failed with error: 2"},
      {"no such key", TlsCryptoRequestTypeSignMessage, 3, pattern(10, 6), UINT32_MAX, TlsCryptoStatusErrorInternal,
       "[E] SignMessage (1010) failed with error: 2"},
      {"unknown type", 2, 1, pattern(10, 7), UINT32_MAX, TlsCryptoStatusErrorInternal,
       "[W] Request (1011) of unknown type 2"},
      {"type 255", 255, 1, {}, UINT32_MAX, TlsCryptoStatusErrorInternal, "[W] Request (1012) of unknown type 255"},
  };
  static Bytes intermediate_public;
  // Starts out false for each row, so a signature that was never checked counts as invalid.
  static std::vector<bool> signature_valid(std::size(kCases));
  static long leak;
  auto out = services_test::run([] {
    intermediate_public = provision_store();
    ASSERT_TRUE(start_service());
    // Taken after start-up, so that only what the requests themselves leave allocated shows up in
    // `leak`.
    const size_t before = services_test::heap_free();
    for (size_t n = 0; n < std::size(kCases); ++n) {
      const Case &c = kCases[n];
      ASSERT_TRUE(services_test::send(IntercomChannelIdTlsCrypto,
                                      request(c.type, static_cast<uint16_t>(1001 + n), c.key_id, c.message, c.length)));
      // The count covers the whole run, so n + 1 means that this row has been answered. Sending
      // the next request only then keeps it from being dropped while another is waiting.
      ASSERT_TRUE(services_test::wait_for_payloads(IntercomChannelIdTlsCrypto, n + 1)) << c.name;
      const TlsCryptoResponse r = response_of(services_test::received(IntercomChannelIdTlsCrypto)[n]);
      if (c.type == TlsCryptoRequestTypeSignMessage && r.status == TlsCryptoStatusOk) {
        // Key id 1 is the fixed device key; the only other row that signs successfully uses key id
        // 0, the random wrapped key.
        signature_valid[n] = verifies(c.key_id == 1 ? kDevicePublic : intermediate_public, c.message,
                                      r.signature.bytes, r.signature.length);
      }
    }
    // Both values are made signed first, so a heap that grew gives a negative number instead of a
    // huge one.
    leak = static_cast<long>(before) - static_cast<long>(services_test::heap_free());
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(leak, 0);
  const auto responses = services_test::received(out, IntercomChannelIdTlsCrypto);
  ASSERT_EQ(responses.size(), std::size(kCases));
  const auto lines = services_test::lines_tagged(out.log, "TlsCrypto");
  for (size_t n = 0; n < std::size(kCases); ++n) {
    const Case &c = kCases[n];
    SCOPED_TRACE(c.name);
    // Refusals have the full size as well: a response does not shrink when it carries no data.
    EXPECT_EQ(responses[n].size(), 808u);
    const TlsCryptoResponse r = response_of(responses[n]);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.id, 1001 + n);
    EXPECT_EQ(r.status, c.status);
    if (c.log != nullptr) { EXPECT_NE(std::find(lines.begin(), lines.end(), c.log), lines.end()) << c.log; }
    if (c.type == TlsCryptoRequestTypeSignMessage && c.status == TlsCryptoStatusOk) {
      EXPECT_TRUE(signature_valid[n]);
      // The bounds of a DER signature for P-256: a 2-byte header and two integers, each with 2
      // bytes of header and 1 to 33 of value. That is 2 + 2 * 3 = 8 at least and 2 + 2 * 35 = 72
      // at most.
      EXPECT_GE(r.signature.length, 8u);
      EXPECT_LE(r.signature.length, 72u);
    }
  }
  const TlsCryptoResponse first = response_of(responses[0]);
  ASSERT_EQ(first.certificate.length, kIntermediateCertificate.size());
  EXPECT_EQ(Bytes(first.certificate.bytes, first.certificate.bytes + first.certificate.length),
            kIntermediateCertificate);
  // Only the plain key warns, and only once it has been read.
  EXPECT_EQ(services_test::count(out.log, "Using unwrapped private key"), 2u);
}

TEST(TlsCrypto, RequestsOfAnotherSizeAreDroppedAndTheServiceGoesOn) {
  // 811 and 813 enclose the one size between them; 0 and 1 are too short to hold even the leading
  // fields.
  static const size_t kSizes[] = {0, 1, 811, 813, 1019};
  auto out = services_test::run([] {
    provision_store();
    ASSERT_TRUE(start_service());
    for (size_t size : kSizes) {
      // Id 7 marks the requests to be dropped and id 8 the good one, so the id in the single
      // response tells which request was answered.
      Bytes bad = request(TlsCryptoRequestTypeGetCertificate, 7, 0);
      bad.resize(size, 0);
      ASSERT_TRUE(services_test::send(IntercomChannelIdTlsCrypto, bad));
    }
    ASSERT_TRUE(services_test::send(IntercomChannelIdTlsCrypto, request(TlsCryptoRequestTypeGetCertificate, 8, 0)));
    ASSERT_TRUE(services_test::wait_for_payloads(IntercomChannelIdTlsCrypto, 1));
    // Leaves time for a late answer to a dropped request, which would then break the count of one
    // response.
    vTaskDelay(100);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const auto responses = services_test::received(out, IntercomChannelIdTlsCrypto);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(response_of(responses[0]).id, 8);
  EXPECT_EQ(response_of(responses[0]).status, TlsCryptoStatusOk);
  for (size_t size : kSizes) {
    // The words before the number keep the sizes apart: "of 1 bytes" does not match inside "of 811
    // bytes".
    EXPECT_EQ(services_test::count(out.log, "Dropped a request of " + std::to_string(size) + " bytes"), 1u) << size;
  }
}

// The receive thread takes the next request while the service thread is
// still signing the previous one (here held up on the crypto engines'
// lock): the signature is over the request the service took, and the
// next request is served after it. A third one that finds the second still
// waiting is dropped.
TEST(TlsCrypto, ARequestArrivingDuringASignatureDoesNotChangeIt) {
  // Three different contents, so a signature over the wrong request cannot verify.
  static const Bytes kFirst = pattern(130, 0x11), kSecond = pattern(130, 0x22), kThird = pattern(130, 0x33);
  static bool first_valid, second_valid;
  auto out = services_test::run([] {
    provision_store();
    ASSERT_TRUE(start_service());
    // Held by the test's own thread, which keeps the first signature from finishing until both
    // later requests have arrived.
    vuno_hal_crypto_mbedtls_lock();
    ASSERT_TRUE(services_test::send(IntercomChannelIdTlsCrypto, request(TlsCryptoRequestTypeSignMessage, 1, 1, kFirst)));
    vTaskDelay(20);  // the service is in the engine, waiting for the lock
    ASSERT_TRUE(services_test::send(IntercomChannelIdTlsCrypto, request(TlsCryptoRequestTypeSignMessage, 2, 1, kSecond)));
    ASSERT_TRUE(services_test::send(IntercomChannelIdTlsCrypto, request(TlsCryptoRequestTypeSignMessage, 3, 1, kThird)));
    vTaskDelay(20);  // both have reached the device
    // Has to come before the wait, since no response can be made while the lock is held, and
    // before verifies(), which uses the crypto layer as well.
    vuno_hal_crypto_mbedtls_unlock();
    ASSERT_TRUE(services_test::wait_for_payloads(IntercomChannelIdTlsCrypto, 2));
    // A response to the third request would arrive in this time and show up in the count after the
    // run.
    vTaskDelay(100);
    const auto responses = services_test::received(IntercomChannelIdTlsCrypto);
    const TlsCryptoResponse first = response_of(responses[0]), second = response_of(responses[1]);
    // Id and signature are checked together: the first id with a signature over the second message
    // would mean that the request was overwritten while being signed.
    first_valid = first.id == 1 && verifies(kDevicePublic, kFirst, first.signature.bytes, first.signature.length);
    second_valid = second.id == 2 && verifies(kDevicePublic, kSecond, second.signature.bytes, second.signature.length);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(services_test::received(out, IntercomChannelIdTlsCrypto).size(), 2u);
  EXPECT_TRUE(first_valid);
  EXPECT_TRUE(second_valid);
  EXPECT_EQ(services_test::count(out.log, "Dropped a request: the previous one is still waiting"), 1u);
}

}  // namespace
