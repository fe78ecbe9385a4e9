/*
 * Decodes key and value properties from the device and collects them into a list that ends with
 * the one flagged last. Collector::attach sets up the channel, on_event adds each property, and
 * value() looks one up.
 */
#include "host_intercom/clients/sl_info.h"

#include <algorithm>
#include <variant>

#include "wire.h"

namespace host_intercom::sl_info {
namespace {

// nullopt when no zero byte ends the text within its field.
std::optional<std::string> field(std::span<const uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  if (end == bytes.end()) return std::nullopt;
  return std::string(bytes.begin(), end);
}

}  // namespace

std::optional<Property> decode(std::span<const uint8_t> payload) {
  if (payload.size() != kFrameSize) return std::nullopt;
  auto key = field(payload.subspan(0, kFieldSize));
  auto value = field(payload.subspan(kFieldSize, kFieldSize));
  if (!key || !value) return std::nullopt;
  // The byte right after the two fields marks the last property.
  return Property{std::move(*key), std::move(*value), payload[2 * kFieldSize] != 0};
}

std::optional<Property> from_event(const host_intercom::Event &event) {
  const auto payload = clients::payload_on(event, kChannel);
  if (!payload) return std::nullopt;
  return decode(*payload);
}

std::string describe(const Property &property) { return property.key + " = " + property.value; }

void Collector::attach(host_intercom::Engine &engine) {
  engine.announce(kChannel);
  engine.records().set_record_size(kChannel, kFrameSize);
}

std::optional<Property> Collector::on_event(const host_intercom::Event &event) {
  const auto payload = clients::payload_on(event, kChannel);
  if (!payload) return std::nullopt;
  // Decodes here and not through from_event, whose nullopt wouldn't tell a malformed payload,
  // which counts as rejected, from an event of another channel.
  std::optional<Property> property = decode(*payload);
  if (!property) {
    ++rejected_;
    return std::nullopt;
  }
  // The old list is cleared only when the next one begins, so a complete list stays readable until
  // then.
  if (complete_) {
    properties_.clear();
    complete_ = false;
  }
  properties_.push_back(*property);
  if (property->last) complete_ = true;
  return property;
}

// With a repeated key, the one that arrived first wins.
std::optional<std::string> Collector::value(const std::string &key) const {
  for (const Property &p : properties_) {
    if (p.key == key) return p.value;
  }
  return std::nullopt;
}

}  // namespace host_intercom::sl_info
