// A phone-like peer for a person at the launcher: the world's central on the
// air, driven by command lines ("ble scan", "ble connect", "ble pair",
// "ble read battery-level", "ble write uart-rx hello", "ble disconnect"),
// reporting what it sees as lines of text ("ble: connected", "ble: read
// Battery Level: 32", "ble: notified HM10 Tx: hello").
//
// command() is thread-safe (it runs on the simulation's next point through
// vcore_inbox_post); the reports come from the simulation's context.
// Build it with the chip before the run; destroy it after.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "world/ble_air.h"
#include "world/ble_central.h"

namespace world::ble {

class Phone {
 public:
  using Report = std::function<void(const std::string &line)>;

  Phone(Air &air, Report report, CentralConfig config = {});
  ~Phone();
  Phone(const Phone &) = delete;
  Phone &operator=(const Phone &) = delete;

  // One line beginning with "ble"; "" for any other line (not ours).
  // Thread-safe.
  std::string command(const std::string &line);

  Central &central() { return central_; }

 private:
  static void on_poll(void *context);
  void keep_polling();
  void run(const std::string &line);
  void poll();
  void watch(std::string what);

  Air &air_;
  Report report_;
  Central central_;
  std::string watching_;  // the operation whose end is reported
  size_t reported_values_ = 0;
  bool was_connected_ = false;
  uint32_t poll_id_ = 0;
  uint64_t awake_until_ns_ = 0;
};

// The name of a characteristic UUID (air order) as a person types it
// ("battery-level", "uart-rx"), and back.
std::string characteristic_word(const Bytes &uuid);
std::optional<Bytes> characteristic_uuid(const std::string &word);
// The characteristic's name for reports ("Battery Level").
std::string characteristic_name(const Bytes &uuid);

}  // namespace world::ble
