/*
 * Checks how RecordAssembler joins frame payloads into records of a set size, without an engine or
 * a wire. Each table row sets a record size and lists payload sizes with the outcome wanted after
 * each; the test body cuts those payloads from one byte stream and keeps its own copy of what a
 * finished record should hold. The outcomes depend on the payloads added before, so the order of
 * steps within a row matters.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "host_intercom/records.h"

namespace host_intercom {
namespace {

using Outcome = RecordAssembler::Outcome;

struct Step {
  size_t payload_size;
  Outcome outcome;
  size_t expected = 0;  // Mismatch: the size that would have fit
};

struct RecordCase {
  const char* name;
  size_t record_size;  // 0: unsized
  std::vector<Step> steps;
};

class HostRecords : public ::testing::TestWithParam<RecordCase> {};

// Feeds consecutive slices of one counting byte stream and checks every
// completed record against the slices that built it.
TEST_P(HostRecords, JoinsFramesOfFixedSizeRecords) {
  // The assembler is new for each row, so no partial record carries over between cases.
  const RecordCase& c = GetParam();
  RecordAssembler assembler;
  if (c.record_size != 0) assembler.set_record_size(2, c.record_size);

  // Has to cover the sum of a row's payload sizes, as the spans are cut without a check; the
  // longest row takes 3981 bytes.
  std::vector<uint8_t> stream(8000);
  std::iota(stream.begin(), stream.end(), uint8_t{0});
  size_t pos = 0;
  std::vector<uint8_t> since_last_record;
  for (const Step& step : c.steps) {
    const std::span<const uint8_t> payload(stream.data() + pos, step.payload_size);
    pos += step.payload_size;
    since_last_record.insert(since_last_record.end(), payload.begin(), payload.end());
    const RecordAssembler::Result r = assembler.add(2, payload);
    ASSERT_EQ(r.outcome, step.outcome) << "after " << pos << " bytes";
    if (r.outcome == Outcome::Complete) {
      EXPECT_EQ(r.record, since_last_record);
    }
    if (r.outcome == Outcome::Mismatch) {
      EXPECT_EQ(r.expected, step.expected);
    }
    // Mirrors the assembler: a mismatch drops the partial record together with the frame that did
    // not fit, so the next record begins with the next payload.
    if (r.outcome != Outcome::Pending) since_last_record.clear();
  }
}

// In ShortMiddleDropsThePartial the second frame should be full, so 462 bytes mismatch with 1019
// expected. The three frames after it build a whole record, 1019 + 1019 + 462 = 2500, from later
// bytes of the stream; a leftover from the first frame would show in the comparison.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostRecords,
    ::testing::Values(
        RecordCase{"Unsized", 0, {{1019, Outcome::Unsized}, {5, Outcome::Unsized}}},
        RecordCase{"ThreeFrames2500",
                   2500,
                   {{1019, Outcome::Pending}, {1019, Outcome::Pending}, {462, Outcome::Complete}}},
        RecordCase{"SingleFrameRecords", 4, {{4, Outcome::Complete}, {4, Outcome::Complete}}},
        RecordCase{"ShortSingleFrame", 4, {{3, Outcome::Mismatch, 4}, {4, Outcome::Complete}}},
        RecordCase{"ShortMiddleDropsThePartial",
                   2500,
                   {{1019, Outcome::Pending},
                    {462, Outcome::Mismatch, 1019},
                    {1019, Outcome::Pending},
                    {1019, Outcome::Pending},
                    {462, Outcome::Complete}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostRecords, ClearingTheSizeDropsThePartialRecord) {
  RecordAssembler assembler;
  assembler.set_record_size(6, 2000);
  const std::vector<uint8_t> full(1019, 1);
  EXPECT_EQ(assembler.add(6, full).outcome, Outcome::Pending);
  // Size 0 takes the channel back to unsized, and record_size then returns no value.
  assembler.set_record_size(6, 0);
  EXPECT_FALSE(assembler.record_size(6).has_value());
  EXPECT_EQ(assembler.add(6, full).outcome, Outcome::Unsized);
  assembler.set_record_size(6, 2000);
  // Pending proves the first 1019 bytes are gone. Had they been kept, only 2000 - 1019 = 981 bytes
  // would fit here and this full frame would be a mismatch.
  EXPECT_EQ(assembler.add(6, full).outcome, Outcome::Pending);
  EXPECT_EQ(assembler.add(6, std::vector<uint8_t>(981, 2)).outcome, Outcome::Complete);
}

}  // namespace
}  // namespace host_intercom
