// The pins of one GPIO domain: each pin's configuration (as its domain's
// registers set it), what the board does to it, the resulting pad level and
// the level its input receiver passes on. A change of the received level is
// an edge, reported to the domain's interrupt logic.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vchip::siwx917 {

class PinBank {
 public:
  // What the outside does to a pin.
  enum class Drive { Open, Low, High };

  // A pin's configuration, decoded from its domain's registers.
  struct Config {
    uint32_t function = 0;  // alternate function, 0 = GPIO
    bool output = false;    // output driver on
    bool open_drain = false;
    bool out_level = false;  // output register
    uint32_t pull = 0;       // SIWX917_PULL_*
    bool receiver = false;   // input receiver on
  };

  explicit PinBank(unsigned pins) : pins_(pins) {}
  unsigned size() const { return static_cast<unsigned>(pins_.size()); }

  const Config &config(unsigned pin) const { return pins_[pin].config; }
  void configure(unsigned pin, const Config &config);

  // The outside's drive and the board's pull-up resistor of a pin.
  void drive(unsigned pin, Drive drive);
  Drive drive_of(unsigned pin) const { return pins_[pin].drive; }
  void set_board_pull_up(unsigned pin, bool on);

  // Electrical level of the pad (a floating pad reads low).
  bool pad_level(unsigned pin) const;
  // The level the input receiver passes on: the pad level, or low while the
  // receiver is off.
  bool input(unsigned pin) const { return pins_[pin].input; }

  // Called with (pin, rising) on every change of a received level: the
  // domain's interrupt logic.
  void set_edge_listener(std::function<void(unsigned, bool)> listener) { edge_ = std::move(listener); }
  // Called with the pin after every change of its pad level or received
  // level (the outside's drive, a pull, the configuration): the peripherals
  // whose signals the pin carries.
  void add_level_listener(std::function<void(unsigned)> listener) { level_listeners_.push_back(std::move(listener)); }
  // Called after every configuration change.
  void add_config_listener(std::function<void(unsigned)> listener) { config_listeners_.push_back(std::move(listener)); }

 private:
  struct Pin {
    Config config;
    Drive drive = Drive::Open;
    bool board_pull_up = false;
    bool input = false;
    bool pad = false;  // the pad level last seen
  };
  void update(unsigned pin);
  std::vector<Pin> pins_;
  std::function<void(unsigned, bool)> edge_;
  std::vector<std::function<void(unsigned)>> config_listeners_;
  std::vector<std::function<void(unsigned)>> level_listeners_;
};

}  // namespace vchip::siwx917
