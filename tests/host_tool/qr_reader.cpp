/*
 * Turns a QR code drawn in block characters back into modules and has zbarimg read such a grid.
 * The grid from modules_of_drawing goes to decode, which writes it as a text bitmap in the test's
 * temporary directory, runs the command on that file and returns its output. The process id and an
 * atomic counter keep the file names of parallel calls apart.
 */
#include "qr_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

namespace qr_reader {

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
        // Jumps past the "m" that ends a colour sequence.
        n = line.find('m', n) + 1;
      } else if (line[n] == ' ') {
        top.push_back(false), bottom.push_back(false), ++n;
      } else if (line.compare(n, 3, "\u2588") == 0) {
        // Each block character is three bytes in UTF-8 but one column wide.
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

std::string decode(const Grid &grid) {
  static std::atomic<int> files{0};
  const std::string path = ::testing::TempDir() + "qr_" + std::to_string(getpid()) + "_" + std::to_string(++files) + ".pbm";
  {
    constexpr size_t kScale = 4;
    // The enclosing block closes the file, and so flushes it, before zbarimg opens it.
    std::ofstream out(path);
    // The first row gives the width, so the grid must not be empty; 33 modules make 132 pixels.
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
  // Drops the one newline that zbarimg puts after the text.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace qr_reader
