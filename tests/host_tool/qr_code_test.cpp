// The QR code as a person's terminal shows it, read back by zbarimg (an
// independent decoder): the drawing is turned back into modules, rendered
// as a bitmap and decoded; the text must come back unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "qr_code.h"

namespace {

using Grid = std::vector<std::vector<bool>>;

// The modules of a drawing (quiet zone included): each text line holds two
// module rows, one character a column; the colour sequences are skipped.
Grid modules_of_drawing(const std::string &drawing) {
  Grid grid;
  size_t at = 0;
  while (at < drawing.size()) {
    const size_t end = drawing.find('\n', at);
    std::string line = drawing.substr(at, end - at);
    at = end + 1;
    std::vector<bool> top, bottom;
    for (size_t n = 0; n < line.size();) {
      if (line[n] == '\x1b') {
        n = line.find('m', n) + 1;
      } else if (line[n] == ' ') {
        top.push_back(false), bottom.push_back(false), ++n;
      } else if (line.compare(n, 3, "\u2588") == 0) {
        top.push_back(true), bottom.push_back(true), n += 3;
      } else if (line.compare(n, 3, "\u2580") == 0) {
        top.push_back(true), bottom.push_back(false), n += 3;
      } else if (line.compare(n, 3, "\u2584") == 0) {
        top.push_back(false), bottom.push_back(true), n += 3;
      } else {
        ADD_FAILURE() << "unexpected byte in the drawing: " << static_cast<int>(line[n]);
        return {};
      }
    }
    grid.push_back(top);
    grid.push_back(bottom);
  }
  return grid;
}

// zbarimg's reading of the grid, drawn four pixels a module.
std::string decode(const Grid &grid) {
  const std::string path =
      ::testing::TempDir() + "qr_" + std::to_string(getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(&grid)) + ".pbm";
  {
    constexpr size_t kScale = 4;
    std::ofstream out(path);
    out << "P1\n" << grid.front().size() * kScale << ' ' << grid.size() * kScale << '\n';
    for (const auto &row : grid) {
      for (size_t dy = 0; dy < kScale; ++dy) {
        for (const bool dark : row) {
          for (size_t dx = 0; dx < kScale; ++dx) out << (dark ? "1 " : "0 ");
        }
        out << '\n';
      }
    }
  }
  const std::string command = "zbarimg --raw -q " + path + " 2>/dev/null";
  std::string text;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  std::remove(path.c_str());
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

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
    const Grid grid = modules_of_drawing(host_tools::draw_for_terminal(*code));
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
