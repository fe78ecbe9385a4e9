// Targets on the services' fixture (tests/services_fixture): the running
// device with the simulated network processor, its flash and storage.
//
//   target.run = fuzz_device::on_services(setup);
#pragma once

#include <functional>

#include "fuzz_device.h"
#include "link_fixture.h"
#include "nwp_sim.h"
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

// Puts `area` (kNwpUserDataSize bytes) into the key area through the flash
// model, as the factory would: erase its sectors, program them.
inline void put_key_area(NorFlash &flash, const services_test::Bytes &area) {
  const uint32_t sector = flash.geometry().sector_size;
  for (uint32_t at = 0; at < kNwpUserDataSize; at += sector) {
    if (flash.erase_sector(kNwpUserDataBase + at) != FlashStatus::Ok) fault("cannot erase the key area");
  }
  if (flash.program(kNwpUserDataBase, area.data(), kNwpUserDataSize) != FlashStatus::Ok) {
    fault("cannot program the key area");
  }
}

}  // namespace fuzz_device
