// A QR code encoder for short texts such as a Matter onboarding payload
// ("MT:" and Base38), and its drawing for a terminal.
//
// Versions 1 to 6 at error-correction level M, the smallest that holds the
// text: alphanumeric mode when every character is in its set (digits,
// capitals, space and $%*+-./:), byte mode otherwise; the mask with the
// lowest penalty. That holds up to 106 bytes or 154 alphanumeric
// characters, far more than an onboarding payload needs.
//
// All calls are thread-safe (no shared state) and not interrupt-safe (host
// program code).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host_tools {

class QrCode {
 public:
  // The code for `text`; none when it does not fit version 6.
  static std::optional<QrCode> encode(std::string_view text);

  int version() const { return version_; }
  int mask() const { return mask_; }
  // Modules per side (17 + 4 * version).
  int size() const { return size_; }
  // Whether the module at column x, row y is dark (false outside).
  bool dark(int x, int y) const;

 private:
  QrCode(int version, int mask, std::vector<bool> modules)
      : version_(version), mask_(mask), size_(17 + 4 * version), modules_(std::move(modules)) {}

  int version_;
  int mask_;
  int size_;
  std::vector<bool> modules_;  // row-major
};

// The code drawn for a terminal: black on white (ANSI colours, so that it
// reads on a dark terminal too), two module rows per text line with the
// half-block characters, inside a quiet zone of four modules, each line
// ending in '\n'.
std::string draw_for_terminal(const QrCode &code);

}  // namespace host_tools
