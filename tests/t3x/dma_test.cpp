// uDMA descriptors: control words and end addresses.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cm4.h"
#include "hal_fixture.h"
#include "vcore.h"
#include "siwx917_regs.h"
#include "vuno_hal/dma.h"

namespace {

using hal_test::chip;

struct DescriptorCase {
  const char *name;
  VunoHalDmaTransfer transfer;
  uint32_t config, src_end, dst_end;
};

constexpr uint32_t kBuf = 0x20001000u, kReg = 0x44000000u;

const DescriptorCase kCases[] = {
    // One item with increments: both ends are the start addresses.
    {"OneItem", {kBuf, 0x20002000u, 1, VunoHalDmaTransferTypeSimple, 0, 0, 0, 0}, 0x00000001u, kBuf, 0x20002000u},
    // A host-link frame to the transmit register: bytes, fixed destination.
    {"FrameToRegister", {kBuf, kReg, 1024, VunoHalDmaTransferTypeSimple, 0, 0, 0, 3}, 0xC0003FF1u, kBuf + 1023, kReg},
    // From the receive register into a buffer.
    {"RegisterToBuffer", {kReg, kBuf, 16, VunoHalDmaTransferTypeSimple, 0, 3, 0, 0}, 0x0C0000F1u, kReg, kBuf + 15},
    // Words: the end is (count - 1) << width past the start.
    {"Words", {kBuf, 0x20002000u, 4, VunoHalDmaTransferTypeAuto, 2, 2, 2, 2}, 0xAA000032u, kBuf + 12, 0x2000200Cu},
};

TEST(HalDma, DescriptorTable) {
  auto out = hal_test::run([] {
    EXPECT_EQ(chip().udma().table_address(),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vuno_hal_dma_descriptor)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vuno_hal_dma_descriptor) % 1024u, 0u);
    for (const DescriptorCase &c : kCases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(vuno_hal_dma_control_word(&c.transfer), c.config);
      vuno_hal_dma_init_channel(VunoHalDmaChannelSrcUart1, &c.transfer);
      const VunoHalDmaDescriptor &d = vuno_hal_dma_descriptor[VunoHalDmaChannelSrcUart1];
      EXPECT_EQ(d.config, c.config);
      EXPECT_EQ(d.src_end_addr, c.src_end);
      EXPECT_EQ(d.dst_end_addr, c.dst_end);
    }
    EXPECT_NE(chip().udma().enabled_channels() & (1u << VunoHalDmaChannelSrcUart1), 0u);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalDma, ChannelOutOfRangeIsFatal) {
  auto out = hal_test::run([] { vuno_hal_dma_set_callback(VunoHalDmaChannelMax, nullptr, nullptr); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

TEST(HalDma, NullTransferIsFatal) {
  auto out = hal_test::run([] { vuno_hal_dma_init_channel(VunoHalDmaChannelSrcUsart0, nullptr); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

// The early set-up enables the done interrupt (line 33) at hardware
// priority 10, under the kernel's masking level so that its callbacks may
// signal threads.
TEST(HalDma, TheDoneInterruptIsEnabledAtPriority10) {
  static uint8_t priority;
  static bool enabled;
  auto out = hal_test::run([] {
    priority = mmio_read8(CM4_NVIC_IPR(33));
    enabled = vcore_irq_is_enabled(33);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_TRUE(enabled);
  EXPECT_EQ(priority >> (8 - CM4_NVIC_PRIO_BITS), 10u);
}

// The second uDMA controller (line 10) and the general-purpose DMA (line
// 31) are not used: an interrupt from either stops the system.
struct UnusedLineCase {
  const char *name;
  unsigned line;
  const char *isr_name;
};
void PrintTo(const UnusedLineCase &c, std::ostream *os) { *os << c.name; }

class HalDmaUnusedLine : public ::testing::TestWithParam<UnusedLineCase> {};

TEST_P(HalDmaUnusedLine, StopsWithFatalError) {
  static unsigned line;
  line = GetParam().line;
  auto out = hal_test::run([] {
    cm4_nvic_enable(line);
    vcore_irq_set_pending(line);
    cm4_dsb();
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "Fatal Error");
  EXPECT_NE(out.log.find(std::string("[CRASH][ISR ") + GetParam().isr_name + "] Fatal Error"), std::string::npos)
      << out.log;
}

INSTANTIATE_TEST_SUITE_P(Lines, HalDmaUnusedLine,
                         ::testing::Values(UnusedLineCase{"SecondUdma", 10, "UDMA1"},
                                           UnusedLineCase{"GeneralPurposeDma", 31, "GPDMA"}),
                         [](const ::testing::TestParamInfo<UnusedLineCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
