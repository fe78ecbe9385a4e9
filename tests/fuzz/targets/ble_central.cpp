// What a central sends over the air into the device's GATT mirror: the
// input is a sequence of records (a kind byte, a little-endian 16-bit
// length, that many bytes; frame_stream.h), each one PDU of a central
// connected, MTU-exchanged, discovered and paired before the first input:
//   kind % 4 == 0  an ATT PDU as given (writes, MTU exchanges, reads, ...)
//              1  an SMP PDU as given (pairing messages)
//              2  a link-layer control PDU: op = byte 0 % 13, its fields
//                 from the bytes after it
//              3  one of the central's own procedures: byte 0 % 4 picks
//                 pair, MTU exchange, write (handle in bytes 1-2, the value
//                 after; with a response when byte 0 & 4) or read
// through the simulated controller (link layer, GATT server, Security
// Manager) to the network processor's events and the BLE service, whose
// frames the host's script confirms as the host would.
//
// After each input the service must still answer GetStatus, the link stay
// Ok, a device that lost its central stop reporting it and take a central
// again; repeats of the input must come to leave the firmware heap as they
// found it.
#include <cstring>
#include <memory>
#include <string>

#include "frame_stream.h"
#include "fuzz_ble.h"
#include "fuzz_device.h"
#include "nwp_ble_sim.h"
#include "world/ble_central.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kSettleLimitMs = 3000;
std::unique_ptr<world::ble::Central> central;

// Runs the host's side and the air until the central has sent everything
// and its operations are done.
bool settle(size_t *served, uint32_t limit_ms = kSettleLimitMs) {
  return ble_test::wait_until(
      [&] {
        (void)ble_test::serve_host(fuzz_device::ble_world(), served);
        return !central->busy() && !central->sending();
      },
      limit_ms);
}

void connect(size_t *served) {
  // The device advertises again once its central is gone.
  if (!ble_test::wait_until([] { return central->scan().has_value(); }, kSettleLimitMs) ||
      !central->connect(kNwpBlePreferredIntervalMin) ||
      !ble_test::wait_until([] { return central->connected(); }, kSettleLimitMs)) {
    fuzz_device::fault("the device does not take a central again");
  }
  central->exchange_mtu();
  central->discover();
  (void)settle(served);
}

BleLlControl control_from(const Bytes &bytes) {
  BleLlControl control;
  size_t at = 1;
  auto take = [&](void *field, size_t size) {
    const size_t n = at < bytes.size() ? std::min(size, bytes.size() - at) : 0;
    if (n > 0) memcpy(field, bytes.data() + at, n);
    at += size;
  };
  control.op = static_cast<BleLlControl::Op>(bytes.empty() ? 0 : bytes[0] % 13);
  take(control.features.data(), control.features.size());
  take(&control.max_tx_octets, 2);
  take(&control.max_tx_time, 2);
  take(&control.tx_phys, 1);
  take(&control.rx_phys, 1);
  take(&control.interval, 2);
  take(&control.latency, 2);
  take(&control.timeout, 2);
  take(control.rand.data(), control.rand.size());
  take(&control.ediv, 2);
  take(control.skd.data(), control.skd.size());
  take(control.check.data(), control.check.size());
  take(&control.error, 1);
  return control;
}

void procedure(const Bytes &bytes) {
  const uint8_t choice = bytes.empty() ? 0 : bytes[0];
  const uint16_t handle = bytes.size() >= 3 ? static_cast<uint16_t>(bytes[1] | bytes[2] << 8) : 0;
  switch (choice % 4) {
    case 0:
      central->pair();
      break;
    case 1:
      central->exchange_mtu();
      break;
    case 2:
      central->write(handle, Bytes(bytes.begin() + std::min<size_t>(3, bytes.size()), bytes.end()), choice & 4);
      break;
    default:
      central->read(handle);
      break;
  }
}

void setup() {
  central = std::make_unique<world::ble::Central>(*fuzz_device::ble_world().air);
  if (!ble_test::connect_and_pair(fuzz_device::ble_world(), *central)) fuzz_device::fault("the central did not pair");
  size_t served = 0;
  (void)settle(&served);
  fuzz_device::settle(50);
}

void run_records(const std::vector<fuzz_device::HostFrame> &records) {
  size_t served = 0;  // the history starts with each run
  link_test::forget_history();
  if (!central->connected()) connect(&served);
  for (const fuzz_device::HostFrame &record : records) {
    if (!central->connected()) break;
    switch (record.channel % 4) {
      case 0:
        central->send_raw(kBleCidAtt, record.payload);
        break;
      case 1:
        central->send_raw(kBleCidSmp, record.payload);
        break;
      case 2:
        central->send_raw_control(control_from(record.payload));
        break;
      default:
        procedure(record.payload);
        break;
    }
    // A central that waits for an answer that never comes gives up here.
    (void)settle(&served);
  }
  fuzz_device::settle(20);
  (void)ble_test::serve_host(fuzz_device::ble_world(), &served);
  if (!fuzz_device::ble_world().air->connected() &&
      !ble_test::wait_until([] { return ble_get_status(fuzz_device::ble_world().ble) != BleServiceStatusConnected; },
                            kSettleLimitMs)) {
    fuzz_device::fault("the device still reports a central that is gone");
  }
  fuzz_device::ble_still_serves(&served);
}

void one_input(const uint8_t *data, size_t size) {
  const std::vector<fuzz_device::HostFrame> records = fuzz_device::cut_frames(data, size, 8);
  fuzz_device::heap_steady([&] { run_records(records); }, kSettleLimitMs);
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.link = false;
  target.check_heap = false;
  target.setup = setup;
  target.one_input = one_input;
  target.run = fuzz_device::on_ble();
  return fuzz_device::main(argc, argv, target);
}
