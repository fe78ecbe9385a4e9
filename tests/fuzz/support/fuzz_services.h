// Targets on the services' fixture (tests/services_fixture): the running
// device with the simulated network processor, its flash and storage.
//
//   target.run = fuzz_device::on_services(setup);
#pragma once

#include <functional>

#include "link_fixture.h"
#include "services_fixture.h"

namespace fuzz_device {

// A Target::run that boots the services' fixture with `setup`.
inline std::function<link_test::Outcome(const std::function<void()> &)> on_services(services_test::Setup setup = {}) {
  return [setup](const std::function<void()> &body) {
    const services_test::Outcome out = services_test::run(body, setup);
    link_test::Outcome outcome;
    outcome.result = out.result;
    outcome.log = out.log;
    return outcome;
  };
}

}  // namespace fuzz_device
