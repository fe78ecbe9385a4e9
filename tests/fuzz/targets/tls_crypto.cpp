// Channel 7, TLS crypto: the input is a sequence of host frames (see
// frame_stream.h), each sent on channel 7 to the running TLS crypto service
// over a key store with an intermediate certificate and key (16), a device
// key without certificate (17) and a certificate too long for a response
// (18). A request of the request's size must be answered with its type and
// id; any other frame is dropped and the service goes on.
#include <cstring>
#include <string>

#include "frame_stream.h"
#include "fuzz_device.h"
#include "fuzz_services.h"
#include "services_fixture.h"
#include "tls_crypto.h"
#include "vuno_hal/crypto.h"

namespace {

constexpr uint32_t kAnswerLimitMs = 3000;
size_t heap_idle = 0;

services_test::Bytes pattern(size_t size, uint8_t seed) {
  services_test::Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

void setup() {
  services_test::store_key(VunoHalCryptoKeyTypeCrtDerEcdsa256, 16, pattern(800, 3));
  VunoHalCryptoKey *priv = nullptr;
  if (vuno_hal_crypto_gen_random_key(&priv, VunoHalCryptoKeyTypeEcdsaPriv256) != VunoHalCryptoStatusOk) {
    fuzz_device::fault("no key");
  }
  services_test::store_key(VunoHalCryptoKeyTypeEcdsaPriv256, 16, services_test::Bytes(priv->data, priv->data + priv->length),
                           true);
  services_test::store_key(VunoHalCryptoKeyTypeEcdsaPriv256, 17,
                           services_test::Bytes(priv->data, priv->data + priv->length));
  vuno_hal_crypto_key_free(priv);
  services_test::store_key(VunoHalCryptoKeyTypeCrtDerEcdsa256, 18, pattern(801, 5));
  services_test::start_service("TlsCryptoSrv", "tls_crypto", 1024, tls_crypto_srv);
  if (!services_test::wait_until([] { return link_test::engine().device_announced(IntercomChannelIdTlsCrypto); })) {
    fuzz_device::fault("channel 7 was not opened");
  }
  fuzz_device::settle(10);
  heap_idle = services_test::heap_free();
}

void one_input(const uint8_t *data, size_t size) {
  for (const fuzz_device::HostFrame &frame : fuzz_device::cut_frames(data, size, 4)) {
    const size_t replies = services_test::received(IntercomChannelIdTlsCrypto).size();
    if (!services_test::send(IntercomChannelIdTlsCrypto, frame.payload)) fuzz_device::fault("the engine refused");
    const bool answered = frame.payload.size() == sizeof(TlsCryptoRequest);
    const bool served = services_test::wait_until(
        [&] {
          return services_test::heap_free() == heap_idle &&
                 services_test::received(IntercomChannelIdTlsCrypto).size() == replies + (answered ? 1 : 0);
        },
        kAnswerLimitMs);
    if (!served) fuzz_device::fault(answered ? "a request was not answered" : "the service did not go idle");
    if (!answered) continue;
    const services_test::Bytes reply = services_test::received(IntercomChannelIdTlsCrypto).back();
    if (reply.size() != sizeof(TlsCryptoResponse)) fuzz_device::fault("a response of another size");
    if (reply[0] != frame.payload[0] || memcmp(&reply[2], &frame.payload[2], 2) != 0) {
      fuzz_device::fault("a response without the request's type and id");
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.setup = setup;
  target.one_input = one_input;
  target.run = fuzz_device::on_services();
  return fuzz_device::main(argc, argv, target);
}
