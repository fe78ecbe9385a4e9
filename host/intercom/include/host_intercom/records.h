// Reassembly of records that a sender split over several frames.
//
// The link marks neither the start nor the end of a record: a long send
// becomes frames of 1019 bytes and a last, shorter one, and the receiver sees
// only separate payloads. Where a channel's records have a fixed size the
// frames can be joined again: a record of N bytes arrives as
// ceil(N / 1019) frames, all full but the last. Frames of one send follow each
// other, and records of up to 1019 bytes are always a single frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host_intercom/frame.h"

namespace host_intercom {

class RecordAssembler {
 public:
  enum class Outcome : uint8_t {
    Unsized,   // no record size set for the channel: the frame is the record
    Pending,   // a part of a longer record; more frames are needed
    Complete,  // `record` holds one whole record
    Mismatch,  // the frame does not fit the record size; it and any partial
               // record are dropped
  };

  struct Result {
    Outcome outcome = Outcome::Unsized;
    std::vector<uint8_t> record;  // Complete only
    size_t expected = 0;          // Mismatch: the payload size that would fit
  };

  // Sets the fixed record size of `channel` (0..10); 0 removes it and drops a
  // partial record. Not thread-safe.
  void set_record_size(uint8_t channel, size_t size);

  // The record size of `channel`, if one is set. Not thread-safe.
  std::optional<size_t> record_size(uint8_t channel) const;

  // Adds one received payload of `channel`. Not thread-safe.
  Result add(uint8_t channel, std::span<const uint8_t> payload);

 private:
  struct Slot {
    size_t size = 0;  // 0: unsized
    std::vector<uint8_t> partial;
  };
  std::array<Slot, kChannelCount> slots_{};
};

}  // namespace host_intercom
