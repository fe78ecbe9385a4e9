// Host client of the device-information report (channel 9): once at start
// the device sends each of its properties (firmware build, network
// processor, boot-record security flags, key-store validity) as one frame of
// 259 bytes: a 129-byte key, a 129-byte value (each NUL-terminated) and a
// byte that is 1 on the last property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_intercom/engine.h"

namespace host_intercom::sl_info {

inline constexpr uint8_t kChannel = 9;
inline constexpr size_t kFrameSize = 259;
inline constexpr size_t kFieldSize = 129;

struct Property {
  std::string key;
  std::string value;
  bool last = false;
};

// A property, or nothing when the payload is not 259 bytes or a field has
// no terminating NUL. Thread-safe.
std::optional<Property> decode(std::span<const uint8_t> payload);

// The property of an engine event: a frame or record on channel 9 that
// decodes. Thread-safe.
std::optional<Property> from_event(const host_intercom::Event &event);

// "key = value". Thread-safe.
std::string describe(const Property &property);

// Collects one report. Not thread-safe.
class Collector {
 public:
  // Announces channel 9 and sets its record size; before engine.start().
  static void attach(host_intercom::Engine &engine);

  // Takes one engine event; returns the property it carried, if any. A
  // property after the last one starts a new report.
  std::optional<Property> on_event(const host_intercom::Event &event);

  // Whether the last property has arrived.
  bool complete() const { return complete_; }
  const std::vector<Property> &properties() const { return properties_; }
  // The value of `key`, if it was reported.
  std::optional<std::string> value(const std::string &key) const;
  // Frames on channel 9 that were not properties.
  size_t rejected() const { return rejected_; }

 private:
  std::vector<Property> properties_;
  bool complete_ = false;
  size_t rejected_ = 0;
};

}  // namespace host_intercom::sl_info
