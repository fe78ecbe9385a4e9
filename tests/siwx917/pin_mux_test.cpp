// The UARTs reach the outside only through pins in their function: each of
// USART0's four lines, the ULP UART's routing onto the HP pads, and an
// unattached CTS pad that reads as no host.
#include <string>

#include "chip_fixture.h"

namespace vchip::siwx917 {
namespace {

constexpr uint32_t kUsart0 = SIWX917_USART0_BASE;
// Zero can stand for no pin because the cases only use pins 53 to 56.
constexpr unsigned kNoPin = 0;

struct LineCase {
  const char *name;
  unsigned gpio_pin;  // the USART0 pin left in the GPIO function (kNoPin: none)
  // Needs the CTS pin as well as the TX pin, since automatic flow control is on.
  bool device_byte_out;
  bool peer_byte_in;
  bool rts_seen;
  bool cts_seen;
};

class UsartPinTest : public ChipTest, public ::testing::WithParamInterface<LineCase> {
 protected:
  // Brings the port up with clock, divisor, frame, FIFOs and flow control, but leaves the pins
  // unrouted. Each test calls route_usart0 itself, so it can look at the pads before and after.
  UsartPinTest() {
    clock_180mhz();
    gate_on(SIWX917_BUS_USART1_PCLK);
    gate_on(SIWX917_BUS_USART1_SCLK);
    mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_SEL_Msk | SIWX917_M4CLK_USART1_DIV_Msk,
                  SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART1_SEL_Pos);
    // DLAB puts the divisor latch at the offset of the data register. It has to be cleared again
    // by the 8N1 write, or a byte written to THR would change the baud rate instead of being sent.
    wr(kUsart0 + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_DLAB);
    // 180 MHz / (16 x 1) = 11250000.
    wr(kUsart0 + SIWX917_UART_DLL_OFF, 1);  // 11250000 baud
    wr(kUsart0 + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1);
    wr(kUsart0 + SIWX917_UART_FCR_OFF, SIWX917_UART_FCR_FIFOE | SIWX917_UART_FCR_DMAM);
    // With AFCE a byte leaves only while CTS is asserted, and RTS is requested here even though no
    // pad carries it yet.
    wr(kUsart0 + SIWX917_UART_MCR_OFF, SIWX917_UART_MCR_AFCE | SIWX917_UART_MCR_RTS);
    line().set_tx_sink([this](uint8_t b) { sent.push_back(static_cast<char>(b)); });
  }
  UartLine &line() { return chip.uart_line(Chip::kUsart0); }
  std::string sent;
};

TEST_P(UsartPinTest, EachLineNeedsItsPinInThePortsFunction) {
  const LineCase &c = GetParam();
  // All four lines are routed first and one is then taken away, so a case differs from the working
  // setup by a single pin.
  route_usart0();
  if (c.gpio_pin != kNoPin) {
    // Pins 53 and 54 are RTS and TX, the lines the device drives. The inputs keep their pull-up,
    // so a pad taken out of its function still rests high.
    const bool output = c.gpio_pin == 53 || c.gpio_pin == 54;
    pin_function(true, c.gpio_pin, SIWX917_GPIO_FN_GPIO, output, output ? SIWX917_PULL_NONE : SIWX917_PULL_UP);
  }
  // The peer must assert CTS before the byte is written, or flow control would hold it in every
  // case and the TX result would say nothing about the pin.
  line().set_cts(true);
  EXPECT_EQ(line().rts(), c.rts_seen);
  EXPECT_EQ((rd(kUsart0 + SIWX917_UART_MSR_OFF) & SIWX917_UART_MSR_CTS) != 0, c.cts_seen);
  wr(kUsart0 + SIWX917_UART_THR_OFF, 'd');
  line().peer_send(reinterpret_cast<const uint8_t *>("h"), 1);
  core.run_until_idle();
  EXPECT_EQ(sent, c.device_byte_out ? "d" : "");
  // The level is taken from the model, so the byte stays in the FIFO.
  EXPECT_EQ(chip.uart(Chip::kUsart0).rx_level(), c.peer_byte_in ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Usart0, UsartPinTest,
                         ::testing::Values(LineCase{"AllInFunction2", kNoPin, true, true, true, true},
                                           LineCase{"TxAsGpio", 54, false, true, true, true},
                                           LineCase{"RxAsGpio", 55, true, false, true, true},
                                           LineCase{"RtsAsGpio", 53, true, true, false, true},
                                           // Automatic flow control holds the byte without CTS.
                                           LineCase{"CtsAsGpio", 56, false, true, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UsartPinTest, AnUnroutedRtsPadIsNotDriven) {
  // The fixture has already requested RTS, so the open pad shows that the request alone drives
  // nothing. This is a TEST_F on a parameterised fixture, so GetParam must not be called here.
  EXPECT_EQ(chip.hp_pins().drive_of(53), PinBank::Drive::Open);
  route_usart0();
  EXPECT_EQ(chip.hp_pins().drive_of(53), PinBank::Drive::Low);  // asserted, active low
}

TEST_F(UsartPinTest, AnUnattachedCtsPadReadsAsNoHost) {
  route_usart0();
  const uint32_t cts_in = SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_IN_OFF(56);
  EXPECT_EQ(rd(cts_in), 1u);  // the pull-up: high, deasserted
  EXPECT_FALSE(rd(kUsart0 + SIWX917_UART_MSR_OFF) & SIWX917_UART_MSR_CTS);
  line().set_cts(true);
  // The pad and the status bit are opposites: CTS is active low, so an asserted line reads 0 on
  // the pad and sets the bit.
  EXPECT_EQ(rd(cts_in), 0u);
  EXPECT_TRUE(rd(kUsart0 + SIWX917_UART_MSR_OFF) & SIWX917_UART_MSR_CTS);
  // Lets go of the pad, and the pull-up takes it back to the deasserted level.
  line().release_cts();
  EXPECT_EQ(rd(cts_in), 1u);
  EXPECT_FALSE(rd(kUsart0 + SIWX917_UART_MSR_OFF) & SIWX917_UART_MSR_CTS);
}

// The two switches are independent: the HP pad must be handed to the ULP side, and the ULP side
// must select the UART for it. A byte gets out only with both.
struct UlpRouteCase {
  const char *name;
  bool hp_pad_in_ulp_function;
  bool ulp_uart_selected;
};

class UlpUartPinTest : public ChipTest, public ::testing::WithParamInterface<UlpRouteCase> {};

TEST_P(UlpUartPinTest, TransmitReachesTheHpPadOnlyThroughTheUlpRouting) {
  const UlpRouteCase &c = GetParam();
  const uint32_t base = SIWX917_ULP_UART_BASE;
  clock_180mhz();
  // Unlike USART0, this port needs the gate of the ULP subsystem as well as its own two clocks.
  for (unsigned id : {SIWX917_BUS_ULPSS_CLK, SIWX917_BUS_ULP_PCLK_UART, SIWX917_BUS_ULP_SCLK_UART}) gate_on(id);
  mmio_modify32(SIWX917_ULPCFG_UART_CLK_REG, SIWX917_ULPCFG_UART_CLK_SEL_Msk,
                SIWX917_ULPCFG_UART_CLK_SEL_SOC << SIWX917_ULPCFG_UART_CLK_SEL_Pos);
  wr(base + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_DLAB);
  // The divisor is 48 plus 53/64 from DLF, or 48.828125, and 180 MHz / (16 x 48.828125) = 230400.
  wr(base + SIWX917_UART_DLL_OFF, 48);  // 230400 baud
  wr(base + SIWX917_UART_DLF_OFF, 53);
  wr(base + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1);
  std::string console;
  chip.uart_line(Chip::kUlpUart).set_tx_sink([&](uint8_t b) { console.push_back(static_cast<char>(b)); });
  // TX on HP 9, carrying ULP pin 2's selection.
  pin_function(true, 9, c.hp_pad_in_ulp_function ? SIWX917_GPIO_FN_ULP_ON_HP : SIWX917_GPIO_FN_GPIO, true,
               SIWX917_PULL_NONE);
  // Value 3 selects the UART on this route and 0 leaves it unselected. The register index is the
  // ULP pin, 2, and not the HP pin, 9.
  wr(SIWX917_ULPCFG_ULP_ON_HP_REG(2), c.ulp_uart_selected ? 3u : 0u);
  wr(base + SIWX917_UART_THR_OFF, 'c');
  // The UART is set up the same way in all four cases, so an empty console comes from the route
  // and not from the port.
  core.run_until_idle();
  EXPECT_EQ(console, c.hp_pad_in_ulp_function && c.ulp_uart_selected ? "c" : "");
}

INSTANTIATE_TEST_SUITE_P(Routes, UlpUartPinTest,
                         ::testing::Values(UlpRouteCase{"Both", true, true}, UlpRouteCase{"PadOnly", true, false},
                                           UlpRouteCase{"SelectionOnly", false, true},
                                           UlpRouteCase{"Neither", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vchip::siwx917
