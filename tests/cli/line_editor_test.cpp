// The line editor as a person sees it: keys typed against the screen line,
// the cursor column and the history, read from a VT100 screen model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_internal.h"
#include "support/runtime_test.h"
#include "support/terminal.h"
#include "vuno/heap.h"

namespace {

using cli_test::Terminal;
using runtime_test::run_balanced;

constexpr char kUp[] = "\033[A";
constexpr char kDown[] = "\033[B";
constexpr char kRight[] = "\033[C";
constexpr char kLeft[] = "\033[D";
constexpr char kHome[] = "\033[H";
constexpr char kEnd[] = "\033[F";
constexpr char kCtrlLeft[] = "\033[1;5D";
constexpr char kCtrlRight[] = "\033[1;5C";

// Entry 0 is left out, so the result is empty before a line has been run; entry 1 is the newest.
// The strings are copied, and later keys do not change a result already taken.
std::vector<std::string> history(Terminal &terminal) {
  CliShellLine *line = static_cast<CliShellLine *>(terminal.shell()->components[CliShellComponentLine]);
  std::vector<std::string> entries;
  for (size_t i = 1; i < cli_shell_line_history_entries(line); i++) {
    entries.push_back(vuno_string_get_cstr(cli_shell_line_history_at(line, i)));
  }
  return entries;
}

struct Case {
  const char *what;
  std::vector<std::string> keys;  // typed in turn, the shell settling after each
  const char *line;               // the cursor's screen line afterwards
  int column;                     // the cursor's column (0-based; the prompt "917>: " is 6 wide)
  std::vector<std::string> history;  // newest first
  int bells = 0;
};

// Joins keys into one string for a single type() call, where a Case types its keys one by one. A
// plain + does not work on two char arrays such as kHome and "z".
std::string cat(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string &part : parts) text += part;
  return text;
}

// The column is 6 plus the cursor's index in the line. In "abc defg" two steps left put the cursor
// at index 6, after de; Ctrl+W removes de back to index 4, which leaves "abc fg" and column 10.
// From "abc def" the same key leaves "abc " and column 10 too, but the expected line has no
// trailing space because cursor_line() drops it.
TEST(CliLineEditor, KeysTypedGiveTheScreenLineCursorAndHistory) {
  // Editing a recalled line does not touch its history entry. After top and free, up twice shows
  // top; x and Enter put topx in front while top stays last. Run unchanged, the recalled top
  // equals an entry already there, so it moves to the front and leaves no duplicate.
  const std::vector<Case> cases = {
      {"typing echoes", {"abc"}, "917>: abc", 9, {}},
      {"typing mid-line inserts", {"abc", kLeft, kLeft, "XY"}, "917>: aXYbc", 9, {}},
      {"left and right stop at the ends", {"ab", kLeft, kLeft, kLeft, kRight, kRight, kRight}, "917>: ab", 8, {}},
      {"home and end", {"abcd", kHome}, "917>: abcd", 6, {}},
      {"end after home", {"abcd", kHome, kEnd}, "917>: abcd", 10, {}},
      {"backspace deletes before the cursor", {"abcd", "\x7f"}, "917>: abc", 9, {}},
      {"backspace mid-line closes the gap", {"abcd", kLeft, kLeft, "\b"}, "917>: acd", 7, {}},
      {"backspace at the start rings the bell", {"ab", kHome, "\x7f"}, "917>: ab", 6, {}, 1},
      {"ctrl+left from the end of 'abc def' stops at the second word", {"abc def", kCtrlLeft}, "917>: abc def", 10, {}},
      {"ctrl+left twice reaches the start", {"abc def", kCtrlLeft, kCtrlLeft}, "917>: abc def", 6, {}},
      {"ctrl+left at the start stays", {"abc def", kCtrlLeft, kCtrlLeft, kCtrlLeft}, "917>: abc def", 6, {}},
      {"ctrl+right from the start ends the first word", {"abc def", kHome, kCtrlRight}, "917>: abc def", 9, {}},
      {"ctrl+right twice ends the second word", {"abc def", kHome, kCtrlRight, kCtrlRight}, "917>: abc def", 13, {}},
      {"ctrl+w deletes the word before the cursor", {"abc def", "\x17"}, "917>: abc", 10, {}},
      {"ctrl+w mid-word keeps the rest", {"abc defg", kLeft, kLeft, "\x17"}, "917>: abc fg", 10, {}},
      {"ctrl+c clears the line", {"abc", "\x03"}, "917>:", 6, {}},
      {"enter executes and remembers", {"abc\r"}, "917>:", 6, {"abc"}},
      {"a line of spaces is not remembered", {"   \r"}, "917>:", 6, {}},
      {"the executed line is trimmed", {"  abc  \r"}, "917>:", 6, {"abc"}},
      {"up on an empty history does nothing", {kUp}, "917>:", 6, {}},
      {"up recalls, down returns", {"one\r", "two\r", kUp, kUp}, "917>: one", 9, {"two", "one"}},
      {"down past the newest shows the editing line", {"one\r", kUp, kDown}, "917>:", 6, {"one"}},
      {"a repeated line moves to the front", {"top\r", "free\r", "top\r"}, "917>:", 6, {"top", "free"}},
      {"a recalled line edited is a copy", {"top\r", "free\r", kUp, kUp, "x\r"}, "917>:", 6, {"topx", "free", "top"}},
      {"a recalled line run again moves to the front", {"top\r", "free\r", kUp, kUp, "\r"}, "917>:", 6, {"top", "free"}},
      {"ctrl+c after recall leaves the history alone", {"top\r", kUp, "x", "\x03"}, "917>:", 6, {"top"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    static const Case *current;
    current = &c;
    run_balanced([] {
      Terminal terminal;
      for (const std::string &keys : current->keys) terminal.type(keys);
      EXPECT_EQ(terminal.screen().cursor_line(), current->line);
      EXPECT_EQ(terminal.screen().cursor_column(), current->column);
      EXPECT_EQ(history(terminal), current->history);
      EXPECT_EQ(terminal.screen().bells(), current->bells);
      EXPECT_EQ(terminal.screen().unhandled(), std::vector<std::string>{});
    });
  }
}

TEST(CliLineEditor, TheHistoryKeepsTheLastNineLines) {
  run_balanced([] {
    Terminal terminal;
    // Ten lines go in and nine stay, so line1 is the one pushed out.
    for (int i = 1; i <= 10; i++) terminal.type("line" + std::to_string(i) + "\r");
    const std::vector<std::string> expected = {"line10", "line9", "line8", "line7", "line6",
                                               "line5",  "line4", "line3", "line2"};
    EXPECT_EQ(history(terminal), expected);
    // Twelve steps are more than the nine entries: up stops at the oldest and does not wrap.
    for (int i = 0; i < 12; i++) terminal.type(kUp);
    EXPECT_EQ(terminal.screen().cursor_line(), "917>: line2");
  });
}

TEST(CliLineEditor, CtrlLRedrawsThePromptAndLineAtTheTop) {
  run_balanced([] {
    Terminal terminal;
    terminal.type("one\r");
    // The cursor is left inside the line, at 6 + 2 = 8, to show that the redraw puts it back there
    // and not at the end.
    terminal.type(cat({"abc", kLeft}));
    terminal.type("\x0c");
    EXPECT_EQ(terminal.screen().text(), std::vector<std::string>{"917>: abc"});
    EXPECT_EQ(terminal.screen().cursor_row(), 0);
    EXPECT_EQ(terminal.screen().cursor_column(), 8);
    EXPECT_TRUE(terminal.screen().scrollback().empty());
  });
}

// A paste without a line end is held to 2304 characters, each key past
// them rings the bell; the heap is not exhausted.
TEST(CliLineEditor, ALineStopsAtItsCapAndTheBellRings) {
  run_balanced([] {
    Terminal terminal;
    // Taken once the terminal exists, so the later comparison measures what the typing used.
    const size_t heap_before = memmgr_get_free_heap();
    std::string paste;
    for (size_t i = 0; i < 96 * 1024; i++) paste.push_back(static_cast<char>('a' + i % 26));
    // The 98304 characters go in as 192 pieces of 512. The line takes the first 2304, and the
    // other 96000 ring the bell once each.
    for (size_t at = 0; at < paste.size(); at += 512) terminal.type(paste.substr(at, 512));
    CliShellLine *line = static_cast<CliShellLine *>(terminal.shell()->components[CliShellComponentLine]);
    EXPECT_EQ(vuno_string_size(cli_shell_line_get_editing(line)), CLI_SHELL_LINE_MAX_LENGTH);
    EXPECT_EQ(terminal.screen().bells(), static_cast<int>(paste.size() - CLI_SHELL_LINE_MAX_LENGTH));
    // After the whole paste the free heap may be down by less than 8 KiB, far below the 96 KiB
    // typed.
    EXPECT_GT(memmgr_get_free_heap() + 8 * 1024, heap_before);
    // The line is still usable: an edit inside it rings too, Enter runs it.
    terminal.type(cat({kHome, "z"}));
    // The line is full, so the z is refused and the first letter of the paste stays in front.
    EXPECT_EQ(vuno_string_get_char(cli_shell_line_get_editing(line), 0), 'a');
    // The cursor is still at the start, where backspace deletes nothing. That keeps the line whole
    // for the history comparison at the end.
    terminal.type("\x7f");
    terminal.type(cat({kEnd, "\r"}));
    ASSERT_EQ(history(terminal).size(), 1u);
    EXPECT_EQ(history(terminal)[0], paste.substr(0, CLI_SHELL_LINE_MAX_LENGTH));
  });
}

// The cap leaves room for the longest real command: a key-store write of
// 996 bytes as 1992 hex digits with its arguments reaches its command whole,
// without a bell.
TEST(CliLineEditor, TheLongestRealCommandFitsUnderTheCap) {
  // "crypto " has 7 characters, the arguments before the data 18 and the digits 1992: 2017 in all,
  // 287 below the cap. A changed cap stops the build here, so that this sum is checked again.
  static_assert(CLI_SHELL_LINE_MAX_LENGTH == 2304, "the line cap");
  run_balanced([] {
    // Static because the callback captures nothing; cleared below because its text would outlast
    // one call of the body.
    static std::string received;
    received.clear();
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "crypto", 0,
                             [](PipeSide *, VunoString *args, void *) { received = vuno_string_get_cstr(args); },
                             nullptr);
    {
      Terminal terminal(registry);
      std::string arguments = "write 0 0 1 0 996 ";
      for (size_t i = 0; i < 996; i++) {
        static const char kDigits[] = "0123456789abcdef";
        // The low digit comes first: byte 1 becomes "10" and byte 16 becomes "01". The pairs
        // repeat after 256 bytes, so one lost or doubled key shifts the text and shows in the
        // comparison.
        arguments.push_back(kDigits[i % 16]);
        arguments.push_back(kDigits[(i / 16) % 16]);
      }
      const std::string keys = "crypto " + arguments + "\r";
      for (size_t at = 0; at < keys.size(); at += 256) terminal.type(keys.substr(at, 256));
      EXPECT_EQ(terminal.screen().bells(), 0);
      // The callback gets the text after the command word and its space, without the Enter.
      EXPECT_EQ(received, arguments);
      terminal.close();
    }
    cli_registry_free(registry);
  });
}

}  // namespace
