// The TRNG: a draw fills the buffer, the retry status for a given number of
// draws, the key's length rule, and failures of its steps.
#include <algorithm>

#include "nwp_test_support.h"
#include "sl_si91x_trng.h"

namespace {

using NwpTrngTest = NwpTest;

const uint32_t kTrngKey[SL_SI91X_TRNG_KEY_WORDS] = {0x16157E2B, 0xA6D2AE28, 0x8815F7AB,
                                                    0x3C4FCF09};

TEST_F(NwpTrngTest, DrawFillsExactlyTheBufferWithFreshBytes) {
  ASSERT_EQ(sl_si91x_trng_entropy(), SL_STATUS_OK);
  ASSERT_EQ(sl_si91x_trng_program_key(kTrngKey, SL_SI91X_TRNG_KEY_WORDS), SL_STATUS_OK);
  // 1023 bytes in a buffer that is not word-aligned, with guards around it.
  Bytes first(1025, 0);
  Bytes second(1025, 0);
  ASSERT_EQ(sl_si91x_trng_get_random_num(reinterpret_cast<uint32_t *>(first.data() + 1), 1023),
            SL_STATUS_OK);
  // The generator is not reseeded between the draws, so the second has to continue the sequence
  // rather than repeat it.
  ASSERT_EQ(sl_si91x_trng_get_random_num(reinterpret_cast<uint32_t *>(second.data() + 1), 1023),
            SL_STATUS_OK);
  // The draw covers indexes 1 to 1023. A draw rounded up to whole words would write 1024 bytes and
  // change index 1024, the back guard.
  EXPECT_EQ(first.front(), 0);
  EXPECT_EQ(first.back(), 0);
  EXPECT_NE(first, second);
  // Random bytes: far from all zero.
  EXPECT_GT(std::count_if(first.begin() + 1, first.end() - 1, [](uint8_t b) { return b != 0; }),
            900);
}

TEST_F(NwpTrngTest, SameSeedGivesTheSameDraws) {
  ASSERT_EQ(sl_si91x_trng_entropy(), SL_STATUS_OK);
  ASSERT_EQ(sl_si91x_trng_program_key(kTrngKey, SL_SI91X_TRNG_KEY_WORDS), SL_STATUS_OK);
  auto draw = [] {
    uint32_t words[8] = {};
    EXPECT_EQ(sl_si91x_trng_get_random_num(words, sizeof words), SL_STATUS_OK);
    return Bytes(reinterpret_cast<uint8_t *>(words), reinterpret_cast<uint8_t *>(words) + sizeof words);
  };
  nwp_sim_seed_random(42);
  const Bytes first = draw();
  // A draw under another seed comes in between, so the repeat below shows that seeding with 42
  // restarts the sequence from its beginning.
  nwp_sim_seed_random(43);
  const Bytes other = draw();
  nwp_sim_seed_random(42);
  EXPECT_EQ(draw(), first);
  EXPECT_NE(other, first);
}

TEST_F(NwpTrngTest, RetryStatusForTheGivenNumberOfDraws) {
  // The fault answers three draws and is then used up, which the fourth draw at the end confirms.
  nwp_sim_inject_fault(NwpCommand::TrngRandom, SL_STATUS_TRNG_DUPLICATE_ENTROPY, 3);
  uint32_t words[4] = {};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sl_si91x_trng_get_random_num(words, sizeof(words)), 0xB62u);
  }
  // The OR is zero only if all four words still hold their initial zeros.
  EXPECT_EQ(words[0] | words[1] | words[2] | words[3], 0u) << "a refused draw writes nothing";
  EXPECT_EQ(sl_si91x_trng_get_random_num(words, sizeof(words)), SL_STATUS_OK);
}

TEST_F(NwpTrngTest, KeyMustBeFourWords) {
  EXPECT_EQ(sl_si91x_trng_program_key(kTrngKey, 3), SL_STATUS_INVALID_PARAMETER);
  // Five words would run past the end of the array, so the count has to be refused before the key
  // is read.
  EXPECT_EQ(sl_si91x_trng_program_key(kTrngKey, 5), SL_STATUS_INVALID_PARAMETER);
  // The length is valid here, which leaves the null pointer as the only reason to refuse.
  EXPECT_EQ(sl_si91x_trng_program_key(nullptr, 4), SL_STATUS_NULL_POINTER);
  EXPECT_EQ(sl_si91x_trng_get_random_num(nullptr, 4), SL_STATUS_NULL_POINTER);
}

// Both faults are armed before either step runs. Each waits for its own command, answers it once
// with the given status, and lets the next call through.
TEST_F(NwpTrngTest, InjectedStepFailures) {
  nwp_sim_inject_fault(NwpCommand::TrngEntropy, SL_STATUS_FAIL);
  nwp_sim_inject_fault(NwpCommand::TrngProgramKey, 0x0B63);
  EXPECT_EQ(sl_si91x_trng_entropy(), SL_STATUS_FAIL);
  EXPECT_EQ(sl_si91x_trng_program_key(kTrngKey, 4), 0x0B63u);
  EXPECT_EQ(sl_si91x_trng_entropy(), SL_STATUS_OK);
  EXPECT_EQ(sl_si91x_trng_program_key(kTrngKey, 4), SL_STATUS_OK);
}

}  // namespace
