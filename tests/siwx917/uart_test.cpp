// The UART model through its registers: divisors and line rate, FIFOs and
// status, line errors, automatic RTS/CTS and the bus clocks.
#include <string>
#include <tuple>
#include <vector>

#include "chip_fixture.h"

namespace vchip::siwx917 {
namespace {

constexpr uint32_t kBase = SIWX917_USART0_BASE;
uint32_t reg(uint32_t off) { return kBase + off; }

class UartTest : public ChipTest {
 protected:
  // Both gates are needed: the register clock lets accesses through, the line clock lets bytes
  // move. USART1 is fed from the SoC clock because set_baud's arithmetic assumes 180 MHz. Every
  // byte the line delivers goes to sent and its virtual time to sent_at, so the two stay index for
  // index.
  UartTest() {
    clock_180mhz();
    route_usart0();
    gate_on(SIWX917_BUS_USART1_PCLK);
    gate_on(SIWX917_BUS_USART1_SCLK);
    mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_SEL_Msk | SIWX917_M4CLK_USART1_DIV_Msk,
                  SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART1_SEL_Pos);
    line().set_tx_sink([this](uint8_t b) {
      sent.push_back(static_cast<char>(b));
      sent_at.push_back(core.now_ns());
    });
  }

  // The hardware layer's divisor rule and 8N1 framing.
  static void set_baud(uint32_t baud) {
    // The divisor is counted in 64ths of clock / (16 * baud), hence clock * 4 / baud, rounded
    // down. For 230400 it is 3125 = 48 * 64 + 53: DLL gets 48, DLH 0 and DLF 53.
    uint32_t divisor = 180000000u * 4u / baud;
    // The divisor latches are reached while DLAB is set. The closing LCR write clears it again, so
    // that the shared offset means the data register, and sets the 8N1 frame.
    wr(reg(SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_DLAB);
    wr(reg(SIWX917_UART_DLL_OFF), (divisor >> 6) & 0xFFu);
    wr(reg(SIWX917_UART_DLH_OFF), divisor >> 14);
    wr(reg(SIWX917_UART_DLF_OFF), divisor & 0x3Fu);
    wr(reg(SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_8N1);
  }
  static void fifos_on() { wr(reg(SIWX917_UART_FCR_OFF), SIWX917_UART_FCR_FIFOE | SIWX917_UART_FCR_DMAM); }
  static uint32_t usr() { return rd(reg(SIWX917_UART_USR_OFF)); }
  // Reading has a side effect: it clears the latched error bits. A test that checks several of
  // them must keep the value of one read.
  static uint32_t lsr() { return rd(reg(SIWX917_UART_LSR_OFF)); }
  UartLine &line() { return chip.uart_line(Chip::kUsart0); }
  // Only queues the bytes at the peer; they reach the port as the core's time is run forward.
  void send_from_peer(const std::string &s) {
    line().peer_send(reinterpret_cast<const uint8_t *>(s.data()), s.size());
  }

  std::string sent;
  std::vector<uint64_t> sent_at;
};

// (baud, integer divisor, fractional divisor).
class UartDivisorTest : public UartTest, public ::testing::WithParamInterface<std::tuple<uint32_t, uint32_t, uint32_t>> {};

// Checks the divisor three ways: in the model, as a line rate within 0.1 %, and read back through
// the latches. For 9600 the divisor is 75000 = 1171 * 64 + 56, the one case that needs DLH: 1171
// is 4 * 256 + 147.
TEST_P(UartDivisorTest, DivisorGivesTheLineRate) {
  auto [baud, integer, fraction] = GetParam();
  set_baud(baud);
  EXPECT_EQ(chip.uart(Chip::kUsart0).divisor(), integer * 64u + fraction);
  EXPECT_NEAR(line().line_baud(), baud, baud * 0.001);
  wr(reg(SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_DLAB);
  EXPECT_EQ(rd(reg(SIWX917_UART_DLL_OFF)), integer & 0xFFu);
  EXPECT_EQ(rd(reg(SIWX917_UART_DLH_OFF)), integer >> 8);
  EXPECT_EQ(rd(reg(SIWX917_UART_DLF_OFF)), fraction);
}

INSTANTIATE_TEST_SUITE_P(Rates, UartDivisorTest,
                         ::testing::Values(std::make_tuple(11250000u, 1u, 0u), std::make_tuple(230400u, 48u, 53u),
                                           std::make_tuple(115200u, 97u, 42u), std::make_tuple(9600u, 1171u, 56u)));

// The fraction alone, 32/64, does not make a rate while DLL and DLH are still zero. The byte
// written is never sent, and run_until_idle still returns because a stopped line has nothing due.
TEST_F(UartTest, AnIntegerDivisorOfZeroStopsTheLine) {
  wr(reg(SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_DLAB);
  wr(reg(SIWX917_UART_DLF_OFF), 32);
  wr(reg(SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_8N1);
  EXPECT_EQ(line().line_baud(), 0.0);
  wr(reg(SIWX917_UART_THR_OFF), 'z');
  core.run_until_idle();
  EXPECT_EQ(sent, "");
}

TEST_F(UartTest, FifoEnableShowsInTheInterruptIdentity) {
  EXPECT_EQ(rd(reg(SIWX917_UART_IIR_OFF)) & SIWX917_UART_IIR_FIFOS_Msk, 0u);
  fifos_on();
  EXPECT_EQ(rd(reg(SIWX917_UART_IIR_OFF)), SIWX917_UART_IIR_FIFOS_Msk | SIWX917_UART_IIR_ID_NONE);
  // SFE reaches the same enable that FCR set, so clearing it here also clears the FIFO bits in
  // IIR.
  wr(reg(SIWX917_UART_SFE_OFF), 0);
  EXPECT_EQ(rd(reg(SIWX917_UART_IIR_OFF)) & SIWX917_UART_IIR_FIFOS_Msk, 0u);
}

TEST_F(UartTest, BytesLeaveOneFrameApartAndStatusFollows) {
  set_baud(230400);
  fifos_on();
  EXPECT_EQ(usr() & (SIWX917_UART_USR_TFE | SIWX917_UART_USR_TFNF), SIWX917_UART_USR_TFE | SIWX917_UART_USR_TFNF);
  for (char c : std::string("abc")) wr(reg(SIWX917_UART_THR_OFF), static_cast<uint8_t>(c));
  EXPECT_FALSE(usr() & SIWX917_UART_USR_TFE);  // "a" shifts, "bc" wait
  EXPECT_FALSE(lsr() & SIWX917_UART_LSR_TEMT);
  core.run_until_idle();
  EXPECT_EQ(sent, "abc");
  // One bit lasts 16 * 3125 / 64 = 781.25 clocks, so ten bits take 7812.5 clocks of 180 MHz, about
  // 43403 ns.
  const double frame_ns = 10 * 1e9 * 3125 / (4.0 * 180000000);  // 10 bits at 230400
  ASSERT_EQ(sent_at.size(), 3u);
  // Compared with an absolute time: the core's clock still stands at zero when "a" is written, and
  // the sink is called at the end of a frame, not at its start.
  EXPECT_NEAR(sent_at[0], frame_ns, 1.0);
  EXPECT_NEAR(sent_at[2] - sent_at[1], frame_ns, 1.0);
  EXPECT_TRUE(usr() & SIWX917_UART_USR_TFE);
  EXPECT_TRUE(lsr() & SIWX917_UART_LSR_TEMT);
}

TEST_F(UartTest, TransmitFifoHoldsSixteenBytes) {
  set_baud(230400);
  fifos_on();
  // One byte moves to the shifter at once; sixteen more fill the FIFO.
  for (int i = 0; i < 17; ++i) wr(reg(SIWX917_UART_THR_OFF), 'A' + i);
  EXPECT_FALSE(usr() & SIWX917_UART_USR_TFNF);
  wr(reg(SIWX917_UART_THR_OFF), 'z');  // dropped
  core.run_until_idle();
  EXPECT_EQ(sent, "ABCDEFGHIJKLMNOPQ");
}

TEST_F(UartTest, SoftwareResetEmptiesEachFifo) {
  set_baud(230400);
  fifos_on();
  for (int i = 0; i < 4; ++i) wr(reg(SIWX917_UART_THR_OFF), 'x');
  send_from_peer("hi");
  // 100 µs is about 2.3 frames of 43.4 µs: long enough for "hi" to arrive, too short for four
  // bytes to leave. Both FIFOs therefore hold something when the resets are tried, which the two
  // ASSERTs confirm.
  core.run_until_idle(core.now_ns() + 100000);
  ASSERT_TRUE(usr() & SIWX917_UART_USR_RFNE);
  ASSERT_FALSE(usr() & SIWX917_UART_USR_TFE);
  // The transmit reset comes first and must leave the received bytes alone; only then does the
  // receive reset take them.
  wr(reg(SIWX917_UART_SRR_OFF), SIWX917_UART_SRR_XFR);
  EXPECT_TRUE(usr() & SIWX917_UART_USR_TFE);
  EXPECT_TRUE(usr() & SIWX917_UART_USR_RFNE);
  wr(reg(SIWX917_UART_SRR_OFF), SIWX917_UART_SRR_RFR);
  EXPECT_FALSE(usr() & SIWX917_UART_USR_RFNE);
}

TEST_F(UartTest, ReceivedBytesAreReadInOrder) {
  set_baud(11250000);
  fifos_on();
  send_from_peer("link");
  core.run_until_idle();
  EXPECT_TRUE(lsr() & SIWX917_UART_LSR_DR);
  std::string got;
  while (usr() & SIWX917_UART_USR_RFNE) got += static_cast<char>(rd(reg(SIWX917_UART_RBR_OFF)));
  EXPECT_EQ(got, "link");
  EXPECT_FALSE(lsr() & SIWX917_UART_LSR_DR);
}

// Nobody reads while seventeen bytes arrive, so the last finds sixteen in the FIFO and sets the
// overrun bit. The two final checks depend on their order: the first read sees the bit and clears
// it, the second finds it gone.
TEST_F(UartTest, AFullReceiveFifoOverrunsAndReadingLineStatusClearsIt) {
  set_baud(230400);
  fifos_on();
  send_from_peer(std::string(17, 'r'));
  core.run_until_idle();
  EXPECT_EQ(chip.uart(Chip::kUsart0).rx_level(), 16u);
  EXPECT_TRUE(usr() & SIWX917_UART_USR_RFF);
  EXPECT_TRUE(lsr() & SIWX917_UART_LSR_OE);
  EXPECT_FALSE(lsr() & SIWX917_UART_LSR_OE);
}

// A peer more than 3 % off the port's rate: the receiver samples the
// frame at its own pace (worked out bit by bit for each case).
struct OffRateCase {
  const char *name;
  uint32_t port_baud;
  uint32_t peer_baud;
  uint8_t sent;
  // Can hold more bytes than were sent, as a slow frame may contain several start bits. At half
  // rate '?' (0x3F) spans, in port bits, 2 low, 12 high, 4 low, then high. The first character
  // takes one low data bit and seven high ones, 0xFE; the next starts at the second low stretch
  // and takes three low and five high, 0xF8.
  std::vector<uint8_t> received;
  // Expected of both FE and RFE, whichever character had the low stop bit.
  bool framing_error;
};

class UartOffRateTest : public UartTest, public ::testing::WithParamInterface<OffRateCase> {};

TEST_P(UartOffRateTest, ThePortReceivesWhatItSamples) {
  set_baud(GetParam().port_baud);
  fifos_on();
  line().set_peer_baud(GetParam().peer_baud);
  send_from_peer(std::string(1, static_cast<char>(GetParam().sent)));
  core.run_until_idle();
  // Read once, and before the FIFO is emptied, because the read clears the error bits and both
  // later checks need them.
  const uint32_t status = lsr();
  std::vector<uint8_t> received;
  while (chip.uart(Chip::kUsart0).rx_level() > 0) received.push_back(static_cast<uint8_t>(rd(reg(SIWX917_UART_RBR_OFF))));
  EXPECT_EQ(received, GetParam().received);
  EXPECT_EQ((status & SIWX917_UART_LSR_FE) != 0, GetParam().framing_error);
  EXPECT_EQ((status & SIWX917_UART_LSR_RFE) != 0, GetParam().framing_error);
}

// At triple rate 'A' (0x41) is low for the first third of a port bit, so the line is high again at
// the middle of the start bit and that start is dropped. The next fall, at 2/3, holds long enough;
// its first data bit samples low and the rest high, giving 0xFE. In FarSlowerX a peer bit lasts
// about 195 port bits, and 'x' has two low stretches, hence two zeros with bad stop bits.
INSTANTIATE_TEST_SUITE_P(
    Rates, UartOffRateTest,
    ::testing::Values(OffRateCase{"WithinTolerance", 230400, 231000, '!', {'!'}, false},
                      // Twice as slow: '?' reads as two characters, each with a good stop bit.
                      OffRateCase{"HalfRateQuestionMark", 230400, 115200, '?', {0xFE, 0xF8}, false},
                      OffRateCase{"HalfRateZero", 230400, 115200, 0x00, {0x00}, true},
                      // Three times as fast: the first start bit is over by its middle.
                      OffRateCase{"TripleRateA", 230400, 691200, 'A', {0xFE}, false},
                      // Far slower: every low stretch is a character of zeros.
                      OffRateCase{"FarSlowerX", 11250000, 57600, 'x', {0x00, 0x00}, true}),
    [](const ::testing::TestParamInfo<OffRateCase> &info) { return std::string(info.param.name); });

TEST_F(UartTest, APeerAtAnotherRateHearsWhatItSamples) {
  set_baud(230400);
  fifos_on();
  // At 460800 each port bit is two peer bits, so 'U' reads as pairs 00 11 00 11 and so on. The
  // first character samples 0x66 and ends on a low stop bit; the peer then waits for a high line,
  // and the next fall starts 0xE6. At 76800 the start bit of '?' is too short to count, and its
  // two low data bits pass for a start bit followed by ones, 0xFF.
  const struct {
    uint32_t peer_baud;
    char byte;
    std::string heard;
  } kCases[] = {{230400, 'U', "U"}, {231000, 'U', "U"}, {460800, 'U', "\x66\xE6"}, {76800, '?', "\xFF"}};
  for (const auto &c : kCases) {
    line().set_peer_baud(c.peer_baud);
    sent.clear();
    wr(reg(SIWX917_UART_THR_OFF), static_cast<uint8_t>(c.byte));
    core.run_until_idle();
    EXPECT_EQ(sent, c.heard) << "peer at " << c.peer_baud;
  }
}

TEST_F(UartTest, LineStatusInterruptRaisesThePortLine) {
  set_baud(230400);
  fifos_on();
  // Only the line status source is enabled, so the sixteen unread bytes raise nothing of their
  // own. That is why IIR falls back to "none" once lsr() has cleared the overrun.
  wr(reg(SIWX917_UART_IER_OFF), SIWX917_UART_IER_ELSI);
  send_from_peer(std::string(17, 'o'));
  core.run_until_idle();
  EXPECT_TRUE(core.take_irq(SIWX917_IRQ_USART0));
  EXPECT_EQ(rd(reg(SIWX917_UART_IIR_OFF)) & SIWX917_UART_IIR_ID_Msk, SIWX917_UART_IIR_ID_LINE_STATUS);
  lsr();
  EXPECT_EQ(rd(reg(SIWX917_UART_IIR_OFF)) & SIWX917_UART_IIR_ID_Msk, SIWX917_UART_IIR_ID_NONE);
}

TEST_F(UartTest, AutomaticRtsHoldsOffAFlowControlledPeer) {
  set_baud(11250000);
  fifos_on();  // receive trigger: one byte
  EXPECT_FALSE(line().rts());
  EXPECT_TRUE(chip.hp_pins().pad_level(53));  // RTS is active low
  wr(reg(SIWX917_UART_MCR_OFF), SIWX917_UART_MCR_AFCE | SIWX917_UART_MCR_RTS);
  EXPECT_TRUE(line().rts());
  EXPECT_FALSE(chip.hp_pins().pad_level(53));
  line().set_peer_flow_control(true);
  send_from_peer("abc");
  core.run_until_idle();
  // The first byte deasserts RTS; the peer waits.
  EXPECT_FALSE(line().rts());
  EXPECT_EQ(chip.uart(Chip::kUsart0).rx_level(), 1u);
  EXPECT_EQ(line().peer_pending(), 2u);
  EXPECT_EQ(rd(reg(SIWX917_UART_RBR_OFF)), uint32_t{'a'});
  // RTS rises with the read itself, before any time has passed. Each further byte needs the core
  // run again, as the peer sends it only after seeing RTS.
  EXPECT_TRUE(line().rts());
  core.run_until_idle();
  EXPECT_EQ(rd(reg(SIWX917_UART_RBR_OFF)), uint32_t{'b'});
  core.run_until_idle();
  EXPECT_EQ(rd(reg(SIWX917_UART_RBR_OFF)), uint32_t{'c'});
  EXPECT_EQ(line().peer_pending(), 0u);
}

TEST_F(UartTest, AutomaticCtsHoldsTransmitAndTheCtsPinFollowsThePeer) {
  set_baud(11250000);
  fifos_on();
  // AFCE is what makes the transmitter obey CTS; without it the byte would leave at once, as in
  // the next test.
  wr(reg(SIWX917_UART_MCR_OFF), SIWX917_UART_MCR_AFCE | SIWX917_UART_MCR_RTS);
  line().set_cts(false);
  EXPECT_TRUE(chip.hp_pins().pad_level(56));  // CTS is active low
  wr(reg(SIWX917_UART_THR_OFF), 'h');
  core.run_until_idle();
  EXPECT_EQ(sent, "");
  EXPECT_FALSE(rd(reg(SIWX917_UART_MSR_OFF)) & SIWX917_UART_MSR_CTS);
  line().set_cts(true);
  EXPECT_FALSE(chip.hp_pins().pad_level(56));
  core.run_until_idle();
  EXPECT_EQ(sent, "h");
}

TEST_F(UartTest, WithoutFlowControlCtsIsIgnored) {
  set_baud(11250000);
  fifos_on();
  line().set_cts(false);
  wr(reg(SIWX917_UART_THR_OFF), 'n');
  core.run_until_idle();
  EXPECT_EQ(sent, "n");
}

TEST_F(UartTest, WithoutTheRegisterClockAccessesAreIgnored) {
  wr(SIWX917_M4CLK_GATE_CLR1_REG, siwx917_bus_gate_mask(SIWX917_BUS_USART1_PCLK));
  wr(reg(SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_8N1);
  EXPECT_EQ(chip.uart(Chip::kUsart0).lcr(), 0u);
  EXPECT_EQ(rd(reg(SIWX917_UART_USR_OFF)), 0u);
  // One refused write and one refused read. The lcr() call looks into the model directly and is
  // not counted.
  EXPECT_EQ(chip.uart(Chip::kUsart0).unclocked_accesses(), 2u);
}

TEST_F(UartTest, WithoutTheLineClockTheLineStopsUntilItReturns) {
  set_baud(230400);
  fifos_on();
  wr(SIWX917_M4CLK_GATE_CLR1_REG, siwx917_bus_gate_mask(SIWX917_BUS_USART1_SCLK));
  EXPECT_EQ(line().line_baud(), 0.0);
  // The register clock is still on, so the byte is accepted and waits in the port. Opening the
  // line gate again is enough to send it, with no second write.
  wr(reg(SIWX917_UART_THR_OFF), 'w');
  send_from_peer("late");  // follows the port's rate: waits while the line is stopped
  core.run_until_idle();
  EXPECT_EQ(sent, "");
  gate_on(SIWX917_BUS_USART1_SCLK);
  core.run_until_idle();
  EXPECT_EQ(sent, "w");
  EXPECT_EQ(chip.uart(Chip::kUsart0).rx_level(), 4u);
}

TEST_F(UartTest, UlpUartNeedsItsThreeGates) {
  const uint32_t lcr = SIWX917_ULP_UART_BASE + SIWX917_UART_LCR_OFF;
  gate_on(SIWX917_BUS_ULP_PCLK_UART);
  // This write is lost, not deferred: after the subsystem clock is on, LCR has to be written again
  // to take effect.
  wr(lcr, SIWX917_UART_LCR_8N1);
  EXPECT_EQ(rd(lcr), 0u);  // the ULP subsystem clock is still off
  gate_on(SIWX917_BUS_ULPSS_CLK);
  wr(lcr, SIWX917_UART_LCR_8N1);
  EXPECT_EQ(rd(lcr), SIWX917_UART_LCR_8N1);
  mmio_modify32(SIWX917_ULPCFG_UART_CLK_REG, SIWX917_ULPCFG_UART_CLK_SEL_Msk,
                SIWX917_ULPCFG_UART_CLK_SEL_SOC << SIWX917_ULPCFG_UART_CLK_SEL_Pos);
  const uint32_t base = SIWX917_ULP_UART_BASE;
  wr(base + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_DLAB);
  // 48 and 53 give 230400 only from the 180 MHz SoC clock selected above. DLH is left at its zero.
  // The rate still reads 0 until the third gate opens.
  wr(base + SIWX917_UART_DLL_OFF, 48);
  wr(base + SIWX917_UART_DLF_OFF, 53);
  wr(base + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1);
  EXPECT_EQ(chip.uart_line(Chip::kUlpUart).line_baud(), 0.0);
  gate_on(SIWX917_BUS_ULP_SCLK_UART);
  EXPECT_NEAR(chip.uart_line(Chip::kUlpUart).line_baud(), 230400, 230.4);
}

}  // namespace
}  // namespace vchip::siwx917
