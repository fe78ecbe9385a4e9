// The fixture of the Matter service's end-to-end tests: one provisioned
// device per test. SetUp provisions the test's own folder into the boot's
// setup; run() boots the device on it, runs the body inside and expects
// the device not to halt. Tests change `boot_` before run() to boot it
// otherwise.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "matter_device.h"
#include "services_fixture.h"

namespace matter_device {

class ProvisionedDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(services_test::provision(dir_, &boot_.setup, &error)) << error;
  }

  // Runs `body` on the device booted with `boot_` and expects the run not
  // to halt (its reason and the log are printed when it does); returns
  // what the run left. Not thread-safe: call from the test's thread,
  // outside a run.
  services_test::Outcome run(const std::function<void()> &body) {
    auto out = run_device(body, boot_);
    EXPECT_FALSE(out.result.halted) << out.result.halt_reason << "\n" << out.log;
    return out;
  }

  services_test::TestDir dir_;
  Boot boot_;
};

}  // namespace matter_device
