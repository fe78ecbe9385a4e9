// The micro DMA controller: 32 channels, peripheral-driven transfers, one
// completion callback per channel.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoHalDmaChannelSrcUsart0 = 24,
  VunoHalDmaChannelDstUsart0 = 25,
  VunoHalDmaChannelSrcUart1 = 26,
  VunoHalDmaChannelDstUart1 = 27,
  VunoHalDmaChannelMax = 32,
} VunoHalDmaChannel;

typedef enum {
  VunoHalDmaTransferTypeStop = 0,
  VunoHalDmaTransferTypeSimple = 1,
  VunoHalDmaTransferTypeAuto = 2,
  VunoHalDmaTransferTypePingPong = 3,
  VunoHalDmaTransferTypeMemScatterGather = 4,
  VunoHalDmaTransferTypeMemAltScatterGather = 5,
  VunoHalDmaTransferTypePeriScatterGather = 6,
} VunoHalDmaTransferType;

typedef enum {
  VunoHalDmaDataWidth8 = 0,
  VunoHalDmaDataWidth16 = 1,
  VunoHalDmaDataWidth32 = 2,
} VunoHalDmaDataWidth;

typedef enum {
  VunoHalDmaAddressIncrement8 = 0,
  VunoHalDmaAddressIncrement16 = 1,
  VunoHalDmaAddressIncrement32 = 2,
  VunoHalDmaAddressIncrementNone = 3,
} VunoHalDmaAddressIncrement;

typedef struct {
  uint32_t src_address;
  uint32_t dst_address;
  uint32_t count;  // items, 1..1024
  VunoHalDmaTransferType type;
  uint8_t src_width;      // VunoHalDmaDataWidth
  uint8_t src_increment;  // VunoHalDmaAddressIncrement
  uint8_t dst_width;
  uint8_t dst_increment;
} VunoHalDmaTransfer;

// The controller's descriptor format.
typedef struct {
  uint32_t src_end_addr;
  uint32_t dst_end_addr;
  uint32_t config;
  uint32_t unused;
} VunoHalDmaDescriptor;

// 32 primary descriptors, then 32 alternate ones, 1024-aligned.
extern VunoHalDmaDescriptor vuno_hal_dma_descriptor[64];

typedef void (*VunoHalDmaCallback)(void *context);

// Turns the uDMA clock on, zeroes the descriptor table, hands it to the
// controller, enables the controller and its done interrupt (line 33,
// priority 10). Early initialisation. Not thread-safe.
void vuno_hal_dma_init_early(void);

// Stores the completion callback of a channel (below 32, else fatal); it
// runs in interrupt context. Not thread-safe (callers guard it), interrupt-safe.
void vuno_hal_dma_set_callback(VunoHalDmaChannel channel, VunoHalDmaCallback callback, void *context);

// Programs the primary descriptor of `channel` from `transfer` and enables
// the channel for its peripheral's requests. A channel of 32 or more or a null
// transfer is fatal. One owner per channel: not thread-safe per channel;
// interrupt-safe.
void vuno_hal_dma_init_channel(VunoHalDmaChannel channel, const VunoHalDmaTransfer *transfer);

// The control word `vuno_hal_dma_init_channel` writes for `transfer`.
// Thread-safe and interrupt-safe.
uint32_t vuno_hal_dma_control_word(const VunoHalDmaTransfer *transfer);

#ifdef __cplusplus
}
#endif
