// The micro DMA controller.
#include "vuno_hal/dma.h"

#include <string.h>

#include "cm4.h"
#include "siwx917_regs.h"
#include "vectors.h"
#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno_hal/bus.h"
#include "vuno_hal/interrupt.h"

namespace {

struct DmaChannelSlot {
  VunoHalDmaCallback callback;
  void *context;
};

DmaChannelSlot vuno_hal_dma_channel[VunoHalDmaChannelMax];

constexpr uint32_t kDonePriority = 10;

uint32_t end_address(uint32_t start, uint32_t count, uint8_t width, uint8_t increment) {
  if (increment == VunoHalDmaAddressIncrementNone) return start;
  return start + ((count - 1u) << width);
}

}  // namespace

extern "C" {

// On the chip the linker script puts the table at 0x0004FC00.
#if defined(VUNO_TARGET_CHIP)
__attribute__((section(".udma_descriptors")))
#endif
alignas(SIWX917_UDMA_TABLE_ALIGN) VunoHalDmaDescriptor vuno_hal_dma_descriptor[64];

void vuno_hal_dma_init_early(void) {
  vuno_hal_bus_enable(VunoHalBusUDMA_HCLK);
  memset(vuno_hal_dma_descriptor, 0, sizeof vuno_hal_dma_descriptor);
  mmio_write32(SIWX917_UDMA_CTRL_BASE_REG, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vuno_hal_dma_descriptor)));
  mmio_write32(SIWX917_UDMA_CFG_REG, SIWX917_UDMA_CFG_MASTER_EN);
  cm4_nvic_clear_pending(SIWX917_IRQ_UDMA0);
  mmio_write8(CM4_NVIC_IPR(SIWX917_IRQ_UDMA0),
              static_cast<uint8_t>(vuno_hal_interrupt_encode_priority(kDonePriority)));
  cm4_nvic_enable(SIWX917_IRQ_UDMA0);
}

void vuno_hal_dma_set_callback(VunoHalDmaChannel channel, VunoHalDmaCallback callback, void *context) {
  vuno_check(static_cast<uint32_t>(channel) < VunoHalDmaChannelMax);
  vuno_hal_dma_channel[channel].callback = callback;
  vuno_hal_dma_channel[channel].context = context;
}

uint32_t vuno_hal_dma_control_word(const VunoHalDmaTransfer *transfer) {
  return (static_cast<uint32_t>(transfer->type) & SIWX917_UDMA_CFG_CYCLE_Msk) |
         (((transfer->count - 1u) << SIWX917_UDMA_CFG_N_MINUS_1_Pos) & SIWX917_UDMA_CFG_N_MINUS_1_Msk) |
         (static_cast<uint32_t>(transfer->src_width & 3u) << SIWX917_UDMA_CFG_SRC_SIZE_Pos) |
         (static_cast<uint32_t>(transfer->src_increment & 3u) << SIWX917_UDMA_CFG_SRC_INC_Pos) |
         (static_cast<uint32_t>(transfer->dst_width & 3u) << SIWX917_UDMA_CFG_DST_SIZE_Pos) |
         (static_cast<uint32_t>(transfer->dst_increment & 3u) << SIWX917_UDMA_CFG_DST_INC_Pos);
}

void vuno_hal_dma_init_channel(VunoHalDmaChannel channel, const VunoHalDmaTransfer *transfer) {
  vuno_check(static_cast<uint32_t>(channel) < VunoHalDmaChannelMax);
  vuno_check(transfer != nullptr);
  const uint32_t bit = 1u << channel;
  mmio_write32(SIWX917_UDMA_USEBURST_CLR_REG, bit);
  mmio_write32(SIWX917_UDMA_REQ_MASK_CLR_REG, bit);
  __VunoCriticalInfo critical = __vuno_critical_enter();
  mmio_set_bits32(SIWX917_UDMA_PERIPH_SELECT_REG, bit);
  __vuno_critical_exit(critical);
  mmio_write32(SIWX917_UDMA_PRI_ALT_CLR_REG, bit);

  VunoHalDmaDescriptor &d = vuno_hal_dma_descriptor[channel];
  d.config = vuno_hal_dma_control_word(transfer);
  d.src_end_addr = end_address(transfer->src_address, transfer->count, transfer->src_width, transfer->src_increment);
  d.dst_end_addr = end_address(transfer->dst_address, transfer->count, transfer->dst_width, transfer->dst_increment);
  d.unused = 0;
  cm4_dmb();

  mmio_write32(SIWX917_UDMA_ENABLE_SET_REG, bit);
}

// Channel done.
void VUNO_HAL_VECTOR(033)(void) {
  const uint32_t done = mmio_read32(SIWX917_UDMA_DONE_STATUS_REG);
  for (uint32_t channel = 0; channel < VunoHalDmaChannelMax; ++channel) {
    const uint32_t bit = 1u << channel;
    if ((done & bit) == 0) continue;
    if (vuno_hal_dma_channel[channel].callback != nullptr) {
      vuno_hal_dma_channel[channel].callback(vuno_hal_dma_channel[channel].context);
    }
    mmio_write32(SIWX917_UDMA_DONE_STATUS_REG, bit);
  }
}

// The second uDMA controller and the general-purpose DMA are not used.
void VUNO_HAL_VECTOR(010)(void) { vuno_crash(VUNO_CRASH_MESSAGE_FATAL); }
void VUNO_HAL_VECTOR(031)(void) { vuno_crash(VUNO_CRASH_MESSAGE_FATAL); }

}  // extern "C"
