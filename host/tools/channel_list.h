// The channel lists the host programs take on their command lines:
// channels and ranges of the host link's channels 0 to 10, comma-separated
// ("0-9", "4", "1,3-5").
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace host_tools {

// The channels of `list` in order, or nothing when it is not such a list.
// Thread-safe.
inline std::optional<std::vector<uint8_t>> parse_channel_list(const std::string &list) {
  auto number = [](const std::string &text) -> std::optional<unsigned> {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 2) return {};
    const unsigned value = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    if (value > 10) return {};
    return value;
  };
  std::vector<uint8_t> channels;
  size_t pos = 0;
  while (pos <= list.size()) {
    const size_t comma = std::min(list.find(',', pos), list.size());
    const std::string item = list.substr(pos, comma - pos);
    const size_t dash = item.find('-');
    const std::optional<unsigned> first = number(item.substr(0, dash));
    const std::optional<unsigned> last = dash == std::string::npos ? first : number(item.substr(dash + 1));
    if (!first || !last || *first > *last) return {};
    for (unsigned ch = *first; ch <= *last; ++ch) channels.push_back(static_cast<uint8_t>(ch));
    pos = comma + 1;
  }
  return channels;
}

}  // namespace host_tools
