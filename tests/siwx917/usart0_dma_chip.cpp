/*
 * Prepares USART0 for DMA on a private chip, then starts one channel from its table. The
 * descriptor is filled before the enable write, which may move data at once. Callers can watch
 * progress in the returned descriptor's control word.
 */
#include "usart0_dma_chip.h"

namespace vchip::siwx917 {

Usart0DmaTest::Usart0Chip::Usart0Chip() : chip(core), line(chip.uart_line(Chip::kUsart0)) {
  usart0_for_dma();
  wr(kUart + SIWX917_UART_MCR_OFF, SIWX917_UART_MCR_RTS | SIWX917_UART_MCR_AFCE);
  line.set_cts(true);
}

uint32_t *Usart0DmaTest::Usart0Chip::start_dma(unsigned channel, uint32_t src_end, uint32_t dst_end, size_t items,
                                              uint32_t increments) {
  wr(SIWX917_UDMA_CTRL_BASE_REG, addr(&table));
  wr(SIWX917_UDMA_CFG_REG, SIWX917_UDMA_CFG_MASTER_EN);
  uint32_t *d = &table.words[channel * 4];
  d[0] = src_end;
  d[1] = dst_end;
  // Stored as items less one, so items must be at least 1.
  d[2] = 1u | (static_cast<uint32_t>(items - 1) << SIWX917_UDMA_CFG_N_MINUS_1_Pos) | increments;
  wr(SIWX917_UDMA_REQ_MASK_CLR_REG, 1u << channel);
  mmio_set_bits32(SIWX917_UDMA_PERIPH_SELECT_REG, 1u << channel);
  wr(SIWX917_UDMA_ENABLE_SET_REG, 1u << channel);
  return d;
}

}  // namespace vchip::siwx917
