// A peer's steady stream into USART0's receive DMA played as runs
// (UartLine::set_rx_runs) against the same stream byte by byte: whatever
// touches the port, the DMA controller or the line in the middle, the
// memory, the done interrupt's instant, RTS and what the port and the peer
// see are the same. The peer tops its queue up as the host's line does,
// when one byte is left, and honours RTS; the stream is longer than the
// transfer, so after the DMA's last item the FIFO fills and RTS drops.
#include <cstring>
#include <string>
#include <vector>

#include "usart0_dma_chip.h"

namespace vchip::siwx917 {
namespace {

constexpr unsigned kChannel = SIWX917_UDMA_CH_USART0_RX;
constexpr size_t kSize = 300;  // the DMA transfer
constexpr size_t kSent = kSize + 40;
constexpr size_t kPeerFifo = 16;

enum class Probe {
  None,
  StatusReads,
  DmaRegisterReads,
  DmaDoneCleared,
  LineControlWrite,
  RtsDropAndRise,
  PeerBaudChange,
  PinsChanged
};

struct Played {
  std::string memory;
  uint64_t done_ns = 0;
  std::vector<std::pair<uint64_t, bool>> rts;  // every change the peer saw
  std::vector<uint32_t> seen;                  // what the probe read
  size_t left_in_peer = 0;
  std::string fifo;  // what the FIFO held at the end
  uint64_t events = 0;  // events the core ran
};

class UartDmaRxRunTest : public Usart0DmaTest, public ::testing::WithParamInterface<Probe> {
 protected:
  static Played play(bool runs, Probe probe, const std::string &stream) {
    Played out;
    Usart0Chip usart0;
    ManualCore &core = usart0.core;
    UartLine &line = usart0.line;
    line.set_peer_flow_control(true);
    line.set_rx_runs(runs);
    // RTS as the peer hears it: the level it settles at in each instant (a
    // byte arriving and the DMA taking it at once drops and raises it).
    line.set_rts_listener([&](bool level) {
      if (!out.rts.empty() && out.rts.back().first == core.now_ns()) out.rts.pop_back();
      if (out.rts.empty() ? level != true : out.rts.back().second != level) out.rts.emplace_back(core.now_ns(), level);
    });
    static uint8_t memory[kSize];
    std::memset(memory, 0, sizeof memory);
    const uint32_t *d = usart0.start_dma(kChannel, kUart + SIWX917_UART_RBR_OFF, addr(memory + kSize - 1), kSize,
                                         SIWX917_UDMA_INC_NONE << SIWX917_UDMA_CFG_SRC_INC_Pos);

    // The peer: its FIFO topped up when one byte is left in it, as the
    // host's line does.
    size_t sent = 0;
    std::function<void()> pump = [&] {
      const size_t pending = line.peer_pending();
      if (pending < kPeerFifo && sent < stream.size()) {
        const size_t n = std::min(kPeerFifo - pending, stream.size() - sent);
        line.peer_send(reinterpret_cast<const uint8_t *>(stream.data()) + sent, n);
        sent += n;
      }
      if (sent < stream.size()) {
        const size_t queued = line.peer_pending();
        core.schedule_at(core.now_ns() + kFrameNs * (queued > 1 ? queued - 1 : 1), pump);
      }
    };
    pump();

    const uint64_t first = kFrameNs * 150 + kFrameNs / 2, second = kFrameNs * 200 + kFrameNs / 4;
    for (uint64_t t = 1; t <= kFrameNs * (kSent + 60); ++t) {
      core.advance_to(t);
      if (!out.done_ns && core.irq_pending(SIWX917_IRQ_UDMA0)) out.done_ns = t;
      if (t != first && t != second) continue;
      switch (probe) {
        case Probe::None: break;
        case Probe::StatusReads:
          out.seen.push_back(rd(kUart + SIWX917_UART_LSR_OFF));
          out.seen.push_back(rd(kUart + SIWX917_UART_USR_OFF));
          out.seen.push_back(rd(kUart + SIWX917_UART_IIR_OFF));
          out.seen.push_back(static_cast<uint32_t>(line.peer_pending()));
          out.seen.push_back(d[2]);
          break;
        case Probe::DmaRegisterReads:
          out.seen.push_back(rd(SIWX917_UDMA_ENABLE_SET_REG));
          out.seen.push_back(d[2]);
          break;
        case Probe::DmaDoneCleared: wr(SIWX917_UDMA_DONE_STATUS_REG, 1u << kChannel); break;
        case Probe::LineControlWrite: wr(kUart + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1); break;
        case Probe::RtsDropAndRise:
          wr(kUart + SIWX917_UART_MCR_OFF, t == first ? SIWX917_UART_MCR_AFCE
                                                      : SIWX917_UART_MCR_RTS | SIWX917_UART_MCR_AFCE);
          break;
        case Probe::PeerBaudChange: line.set_peer_baud(t == first ? 11200000 : 0); break;
        case Probe::PinsChanged: route_usart0(); break;
      }
    }
    out.memory.assign(reinterpret_cast<const char *>(memory), kSize);
    out.left_in_peer = line.peer_pending();
    while (rd(kUart + SIWX917_UART_LSR_OFF) & SIWX917_UART_LSR_DR) out.fifo.push_back(static_cast<char>(rd(kUart)));
    out.seen.push_back(rd(SIWX917_UDMA_DONE_STATUS_REG));
    out.events = core.events_run();
    return out;
  }
};

TEST_P(UartDmaRxRunTest, TheDeviceAndThePeerSeeWhatTheyWouldByteByByte) {
  std::string stream(kSent, '\0');
  for (size_t i = 0; i < kSent; ++i) stream[i] = static_cast<char>(i * 13 + 5);
  const Played bytewise = play(false, GetParam(), stream);
  const Played run = play(true, GetParam(), stream);
  EXPECT_EQ(bytewise.memory, stream.substr(0, kSize));
  EXPECT_EQ(run.memory, bytewise.memory);
  EXPECT_NE(bytewise.done_ns, 0u);
  EXPECT_EQ(run.done_ns, bytewise.done_ns);
  EXPECT_EQ(run.rts, bytewise.rts);
  EXPECT_EQ(run.seen, bytewise.seen);
  EXPECT_EQ(run.left_in_peer, bytewise.left_in_peer);
  EXPECT_EQ(run.fifo, bytewise.fifo);
  EXPECT_FALSE(bytewise.fifo.empty());  // the stream outlasted the transfer
  // Played ahead indeed: the peer's top-ups and a look each, not one a byte.
  if (GetParam() == Probe::None) EXPECT_LT(run.events * 3, bytewise.events);
}

std::string probe_name(const ::testing::TestParamInfo<Probe> &info) {
  static const char *const kNames[] = {"Untouched",        "StatusReads",    "DmaRegisterReads",
                                       "DmaDoneCleared",   "LineControlWrite", "RtsDropAndRise",
                                       "PeerBaudChange",   "PinsChanged"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Probes, UartDmaRxRunTest,
                         ::testing::Values(Probe::None, Probe::StatusReads, Probe::DmaRegisterReads,
                                           Probe::DmaDoneCleared, Probe::LineControlWrite, Probe::RtsDropAndRise,
                                           Probe::PeerBaudChange, Probe::PinsChanged),
                         probe_name);

}  // namespace
}  // namespace vchip::siwx917
