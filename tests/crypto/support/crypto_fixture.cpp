/*
 * Sets up one virtual chip per call of run(), executes the body on it through hal_test::run and
 * hands back what can be judged afterwards. The counter and the flash live at file scope, so
 * counter() and flash() give bodies and the NVM stub the same objects run() prepared. Flash and
 * simulator must be in place before sl_wifi_init, and the records before sl_mbedtls_init and the
 * body. Because this state is shared, runs must not overlap.
 */
#include "crypto_fixture.h"

#include <gtest/gtest.h>

#include "chip_flash.h"
#include "hal_fixture.h"
#include "nwp_sim.h"
#include "psa/crypto.h"
#include "sl_wifi.h"
#include "vuno/heap.h"
#include "vuno/record.h"

namespace crypto_test {
namespace {

NvmCounter counter_state;
std::unique_ptr<NorFlash> chip_flash_device;

}  // namespace

}  // namespace crypto_test

namespace crypto_test {

// Two digits make one byte and a trailing odd digit is dropped: "abc" gives the single byte 0xab.
Bytes from_hex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

Bytes from_text(const std::string &text) { return Bytes(text.begin(), text.end()); }

std::string to_hex(const uint8_t *data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

NorFlash &flash() { return *chip_flash_device; }

NvmCounter &counter() { return counter_state; }

uint32_t nwp_to_chip(uint32_t nwp_address) { return kNwpUserDataBase + nwp_address; }

VunoHalCryptoKey *make_key(uint32_t type, const Bytes &data) {
  VunoHalCryptoKey *key = nullptr;
  EXPECT_EQ(vuno_hal_crypto_key_init_raw(&key, type, data.data(), data.size()), VunoHalCryptoStatusOk);
  return key;
}

Outcome run(const std::function<void()> &body, const Setup &setup) {
  counter_state = setup.counter;
  nwp_sim_reset();
  chip_flash_device = std::make_unique<NorFlash>(kChipFlashGeometry);
  chip_flash_install(chip_flash_device.get());
  NwpSimConfig config = nwp_sim_default_config();
  config.key_wrapping = setup.key_wrapping;
  nwp_sim_configure(config);
  if (setup.nwp_running) {
    sl_wifi_device_configuration_t boot{};
    boot.boot_option = LOAD_NWP_FW;
    boot.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
    boot.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
    EXPECT_EQ(sl_wifi_init(&boot, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
  }
  if (setup.prepare_flash) setup.prepare_flash(*chip_flash_device);

  // Cleared for each run, so a body that halts before the second measurement reports 0, not an
  // earlier run's figure. Check halted before relying on it.
  static long leak;
  leak = 0;
  auto out = hal_test::run([&] {
    vuno_record_init();
    if (setup.create_nvm_record) vuno_record_create("nvm", &counter_state);
    static uint8_t wifi_state;
    if (setup.create_wifi_record) vuno_record_create("wifi", &wifi_state);
    sl_mbedtls_init();
    // PSA's one-time state lives as long as the system; set it up before
    // the heap is measured.
    if (setup.nwp_running) {
      vuno_hal_crypto_mbedtls_lock();
      psa_crypto_init();
      vuno_hal_crypto_mbedtls_unlock();
    }
    const size_t before = memmgr_get_free_heap();
    body();
    leak = static_cast<long>(before) - static_cast<long>(memmgr_get_free_heap());
  });
  Outcome outcome;
  outcome.halted = out.result.halted;
  outcome.halt_reason = out.result.halt_reason;
  outcome.log = out.log;
  outcome.heap_leak = leak;
  outcome.counter = counter_state;
  // Uninstalls the flash but does not destroy it, so flash() can still be inspected until the next
  // run replaces the device.
  chip_flash_install(nullptr);
  nwp_sim_reset();
  return outcome;
}

}  // namespace crypto_test
