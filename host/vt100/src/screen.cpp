#include "vt100/screen.h"

#include <algorithm>
#include <stdexcept>

namespace vt100 {
namespace {

constexpr char kEsc = '\033';

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

Screen::Screen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {
  if (columns < 1 || rows < 1) throw std::invalid_argument("a screen needs at least one cell");
}

void Screen::feed(std::string_view bytes) {
  for (char c : bytes) {
    switch (state_) {
      case State::Ground:
        if (c == kEsc) {
          state_ = State::Escape;
          sequence_ = "\\033";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          control(c);
        } else {
          print(c);
        }
        break;
      case State::Escape:
        sequence_ += c;
        if (c == '[') {
          state_ = State::Csi;
          parameters_.clear();
          private_ = false;
        } else {
          // No two-byte escape is used by the line editor.
          unhandled_.push_back(sequence_);
          state_ = State::Ground;
        }
        break;
      case State::Csi:
        sequence_ += c;
        if (c >= '0' && c <= '9') {
          if (parameters_.empty()) parameters_.push_back(-1);
          if (parameters_.back() < 0) parameters_.back() = 0;
          parameters_.back() = parameters_.back() * 10 + (c - '0');
        } else if (c == ';') {
          if (parameters_.empty()) parameters_.push_back(-1);
          parameters_.push_back(-1);
        } else if (c == '?') {
          private_ = true;
        } else if (c >= 0x40 && c <= 0x7E) {
          csi(c);
          state_ = State::Ground;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          control(c);  // controls inside a sequence act at once
        } else {
          unhandled_.push_back(sequence_);
          state_ = State::Ground;
        }
        break;
    }
  }
}

// A parameter that was absent or empty takes the fallback. An explicit 0
// is kept (callers that treat 0 as 1 say so).
int Screen::parameter(size_t index, int fallback) const {
  if (index >= parameters_.size() || parameters_[index] < 0) return fallback;
  return parameters_[index];
}

void Screen::print(char c) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    column_ = 0;
    line_feed();
  }
  if (insert_mode_) {
    for (int x = columns_ - 1; x > column_; --x) at(row_, x) = at(row_, x - 1);
  }
  at(row_, column_) = Cell{c, attributes_};
  if (column_ == columns_ - 1) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
}

void Screen::scroll_up() {
  scrollback_.push_back(line(0));
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  clear_cells(rows_ - 1, 0, columns_);
}

void Screen::line_feed() {
  if (row_ == rows_ - 1) {
    scroll_up();
  } else {
    ++row_;
  }
}

void Screen::control(char c) {
  switch (c) {
    case '\a':
      ++bells_;
      break;
    case '\b':
      if (column_ > 0) --column_;
      wrap_pending_ = false;
      break;
    case '\t':
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      wrap_pending_ = false;
      break;
    case '\n':
    case '\v':
    case '\f':
      line_feed();
      wrap_pending_ = false;
      break;
    case '\r':
      column_ = 0;
      wrap_pending_ = false;
      break;
    default:
      break;  // other controls have no effect on the screen
  }
}

void Screen::clear_cells(int row, int from, int to) {
  for (int x = from; x < to; ++x) at(row, x) = Cell{};
}

void Screen::erase_in_line(int mode) {
  switch (mode) {
    case 0: clear_cells(row_, column_, columns_); break;
    case 1: clear_cells(row_, 0, column_ + 1); break;
    case 2: clear_cells(row_, 0, columns_); break;
    default: unhandled_.push_back(sequence_); break;
  }
}

void Screen::erase_in_display(int mode) {
  switch (mode) {
    case 0:
      clear_cells(row_, column_, columns_);
      for (int y = row_ + 1; y < rows_; ++y) clear_cells(y, 0, columns_);
      break;
    case 1:
      for (int y = 0; y < row_; ++y) clear_cells(y, 0, columns_);
      clear_cells(row_, 0, column_ + 1);
      break;
    case 2:
      for (int y = 0; y < rows_; ++y) clear_cells(y, 0, columns_);
      break;
    case 3:
      scrollback_.clear();
      break;
    default:
      unhandled_.push_back(sequence_);
      break;
  }
}

void Screen::sgr() {
  if (parameters_.empty()) {
    attributes_ = Attributes{};
    return;
  }
  for (size_t i = 0; i < parameters_.size(); ++i) {
    const int p = parameter(i, 0);
    if (p == 0) {
      attributes_ = Attributes{};
    } else if (p == 1) {
      attributes_.bold = true;
    } else if (p == 22) {
      attributes_.bold = false;
    } else if (p == 7) {
      attributes_.reverse = true;
    } else if (p == 27) {
      attributes_.reverse = false;
    } else if (p >= 30 && p <= 37) {
      attributes_.foreground = Colour::indexed(static_cast<uint32_t>(p - 30));
    } else if (p >= 90 && p <= 97) {
      attributes_.foreground = Colour::indexed(static_cast<uint32_t>(p - 90 + 8));
    } else if (p == 39) {
      attributes_.foreground = Colour{};
    } else if (p == 38 && parameter(i + 1, -1) == 5) {
      attributes_.foreground = Colour::indexed(static_cast<uint32_t>(parameter(i + 2, 0)));
      i += 2;
    } else if (p == 38 && parameter(i + 1, -1) == 2) {
      const uint32_t r = static_cast<uint32_t>(parameter(i + 2, 0)) & 0xFF;
      const uint32_t g = static_cast<uint32_t>(parameter(i + 3, 0)) & 0xFF;
      const uint32_t b = static_cast<uint32_t>(parameter(i + 4, 0)) & 0xFF;
      attributes_.foreground = Colour::rgb(r << 16 | g << 8 | b);
      i += 4;
    } else {
      unhandled_.push_back(sequence_);
    }
  }
}

void Screen::csi(char final) {
  if (private_) return;  // private modes (cursor visibility and the like)
  const int n = std::max(1, parameter(0, 1));
  switch (final) {
    case 'A': row_ = std::max(0, row_ - n); break;
    case 'B': row_ = std::min(rows_ - 1, row_ + n); break;
    case 'C': column_ = std::min(columns_ - 1, column_ + n); break;
    case 'D': column_ = std::max(0, std::min(column_, columns_ - 1) - n); break;
    case 'G': column_ = std::min(columns_, n) - 1; break;
    case 'H':
    case 'f':
      row_ = std::min(rows_, std::max(1, parameter(0, 1))) - 1;
      column_ = std::min(columns_, std::max(1, parameter(1, 1))) - 1;
      break;
    case 'J': erase_in_display(parameter(0, 0)); break;
    case 'K': erase_in_line(parameter(0, 0)); break;
    case 'm': sgr(); break;
    case 'h':
    case 'l':
      if (parameter(0, 0) == 4) {
        insert_mode_ = final == 'h';
      } else {
        unhandled_.push_back(sequence_);
      }
      break;
    default:
      unhandled_.push_back(sequence_);
      break;
  }
  // Every cursor or erase sequence ends a pending wrap.
  if (final != 'm') wrap_pending_ = false;
}

std::string Screen::line(int row) const {
  std::string text;
  for (int x = 0; x < columns_; ++x) text += cells_[static_cast<size_t>(row * columns_ + x)].character;
  return trimmed(text);
}

std::vector<std::string> Screen::text() const {
  std::vector<std::string> lines;
  for (int y = 0; y < rows_; ++y) lines.push_back(line(y));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

const Cell &Screen::cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) throw std::out_of_range("no such cell");
  return cells_[static_cast<size_t>(row * columns_ + column)];
}

}  // namespace vt100
