// Host cost of the peripheral models on the host link's path: one 1024-byte
// frame each way through USART0 at 11250000 baud by DMA, as the link moves
// it, in virtual time driven by hand.
#include <benchmark/benchmark.h>

#include <cstring>

#include "mmio.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "vchip_bus.h"
#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/manual_core.h"

namespace {

using vchip::siwx917::Chip;
using vchip::siwx917::ManualCore;

constexpr uint32_t kUart = SIWX917_USART0_BASE;
constexpr size_t kFrame = 1024;

// One entry of four words for each channel, so channel 1 starts at words[4]. The alignment holds
// for the Table inside a Rig too, since a struct takes on the strictest alignment of its members.
struct alignas(SIWX917_UDMA_TABLE_ALIGN) Table {
  uint32_t words[SIWX917_UDMA_TABLE_SIZE / 4];
};

// Keeps the low 32 bits of a host pointer, the width of the registers and descriptor words that
// take it.
uint32_t addr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The length field holds count - 1, so 1024 bytes are stored as 1023. A count of 0 would wrap and
// spill into the other fields.
uint32_t byte_config(uint32_t count, uint32_t src_inc, uint32_t dst_inc) {
  return 1u | ((count - 1) << SIWX917_UDMA_CFG_N_MINUS_1_Pos) | (src_inc << SIWX917_UDMA_CFG_SRC_INC_Pos) |
         (dst_inc << SIWX917_UDMA_CFG_DST_INC_Pos);
}

struct Rig {
  Rig() : chip(core) {
    mmio_write32(SIWX917_PWR_SOC_LDO_REG, SIWX917_PWR_SOC_LDO_HP_MODE);
    mmio_write32(SIWX917_PWR_PLL_SUPPLY_REG, SIWX917_PWR_PLL_SUPPLY_EN);
    mmio_write32(SIWX917_PWR_PLL_ISO_REG, SIWX917_PWR_PLL_ISO_RELEASE);
    RSI_CLK_SetSocPllFreq(M4CLK, 180000000, 40000000);
    clk_m4_soc_clk_config(M4CLK, M4_SOCPLLCLK, 0);
    mmio_write32(SIWX917_M4CLK_GATE_SET1_REG, siwx917_bus_gate_mask(SIWX917_BUS_USART1_PCLK) |
                                                  siwx917_bus_gate_mask(SIWX917_BUS_USART1_SCLK));
    mmio_write32(SIWX917_M4CLK_GATE_SET2_REG, siwx917_bus_gate_mask(SIWX917_BUS_UDMA_HCLK));
    mmio_write32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART1_SEL_Pos);
    // DLAB opens the divisor latch for the next write, and the 8N1 write after it closes the latch
    // again so that the data register is reachable. Divisor 1 gives 180000000 / 16 / 1 = 11250000
    // baud.
    mmio_write32(kUart + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_DLAB);
    mmio_write32(kUart + SIWX917_UART_DLL_OFF, 1);
    mmio_write32(kUart + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1);
    mmio_write32(kUart + SIWX917_UART_FCR_OFF, SIWX917_UART_FCR_FIFOE | SIWX917_UART_FCR_DMAM);
    mmio_write32(kUart + SIWX917_UART_MCR_OFF, SIWX917_UART_MCR_AFCE | SIWX917_UART_MCR_RTS);
    std::memset(&table, 0, sizeof table);
    mmio_write32(SIWX917_UDMA_CTRL_BASE_REG, addr(&table));
    mmio_write32(SIWX917_UDMA_CFG_REG, SIWX917_UDMA_CFG_MASTER_EN);
    mmio_write32(SIWX917_UDMA_PERIPH_SELECT_REG,
                 (1u << SIWX917_UDMA_CH_USART0_RX) | (1u << SIWX917_UDMA_CH_USART0_TX));
    chip.uart_line(Chip::kUsart0).set_peer_flow_control(true);
    // The sink keeps `this` and the DMA base register keeps the table's address, so a Rig must
    // stay where it was built.
    chip.uart_line(Chip::kUsart0).set_tx_sink([this](uint8_t) { ++line_bytes; });
  }
  // Both addresses name the last byte of the transfer, not the first. The descriptor is filled
  // before the channel is enabled, as the enable may start the transfer from it.
  void start(unsigned ch, uint32_t src_end, uint32_t dst_end, uint32_t config) {
    uint32_t *d = &table.words[ch * 4];
    d[0] = src_end;
    d[1] = dst_end;
    d[2] = config;
    mmio_write32(SIWX917_UDMA_ENABLE_SET_REG, 1u << ch);
  }

  // Declared before `chip`, which takes it by reference or value in the constructor and so needs
  // it built first.
  ManualCore core;
  Chip chip;
  Table table;
  size_t line_bytes = 0;
};

void BM_FrameEachWay(benchmark::State &state) {
  vchip::bus_reset();
  Rig rig;
  static uint8_t out[kFrame], in[kFrame], peer[kFrame];
  for (size_t i = 0; i < kFrame; ++i) out[i] = peer[i] = static_cast<uint8_t>(i);
  const uint32_t data = kUart + SIWX917_UART_THR_OFF;
  for (auto _ : state) {
    // Reception is armed before the peer sends, so its first byte already finds a descriptor
    // waiting.
    rig.start(SIWX917_UDMA_CH_USART0_RX, data, addr(in + kFrame - 1), byte_config(kFrame, SIWX917_UDMA_INC_NONE, 0));
    rig.start(SIWX917_UDMA_CH_USART0_TX, addr(out + kFrame - 1), data, byte_config(kFrame, 0, SIWX917_UDMA_INC_NONE));
    rig.chip.uart_line(Chip::kUsart0).peer_send(peer, kFrame);
    rig.core.run_until_idle();
    mmio_write32(SIWX917_UDMA_DONE_STATUS_REG, ~0u);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFrame);
  // One frame lasts 1024 * 10 / 11250000 s on the line, about 910 us. Both directions are started
  // before time is run, so they can overlap rather than add up.
  state.counters["virtual_us_per_frame"] =
      static_cast<double>(rig.core.now_ns()) / 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameEachWay);

}  // namespace

BENCHMARK_MAIN();
