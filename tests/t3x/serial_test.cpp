// The UART driver at register level on the virtual chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "cm4.h"
#include "task.h"

#include "hal_fixture.h"
#include "siwx917_regs.h"
#include "vuno/status.h"
#include "vuno_hal/dma.h"
#include "vuno_hal/serial.h"

namespace {

using hal_test::chip;
using vchip::siwx917::Chip;

// The expected register parts for one rate: the low and high bytes of the whole divisor, and the
// fraction in sixty-fourths.
struct DivisorCase {
  uint32_t baud;
  uint32_t latch_low, latch_high, fraction;
};

class HalSerialDivisor : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(HalSerialDivisor, ProgramsIntegerAndFractionalDivisorAt180MHz) {
  const DivisorCase c = GetParam();
  static DivisorCase current;
  // Copied to a static because the body captures nothing; assigned separately so that each
  // parameter replaces the one before.
  current = c;
  auto out = hal_test::run([] {
    VunoHalSerialHandle handle = {VunoHalSerialIdUsart0, true};
    vuno_hal_serial_init(&handle, current.baud);
    const uint32_t divisor = chip().uart(Chip::kUsart0).divisor();
    // The chip reports one number with the fraction in bits 0 to 5, the low latch in bits 6 to 13
    // and the high latch from bit 14 up.
    EXPECT_EQ((divisor >> 6) & 0xFFu, current.latch_low);
    EXPECT_EQ(divisor >> 14, current.latch_high);
    EXPECT_EQ(divisor & 0x3Fu, current.fraction);
    EXPECT_EQ(chip().uart(Chip::kUsart0).lcr(), SIWX917_UART_LCR_8N1);
    EXPECT_TRUE(chip().uart(Chip::kUsart0).fifos_enabled());
    // Flow control is off after opening; the CTS test below turns it on and sees 0x22.
    EXPECT_EQ(chip().uart(Chip::kUsart0).mcr(), 0u);
    vuno_hal_serial_deinit(&handle);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

// The divisor is 180000000 / (16 * baud). For 9600 that is 1171.875: 1171 is 0x493, giving 0x93
// and 4, and 0.875 * 64 = 56. For 230400 it is 48.828, so 48 and 53. 11250000 gives exactly 1.
INSTANTIATE_TEST_SUITE_P(Rates, HalSerialDivisor,
                         ::testing::Values(DivisorCase{11250000, 1, 0, 0}, DivisorCase{230400, 48, 0, 53},
                                           DivisorCase{9600, 0x93, 4, 56}),
                         [](const ::testing::TestParamInfo<DivisorCase> &info) {
                           return "Baud" + std::to_string(info.param.baud);
                         });

TEST(HalSerial, SupportedBaudRatesAreTheSameOnEveryPort) {
  struct Case {
    uint32_t baud;
    bool supported;
  };
  // Both ends of the range are accepted and their outer neighbours are not. The upper end,
  // 11250000, is 180 MHz / 16, where the divisor reaches 1.
  static constexpr Case kCases[] = {{9599, false}, {9600, true}, {11250000, true}, {11250001, false}, {0, false}};
  for (uint8_t id = 0; id < VunoHalSerialIdMax; ++id) {
    // The query needs no open port, so this test runs without the virtual chip.
    VunoHalSerialHandle handle = {id, false};
    for (const Case &c : kCases) EXPECT_EQ(vuno_hal_serial_is_baud_rate_supported(&handle, c.baud), c.supported);
  }
}

TEST(HalSerial, PolledTransmitReachesTheLineAndTheGatesGoOffOnClose) {
  auto out = hal_test::run([] {
    VunoHalSerialHandle handle = {VunoHalSerialIdUlpuart, true};
    vuno_hal_serial_init(&handle, 230400);
    const char text[] = "hello console, more than one FIFO of text\r\n";
    // The length leaves out the terminating zero. The 43 bytes exceed the 16 that fit the FIFO, so
    // the call has to wait for room along the way.
    EXPECT_EQ(vuno_hal_serial_tx(&handle, reinterpret_cast<const uint8_t *>(text), sizeof text - 1, VunoWaitForever),
              sizeof text - 1);
    EXPECT_TRUE(vuno_hal_serial_tx_wait_complete(&handle, 100));
    vuno_hal_serial_deinit(&handle);
    // Closing must switch off the port's gates, or it would stay clocked with no user.
    EXPECT_FALSE(chip().gates().on(79));
    EXPECT_FALSE(chip().gates().on(80));
    EXPECT_FALSE(chip().gates().on(56));
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  // The last byte may still be in the shifter when the FIFO reads empty.
  EXPECT_EQ(out.console.substr(0, 20), "hello console, more ");
}

TEST(HalSerial, PolledTransmitStopsWhenItsLimitRunsOut) {
  static size_t written;
  auto out = hal_test::run([] {
    VunoHalSerialHandle handle = {VunoHalSerialIdUlpuart, true};
    vuno_hal_serial_init(&handle, 9600);
    // 200 bytes would take about 208 ms at 9600 baud, far beyond the limit of 5, so the call has
    // to return early with a partial count.
    static uint8_t data[200];
    // About 1 ms per byte at 9600 baud: 16 fit the FIFO, a few more leave in 5 ms.
    written = vuno_hal_serial_tx(&handle, data, sizeof data, 5);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_GE(written, 16u);
  // About 16 + 5 = 21 bytes are expected; 30 leaves room for timing without accepting a call that
  // ignored its limit.
  EXPECT_LT(written, 30u);
}

TEST(HalSerial, WaitingForTheEndOfTransmitCanRunOut) {
  static bool short_wait, long_wait;
  auto out = hal_test::run([] {
    VunoHalSerialHandle handle = {VunoHalSerialIdUlpuart, true};
    vuno_hal_serial_init(&handle, 9600);
    // Exactly one FIFO of data, so the transmit call can return while nearly all of it is still to
    // be sent.
    static const uint8_t data[16] = {};
    (void)vuno_hal_serial_tx(&handle, data, sizeof data, VunoWaitForever);
    short_wait = vuno_hal_serial_tx_wait_complete(&handle, 1);    // 16 bytes take about 17 ms
    // The first wait gave up without dropping anything, so this one covers the remaining bytes,
    // well inside its limit.
    long_wait = vuno_hal_serial_tx_wait_complete(&handle, 100);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_FALSE(short_wait);
  EXPECT_TRUE(long_wait);
}

TEST(HalSerial, PortInterruptReportsReceivedDataAndLineErrors) {
  static std::vector<int> events;
  static std::string drained;
  auto out = hal_test::run([] {
    // Static because the port is left open: its interrupt may still use the handle after the body
    // has returned.
    static VunoHalSerialHandle handle = {VunoHalSerialIdUsart0, true};
    vuno_hal_serial_init(&handle, 115200);
    vuno_hal_serial_set_rx_callback(
        &handle,
        [](VunoHalSerialHandle *h, VunoHalSerialRxEvent event, void *) {
          events.push_back(event);
          while (vuno_hal_serial_rx_available(h)) drained.push_back(static_cast<char>(vuno_hal_serial_rx(h)));
        },
        nullptr);
    // Nothing in the firmware enables these sources; the handler serves them
    // all the same.
    mmio_write32(SIWX917_USART0_BASE + SIWX917_UART_IER_OFF, SIWX917_UART_IER_ERBFI | SIWX917_UART_IER_ELSI);
    // The test enables the line in the NVIC itself, to go with the sources it has just switched on
    // in the UART.
    cm4_nvic_enable(SIWX917_IRQ_USART0);
    chip().uart_line(Chip::kUsart0).peer_send(reinterpret_cast<const uint8_t *>("hi"), 2);
    vTaskDelay(2);
    // At a twelfth of the port's 115200 baud, one low bit lasts twelve bit times. That is longer
    // than a whole ten-bit frame, so the stop bit is read low and a frame error follows.
    chip().uart_line(Chip::kUsart0).set_peer_baud(9600);  // far off the port's rate: each low stretch reads as zeros
    chip().uart_line(Chip::kUsart0).peer_send(reinterpret_cast<const uint8_t *>("x"), 1);
    vTaskDelay(2);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_FALSE(events.empty());
  // An exact comparison: the first event must carry data and no error flag.
  EXPECT_EQ(events.front(), VunoHalSerialRxEventData);
  // Bytes misread from the slow peer may follow, so just the first two are compared.
  EXPECT_EQ(drained.substr(0, 2), "hi");
  bool frame_error = false;
  // Events are sets of flags, so the error is tested as a bit and may come together with data.
  for (int e : events) frame_error |= (e & VunoHalSerialRxEventFrameError) != 0;
  EXPECT_TRUE(frame_error);
}

TEST(HalSerial, CtsReadsThePinOnUsart0) {
  auto out = hal_test::run([] {
    VunoHalSerialHandle handle = {VunoHalSerialIdUsart0, true};
    vuno_hal_serial_init(&handle, 11250000);
    vuno_hal_serial_set_hw_flow_control(&handle, VunoHalSerialHwFlowControlRtsCts);
    // 0x22 is the RTS bit (0x02) plus automatic flow control (0x20).
    EXPECT_EQ(chip().uart(Chip::kUsart0).mcr(), 0x22u);
    chip().uart_line(Chip::kUsart0).set_cts(false);
    EXPECT_TRUE(vuno_hal_serial_get_pin_state(&handle, VunoHalSerialPinCts));  // deasserted: high
    chip().uart_line(Chip::kUsart0).set_cts(true);
    // The pin is active low: an asserted CTS reads as false.
    EXPECT_FALSE(vuno_hal_serial_get_pin_state(&handle, VunoHalSerialPinCts));
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalSerial, DmaMovesAFullBufferEachWayAndReportsTheEnds) {
  // 1024 bytes is the largest transfer accepted; the misuse cases below show 1025 to be fatal. The
  // buffers are static, so they stay valid while the DMA works on them after the start calls
  // return.
  static uint8_t tx[1024], rx[8];
  static unsigned tx_done, rx_done;
  static std::string received;
  auto out = hal_test::run([] {
    VunoHalSerialHandle handle = {VunoHalSerialIdUsart0, true};
    vuno_hal_serial_init(&handle, 11250000);
    chip().uart_line(Chip::kUsart0).set_tx_sink([](uint8_t b) { received.push_back(static_cast<char>(b)); });
    vuno_hal_serial_set_tx_callback(&handle, [](VunoHalSerialHandle *, VunoHalSerialTxEvent, void *) { ++tx_done; },
                                    nullptr);
    vuno_hal_serial_set_rx_callback(
        &handle, [](VunoHalSerialHandle *, VunoHalSerialRxEvent e, void *) { rx_done += e == VunoHalSerialRxEventData; },
        nullptr);
    vuno_hal_serial_dma_init(&handle);
    for (unsigned n = 0; n < sizeof tx; ++n) tx[n] = static_cast<uint8_t>('a' + n % 26);
    // Reception is armed before the peer sends, so the first byte already has a place to go.
    vuno_hal_serial_dma_rx_start(&handle, rx, sizeof rx);
    vuno_hal_serial_dma_tx(&handle, tx, sizeof tx);
    chip().uart_line(Chip::kUsart0).peer_send(reinterpret_cast<const uint8_t *>("ABCDEFGH"), 8);
    // 1024 bytes of ten bits at 11250000 baud take about 0.9 ms, so both transfers end well within
    // the delay.
    vTaskDelay(5);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  // One report for the whole transfer, not one for each byte; the same holds for the 8 bytes
  // received.
  EXPECT_EQ(tx_done, 1u);
  EXPECT_EQ(rx_done, 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(rx), 8), "ABCDEFGH");
  ASSERT_EQ(received.size(), 1024u);
  EXPECT_EQ(received.substr(0, 4), "abcd");
}

struct FatalCase {
  const char *name;
  // A plain function pointer, so a case's body must be a lambda without captures.
  void (*body)();
};

class HalSerialFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(HalSerialFatal, StopsTheSystem) {
  static void (*body)();
  body = GetParam().body;
  auto out = hal_test::run([] { body(); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

// Captureless bodies can reach only objects of static storage, so the handles and the buffer live
// at namespace scope.
VunoHalSerialHandle usart0 = {VunoHalSerialIdUsart0, true};
VunoHalSerialHandle uart1 = {VunoHalSerialIdUart1, true};
VunoHalSerialHandle ulpuart = {VunoHalSerialIdUlpuart, true};
// One byte over the limit, so even the rejected length stays inside the array.
uint8_t big[1025];

// A misuse that depends on an earlier step first takes it: the oversized transfer opens the port
// and prepares DMA, so the length is what is left to fail. The names become part of the test names
// and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Misuse, HalSerialFatal,
    ::testing::Values(
        FatalCase{"OpeningUsart0Twice",
                  [] {
                    vuno_hal_serial_init(&usart0, 11250000);
                    vuno_hal_serial_init(&usart0, 11250000);
                  }},
        FatalCase{"DmaOf1025Bytes",
                  [] {
                    vuno_hal_serial_init(&usart0, 11250000);
                    vuno_hal_serial_dma_init(&usart0);
                    vuno_hal_serial_dma_tx(&usart0, big, 1025);
                  }},
        FatalCase{"DmaOfZeroBytes", [] { vuno_hal_serial_dma_rx_start(&usart0, big, 0); }},
        FatalCase{"DmaOnTheUlpUart", [] { vuno_hal_serial_dma_init(&ulpuart); }},
        FatalCase{"CtsOnUart1", [] { (void)vuno_hal_serial_get_pin_state(&uart1, VunoHalSerialPinCts); }},
        FatalCase{"NullHandle", [] { vuno_hal_serial_init(nullptr, 9600); }},
        FatalCase{"BaudRateZero", [] { vuno_hal_serial_init(&uart1, 0); }},
        FatalCase{"TransmitOfNothing", [] { (void)vuno_hal_serial_tx(&ulpuart, big, 0, 10); }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

TEST(HalSerial, ClosingAnUnknownIdCrashes) {
  // 7 is not a port's id. Closing it crashes with a message of its own, which is why this case is
  // not among the misuse cases that expect the check text.
  static VunoHalSerialHandle bad = {7, true};
  auto out = hal_test::run([] { vuno_hal_serial_deinit(&bad); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "Invalid serial id");
}

}  // namespace
