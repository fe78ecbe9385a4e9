// Runs crypto-layer and key-store code on a fresh virtual chip: the core
// runtime as at boot, the records, the mbedTLS platform set-up, a simulated
// NWP running over an erased in-memory chip flash, and a stand-in for the
// NVM wrapper's access-mode counter under the record "nvm".
//
// Each run checks that the heap is back where the body started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nor_flash.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace crypto_test {

using Bytes = std::vector<uint8_t>;

Bytes from_hex(const std::string &hex);
Bytes from_text(const std::string &text);
std::string to_hex(const uint8_t *data, size_t size);

// The access-mode counter as the NVM wrapper would answer it.
struct NvmCounter {
  bool present = false;
  uint32_t value = 0;
  bool read_fails = false;   // the read reports failure (and leaves the cell)
  bool write_fails = false;
};

struct Setup {
  bool nwp_running = true;
  bool key_wrapping = true;
  bool create_nvm_record = true;
  bool create_wifi_record = true;  // as the Wi-Fi service does once the NWP runs
  NvmCounter counter;
  // Runs on the test thread once the chip flash and NWP are set up.
  std::function<void(NorFlash &)> prepare_flash;
};

struct Outcome {
  bool halted = false;
  std::string halt_reason;
  std::string log;
  long heap_leak = 0;  // bytes not given back by the body
  NvmCounter counter;  // the counter after the run
};

Outcome run(const std::function<void()> &body, const Setup &setup = {});

// The access-mode counter of the running test; bodies may change it.
NvmCounter &counter();

// The chip flash of the running (or last) test.
NorFlash &flash();

// NWP address of a key-store offset into the flash image.
uint32_t nwp_to_chip(uint32_t nwp_address);

// Key helpers for bodies (fatal on failure).
VunoHalCryptoKey *make_key(uint32_t type, const Bytes &data);

}  // namespace crypto_test
