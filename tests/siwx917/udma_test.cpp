// The uDMA model: descriptor processing between memory and a UART's data
// register, write-back of the control word, done bits and line 33.
#include <cstring>
#include <string>

#include "chip_fixture.h"

namespace vchip::siwx917 {
namespace {

// The alignment matters because the controller drops the low bits of the base address; a misplaced
// table would be read from the wrong start.
struct alignas(SIWX917_UDMA_TABLE_ALIGN) DescriptorTable {
  uint32_t words[SIWX917_UDMA_TABLE_SIZE / 4];
};

// The control word of a basic byte transfer.
uint32_t byte_config(uint32_t count, uint32_t src_inc, uint32_t dst_inc) {
  return 1u | ((count - 1) << SIWX917_UDMA_CFG_N_MINUS_1_Pos) | (src_inc << SIWX917_UDMA_CFG_SRC_INC_Pos) |
         (dst_inc << SIWX917_UDMA_CFG_DST_INC_Pos);
}

class UdmaTest : public ChipTest {
 protected:
  // The table is zeroed before the controller learns its address, so no channel finds stray
  // contents. Addresses are cut to 32 bits here and in addr(), the width the registers and
  // descriptors hold.
  UdmaTest() {
    usart0_for_dma();
    std::memset(&table, 0, sizeof table);
    wr(SIWX917_UDMA_CTRL_BASE_REG, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&table)));
    wr(SIWX917_UDMA_CFG_REG, SIWX917_UDMA_CFG_MASTER_EN);
    chip.uart_line(Chip::kUsart0).set_tx_sink([this](uint8_t b) { line_out.push_back(static_cast<char>(b)); });
  }

  // Four words to a channel: source end, destination end, control word, and one these tests leave
  // alone.
  uint32_t *descriptor(unsigned channel) { return &table.words[channel * 4]; }
  // The ends are the addresses of the last byte, not one past it; for a data register that does
  // not step, the end is the register itself. The descriptor must be complete before the enable
  // write, which can move bytes at once.
  void start(unsigned channel, uint32_t src_end, uint32_t dst_end, uint32_t config) {
    uint32_t *d = descriptor(channel);
    d[0] = src_end;
    d[1] = dst_end;
    d[2] = config;
    uint32_t bit = 1u << channel;
    wr(SIWX917_UDMA_USEBURST_CLR_REG, bit);
    wr(SIWX917_UDMA_REQ_MASK_CLR_REG, bit);
    // Sets the bit and keeps the others, so a second start() does not deselect a channel already
    // running.
    mmio_set_bits32(SIWX917_UDMA_PERIPH_SELECT_REG, bit);
    wr(SIWX917_UDMA_ENABLE_SET_REG, bit);
  }
  static uint32_t addr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

  static constexpr uint32_t kUart = SIWX917_USART0_BASE;
  static constexpr uint32_t kData = kUart + SIWX917_UART_THR_OFF;
  DescriptorTable table;
  std::string line_out;
};

TEST_F(UdmaTest, TransmitMovesTheBufferToTheLineAndSetsTheDoneBit) {
  std::string payload(100, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('!' + i % 90);
  start(SIWX917_UDMA_CH_USART0_TX, addr(payload.data() + payload.size() - 1), kData,
        byte_config(static_cast<uint32_t>(payload.size()), 0, SIWX917_UDMA_INC_NONE));
  // The FIFO fills at once; the rest follows as the line drains it.
  EXPECT_EQ(chip.uart(Chip::kUsart0).tx_level(), 16u);
  // Most of the hundred bytes are still in memory, so the transfer cannot be done yet.
  EXPECT_FALSE(core.irq_pending(SIWX917_IRQ_UDMA0));
  core.run_until_idle();
  EXPECT_EQ(line_out, payload);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 1u << SIWX917_UDMA_CH_USART0_TX);
  EXPECT_EQ(core.irq_count(SIWX917_IRQ_UDMA0), 1u);
  EXPECT_EQ(rd(SIWX917_UDMA_ENABLE_SET_REG), 0u);
  // A finished transfer leaves the cycle type and the count at zero. The control word must
  // therefore be written anew before the channel is used again.
  EXPECT_EQ(descriptor(SIWX917_UDMA_CH_USART0_TX)[2] & (SIWX917_UDMA_CFG_CYCLE_Msk | SIWX917_UDMA_CFG_N_MINUS_1_Msk), 0u);
}

TEST_F(UdmaTest, ReceiveFillsTheBufferAsBytesArrive) {
  char buf[8] = {};
  start(SIWX917_UDMA_CH_USART0_RX, kData, addr(buf + 7), byte_config(8, SIWX917_UDMA_INC_NONE, 0));
  std::string frame = "01234567";
  chip.uart_line(Chip::kUsart0).peer_send(reinterpret_cast<const uint8_t *>(frame.data()), 5);
  core.run_until_idle();
  // Five of eight: the control word counts what is left, no done yet.
  EXPECT_EQ(std::string(buf, 5), "01234");
  // Three bytes are left, which the field holds as 3 - 1 = 2.
  EXPECT_EQ((descriptor(SIWX917_UDMA_CH_USART0_RX)[2] & SIWX917_UDMA_CFG_N_MINUS_1_Msk) >> SIWX917_UDMA_CFG_N_MINUS_1_Pos, 2u);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 0u);
  EXPECT_EQ(chip.uart(Chip::kUsart0).rx_level(), 0u);
  // The channel is still enabled, so the last three bytes carry on from buf[5] with no new start.
  chip.uart_line(Chip::kUsart0).peer_send(reinterpret_cast<const uint8_t *>(frame.data() + 5), 3);
  core.run_until_idle();
  EXPECT_EQ(std::string(buf, 8), frame);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 1u << SIWX917_UDMA_CH_USART0_RX);
  EXPECT_TRUE(core.take_irq(SIWX917_IRQ_UDMA0));
}

TEST_F(UdmaTest, DoneBitsClearWhenWrittenWithOne) {
  char c = 'x';
  start(SIWX917_UDMA_CH_USART0_TX, addr(&c), kData, byte_config(1, 0, SIWX917_UDMA_INC_NONE));
  char buf = 0;
  start(SIWX917_UDMA_CH_USART0_RX, kData, addr(&buf), byte_config(1, SIWX917_UDMA_INC_NONE, 0));
  chip.uart_line(Chip::kUsart0).peer_send(reinterpret_cast<const uint8_t *>("y"), 1);
  core.run_until_idle();
  const uint32_t both = (1u << SIWX917_UDMA_CH_USART0_TX) | (1u << SIWX917_UDMA_CH_USART0_RX);
  ASSERT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), both);
  // Writing one bit must clear that bit alone; the receive channel's done bit stays set.
  wr(SIWX917_UDMA_DONE_STATUS_REG, 1u << SIWX917_UDMA_CH_USART0_TX);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 1u << SIWX917_UDMA_CH_USART0_RX);
  EXPECT_EQ(buf, 'y');
}

TEST_F(UdmaTest, AMaskedOrUnselectedChannelWaits) {
  char c = 'm';
  start(SIWX917_UDMA_CH_USART0_TX, addr(&c), kData, byte_config(1, 0, SIWX917_UDMA_INC_NONE));
  // Done without running the core: a single byte fits the empty transmitter during the enable
  // write.
  ASSERT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 1u << SIWX917_UDMA_CH_USART0_TX);
  wr(SIWX917_UDMA_DONE_STATUS_REG, ~0u);
  uint32_t bit = 1u << SIWX917_UDMA_CH_USART0_TX;
  // Only the control word is renewed, since completion cleared it; both end addresses still hold.
  descriptor(SIWX917_UDMA_CH_USART0_TX)[2] = byte_config(1, 0, SIWX917_UDMA_INC_NONE);
  wr(SIWX917_UDMA_REQ_MASK_SET_REG, bit);
  wr(SIWX917_UDMA_ENABLE_SET_REG, bit);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 0u);
  // The channel is deselected before it is unmasked, so at each check exactly one of the two
  // conditions holds it back. Selecting it again lets the waiting byte go at once.
  wr(SIWX917_UDMA_PERIPH_SELECT_REG, 0);
  wr(SIWX917_UDMA_REQ_MASK_CLR_REG, bit);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 0u);
  mmio_set_bits32(SIWX917_UDMA_PERIPH_SELECT_REG, bit);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), bit);
}

// 0x24 lies below the alignment and is dropped. The alternate table starts 0x200 higher, after 32
// descriptors of 16 bytes.
TEST_F(UdmaTest, TableAddressKeepsOnlyTheAlignedPart) {
  wr(SIWX917_UDMA_CTRL_BASE_REG, addr(&table) + 0x24);
  EXPECT_EQ(rd(SIWX917_UDMA_CTRL_BASE_REG), addr(&table));
  EXPECT_EQ(rd(SIWX917_UDMA_ALT_CTRL_BASE_REG), addr(&table) + 0x200);
}

// The error takes the channel out of the enabled set but does not count as done, so code waiting
// on the done bit alone would not see it. The flag stays until 1 is written to it.
TEST_F(UdmaTest, ANullMemoryAddressStopsTheChannelWithAnError) {
  start(SIWX917_UDMA_CH_USART0_TX, 0, kData, byte_config(1, 0, SIWX917_UDMA_INC_NONE));
  EXPECT_EQ(rd(SIWX917_UDMA_ERR_CLR_REG), 1u);
  EXPECT_EQ(rd(SIWX917_UDMA_ENABLE_SET_REG), 0u);
  EXPECT_EQ(rd(SIWX917_UDMA_DONE_STATUS_REG), 0u);
  wr(SIWX917_UDMA_ERR_CLR_REG, 1);
  EXPECT_EQ(rd(SIWX917_UDMA_ERR_CLR_REG), 0u);
}

TEST_F(UdmaTest, WithoutItsClockTheControllerMovesNothing) {
  wr(SIWX917_M4CLK_GATE_CLR2_REG, siwx917_bus_gate_mask(SIWX917_BUS_UDMA_HCLK));
  char c = 'g';
  descriptor(SIWX917_UDMA_CH_USART0_TX)[0] = addr(&c);
  descriptor(SIWX917_UDMA_CH_USART0_TX)[1] = kData;
  descriptor(SIWX917_UDMA_CH_USART0_TX)[2] = byte_config(1, 0, SIWX917_UDMA_INC_NONE);
  // The enable write itself is lost, so the model shows no enabled channel instead of one waiting
  // for its clock.
  wr(SIWX917_UDMA_ENABLE_SET_REG, 1u << SIWX917_UDMA_CH_USART0_TX);
  core.run_until_idle();
  EXPECT_EQ(line_out, "");
  EXPECT_EQ(chip.udma().enabled_channels(), 0u);
}

}  // namespace
}  // namespace vchip::siwx917
