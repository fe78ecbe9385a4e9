/*
 * Brings up clocks, pins, the serial port and the DMA controller in the constructor, then moves
 * whole buffers by DMA. Both transfer methods build a configuration word and hand it to start(),
 * which fills the channel's descriptor in table_ and enables the channel. Completion is polled
 * through tx_done() and rx_done(). The controller holds the address of table_, so the object must
 * stay in place while it is in use, and so must a buffer until its transfer is done.
 */
#include "usart_device.h"

#include <initializer_list>

#include "siwx917_vendor_clock.h"

namespace world::hostlink::testing {
namespace {

constexpr unsigned kTxPin = 54, kRxPin = 55, kRtsPin = 53, kCtsPin = 56;  // HP

// Keeps the low 32 bits, the width of the registers and descriptor words, so a pointer must fit in
// them to survive.
uint32_t addr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The length is stored minus one, so 1024 bytes become 1023; a count of 0 would wrap, so pass at
// least 1.
uint32_t byte_config(uint32_t count, uint32_t src_inc, uint32_t dst_inc) {
  return 1u | ((count - 1) << SIWX917_UDMA_CFG_N_MINUS_1_Pos) | (src_inc << SIWX917_UDMA_CFG_SRC_INC_Pos) |
         (dst_inc << SIWX917_UDMA_CFG_DST_INC_Pos);
}

}  // namespace

UsartDevice::UsartDevice(uint32_t baud, bool flow_control) {
  mmio_write32(SIWX917_PWR_SOC_LDO_REG, SIWX917_PWR_SOC_LDO_HP_MODE);
  mmio_write32(SIWX917_PWR_PLL_SUPPLY_REG, SIWX917_PWR_PLL_SUPPLY_EN);
  mmio_write32(SIWX917_PWR_PLL_ISO_REG, SIWX917_PWR_PLL_ISO_RELEASE);
  RSI_CLK_SetSocPllFreq(M4CLK, 180000000, 40000000);
  clk_m4_soc_clk_config(M4CLK, M4_SOCPLLCLK, 0);
  mmio_write32(SIWX917_M4CLK_GATE_SET1_REG,
               siwx917_bus_gate_mask(SIWX917_BUS_USART1_PCLK) | siwx917_bus_gate_mask(SIWX917_BUS_USART1_SCLK));
  mmio_write32(SIWX917_M4CLK_GATE_SET2_REG, siwx917_bus_gate_mask(SIWX917_BUS_UDMA_HCLK));
  mmio_write32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART1_SEL_Pos);
  // The port's pins in its function (RX and CTS inputs with pull-ups).
  mmio_write32(SIWX917_M4CLK_GATE_SET2_REG, siwx917_bus_gate_mask(SIWX917_BUS_EGPIO_CLK));
  for (unsigned pin : {kTxPin, kRxPin, kRtsPin, kCtsPin}) {
    const bool output = pin == kTxPin || pin == kRtsPin;
    // With nothing driving them, the pull-up keeps RX at the idle level and CTS deasserted.
    const uint32_t pull = output ? SIWX917_PULL_NONE : SIWX917_PULL_UP;
    mmio_write32(SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_CFG_OFF(pin),
                 SIWX917_GPIO_FN_USART0 | (output ? SIWX917_EGPIO_CFG_OUT_EN : 0u) | (pull << SIWX917_EGPIO_CFG_PULL_Pos));
    mmio_write32(SIWX917_HP_PAD_CFG_REG(pin), SIWX917_HP_PAD_REN | (pull << SIWX917_HP_PAD_PULL_Pos));
  }
  // The divisor in 64ths, for 16 clocks per bit: 11250000 baud gives 64, so DLL is 1 and DLH and
  // DLF are 0; 115200 gives 6250, so DLL is 97 and DLF 42.
  const uint32_t divisor = 180000000u * 4u / baud;
  mmio_write32(kBase + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_DLAB);
  mmio_write32(kBase + SIWX917_UART_DLL_OFF, (divisor >> 6) & 0xFFu);
  mmio_write32(kBase + SIWX917_UART_DLH_OFF, divisor >> 14);
  mmio_write32(kBase + SIWX917_UART_DLF_OFF, divisor & 0x3Fu);
  // Also clears DLAB, without which the data register's offset would still reach the divisor.
  mmio_write32(kBase + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1);
  mmio_write32(kBase + SIWX917_UART_FCR_OFF, SIWX917_UART_FCR_FIFOE | SIWX917_UART_FCR_DMAM);
  if (flow_control) mmio_write32(kBase + SIWX917_UART_MCR_OFF, SIWX917_UART_MCR_AFCE | SIWX917_UART_MCR_RTS);
  mmio_write32(SIWX917_UDMA_CTRL_BASE_REG, addr(&table_));
  mmio_write32(SIWX917_UDMA_CFG_REG, SIWX917_UDMA_CFG_MASTER_EN);
  mmio_write32(SIWX917_UDMA_PERIPH_SELECT_REG, (1u << SIWX917_UDMA_CH_USART0_RX) | (1u << SIWX917_UDMA_CH_USART0_TX));
}

void UsartDevice::start(unsigned channel, uint32_t src_end, uint32_t dst_end, uint32_t config) {
  // Clears the previous transfer's done bit, so polling can't mistake it for this one's.
  mmio_write32(SIWX917_UDMA_DONE_STATUS_REG, 1u << channel);
  uint32_t *d = &table_.words[channel * 4];
  d[0] = src_end;
  d[1] = dst_end;
  d[2] = config;
  // Comes last, since the controller may read the descriptor as soon as the channel is enabled.
  mmio_write32(SIWX917_UDMA_ENABLE_SET_REG, 1u << channel);
}

void UsartDevice::dma_send(const uint8_t *data, size_t size) {
  // Descriptors take the address of the last byte, not the first.
  start(SIWX917_UDMA_CH_USART0_TX, addr(data + size - 1), kBase + SIWX917_UART_THR_OFF,
        byte_config(static_cast<uint32_t>(size), 0, SIWX917_UDMA_INC_NONE));
}

void UsartDevice::dma_receive(uint8_t *buffer, size_t size) {
  start(SIWX917_UDMA_CH_USART0_RX, kBase + SIWX917_UART_RBR_OFF, addr(buffer + size - 1),
        byte_config(static_cast<uint32_t>(size), SIWX917_UDMA_INC_NONE, 0));
}

// True once DMA has handed over the last byte, which may still be in the FIFO; tx_idle() tells
// when the line is finished.
bool UsartDevice::tx_done() const {
  return mmio_read32(SIWX917_UDMA_DONE_STATUS_REG) & (1u << SIWX917_UDMA_CH_USART0_TX);
}

bool UsartDevice::rx_done() const {
  return mmio_read32(SIWX917_UDMA_DONE_STATUS_REG) & (1u << SIWX917_UDMA_CH_USART0_RX);
}

}  // namespace world::hostlink::testing
