// The random-number generator: reproducible from its seed, silent while off.
#include <vector>

#include "chip_fixture.h"

namespace vchip::siwx917 {
namespace {

// Each read takes the next word of the sequence, so the number of earlier reads decides which
// words come back.
std::vector<uint32_t> read_words(unsigned n) {
  std::vector<uint32_t> words;
  for (unsigned i = 0; i < n; ++i) words.push_back(mmio_read32(SIWX917_HWRNG_RAND_REG));
  return words;
}

class HwrngTest : public ChipTest {
 protected:
  // Clock and enable are both needed: with either one off the register reads zero.
  HwrngTest() {
    gate_on(SIWX917_BUS_HWRNG_PCLK);
    wr(SIWX917_HWRNG_CTRL_REG, SIWX917_HWRNG_CTRL_TRUE_RNG_EN);
  }
};

TEST_F(HwrngTest, TheSameSeedGivesTheSameWords) {
  std::vector<uint32_t> first = read_words(8);
  // Seed 1 must match the words read before any reseed, so the fixture's chip has to start from
  // seed 1 too.
  chip.hwrng().reseed(1);
  EXPECT_EQ(read_words(8), first);
  chip.hwrng().reseed(2);
  EXPECT_NE(read_words(8), first);
  EXPECT_NE(first[0], first[1]);
}

TEST_F(HwrngTest, AChipBuiltWithTheSameSeedRepeatsTheRun) {
  std::vector<uint32_t> first = read_words(4);
  // The register helpers name no chip, so the bus is reset before the second chip is built to
  // answer them.
  vchip::bus_reset();
  ManualCore other_core;
  Chip other(other_core, 1);
  gate_on(SIWX917_BUS_HWRNG_PCLK);
  wr(SIWX917_HWRNG_CTRL_REG, SIWX917_HWRNG_CTRL_TRUE_RNG_EN);
  EXPECT_EQ(read_words(4), first);
}

TEST_F(HwrngTest, ReadsZeroWhileDisabledOrUnclocked) {
  wr(SIWX917_HWRNG_CTRL_REG, 0);
  EXPECT_EQ(read_words(2), (std::vector<uint32_t>{0, 0}));
  wr(SIWX917_HWRNG_CTRL_REG, SIWX917_HWRNG_CTRL_TRUE_RNG_EN);
  wr(SIWX917_M4CLK_GATE_CLR1_REG, siwx917_bus_gate_mask(SIWX917_BUS_HWRNG_PCLK));
  EXPECT_EQ(read_words(2), (std::vector<uint32_t>{0, 0}));
  // The zeros handed out above are not counted as words.
  EXPECT_EQ(chip.hwrng().words_read(), 0u);
}

}  // namespace
}  // namespace vchip::siwx917
