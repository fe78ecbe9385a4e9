// The UART driver.
#include "vuno_hal/serial.h"

#include "mmio.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "toolbox/precise_timer.h"
#include "vectors.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"
#include "vuno_hal/bus.h"
#include "vuno_hal/dma.h"
#include "vuno_hal/resources.h"

namespace {

// Runs three UARTs through one set of calls, each taking a handle whose id selects a row of
// constant resources and a run-time slot. Init claims the slot, turns on clocks and pins, then
// sets the baud rate, FIFOs and flow control; deinit releases the slot. Data moves by polling, by
// callbacks from the port interrupt, or by DMA with a callback at the end. Callbacks live in the
// slots, which interrupt code and threads share.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
constexpr uint32_t kBaudMin = 9600;
constexpr uint32_t kBaudMax = 11250000;
// Marks a port without DMA channels, the ULP UART; the DMA calls are for the other two ports.
constexpr uint16_t kNoDma = 0xFFFF;

// The run-time slot of one port: the handle that opened it (null while
// closed) and its callbacks, which survive closing and reopening.
struct VunoHalSerial {
  VunoHalSerialHandle *handle;
  VunoHalSerialRxCallback rx_callback;
  VunoHalSerialTxCallback tx_callback;
  void *rx_callback_context;
  void *tx_callback_context;
};

// Indexed by handle id. Static storage starts as zero, so each port begins closed and without
// callbacks.
VunoHalSerial vuno_hal_serial[VunoHalSerialIdMax];

// Also serves as the argument check: several calls use it only to stop on a null handle or an id
// out of range before they index the slots.
const VunoHalSerialResources &resources(const VunoHalSerialHandle *handle) {
  vuno_check(handle != nullptr);
  vuno_check(handle->id < VunoHalSerialIdMax);
  return vuno_hal_serial_resources[handle->id];
}

uint32_t reg(const VunoHalSerialHandle *handle, uint32_t offset) { return resources(handle).periph + offset; }

// Polled waits: the limit in microseconds, kept within what the cycle
// counter's 32 bits can time.
PreciseTimer timer_for(uint32_t timeout_ms) {
  // At 160 cycles per microsecond the limit is 4294967295 / 160 - 1 = 26843544 us, about 26.8 s;
  // longer timeouts are cut to it.
  const uint64_t limit_us = 0xFFFFFFFFull / vuno_hal_cpu_get_cycles_per_us() - 1u;
  // Needs 64 bits: 5000000 ms is 5000000000 us, which would wrap in 32.
  uint64_t us = static_cast<uint64_t>(timeout_ms) * 1000u;
  if (us > limit_us) us = limit_us;
  return precise_timer_create(static_cast<uint32_t>(us));
}

void open_usart0() {
  vuno_hal_bus_enable(VunoHalBusUSART1_PCLK);
  vuno_hal_bus_enable(VunoHalBusUSART1_SCLK);
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_SEL_Msk, SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART1_SEL_Pos);
  // Waits without a timeout until the hardware reports the new clock source; only then is the
  // divider changed.
  while ((mmio_read32(SIWX917_M4CLK_STATUS_REG) & SIWX917_M4CLK_STATUS_USART1_SWITCHED) == 0) {
  }
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_DIV_Msk, 0);
  // The pull-up holds an unconnected line at the UART's idle level, high, so noise is less likely
  // to look like a start bit.
  vuno_hal_gpio_init_ex(&gpio_usart0_rx, GpioModeInput, GpioPullUp, GpioSpeedHigh, GpioAltFn2USART0);
  vuno_hal_gpio_init_ex(&gpio_usart0_tx, GpioModeOutputPushPull, GpioPullNo, GpioSpeedHigh, GpioAltFn2USART0);
}

void open_uart1() {
  vuno_hal_bus_enable(VunoHalBusUSART2_PCLK);
  vuno_hal_bus_enable(VunoHalBusUSART2_SCLK);
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART2_SEL_Msk, SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART2_SEL_Pos);
  while ((mmio_read32(SIWX917_M4CLK_STATUS_REG) & SIWX917_M4CLK_STATUS_USART2_SWITCHED) == 0) {
  }
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART2_DIV_Msk, 0);
  // The signals pass through two pad pairs, ULP pins and HP pads, and both must be configured.
  // Only the receive pin of the first pair has a pull-up.
  vuno_hal_gpio_init_ex(&gpio_uart1_rx, GpioModeInput, GpioPullUp, GpioSpeedHigh, GpioAltFn6UART1_RX);
  vuno_hal_gpio_init_ex(&gpio_uart1_tx, GpioModeOutputPushPull, GpioPullNo, GpioSpeedHigh, GpioAltFn6);
  vuno_hal_gpio_init_ex(&gpio_i_uart1_rx, GpioModeInput, GpioPullNo, GpioSpeedHigh, GpioAltFn6);
  vuno_hal_gpio_init_ex(&gpio_i_uart1_tx, GpioModeOutputPushPull, GpioPullNo, GpioSpeedHigh, GpioAltFn9UART1_TX);
}

void open_ulpuart() {
  vuno_hal_bus_enable(VunoHalBusUlpPCLK_UART);
  vuno_hal_bus_enable(VunoHalBusUlpSCLK_UART);
  vuno_hal_bus_enable(VunoHalBusULPSS_CLK);
  mmio_modify32(SIWX917_ULPCFG_UART_CLK_REG, SIWX917_ULPCFG_UART_CLK_SEL_Msk,
                SIWX917_ULPCFG_UART_CLK_SEL_SOC << SIWX917_ULPCFG_UART_CLK_SEL_Pos);
  mmio_modify32(SIWX917_M4CLK_ULPSS_CFG_REG, SIWX917_M4CLK_ULPSS_DIV_Msk, 0);
  vuno_hal_gpio_init_ex(&gpio_ulp_uart_rx, GpioModeInput, GpioPullUp, GpioSpeedHigh, GpioAltFn9);
  vuno_hal_gpio_init_ex(&gpio_ulp_uart_tx, GpioModeOutputPushPull, GpioPullNo, GpioSpeedHigh, GpioAltFn9);
  // Connects the two ULP pins, with function 3, to the HP pads configured just above.
  vuno_hal_gpio_enable_ulp_on_hp(&gpio_ulp_2, 3);
  vuno_hal_gpio_enable_ulp_on_hp(&gpio_ulp_i_3, 3);
}

void enable_fifos(VunoHalSerialHandle *handle) {
  mmio_write32(reg(handle, SIWX917_UART_FCR_OFF), SIWX917_UART_FCR_FIFOE | SIWX917_UART_FCR_DMAM);
  // Both FIFO bits must read back as set before the port counts as ready; this wait has no
  // timeout.
  while ((mmio_read32(reg(handle, SIWX917_UART_IIR_OFF)) & SIWX917_UART_IIR_FIFOS_Msk) != SIWX917_UART_IIR_FIFOS_Msk) {
  }
}

// Has the signature the timer's wait helper expects, with the handle as context. An empty FIFO can
// still leave the last byte in the shift register.
bool tx_fifo_empty(void *context) {
  return (mmio_read32(reg(static_cast<VunoHalSerialHandle *>(context), SIWX917_UART_USR_OFF)) & SIWX917_UART_USR_TFE) != 0;
}

// The context is the handle registered in vuno_hal_serial_dma_init. The callback is looked up on
// completion, so one set after the transfer began is still the one called.
void dma_tx_done(void *context) {
  vuno_assert(context != nullptr);
  VunoHalSerialHandle *handle = static_cast<VunoHalSerialHandle *>(context);
  VunoHalSerial &slot = vuno_hal_serial[handle->id];
  if (slot.tx_callback != nullptr) slot.tx_callback(handle, VunoHalSerialTxEventComplete, slot.tx_callback_context);
}

void dma_rx_done(void *context) {
  vuno_assert(context != nullptr);
  VunoHalSerialHandle *handle = static_cast<VunoHalSerialHandle *>(context);
  VunoHalSerial &slot = vuno_hal_serial[handle->id];
  if (slot.rx_callback != nullptr) slot.rx_callback(handle, VunoHalSerialRxEventData, slot.rx_callback_context);
}

// A null buffer, a zero size or one above the DMA limit stops the program instead of starting a
// transfer.
void check_dma_buffer(const void *buffer, size_t size) {
  vuno_check(buffer != nullptr);
  vuno_check(size != 0 && size <= VUNO_HAL_SERIAL_DMA_MAX);
}

// Both sides move one byte at a time; the increments say which address advances, and it should be
// the memory side, as the UART register stays put.
VunoHalDmaTransfer byte_transfer(uint32_t src, uint8_t src_inc, uint32_t dst, uint8_t dst_inc, size_t size) {
  VunoHalDmaTransfer t = {};
  t.src_address = src;
  t.dst_address = dst;
  t.count = static_cast<uint32_t>(size);
  t.type = VunoHalDmaTransferTypeSimple;
  t.src_width = VunoHalDmaDataWidth8;
  t.src_increment = src_inc;
  t.dst_width = VunoHalDmaDataWidth8;
  t.dst_increment = dst_inc;
  return t;
}

// Shared body of the three vectors. It reports each pending cause to the receive callback and
// returns once the UART has none left.
void port_interrupt(VunoHalSerialId id) {
  const uint32_t base = vuno_hal_serial_resources[id].periph;
  VunoHalSerial &slot = vuno_hal_serial[id];
  for (;;) {
    const uint32_t identity = mmio_read32(base + SIWX917_UART_IIR_OFF) & SIWX917_UART_IIR_ID_Msk;
    uint32_t event = 0;
    switch (identity) {
      case SIWX917_UART_IIR_ID_NONE: return;
      // The byte is not read here. The callback must take it with vuno_hal_serial_rx, because the
      // cause stays pending until the FIFO is read and the loop would see it again.
      case SIWX917_UART_IIR_ID_RX_DATA: event = VunoHalSerialRxEventData; break;
      case SIWX917_UART_IIR_ID_CHAR_TIMEOUT: event = VunoHalSerialRxEventIdle; break;
      case SIWX917_UART_IIR_ID_LINE_STATUS: {
        // Reading this register also clears the line-status cause, so it is read once and several
        // errors are merged into one event.
        const uint32_t lsr = mmio_read32(base + SIWX917_UART_LSR_OFF);
        if (lsr & SIWX917_UART_LSR_OE) event |= VunoHalSerialRxEventOverrunError;
        if (lsr & SIWX917_UART_LSR_FE) event |= VunoHalSerialRxEventFrameError;
        if (lsr & SIWX917_UART_LSR_BI) event |= VunoHalSerialRxEventBreak;
        break;
      }
      // Any other cause has no handling here and would keep the loop turning, so it ends in a
      // crash.
      default: vuno_crash(VUNO_CRASH_MESSAGE_CHECK);
    }
    if (slot.rx_callback != nullptr) {
      slot.rx_callback(slot.handle, static_cast<VunoHalSerialRxEvent>(event), slot.rx_callback_context);
    }
  }
}

}  // namespace

extern "C" {

// Row order must follow the serial ids, since the id is the index. A null pin means that the port
// has no such signal.
const VunoHalSerialResources vuno_hal_serial_resources[VunoHalSerialIdMax] = {
    {SIWX917_USART0_BASE,
     {&gpio_usart0_tx, &gpio_usart0_rx, &gpio_usart0_rts, &gpio_usart0_cts},
     VunoHalDmaChannelSrcUsart0,
     VunoHalDmaChannelDstUsart0,
     SIWX917_IRQ_USART0},
    {SIWX917_UART1_BASE,
     {&gpio_uart1_tx, &gpio_uart1_rx, nullptr, nullptr},
     VunoHalDmaChannelSrcUart1,
     VunoHalDmaChannelDstUart1,
     SIWX917_IRQ_UART1},
    {SIWX917_ULP_UART_BASE, {&gpio_ulp_uart_tx, &gpio_ulp_uart_rx, nullptr, nullptr}, kNoDma, kNoDma,
     SIWX917_IRQ_ULPSS_UART},
};

// Opens a port. The order matters: the clocks must run before the UART registers are written, and
// the FIFOs are cleared last so that reception starts empty.
void vuno_hal_serial_init(VunoHalSerialHandle *handle, uint32_t baud) {
  resources(handle);
  VunoHalSerial &slot = vuno_hal_serial[handle->id];
  // Opening a port that is already open stops here; it needs a deinit first.
  vuno_check(slot.handle == nullptr);
  slot.handle = handle;
  switch (handle->id) {
    case VunoHalSerialIdUsart0: open_usart0(); break;
    case VunoHalSerialIdUart1: open_uart1(); break;
    default: open_ulpuart(); break;
  }
  vuno_hal_serial_set_baud_rate(handle, baud);
  enable_fifos(handle);
  vuno_hal_serial_set_hw_flow_control(handle, VunoHalSerialHwFlowControlNone);
  vuno_hal_serial_clear(handle, VunoHalSerialDirectionTxRx);
}

void vuno_hal_serial_deinit(VunoHalSerialHandle *handle) {
  vuno_check(handle != nullptr);
  if (handle->id >= VunoHalSerialIdMax) vuno_crash("Invalid serial id");
  // Must come before the switch, while the port still has its clocks.
  mmio_write32(reg(handle, SIWX917_UART_SFE_OFF), 0);
  switch (handle->id) {
    case VunoHalSerialIdUsart0:
      vuno_hal_bus_disable(VunoHalBusUSART1_PCLK);
      vuno_hal_bus_disable(VunoHalBusUSART1_SCLK);
      break;
    case VunoHalSerialIdUart1:
      vuno_hal_bus_disable(VunoHalBusUSART2_PCLK);
      vuno_hal_bus_disable(VunoHalBusUSART2_SCLK);
      break;
    default:
      // Takes the clocks down in the reverse of the order in open_ulpuart.
      vuno_hal_bus_disable(VunoHalBusULPSS_CLK);
      vuno_hal_bus_disable(VunoHalBusUlpSCLK_UART);
      vuno_hal_bus_disable(VunoHalBusUlpPCLK_UART);
      break;
  }
  // Marks the port closed, which lets vuno_hal_serial_init accept it again.
  vuno_hal_serial[handle->id].handle = nullptr;
}

// Both limits are included and are the same for each port; the handle is only checked for null.
bool vuno_hal_serial_is_baud_rate_supported(VunoHalSerialHandle *handle, uint32_t baud) {
  vuno_check(handle != nullptr);
  return baud >= kBaudMin && baud <= kBaudMax;
}

void vuno_hal_serial_set_baud_rate(VunoHalSerialHandle *handle, uint32_t baud) {
  // An unsupported rate (0 among them) would divide by zero or overflow the
  // divisor latch.
  vuno_check(vuno_hal_serial_is_baud_rate_supported(handle, baud));
  // The divisor in 64ths, clock * 64 / (16 * baud). At 160 MHz and 115200 baud it is 5555: the
  // whole part is 5555 >> 6 = 86 and the fraction 51. At 9600 baud it is 66666, whole part 1041,
  // which splits into 4 in the high latch and 17 in the low one.
  const uint32_t divisor = SystemCoreClock * 4u / baud;
  // DLAB exposes the divisor latches in place of the data registers, so no byte may be sent or
  // read until the last write sets 8N1 and closes them.
  mmio_write32(reg(handle, SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_DLAB);
  mmio_write32(reg(handle, SIWX917_UART_DLL_OFF), (divisor >> 6) & 0xFFu);
  mmio_write32(reg(handle, SIWX917_UART_DLH_OFF), divisor >> 14);
  mmio_write32(reg(handle, SIWX917_UART_DLF_OFF), divisor & SIWX917_UART_DLF_Msk);
  mmio_write32(reg(handle, SIWX917_UART_LCR_OFF), SIWX917_UART_LCR_8N1);
}

// Only USART0 has its RTS and CTS pins switched; on the other ports just the modem control
// register changes.
void vuno_hal_serial_set_hw_flow_control(VunoHalSerialHandle *handle, VunoHalSerialHwFlowControl mode) {
  resources(handle);
  const bool usart0 = handle->id == VunoHalSerialIdUsart0;
  switch (mode) {
    case VunoHalSerialHwFlowControlNone:
      mmio_write32(reg(handle, SIWX917_UART_MCR_OFF), 0);
      if (usart0) {
        // With flow control off the two pins go back to plain inputs, so RTS is no longer driven.
        vuno_hal_gpio_init_simple(&gpio_usart0_rts, GpioModeInput);
        vuno_hal_gpio_init_simple(&gpio_usart0_cts, GpioModeInput);
      }
      break;
    case VunoHalSerialHwFlowControlRtsCts:
      mmio_write32(reg(handle, SIWX917_UART_MCR_OFF), SIWX917_UART_MCR_AFCE | SIWX917_UART_MCR_RTS);
      if (usart0) {
        vuno_hal_gpio_init_ex(&gpio_usart0_cts, GpioModeInput, GpioPullUp, GpioSpeedHigh, GpioAltFn2USART0);
        vuno_hal_gpio_init_ex(&gpio_usart0_rts, GpioModeOutputPushPull, GpioPullNo, GpioSpeedHigh, GpioAltFn2USART0);
      }
      break;
    default: vuno_crash(VUNO_CRASH_MESSAGE_CHECK);
  }
}

// Null is allowed and turns the notice off. This callback is used for DMA completion only, not for
// polled sends.
void vuno_hal_serial_set_tx_callback(VunoHalSerialHandle *handle, VunoHalSerialTxCallback callback, void *context) {
  resources(handle);
  vuno_hal_serial[handle->id].tx_callback = callback;
  vuno_hal_serial[handle->id].tx_callback_context = context;
}

// Called from the port interrupt and on DMA completion alike, so it must not block; null turns it
// off.
void vuno_hal_serial_set_rx_callback(VunoHalSerialHandle *handle, VunoHalSerialRxCallback callback, void *context) {
  resources(handle);
  vuno_hal_serial[handle->id].rx_callback = callback;
  vuno_hal_serial[handle->id].rx_callback_context = context;
}

// Returns the number of bytes put in the FIFO, below size when time runs out. The timeout covers
// the whole buffer, not each byte.
size_t vuno_hal_serial_tx(VunoHalSerialHandle *handle, const uint8_t *buffer, size_t size, uint32_t timeout_ms) {
  resources(handle);
  vuno_check(buffer != nullptr);
  vuno_check(size != 0);
  const bool limited = timeout_ms != kWaitForever;
  const PreciseTimer timer = limited ? timer_for(timeout_ms) : PreciseTimer{0, 0};
  const uint32_t usr = reg(handle, SIWX917_UART_USR_OFF);
  const uint32_t thr = reg(handle, SIWX917_UART_THR_OFF);
  size_t written = 0;
  for (; written < size; ++written) {
    while ((mmio_read32(usr) & SIWX917_UART_USR_TFNF) == 0 && !(limited && precise_timer_is_expired(timer))) {
    }
    // The wait ends on room or on expiry, so the timer is tested again; once expired, no further
    // byte is written even if there is room.
    if (limited && precise_timer_is_expired(timer)) break;
    mmio_write32(thr, buffer[written]);
  }
  return written;
}

bool vuno_hal_serial_tx_wait_complete(VunoHalSerialHandle *handle, uint32_t timeout_ms) {
  resources(handle);
  // Here a timeout of 0xFFFFFFFF is not endless: timer_for cuts it to the longest time the counter
  // can measure.
  return precise_timer_wait_for(timer_for(timeout_ms), tx_fifo_empty, handle);
}

bool vuno_hal_serial_rx_available(VunoHalSerialHandle *handle) {
  return (mmio_read32(reg(handle, SIWX917_UART_USR_OFF)) & SIWX917_UART_USR_RFNE) != 0;
}

// Reads without waiting, so call it only after vuno_hal_serial_rx_available or from a receive data
// event.
uint8_t vuno_hal_serial_rx(VunoHalSerialHandle *handle) {
  return static_cast<uint8_t>(mmio_read32(reg(handle, SIWX917_UART_RBR_OFF)));
}

bool vuno_hal_serial_get_pin_state(VunoHalSerialHandle *handle, VunoHalSerialPin pin) {
  const VunoHalSerialResources &r = resources(handle);
  vuno_check(static_cast<uint32_t>(pin) < VunoHalSerialPinMax);
  // UART1 and the ULP UART have no RTS or CTS, so asking for those stops here.
  vuno_check(r.gpio[pin] != nullptr);
  return vuno_hal_gpio_read(r.gpio[pin]);
}

// Direction is a set of bits, so TxRx takes both branches. Bytes still waiting in a cleared FIFO
// are lost, and each wait runs until the status confirms that it is empty.
void vuno_hal_serial_clear(VunoHalSerialHandle *handle, VunoHalSerialDirection direction) {
  resources(handle);
  const uint32_t srr = reg(handle, SIWX917_UART_SRR_OFF);
  const uint32_t usr = reg(handle, SIWX917_UART_USR_OFF);
  if (direction & VunoHalSerialDirectionTx) {
    mmio_write32(srr, SIWX917_UART_SRR_XFR);
    while ((mmio_read32(usr) & SIWX917_UART_USR_TFE) == 0) {
    }
  }
  if (direction & VunoHalSerialDirectionRx) {
    mmio_write32(srr, SIWX917_UART_SRR_RFR);
    while ((mmio_read32(usr) & SIWX917_UART_USR_RFNE) != 0) {
    }
  }
}

void vuno_hal_serial_dma_init(VunoHalSerialHandle *handle) {
  const VunoHalSerialResources &r = resources(handle);
  // Keeps an interrupt from running between the steps, when only one of the two callbacks is in
  // place.
  __VunoCriticalInfo critical = __vuno_critical_enter();
  mmio_write32(r.periph + SIWX917_UART_DMASA_OFF, 1);
  vuno_hal_dma_set_callback(static_cast<VunoHalDmaChannel>(r.dma_tx_channel), dma_tx_done, handle);
  vuno_hal_dma_set_callback(static_cast<VunoHalDmaChannel>(r.dma_rx_channel), dma_rx_done, handle);
  __vuno_critical_exit(critical);
}

// The DMA reads the buffer directly, so it must stay valid and unchanged until the Complete event.
void vuno_hal_serial_dma_tx(VunoHalSerialHandle *handle, const uint8_t *buffer, size_t size) {
  const VunoHalSerialResources &r = resources(handle);
  check_dma_buffer(buffer, size);
  const VunoHalDmaTransfer t = byte_transfer(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)),
                                             VunoHalDmaAddressIncrement8, r.periph + SIWX917_UART_THR_OFF,
                                             VunoHalDmaAddressIncrementNone, size);
  vuno_hal_dma_init_channel(static_cast<VunoHalDmaChannel>(r.dma_tx_channel), &t);
}

void vuno_hal_serial_dma_rx_start(VunoHalSerialHandle *handle, uint8_t *buffer, size_t size) {
  const VunoHalSerialResources &r = resources(handle);
  check_dma_buffer(buffer, size);
  // The mirror of the send: the source stays on the receive register while the memory address
  // advances.
  const VunoHalDmaTransfer t = byte_transfer(r.periph + SIWX917_UART_RBR_OFF, VunoHalDmaAddressIncrementNone,
                                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)),
                                             VunoHalDmaAddressIncrement8, size);
  vuno_hal_dma_init_channel(static_cast<VunoHalDmaChannel>(r.dma_rx_channel), &t);
}

void VUNO_HAL_VECTOR(038)(void) { port_interrupt(VunoHalSerialIdUsart0); }
void VUNO_HAL_VECTOR(039)(void) { port_interrupt(VunoHalSerialIdUart1); }
void VUNO_HAL_VECTOR(012)(void) { port_interrupt(VunoHalSerialIdUlpuart); }

}  // extern "C"
