// Cost of the network processor's commands that the firmware makes often: a
// key-store header read (28 bytes), a P-256 signature for a TLS handshake,
// and an AES-CBC request of the largest size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "chip_flash.h"
#include "nor_flash.h"
#include "nwp_sim.h"
#include "sl_si91x_aes.h"
#include "sl_si91x_common_flash.h"
#include "sl_si91x_ecdsa.h"
#include "sl_wifi.h"

namespace {

// A running network processor over an in-memory chip flash.
class RunningNwp {
 public:
  // The chip flash is installed before sl_wifi_init, so the network processor starts with its
  // storage in place. Only a raw pointer is handed over, and flash_ keeps ownership.
  RunningNwp() : flash_(std::make_unique<NorFlash>(kChipFlashGeometry)) {
    nwp_sim_reset();
    chip_flash_install(flash_.get());
    sl_wifi_device_configuration_t configuration{};
    configuration.boot_option = LOAD_NWP_FW;
    configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
    sl_wifi_init(&configuration, nullptr, nullptr);
  }
  // Undoes the constructor in reverse: the network processor stops first, then the pointer to the
  // flash is withdrawn, and only after this body does flash_ free the memory.
  ~RunningNwp() {
    sl_wifi_deinit();
    chip_flash_install(nullptr);
  }

 private:
  std::unique_ptr<NorFlash> flash_;
};

void BM_FlashHeaderRead(benchmark::State &state) {
  // Built before the timed loop, so start-up is not part of the measured cost.
  RunningNwp nwp;
  uint8_t header[28];
  for (auto _ : state) {
    benchmark::DoNotOptimize(sl_si91x_command_to_read_common_flash(0x100, sizeof(header), header));
  }
}
BENCHMARK(BM_FlashHeaderRead);

void BM_EcdsaSignP256(benchmark::State &state) {
  RunningNwp nwp;
  uint8_t key[32];
  std::memset(key, 0x5A, sizeof(key));
  const uint8_t message[] = "client and server hello transcript";
  // Holds the longest DER-encoded P-256 signature: a 2-byte header plus two integers of up to 2 +
  // 33 bytes, 72 in all.
  uint8_t signature[72];
  for (auto _ : state) {
    // Filled anew on each pass, so the time includes this small set-up and no call sees fields
    // left by the previous one.
    sl_si91x_ecdsa_config_t config{};
    config.ecdsa_operation = SL_SI91X_ECDSA_GENERATE_SIGN;
    config.curve_id = SL_SI91X_ECC_SECP256R1;
    config.sha_mode = SL_SI91X_ECDSA_SHA_256;
    config.private_key = key;
    config.private_key_length = sizeof(key);
    config.message = message;
    // Counts the terminating zero too: 34 characters + 1 = 35 bytes signed.
    config.message_length = sizeof(message);
    config.signature_length = sizeof(signature);
    benchmark::DoNotOptimize(sl_si91x_ecdsa(&config, signature));
  }
}
BENCHMARK(BM_EcdsaSignP256)->Unit(benchmark::kMicrosecond);

void BM_AesCbc1400(benchmark::State &state) {
  RunningNwp nwp;
  static uint8_t input[1400];
  static uint8_t output[1400];
  const uint8_t iv[16] = {};
  sl_si91x_aes_config_t config{};
  config.aes_mode = SL_SI91X_AES_CBC;
  config.encrypt_decrypt = SL_SI91X_AES_ENCRYPT;
  config.msg = input;
  // CBC takes whole 16-byte blocks, so the length is rounded down: 1400 / 16 = 87 blocks, 1392
  // bytes.
  config.msg_length = sizeof(input) / 16 * 16;
  config.iv = iv;
  config.key_config.key_size = 16;
  for (auto _ : state) benchmark::DoNotOptimize(sl_si91x_aes(&config, output));
  // Throughput counts the 1392 bytes submitted per pass, not the 1400-byte buffer.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * config.msg_length);
}
BENCHMARK(BM_AesCbc1400);

}  // namespace

BENCHMARK_MAIN();
