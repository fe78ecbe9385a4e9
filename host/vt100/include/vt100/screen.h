// A VT100-style screen model: feed it the bytes a program writes to a
// terminal and read back what a person would see: the text of each line,
// the cursor, colours and reverse video, the bells rung.
//
// It implements, from ECMA-48 and the VT100's documentation, what a line
// editor uses: the C0 controls BEL, BS, HT, LF, CR; CSI sequences CUU,
// CUD, CUF, CUB (A B C D), CHA (G), CUP (H, f), ED (J, 0 to 3), EL (K, 0
// to 2), SGR (m: reset, bold, reverse video, the 8 and 16 colours, 256
// and 24-bit colour), and SM/RM 4 (IRM, insert mode); autowrap at the
// right margin and scrolling at the bottom into a scroll-back. Private
// modes (CSI ? ...) are accepted and ignored; anything else is recorded
// in unhandled() so a test sees what the model did not understand.
//
// Not thread-safe: one owner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt100 {

// A foreground colour: the terminal's default, one of the 256 indexed
// colours (0-7 normal, 8-15 bright), or 24-bit.
struct Colour {
  enum class Kind : uint8_t { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  uint32_t value = 0;  // index, or 0xRRGGBB
  bool operator==(const Colour &) const = default;
  static Colour indexed(uint32_t index) { return {Kind::Indexed, index}; }
  static Colour rgb(uint32_t value) { return {Kind::Rgb, value}; }
};

struct Attributes {
  Colour foreground;
  bool bold = false;
  bool reverse = false;
  bool operator==(const Attributes &) const = default;
};

struct Cell {
  char character = ' ';
  Attributes attributes;
};

class Screen {
 public:
  explicit Screen(int columns = 120, int rows = 40);

  // Interprets `bytes` as the terminal would.
  void feed(std::string_view bytes);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // 0-based; the column may equal columns() - 1 with a wrap pending.
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

  // The text of a row without its trailing spaces.
  std::string line(int row) const;
  // The row the cursor is on.
  std::string cursor_line() const { return line(row_); }
  // Every row (trailing spaces dropped), then trailing empty rows dropped.
  std::vector<std::string> text() const;
  const Cell &cell(int row, int column) const;
  // The scroll-back, oldest first.
  const std::vector<std::string> &scrollback() const { return scrollback_; }

  int bells() const { return bells_; }
  bool insert_mode() const { return insert_mode_; }
  // Sequences the model does not implement, as they were received.
  const std::vector<std::string> &unhandled() const { return unhandled_; }

 private:
  enum class State : uint8_t { Ground, Escape, Csi };

  void print(char c);
  void line_feed();
  void control(char c);
  void csi(char final);
  void sgr();
  void erase_in_display(int mode);
  void erase_in_line(int mode);
  int parameter(size_t index, int fallback) const;
  Cell &at(int row, int column) { return cells_[static_cast<size_t>(row * columns_ + column)]; }
  void clear_cells(int row, int from, int to);
  void scroll_up();

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  std::vector<std::string> scrollback_;
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  bool insert_mode_ = false;
  Attributes attributes_;
  int bells_ = 0;

  State state_ = State::Ground;
  std::string sequence_;  // of the escape sequence being read
  std::vector<int> parameters_;
  bool private_ = false;
  std::vector<std::string> unhandled_;
};

}  // namespace vt100
