// Shared pieces of the network-processor SDK tests: a fixture with a fresh
// simulated network processor over an in-memory chip flash, booted in client
// mode, and small byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nor_flash.h"
#include "nwp_sim.h"
#include "sl_wifi.h"

using Bytes = std::vector<uint8_t>;

Bytes from_hex(const std::string &hex);
Bytes from_text(const std::string &text);

// The boot configuration the Wi-Fi service uses, in operating mode `mode`.
sl_wifi_device_configuration_t client_configuration(uint16_t oper_mode = SL_WIFI_CLIENT_MODE);

// A reset network processor and an erased chip flash; the network processor
// runs in client mode unless the test powers it off.
class NwpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void power_off();

  std::unique_ptr<NorFlash> flash_;
};
