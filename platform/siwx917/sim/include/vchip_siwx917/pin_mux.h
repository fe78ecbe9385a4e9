// Which pads carry the peripherals' signals: a peripheral reaches the board
// only through pins set to its function, as on the chip.
//
// The routes, by signal (pin numbers by domain; a pin named "HP 64 + n" is
// the SoC side of ULP pin n):
//
// | signal            | route                                                   |
// |-------------------|---------------------------------------------------------|
// | USART0 TX/RX      | HP 54 / HP 55 in function 2                             |
// | USART0 RTS/CTS    | HP 53 / HP 56 in function 2                             |
// | UART1 TX/RX       | ULP 11 / ULP 8 in function 6 (the SoC peripheral)       |
// | ULP UART TX       | HP 9 in function 9 (a ULP function on the HP pad),      |
// |                   | carrying ULP pin 2's selection, which must be 3         |
// | ULP UART RX       | HP 8 in function 9, carrying ULP pin 3's selection 3    |
// | QEI phase A/B     | ULP 9 / ULP 10 in function 6 onto HP 73 / HP 74, which  |
// |                   | must be in function 3                                   |
//
// An input signal also needs the receiver of the pad it comes in on (for
// the QEI the ULP pad's). An input that is not routed sees its idle level:
// a UART's RX line high (no bytes), CTS deasserted, a QEI phase low.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <functional>
#include <vector>

#include "vchip_siwx917/pin_bank.h"
#include "vchip_siwx917/ulp_config.h"

namespace vchip::siwx917 {

class PinMux {
 public:
  enum class Signal {
    Usart0Tx,
    Usart0Rx,
    Usart0Rts,
    Usart0Cts,
    Uart1Tx,
    Uart1Rx,
    UlpUartTx,
    UlpUartRx,
    QeiPhaseA,
    QeiPhaseB,
  };

  PinMux(PinBank &hp, PinBank &ulp, UlpConfig &ulp_config);

  // Whether the signal reaches its pad now (an input: and the pad's
  // receiver is on).
  bool routed(Signal signal) const;
  // The pad that carries the signal and its bank.
  PinBank &bank_of(Signal signal) const;
  unsigned pad_of(Signal signal) const;
  // The level an input signal sees: its pad's level while routed, else low.
  bool input_level(Signal signal) const;

  // Called after any change that may move a route or a routed input's level
  // (a pin's configuration, a pad's level, a ULP-on-HP selection).
  void add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  void changed();

  PinBank &hp_, &ulp_;
  UlpConfig &ulp_config_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace vchip::siwx917
