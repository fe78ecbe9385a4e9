#include "vchip_siwx917/pin_mux.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {

enum class Domain { Hp, Ulp };
constexpr unsigned kNone = ~0u;
constexpr uint32_t kUlpUartOnHp = 3;  // the ULP UART among the ULP-on-HP selections

struct Route {
  Domain domain;
  unsigned pad;
  uint32_t function;
  bool input;
  // A second condition: an HP pin in a function, or the ULP-on-HP selection
  // of a ULP pin.
  unsigned hp_pin = kNone;
  uint32_t hp_function = 0;
  unsigned ulp_on_hp_pin = kNone;
};

constexpr Route kRoutes[] = {
    /* Usart0Tx */ {Domain::Hp, 54, SIWX917_GPIO_FN_USART0, false},
    /* Usart0Rx */ {Domain::Hp, 55, SIWX917_GPIO_FN_USART0, true},
    /* Usart0Rts */ {Domain::Hp, 53, SIWX917_GPIO_FN_USART0, false},
    /* Usart0Cts */ {Domain::Hp, 56, SIWX917_GPIO_FN_USART0, true},
    /* Uart1Tx */ {Domain::Ulp, 11, SIWX917_GPIO_FN_SOC_ON_ULP, false},
    /* Uart1Rx */ {Domain::Ulp, 8, SIWX917_GPIO_FN_SOC_ON_ULP, true},
    /* UlpUartTx */ {Domain::Hp, 9, SIWX917_GPIO_FN_ULP_ON_HP, false, kNone, 0, 2},
    /* UlpUartRx */ {Domain::Hp, 8, SIWX917_GPIO_FN_ULP_ON_HP, true, kNone, 0, 3},
    /* QeiPhaseA */ {Domain::Ulp, 9, SIWX917_GPIO_FN_SOC_ON_ULP, true, 73, SIWX917_GPIO_FN_QEI},
    /* QeiPhaseB */ {Domain::Ulp, 10, SIWX917_GPIO_FN_SOC_ON_ULP, true, 74, SIWX917_GPIO_FN_QEI},
};

const Route &route(PinMux::Signal signal) { return kRoutes[static_cast<unsigned>(signal)]; }

// Whether a pin of the domain takes part in a route, and whether its level
// matters (a routed input whose level the peripheral follows, not a UART's
// RX pad, whose bytes travel apart).
bool on_a_route(Domain domain, unsigned pin, bool *level_matters) {
  bool found = false;
  *level_matters = false;
  for (unsigned s = 0; s < sizeof kRoutes / sizeof kRoutes[0]; ++s) {
    const Route &r = kRoutes[s];
    const auto signal = static_cast<PinMux::Signal>(s);
    if (r.domain == domain && r.pad == pin) {
      found = true;
      if (r.input && signal != PinMux::Signal::Usart0Rx && signal != PinMux::Signal::Uart1Rx &&
          signal != PinMux::Signal::UlpUartRx) {
        *level_matters = true;
      }
    }
    if (domain == Domain::Hp && r.hp_pin == pin) found = true;
  }
  return found;
}

}  // namespace

PinMux::PinMux(PinBank &hp, PinBank &ulp, UlpConfig &ulp_config) : hp_(hp), ulp_(ulp), ulp_config_(ulp_config) {
  for (Domain domain : {Domain::Hp, Domain::Ulp}) {
    PinBank &bank = domain == Domain::Hp ? hp_ : ulp_;
    bank.add_config_listener([this, domain](unsigned pin) {
      bool level_matters;
      if (on_a_route(domain, pin, &level_matters)) changed();
    });
    bank.add_level_listener([this, domain](unsigned pin) {
      bool level_matters;
      if (on_a_route(domain, pin, &level_matters) && level_matters) changed();
    });
  }
  ulp_config_.set_route_listener([this] { changed(); });
}

PinBank &PinMux::bank_of(Signal signal) const { return route(signal).domain == Domain::Hp ? hp_ : ulp_; }

unsigned PinMux::pad_of(Signal signal) const { return route(signal).pad; }

bool PinMux::routed(Signal signal) const {
  const Route &r = route(signal);
  const PinBank::Config &c = bank_of(signal).config(r.pad);
  if (c.function != r.function) return false;
  if (r.input && !c.receiver) return false;
  if (r.hp_pin != kNone && hp_.config(r.hp_pin).function != r.hp_function) return false;
  if (r.ulp_on_hp_pin != kNone && ulp_config_.ulp_on_hp(r.ulp_on_hp_pin) != kUlpUartOnHp) return false;
  return true;
}

bool PinMux::input_level(Signal signal) const {
  return routed(signal) && bank_of(signal).pad_level(route(signal).pad);
}

void PinMux::changed() {
  for (auto &listener : listeners_) listener();
}

}  // namespace vchip::siwx917
