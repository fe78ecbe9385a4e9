#include "support/tool_session.h"

#include <gtest/gtest.h>

#include <sstream>

namespace diag_test {

std::vector<uint8_t> bytes_of_dump(const Lines &lines) {
  std::vector<uint8_t> bytes;
  for (const std::string &line : lines) {
    const size_t colon = line.find(": ");
    EXPECT_EQ(colon, 8u) << line;
    std::istringstream in(line.substr(colon + 2));
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  }
  return bytes;
}

}  // namespace diag_test
