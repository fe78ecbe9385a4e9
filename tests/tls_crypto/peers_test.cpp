// The TLS crypto service with programs no one here wrote: the host client
// takes the chain and signatures from a provisioned device over channel 7,
// and the openssl command verifies the chain against the factory's root
// and every signature against the device certificate's public key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_intercom/clients/tls_crypto.h"
#include "services_fixture.h"
#include "tls_crypto.h"

namespace {

namespace tls = host_intercom::tls_crypto;
using services_test::Bytes;

// In a run: one request through the client and its response.
std::optional<tls::Response> exchange(tls::Client &client, const std::function<bool(host_intercom::Engine &)> &start) {
  bool started = false;
  services_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { started = start(engine); });
  if (!started) return std::nullopt;
  std::optional<tls::Response> response;
  services_test::pump([&](host_intercom::Engine &, const host_intercom::Event &event, host_intercom::Time) {
    response = client.on_event(event);
    return response.has_value();
  });
  return response;
}

struct Signed {
  Bytes message;
  Bytes signature;
};

class TlsCryptoPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(services_test::provision(dir_, &setup_, &error)) << error;
    setup_.announce = {};  // the client announces its channel
  }

  // Runs the device with the TLS service and `body` as the host.
  services_test::Outcome run(const std::function<void(tls::Client &)> &body) {
    static const std::function<void(tls::Client &)> *current;
    current = &body;
    return services_test::run(
        [] {
          services_test::act([](host_intercom::Engine &engine, host_intercom::Time) { tls::Client::attach(engine); });
          ASSERT_TRUE(services_test::start_link());
          services_test::start_service("TlsCryptoSrv", "tls_crypto", 1024, tls_crypto_srv);
          ASSERT_TRUE(services_test::wait_until([] { return link_test::engine().device_announced(tls::kChannel); }));
          tls::Client client;
          (*current)(client);
        },
        setup_);
  }

  services_test::TestDir dir_;
  services_test::Setup setup_;
};

TEST_F(TlsCryptoPeers, TheChainVerifiesAgainstTheProvisionedRoot) {
  static Bytes intermediate, device;
  auto out = run([](tls::Client &client) {
    auto r = exchange(client, [&](host_intercom::Engine &e) { return client.request_certificate(e, tls::KeyId::Intermediate); });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 0);
    intermediate = r->data;
    r = exchange(client, [&](host_intercom::Engine &e) { return client.request_certificate(e, tls::KeyId::Device); });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 0);
    device = r->data;
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_FALSE(device.empty());
  dir_.write("intermediate.der", intermediate);
  dir_.write("device.der", device);
  std::string output;
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in intermediate.der -out intermediate.pem", &output)) << output;
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in device.der -out device.pem", &output)) << output;
  EXPECT_TRUE(dir_.openssl("verify -CAfile pki/root.pem -untrusted intermediate.pem device.pem", &output)) << output;
  EXPECT_NE(output.find("device.pem: OK"), std::string::npos) << output;
  // The device certificate alone does not chain to the root.
  output.clear();
  EXPECT_FALSE(dir_.openssl("verify -CAfile pki/root.pem device.pem", &output)) << output;
}

TEST_F(TlsCryptoPeers, EverySignatureVerifiesWithTheDeviceCertificatesKey) {
  static Bytes device;
  static std::vector<Signed> signatures;
  static const size_t kSizes[] = {1, 32, 130, 500, 800};
  auto out = run([](tls::Client &client) {
    auto r = exchange(client, [&](host_intercom::Engine &e) { return client.request_certificate(e, tls::KeyId::Device); });
    ASSERT_TRUE(r);
    device = r->data;
    for (size_t size : kSizes) {
      Bytes message(size);
      for (size_t i = 0; i < size; ++i) message[i] = static_cast<uint8_t>(i * 31 + size);
      r = exchange(client, [&](host_intercom::Engine &e) { return client.request_signature(e, tls::KeyId::Device, message); });
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 0) << size;
      signatures.push_back({message, r->data});
    }
    // The intermediate's private key is not on the device.
    r = exchange(client, [&](host_intercom::Engine &e) { return client.request_signature(e, tls::KeyId::Intermediate, Bytes{1, 2, 3}); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, static_cast<uint8_t>(tls::Status::ErrorInternal));
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(signatures.size(), std::size(kSizes));
  dir_.write("device.der", device);
  std::string output;
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in device.der -pubkey -noout -out device.pub.pem", &output)) << output;
  for (size_t n = 0; n < signatures.size(); ++n) {
    SCOPED_TRACE(signatures[n].message.size());
    dir_.write("message.bin", signatures[n].message);
    dir_.write("signature.der", signatures[n].signature);
    output.clear();
    EXPECT_TRUE(dir_.openssl("dgst -sha256 -verify device.pub.pem -signature signature.der message.bin", &output));
    EXPECT_NE(output.find("Verified OK"), std::string::npos) << output;
    // Not over another message.
    Bytes other = signatures[n].message;
    other[0] ^= 1;
    dir_.write("message.bin", other);
    output.clear();
    EXPECT_FALSE(dir_.openssl("dgst -sha256 -verify device.pub.pem -signature signature.der message.bin", &output));
  }
}

}  // namespace
