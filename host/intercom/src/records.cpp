/*
 * Joins the payloads of a channel into records of a size set beforehand. Channels with size 0 are
 * left unassembled, and each channel keeps its own partial record.
 */
#include "host_intercom/records.h"

#include <algorithm>

namespace host_intercom {

void RecordAssembler::set_record_size(uint8_t channel, size_t size) {
  Slot& slot = slots_.at(channel);
  slot.size = size;
  // Bytes collected under the old size are dropped.
  slot.partial.clear();
}

std::optional<size_t> RecordAssembler::record_size(uint8_t channel) const {
  const Slot& slot = slots_.at(channel);
  if (slot.size == 0) return std::nullopt;
  return slot.size;
}

RecordAssembler::Result RecordAssembler::add(uint8_t channel, std::span<const uint8_t> payload) {
  Result result;
  Slot& slot = slots_.at(channel);
  if (slot.size == 0) return result;

  // Every payload but the last must be full: a record of kMaxPayload + 1 bytes expects a full
  // payload, then one byte.
  const size_t expected = std::min(slot.size - slot.partial.size(), kMaxPayload);
  if (payload.size() != expected) {
    slot.partial.clear();
    result.outcome = Outcome::Mismatch;
    result.expected = expected;
    return result;
  }
  slot.partial.insert(slot.partial.end(), payload.begin(), payload.end());
  if (slot.partial.size() < slot.size) {
    result.outcome = Outcome::Pending;
    return result;
  }
  result.outcome = Outcome::Complete;
  // The swap leaves the slot empty for the next record.
  result.record.swap(slot.partial);
  return result;
}

}  // namespace host_intercom
