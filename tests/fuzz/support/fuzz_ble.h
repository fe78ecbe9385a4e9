// Targets on the BLE service's fixture (tests/ble_service): the link, NVM
// and "BleSrv" running, the host's script having brought BLE up (Init, the
// four services, Enable), the world's air beside it.
//
//   target.run = fuzz_device::on_ble();
//   ... fuzz_device::ble_world() inside setup and one_input.
#pragma once

#include <functional>
#include <string>

#include "ble_fixture.h"
#include "fuzz_device.h"
#include "intercom.h"
#include "vuno/record.h"
#include "vuno/state.h"

namespace fuzz_device {

inline ble_test::World *&ble_world_slot() {
  static ble_test::World *world = nullptr;
  return world;
}

// The run's world (inside setup and one_input).
inline ble_test::World &ble_world() { return *ble_world_slot(); }

// A Target::run on the BLE fixture with BLE brought up; set the target's
// `link` to false (the fixture starts the link).
inline std::function<link_test::Outcome(const std::function<void()> &)> on_ble() {
  return [](const std::function<void()> &body) {
    ble_test::Options options;
    options.bring_up = true;
    return ble_test::run(
               [&](ble_test::World &world) {
                 ble_world_slot() = &world;
                 body();
               },
               options)
        .link;
  };
}

// Faults unless the host still gets a GetStatus answer on channel 5 and
// the link is Ok; feeds the device's frames to the host's script meanwhile
// from the first `*served` on.
inline void ble_still_serves(size_t *served) {
  namespace hb = host_intercom::ble;
  const size_t before = ble_test::frames().size();
  ble_test::send(hb::system_request(hb::SystemCommand::GetStatus));
  bool answered = false;
  ble_test::wait_until(
      [&] {
        (void)ble_test::serve_host(ble_world(), served);
        answered = ble_test::wait_answer(hb::SystemCommand::GetStatus, before, 0).has_value();
        return answered;
      },
      3000);
  if (!answered) fault("GetStatus was not answered");
  IntercomStatus status;
  vuno_state_get(intercom_get_state(static_cast<Intercom *>(vuno_record_open("intercom"))), &status);
  if (status != IntercomStatusOk) fault("the host link left Ok (status " + std::to_string(status) + ")");
}

}  // namespace fuzz_device
