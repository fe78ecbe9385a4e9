// The three UARTs: USART0 (host link), UART1, the ULP UART (debug console).
// A port is used through the handle that serial control hands out; the
// driver holds no lock: each port has one owner at a time. Every call that
// takes a handle treats a null handle as fatal. Unless a call says
// otherwise: not thread-safe (one owner), not interrupt-safe.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vuno_hal/gpio.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoHalSerialIdUsart0 = 0,
  VunoHalSerialIdUart1 = 1,
  VunoHalSerialIdUlpuart = 2,
  VunoHalSerialIdMax = 3,
} VunoHalSerialIdValue;
typedef uint8_t VunoHalSerialId;

typedef struct {
  VunoHalSerialId id;
  bool in_use;  // kept by serial control
} VunoHalSerialHandle;

typedef enum {
  VunoHalSerialPinTx = 0,
  VunoHalSerialPinRx = 1,
  VunoHalSerialPinRts = 2,
  VunoHalSerialPinCts = 3,
  VunoHalSerialPinMax = 4,
} VunoHalSerialPin;

typedef enum {
  VunoHalSerialDirectionNone = 0,
  VunoHalSerialDirectionTx = 1,
  VunoHalSerialDirectionRx = 2,
  VunoHalSerialDirectionTxRx = 3,
} VunoHalSerialDirection;

typedef enum {
  VunoHalSerialHwFlowControlNone = 0,
  VunoHalSerialHwFlowControlRtsCts = 1,
} VunoHalSerialHwFlowControl;

typedef enum {
  VunoHalSerialRxEventData = 1,
  VunoHalSerialRxEventIdle = 2,
  VunoHalSerialRxEventBreak = 4,
  VunoHalSerialRxEventFrameError = 8,
  VunoHalSerialRxEventNoiseError = 16,
  VunoHalSerialRxEventOverrunError = 32,
} VunoHalSerialRxEvent;

typedef enum {
  VunoHalSerialTxEventComplete = 1,
} VunoHalSerialTxEvent;

// Called in interrupt context; must only signal threads.
typedef void (*VunoHalSerialRxCallback)(VunoHalSerialHandle *handle, VunoHalSerialRxEvent event, void *context);
typedef void (*VunoHalSerialTxCallback)(VunoHalSerialHandle *handle, VunoHalSerialTxEvent event, void *context);

typedef struct {
  uint32_t periph;  // register block
  const GpioPin *gpio[VunoHalSerialPinMax];
  uint16_t dma_rx_channel;  // 0xFFFF: none
  uint16_t dma_tx_channel;
  uint8_t irqn;
} VunoHalSerialResources;

extern const VunoHalSerialResources vuno_hal_serial_resources[VunoHalSerialIdMax];

// Largest DMA transfer.
#define VUNO_HAL_SERIAL_DMA_MAX 1024u

// Opens the port: gates, clock, pins, baud rate, FIFOs, no flow control,
// both FIFOs cleared; 8N1. Opening an open port is fatal.
void vuno_hal_serial_init(VunoHalSerialHandle *handle, uint32_t baud);
// FIFOs off, gates off, slot emptied; pins stay. "Invalid serial id" crash
// for an id outside 0..2.
void vuno_hal_serial_deinit(VunoHalSerialHandle *handle);
// 9600 <= baud <= 11250000 on every port. Thread-safe and interrupt-safe.
bool vuno_hal_serial_is_baud_rate_supported(VunoHalSerialHandle *handle, uint32_t baud);
// Divisor SystemCoreClock x 4 / baud in 1/64 units.
void vuno_hal_serial_set_baud_rate(VunoHalSerialHandle *handle, uint32_t baud);
void vuno_hal_serial_set_hw_flow_control(VunoHalSerialHandle *handle, VunoHalSerialHwFlowControl mode);
// Callbacks survive closing and reopening (null clears).
void vuno_hal_serial_set_tx_callback(VunoHalSerialHandle *handle, VunoHalSerialTxCallback callback, void *context);
void vuno_hal_serial_set_rx_callback(VunoHalSerialHandle *handle, VunoHalSerialRxCallback callback, void *context);
// Polled transmit into the FIFO; returns the bytes written before the limit
// ran out (VunoWaitForever: no limit). Null buffer or size 0 is fatal.
size_t vuno_hal_serial_tx(VunoHalSerialHandle *handle, const uint8_t *buffer, size_t size, uint32_t timeout_ms);
// True when the transmit FIFO became empty within the limit.
bool vuno_hal_serial_tx_wait_complete(VunoHalSerialHandle *handle, uint32_t timeout_ms);
// Interrupt-safe.
bool vuno_hal_serial_rx_available(VunoHalSerialHandle *handle);
uint8_t vuno_hal_serial_rx(VunoHalSerialHandle *handle);
// The input level of one of the port's pins; a pin the port lacks is fatal.
bool vuno_hal_serial_get_pin_state(VunoHalSerialHandle *handle, VunoHalSerialPin pin);
void vuno_hal_serial_clear(VunoHalSerialHandle *handle, VunoHalSerialDirection direction);
// Registers the DMA completion routines (fatal on the ULP UART).
void vuno_hal_serial_dma_init(VunoHalSerialHandle *handle);
// One transfer of 1..1024 bytes; the buffer stays untouched until the
// callback reports its end.
void vuno_hal_serial_dma_tx(VunoHalSerialHandle *handle, const uint8_t *buffer, size_t size);
void vuno_hal_serial_dma_rx_start(VunoHalSerialHandle *handle, uint8_t *buffer, size_t size);

#ifdef __cplusplus
}
#endif
