// A chip of its own for playing one DMA transfer through USART0: its own
// bus and hand-driven clock, USART0 set up for DMA with RTS raised under
// automatic flow control and the peer's CTS up, and a descriptor table to
// start one channel from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chip_fixture.h"

namespace vchip::siwx917 {

class Usart0DmaTest : public ChipTest {
 protected:
  static constexpr uint32_t kUart = SIWX917_USART0_BASE;
  static constexpr uint64_t kFrameNs = 889;  // one byte at 11250000 baud

  static uint32_t addr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

  struct alignas(SIWX917_UDMA_TABLE_ALIGN) DescriptorTable {
    uint32_t words[SIWX917_UDMA_TABLE_SIZE / 4];
  };

  // The chip, set up as it is made. Not thread-safe: used from the test's
  // thread only.
  struct Usart0Chip {
    Usart0Chip();
    // Points the DMA controller at the table and starts `channel` on a
    // basic transfer of `items` bytes between the ends `src_end` and
    // `dst_end`, `increments` being the descriptor's step fields; returns
    // the channel's descriptor. Not thread-safe.
    uint32_t *start_dma(unsigned channel, uint32_t src_end, uint32_t dst_end, size_t items, uint32_t increments);

    // In this order: the table outlives the chip that reads it, and the
    // bus is reset before the chip maps itself onto it.
    DescriptorTable table{};
    ChipBus bus;
    ManualCore core;
    Chip chip;
    UartLine &line;
  };
};

}  // namespace vchip::siwx917
