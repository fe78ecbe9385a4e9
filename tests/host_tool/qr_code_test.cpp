// The QR code as a person's terminal shows it, read back by zbarimg (an
// independent decoder): the drawing is turned back into modules, rendered
// as a bitmap and decoded; the text must come back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qr_code.h"
#include "qr_reader.h"

namespace {

using qr_reader::decode;
using qr_reader::modules_of_drawing;

struct Case {
  const char *text;
  int version;  // the smallest that holds it at level M
};

TEST(QrCode, WhatTheTerminalShowsDecodesToTheText) {
  static const Case kCases[] = {
      {"MT:Y.K9042C00KA0648G00", 2},   // a Matter payload: alphanumeric mode
      {"MT:-24J0AFN00KA0648G00", 2},
      {"HELLO", 1},
      {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", 3},
      {"lower case, bytes mode", 2},
      {"a text of bytes that needs version four, 54 bytes long", 4},
      {"MT:0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.0123456789ABCDEF", 5},
      {"MT:0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-."
       "0123456789", 6},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.text);
    const auto code = host_tools::QrCode::encode(c.text);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->version(), c.version);
    const qr_reader::Grid grid = modules_of_drawing(host_tools::draw_for_terminal(*code));
    ASSERT_EQ(grid.size() % 2, 0u);
    ASSERT_GE(grid.size(), static_cast<size_t>(code->size() + 8));
    EXPECT_EQ(grid.front().size(), static_cast<size_t>(code->size() + 8));
    EXPECT_EQ(decode(grid), c.text);
  }
}

TEST(QrCode, EveryMaskDecodes) {
  // Texts whose best masks differ, so that each mask's pattern and format
  // bits meet the decoder.
  std::vector<bool> seen(8, false);
  for (int n = 0; n < 400 && std::count(seen.begin(), seen.end(), false) > 0; ++n) {
    const std::string text = "MT:" + std::to_string(n * 7919 + 104729);
    const auto code = host_tools::QrCode::encode(text);
    ASSERT_TRUE(code.has_value());
    if (seen[static_cast<size_t>(code->mask())]) continue;
    seen[static_cast<size_t>(code->mask())] = true;
    SCOPED_TRACE(text);
    EXPECT_EQ(decode(modules_of_drawing(host_tools::draw_for_terminal(*code))), text);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8);
}

TEST(QrCode, ATextTooLongForVersionSixIsRefused) {
  EXPECT_TRUE(host_tools::QrCode::encode(std::string(106, 'a')).has_value());
  EXPECT_FALSE(host_tools::QrCode::encode(std::string(107, 'a')).has_value());
  EXPECT_TRUE(host_tools::QrCode::encode(std::string(154, 'A')).has_value());
  EXPECT_FALSE(host_tools::QrCode::encode(std::string(155, 'A')).has_value());
}

}  // namespace
