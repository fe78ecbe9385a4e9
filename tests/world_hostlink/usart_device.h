// A small scripted device on USART0's registers, as the hardware layer
// drives the port: the SoC clock at 180 MHz, the port at a given baud, FIFOs
// with DMA mode, optional automatic RTS/CTS, and whole-buffer DMA transfers.
// Works through the register seam, so on a hand-driven clock and on the
// virtual core alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mmio.h"
#include "siwx917_regs.h"

namespace world::hostlink::testing {

class UsartDevice {
 public:
  // Brings the clock, the port and the DMA controller up.
  UsartDevice(uint32_t baud, bool flow_control);

  // Starts one DMA transfer of `size` bytes from `data` to the line, or from
  // the line into `buffer`.
  void dma_send(const uint8_t *data, size_t size);
  void dma_receive(uint8_t *buffer, size_t size);
  bool tx_done() const;
  bool rx_done() const;

  // Polled access.
  void put(uint8_t byte) { mmio_write32(kBase + SIWX917_UART_THR_OFF, byte); }
  bool tx_room() const { return mmio_read32(kBase + SIWX917_UART_USR_OFF) & SIWX917_UART_USR_TFNF; }
  bool tx_empty() const { return mmio_read32(kBase + SIWX917_UART_USR_OFF) & SIWX917_UART_USR_TFE; }
  // The last stop bit has left the line (nothing in the FIFO or the shifter).
  bool tx_idle() const { return mmio_read32(kBase + SIWX917_UART_LSR_OFF) & SIWX917_UART_LSR_TEMT; }
  bool rx_available() const { return mmio_read32(kBase + SIWX917_UART_USR_OFF) & SIWX917_UART_USR_RFNE; }
  uint8_t get() const { return static_cast<uint8_t>(mmio_read32(kBase + SIWX917_UART_RBR_OFF)); }
  // The CTS input as the modem status register shows it.
  bool cts() const { return mmio_read32(kBase + SIWX917_UART_MSR_OFF) & SIWX917_UART_MSR_CTS; }

 private:
  static constexpr uint32_t kBase = SIWX917_USART0_BASE;
  struct alignas(SIWX917_UDMA_TABLE_ALIGN) Table {
    uint32_t words[SIWX917_UDMA_TABLE_SIZE / 4];
  };
  void start(unsigned channel, uint32_t src_end, uint32_t dst_end, uint32_t config);

  Table table_{};
};

}  // namespace world::hostlink::testing
