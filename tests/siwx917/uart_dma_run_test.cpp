// A DMA transfer to USART0 played as one steady run (a run sink on the
// line) against the same transfer byte by byte: whatever touches the port
// or the DMA controller in the middle, the device sees the same, the peer
// hears the same bytes, its last one at the same time, and the done
// interrupt comes at the same instant.
#include <string>
#include <vector>

#include "usart0_dma_chip.h"

namespace vchip::siwx917 {
namespace {

constexpr unsigned kChannel = SIWX917_UDMA_CH_USART0_TX;
constexpr size_t kSize = 300;

enum class Probe { None, StatusReads, CtsDropAndRise, DmaRegisterReads, DmaDoneCleared, LineControlWrite };

struct Played {
  std::string heard;
  uint64_t last_heard_ns = 0;
  uint64_t done_ns = 0;
  std::vector<uint32_t> seen;  // what the probe read
  unsigned run_deliveries = 0;
};

class UartDmaRunTest : public Usart0DmaTest, public ::testing::WithParamInterface<Probe> {
 protected:
  // One transfer of kSize bytes on a chip of its own, in 1 ns steps.
  static Played play(bool runs, Probe probe, const std::string &payload) {
    Played out;
    Usart0Chip usart0;
    ManualCore &core = usart0.core;
    Chip &chip = usart0.chip;
    UartLine &line = usart0.line;
    auto byte = [&](uint8_t b) {
      out.heard.push_back(static_cast<char>(b));
      out.last_heard_ns = core.now_ns();
    };
    if (runs) {
      line.set_tx_sinks(
          byte,
          [&](const uint8_t *bytes, size_t size) {
            out.heard.append(reinterpret_cast<const char *>(bytes), size);
            out.last_heard_ns = core.now_ns();
            ++out.run_deliveries;
          },
          nullptr);
    } else {
      line.set_tx_sink(byte);
    }
    const uint32_t *d = usart0.start_dma(kChannel, addr(payload.data() + payload.size() - 1),
                                         kUart + SIWX917_UART_THR_OFF, kSize,
                                         SIWX917_UDMA_INC_NONE << SIWX917_UDMA_CFG_DST_INC_Pos);

    const uint64_t first = kFrameNs * 150 + kFrameNs / 2, second = kFrameNs * 200 + kFrameNs / 4;
    for (uint64_t t = 1; t <= kFrameNs * (kSize + 120); ++t) {
      core.advance_to(t);
      if (!out.done_ns && core.irq_pending(SIWX917_IRQ_UDMA0)) out.done_ns = t;
      if (t != first && t != second) continue;
      switch (probe) {
        case Probe::None: break;
        case Probe::StatusReads:
          out.seen.push_back(rd(kUart + SIWX917_UART_LSR_OFF));
          out.seen.push_back(rd(kUart + SIWX917_UART_USR_OFF));
          out.seen.push_back(static_cast<uint32_t>(chip.uart(Chip::kUsart0).tx_level()));
          out.seen.push_back(d[2]);
          break;
        case Probe::CtsDropAndRise: line.set_cts(t == second); break;
        case Probe::DmaRegisterReads:
          out.seen.push_back(rd(SIWX917_UDMA_ENABLE_SET_REG));
          out.seen.push_back(d[2]);
          break;
        case Probe::DmaDoneCleared: wr(SIWX917_UDMA_DONE_STATUS_REG, 1u << kChannel); break;
        case Probe::LineControlWrite: wr(kUart + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1); break;
      }
    }
    out.seen.push_back(rd(kUart + SIWX917_UART_LSR_OFF));
    out.seen.push_back(rd(SIWX917_UDMA_DONE_STATUS_REG));
    return out;
  }
};

TEST_P(UartDmaRunTest, TheDeviceAndThePeerSeeWhatTheyWouldByteByByte) {
  std::string payload(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) payload[i] = static_cast<char>(i * 13 + 5);
  const Played bytewise = play(false, GetParam(), payload);
  const Played run = play(true, GetParam(), payload);
  EXPECT_EQ(bytewise.heard, payload);
  EXPECT_EQ(run.heard, payload);
  EXPECT_EQ(run.last_heard_ns, bytewise.last_heard_ns);
  EXPECT_NE(bytewise.done_ns, 0u);
  EXPECT_EQ(run.done_ns, bytewise.done_ns);
  EXPECT_EQ(run.seen, bytewise.seen);
  // Played ahead indeed: a few deliveries, not one a byte.
  EXPECT_GE(run.run_deliveries, 1u);
  EXPECT_LE(run.run_deliveries, 8u);
}

std::string probe_name(const ::testing::TestParamInfo<Probe> &info) {
  static const char *const kNames[] = {"Untouched",        "StatusReads",     "CtsDropAndRise",
                                       "DmaRegisterReads", "DmaDoneCleared", "LineControlWrite"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Probes, UartDmaRunTest,
                         ::testing::Values(Probe::None, Probe::StatusReads, Probe::CtsDropAndRise,
                                           Probe::DmaRegisterReads, Probe::DmaDoneCleared,
                                           Probe::LineControlWrite),
                         probe_name);

}  // namespace
}  // namespace vchip::siwx917
