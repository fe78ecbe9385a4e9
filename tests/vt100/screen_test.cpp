// The VT100 screen model against the behaviour ECMA-48 and the VT100 user
// guide give each sequence: the screen text and the cursor afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vt100/screen.h"

namespace {

struct Case {
  const char *what;
  std::string bytes;
  std::vector<std::string> text;
  int row;
  int column;
};

TEST(Vt100Screen, SequencesMoveTheCursorAndEditTheText) {
  const std::vector<Case> cases = {
      {"plain text", "abc", {"abc"}, 0, 3},
      {"CR LF", "ab\r\ncd", {"ab", "cd"}, 1, 2},
      {"LF alone keeps the column", "ab\ncd", {"ab", "  cd"}, 1, 4},
      {"BS moves left without erasing", "abc\bX", {"abX"}, 0, 3},
      {"CUB and CUF", "abcd\033[2DX\033[1CY", {"abXdY"}, 0, 5},
      {"CUB stops at column 1", "ab\033[9DX", {"Xb"}, 0, 1},
      {"CHA is absolute from 1", "abcdef\033[3GX", {"abXdef"}, 0, 3},
      {"CHA without a parameter is column 1", "abc\033[GX", {"Xbc"}, 0, 1},
      {"CUP row;column", "\033[2;3HX", {"", "  X"}, 1, 3},
      {"CUU and CUD", "a\r\nb\r\nc\033[2AX\033[1BY", {"aX", "b Y", "c"}, 1, 3},
      {"EL 0 clears to the end", "abcdef\033[3G\033[K", {"ab"}, 0, 2},
      {"EL 0 with an explicit 0", "abcdef\033[3G\033[0K", {"ab"}, 0, 2},
      {"EL 2 clears the line", "abcdef\033[2K", {}, 0, 6},
      {"ED 0 clears below", "a\r\nb\r\nc\033[2;1H\033[0J", {"a"}, 1, 0},
      {"ED 2 clears everything, the cursor stays", "a\r\nb\033[2J", {}, 1, 1},
      {"IRM inserts", "abc\033[2G\033[4hX\033[4l", {"aXbc"}, 0, 2},
      {"IRM off overwrites", "abc\033[2G\033[4h\033[4lX", {"aXc"}, 0, 2},
      {"SGR does not move the cursor", "a\033[31;1mb\033[0mc", {"abc"}, 0, 3},
      {"private modes are ignored", "a\033[?25lb", {"ab"}, 0, 2},
  };
  for (const Case &c : cases) {
    vt100::Screen screen(10, 5);
    screen.feed(c.bytes);
    EXPECT_EQ(screen.text(), c.text) << c.what;
    EXPECT_EQ(screen.cursor_row(), c.row) << c.what;
    EXPECT_EQ(screen.cursor_column(), c.column) << c.what;
    EXPECT_TRUE(screen.unhandled().empty()) << c.what;
  }
}

TEST(Vt100Screen, WrapsAtTheRightMarginAndScrollsIntoTheScrollback) {
  vt100::Screen screen(4, 2);
  screen.feed("abcd");
  EXPECT_EQ(screen.cursor_column(), 3);  // the wrap waits for the next character
  screen.feed("ef");
  EXPECT_EQ(screen.text(), (std::vector<std::string>{"abcd", "ef"}));
  screen.feed("\r\nxy");
  EXPECT_EQ(screen.text(), (std::vector<std::string>{"ef", "xy"}));
  EXPECT_EQ(screen.scrollback(), std::vector<std::string>{"abcd"});
  screen.feed("\033[3J");
  EXPECT_TRUE(screen.scrollback().empty());
}

TEST(Vt100Screen, KeepsColoursReverseVideoAndBells) {
  vt100::Screen screen(20, 2);
  screen.feed("\033[32mg\033[96mc\033[7mr\033[0mn\033[38;2;255;130;0mo\033[38;5;200mi\a\a");
  EXPECT_EQ(screen.cell(0, 0).attributes.foreground, vt100::Colour::indexed(2));
  EXPECT_EQ(screen.cell(0, 1).attributes.foreground, vt100::Colour::indexed(14));
  EXPECT_TRUE(screen.cell(0, 2).attributes.reverse);
  EXPECT_EQ(screen.cell(0, 3).attributes, vt100::Attributes{});
  EXPECT_EQ(screen.cell(0, 4).attributes.foreground, vt100::Colour::rgb(0xFF8200));
  EXPECT_EQ(screen.cell(0, 5).attributes.foreground, vt100::Colour::indexed(200));
  EXPECT_EQ(screen.bells(), 2);
}

TEST(Vt100Screen, RecordsWhatItDoesNotImplement) {
  vt100::Screen screen(10, 2);
  screen.feed("a\033[5Sb\033(B");
  EXPECT_EQ(screen.unhandled(), (std::vector<std::string>{"\\033[5S", "\\033("}));
}

}  // namespace
