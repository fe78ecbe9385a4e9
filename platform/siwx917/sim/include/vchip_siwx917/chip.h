// The SiWx917 M4 core's peripherals, assembled: every register model mapped
// at its bus address (siwx917_regs.h) and wired to the others, the vendor
// clock calls bound to its clock tree, and the outside ports the world uses.
//
// Build a chip after vchip::bus_reset() (the bus has no unmap: windows stay
// until the next reset); one chip at a time. All gates are off, the clock
// runs from the 40 MHz ULP reference and the RNG starts from `seed`.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress. Outside input from other host threads (a control socket, a
// person) reaches the chip through vcore_inbox_post.
#pragma once

#include <cstdint>
#include <memory>

#include "vchip_siwx917/board.h"
#include "vchip_siwx917/clock_tree.h"
#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/egpio.h"
#include "vchip_siwx917/gates.h"
#include "vchip_siwx917/hp_pads.h"
#include "vchip_siwx917/hwrng.h"
#include "vchip_siwx917/m4_clock.h"
#include "vchip_siwx917/mcpwm.h"
#include "vchip_siwx917/pin_bank.h"
#include "vchip_siwx917/pin_mux.h"
#include "vchip_siwx917/power.h"
#include "vchip_siwx917/qei.h"
#include "vchip_siwx917/status_light.h"
#include "vchip_siwx917/uart.h"
#include "vchip_siwx917/udma.h"
#include "vchip_siwx917/ulp_config.h"
#include "vchip_siwx917/uulp_gpio.h"

namespace vchip::siwx917 {

class Chip {
 public:
  enum UartId : unsigned { kUsart0 = 0, kUart1 = 1, kUlpUart = 2 };

  explicit Chip(CoreLink &core, uint64_t seed = 1);
  ~Chip();
  Chip(const Chip &) = delete;
  Chip &operator=(const Chip &) = delete;

  // Outside ports.
  UartLine &uart_line(unsigned id) { return *uarts_[id]; }
  Board &board() { return board_; }
  StatusLight &status_light() { return light_; }

  // The models, for tests and traces.
  Gates &gates() { return gates_; }
  ClockTree &clocks() { return clocks_; }
  Power &power() { return power_; }
  Uart &uart(unsigned id) { return *uarts_[id]; }
  Udma &udma() { return udma_; }
  PinBank &hp_pins() { return hp_pins_; }
  PinBank &ulp_pins() { return ulp_pins_; }
  PinBank &uulp_pins() { return uulp_pins_; }
  Egpio &hp_gpio() { return hp_gpio_; }
  Egpio &ulp_gpio() { return ulp_gpio_; }
  UulpGpio &uulp_gpio() { return uulp_gpio_; }
  PadSelect &pad_select() { return pad_select_; }
  UlpConfig &ulp_config() { return ulp_config_; }
  PinMux &pin_mux() { return pin_mux_; }
  Mcpwm &mcpwm() { return mcpwm_; }
  Qei &qei() { return qei_; }
  Hwrng &hwrng() { return hwrng_; }

 private:
  std::unique_ptr<Uart> make_uart(unsigned id);
  void map();
  void wire();

  CoreLink &core_;
  Gates gates_;
  ClockTree clocks_;
  Power power_;
  PinBank hp_pins_, ulp_pins_, uulp_pins_;
  M4Clock m4clock_;
  UlpConfig ulp_config_;
  PinMux pin_mux_;
  HpPads hp_pads_;
  PadSelect pad_select_;
  Egpio hp_gpio_, ulp_gpio_;
  UulpGpio uulp_gpio_;
  std::unique_ptr<Uart> uarts_[3];
  Udma udma_;
  Mcpwm mcpwm_;
  Qei qei_;
  Hwrng hwrng_;
  StatusLight light_;
  Board board_;
};

}  // namespace vchip::siwx917
