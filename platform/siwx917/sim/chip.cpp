/*
 * Assembles the peripheral models into one chip. The members are built first, then the three
 * UARTs, which are then wired to the other models, mapped on the bus and followed by the vendor
 * binding. Register accesses enter a model through its bus window, and their side effects travel
 * on through listeners: a gate, clock or pin change reaches the UARTs, the uDMA, the QEI or the
 * status light from here. The callbacks look up gates, clocks and pin routing when called, so they
 * follow the current register state.
 */
#include "vchip_siwx917/chip.h"

#include "siwx917_regs.h"
#include "vchip_bus.h"
#include "vchip_siwx917/vendor_binding.h"

namespace vchip::siwx917 {
namespace {

using Signal = PinMux::Signal;

}  // namespace

// Members are initialised in the order chip.h declares them, whatever the order of this list. Keep
// gates_, clocks_ and the pin banks declared ahead of the models that take references to them, and
// mcpwm_ ahead of light_.
Chip::Chip(CoreLink &core, uint64_t seed)
    : core_(core),
      hp_pins_(SIWX917_EGPIO_HP_PINS),
      ulp_pins_(SIWX917_EGPIO_ULP_PINS),
      uulp_pins_(SIWX917_UULP_PINS),
      m4clock_(gates_, clocks_),
      ulp_config_(gates_, clocks_, ulp_pins_),
      pin_mux_(hp_pins_, ulp_pins_, ulp_config_),
      hp_pads_(hp_pins_),
      hp_gpio_(Egpio::Domain::Hp, core, hp_pins_, [this] { return gates_.on(SIWX917_BUS_EGPIO_CLK); }),
      ulp_gpio_(Egpio::Domain::Ulp, core, ulp_pins_, [this] { return gates_.on(SIWX917_BUS_ULP_EGPIO_CLK); }),
      uulp_gpio_(core, uulp_pins_),
      udma_(core, [this] { return gates_.on(SIWX917_BUS_UDMA_HCLK); }),
      mcpwm_([this] { return gates_.on(SIWX917_BUS_MCPWM_PCLK); }),
      qei_(core, [this] { return gates_.on(SIWX917_BUS_QEI_PCLK); }),
      hwrng_([this] { return gates_.on(SIWX917_BUS_HWRNG_PCLK); }, seed),
      light_(mcpwm_, hp_pins_),
      board_(core, hp_pins_, ulp_pins_, uulp_pins_) {
  // The UARTs must exist before wire() and map(), which both dereference uarts_.
  for (unsigned id = 0; id < 3; ++id) uarts_[id] = make_uart(id);
  wire();
  map();
  vendor_bind(&clocks_, &power_);
}

// Runs before any member is destroyed, so the binding lets go of clocks_ and power_ while they are
// still alive.
Chip::~Chip() { vendor_bind(nullptr, nullptr); }

std::unique_ptr<Uart> Chip::make_uart(unsigned id) {
  Uart::Wiring w;
  // Builds a query for one signal; the inner lambda copies `signal`, because it outlives this
  // call.
  auto route = [this](Signal signal) { return [this, signal] { return pin_mux_.routed(signal); }; };
  switch (id) {
    case kUsart0: {
      w.irq = SIWX917_IRQ_USART0;
      // The gate names count from 1 where the UART ids count from 0: kUsart0 uses the USART1 gates
      // and kUart1 the USART2 gates.
      w.regs_clocked = [this] { return gates_.on(SIWX917_BUS_USART1_PCLK); };
      w.line_clocked = [this] { return gates_.on(SIWX917_BUS_USART1_SCLK); };
      w.tx_routed = route(Signal::Usart0Tx);
      w.rx_routed = route(Signal::Usart0Rx);
      w.rts_routed = route(Signal::Usart0Rts);
      // RTS and CTS are active low.
      const unsigned rts_pad = pin_mux_.pad_of(Signal::Usart0Rts), cts_pad = pin_mux_.pad_of(Signal::Usart0Cts);
      // The pad floats while RTS is not routed; once routed, asserted drives it low and deasserted
      // drives it high.
      w.rts_pad = [this, rts_pad](bool routed, bool asserted) {
        hp_pins_.drive(rts_pad, !routed ? PinBank::Drive::Open : asserted ? PinBank::Drive::Low : PinBank::Drive::High);
      };
      w.cts_pad = [this, cts_pad](PinBank::Drive drive) { hp_pins_.drive(cts_pad, drive); };
      // An unrouted CTS reads as not asserted, whatever the level on its pad.
      w.cts_input = [this] { return pin_mux_.routed(Signal::Usart0Cts) && !pin_mux_.input_level(Signal::Usart0Cts); };
      break;
    }
    case kUart1:
      w.irq = SIWX917_IRQ_UART1;
      w.regs_clocked = [this] { return gates_.on(SIWX917_BUS_USART2_PCLK); };
      w.line_clocked = [this] { return gates_.on(SIWX917_BUS_USART2_SCLK); };
      w.tx_routed = route(Signal::Uart1Tx);
      w.rx_routed = route(Signal::Uart1Rx);
      break;
    // Handles kUlpUart. Its registers need two gates on at once, the ULPSS clock and the UART's
    // own PCLK; with either off they count as unclocked.
    default:
      w.irq = SIWX917_IRQ_ULPSS_UART;
      w.regs_clocked = [this] { return gates_.on(SIWX917_BUS_ULPSS_CLK) && gates_.on(SIWX917_BUS_ULP_PCLK_UART); };
      w.line_clocked = [this] { return gates_.on(SIWX917_BUS_ULP_SCLK_UART); };
      w.tx_routed = route(Signal::UlpUartTx);
      w.rx_routed = route(Signal::UlpUartRx);
      break;
  }
  w.clock_hz = [this, id] { return clocks_.uart_clock_hz(id); };
  // The ULP UART gets no DMA hooks. For the other two, each hook is tied to a fixed channel, and
  // the item queries also pass the full bus address of the port's data register (base plus
  // offset).
  if (id != kUlpUart) {
    const unsigned channel = id == kUsart0 ? SIWX917_UDMA_CH_USART0_TX : SIWX917_UDMA_CH_UART1_TX;
    const uint32_t thr = (id == kUsart0 ? SIWX917_USART0_BASE : SIWX917_UART1_BASE) + SIWX917_UART_THR_OFF;
    w.dma_tx_items = [this, channel, thr] { return udma_.items_into(channel, thr); };
    w.dma_tx_take = [this, channel](uint8_t *out, size_t n) { udma_.take_items(channel, out, n); };
    const unsigned rx_channel = id == kUsart0 ? SIWX917_UDMA_CH_USART0_RX : SIWX917_UDMA_CH_UART1_RX;
    const uint32_t rbr = (id == kUsart0 ? SIWX917_USART0_BASE : SIWX917_UART1_BASE) + SIWX917_UART_RBR_OFF;
    w.dma_rx_items = [this, rx_channel, rbr] { return udma_.items_from(rx_channel, rbr); };
    w.dma_rx_put = [this, rx_channel](const uint8_t *in, size_t n) { udma_.put_items(rx_channel, in, n); };
  }
  return std::make_unique<Uart>(core_, std::move(w));
}

void Chip::wire() {
  // Nothing drives the UART pads until a peer is attached (USART0's CTS pad
  // then follows the peer's RTS) or the port's pin functions are set.
  pin_mux_.add_listener([this] {
    // Every UART is told of any pin mux change, since the listener is not told which signal moved;
    // the QEI gets both phase levels for the same reason.
    for (auto &u : uarts_) u->pins_changed();
    qei_.set_phases(pin_mux_.input_level(Signal::QeiPhaseA), pin_mux_.input_level(Signal::QeiPhaseB));
  });
  // Gives the QEI its starting levels now instead of leaving it to wait for the first
  // notification.
  qei_.set_phases(pin_mux_.input_level(Signal::QeiPhaseA), pin_mux_.input_level(Signal::QeiPhaseB));

  static constexpr unsigned kRx[2] = {SIWX917_UDMA_CH_USART0_RX, SIWX917_UDMA_CH_UART1_RX};
  static constexpr unsigned kTx[2] = {SIWX917_UDMA_CH_USART0_TX, SIWX917_UDMA_CH_UART1_TX};
  // The loop index serves both as UART id and as index into kRx and kTx, so the tables must keep
  // the order kUsart0, kUart1.
  for (unsigned id = 0; id < 2; ++id) {
    // The raw pointer stays valid for the uDMA's lifetime: uarts_ is declared before udma_ and
    // therefore destroyed after it.
    Uart *u = uarts_[id].get();
    udma_.connect(kRx[id], [u] { return u->dma_rx_request(); });
    udma_.connect(kTx[id], [u] { return u->dma_tx_request(); });
    u->set_dma_listener([this] { udma_.service(); });
  }
  udma_.map_peripheral(SIWX917_USART0_BASE, Uart::kWindow, uarts_[kUsart0].get());
  udma_.map_peripheral(SIWX917_UART1_BASE, Uart::kWindow, uarts_[kUart1].get());
  udma_.map_peripheral(SIWX917_ULP_UART_BASE, Uart::kWindow, uarts_[kUlpUart].get());
  // A run played ahead (either way) is brought up to now before the
  // controller is looked at, and ended before it is changed.
  udma_.set_access_listener([this](bool write) {
    for (auto &u : uarts_) {
      if (write) {
        u->end_rx_run();
        u->end_run();
      } else {
        u->catch_up_rx();
        u->catch_up();
      }
    }
  });

  // Shared by gate and clock tree changes. The UARTs take in the new clocks first, so that the
  // uDMA is then serviced against their updated state.
  auto clocks_changed = [this] {
    for (auto &u : uarts_) u->clocks_changed();
    udma_.service();
    light_.recheck();
  };
  gates_.add_listener(clocks_changed);
  clocks_.add_listener(clocks_changed);
  mcpwm_.set_change_listener([this] { light_.recheck(); });
  hp_pins_.add_config_listener([this](unsigned) { light_.recheck(); });
}

void Chip::map() {
  // Each window's size comes from the model's own kWindow. The UARTs are reachable two ways, here
  // for the core and through map_peripheral() in wire() for the uDMA, so a changed base address
  // has to match in both.
  bus_map(SIWX917_M4CLK_BASE, M4Clock::kWindow, &m4clock_);
  bus_map(SIWX917_HP_PAD_BASE, HpPads::kWindow, &hp_pads_);
  bus_map(SIWX917_EGPIO_BASE, Egpio::kWindow, &hp_gpio_);
  bus_map(SIWX917_PAD_SELECT_BASE, PadSelect::kWindow, &pad_select_);
  bus_map(SIWX917_ULPCFG_BASE, UlpConfig::kWindow, &ulp_config_);
  bus_map(SIWX917_ULP_UART_BASE, Uart::kWindow, uarts_[kUlpUart].get());
  bus_map(SIWX917_PWR_BASE, Power::kWindow, &power_);
  bus_map(SIWX917_UULP_BASE, UulpGpio::kWindow, &uulp_gpio_);
  bus_map(SIWX917_ULP_EGPIO_BASE, Egpio::kWindow, &ulp_gpio_);
  bus_map(SIWX917_USART0_BASE, Uart::kWindow, uarts_[kUsart0].get());
  bus_map(SIWX917_UDMA0_BASE, Udma::kWindow, &udma_);
  bus_map(SIWX917_UART1_BASE, Uart::kWindow, uarts_[kUart1].get());
  bus_map(SIWX917_HWRNG_BASE, Hwrng::kWindow, &hwrng_);
  bus_map(SIWX917_QEI_BASE, Qei::kWindow, &qei_);
  bus_map(SIWX917_MCPWM_BASE, Mcpwm::kWindow, &mcpwm_);
}

}  // namespace vchip::siwx917
