// Completions of the command word, read from the screen: the list, its
// order, the reverse-video selection moving through seven candidates, and
// what Enter, Esc and other keys do to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/runtime_test.h"
#include "support/terminal.h"

namespace {

using cli_test::Terminal;
using runtime_test::run_balanced;

constexpr char kUp[] = "\033[A";
constexpr char kDown[] = "\033[B";
constexpr char kRight[] = "\033[C";
constexpr char kLeft[] = "\033[D";

void nothing(PipeSide *, VunoString *, void *) {}

// The order of this array counts: names in the same bucket of the registry are listed by when they
// were added. With log before echo here, echo comes before log on the screen.
const char *const kSystemNames[] = {"device_info", "top",      "netstat",     "wifi_rf_test",     "uptime",
                                    "free",        "crypto_test", "wifi_cli_test", "crash",        "log",
                                    "echo",        "nvm_test", "free_blocks", "crypto",           "ble_ibeacon",
                                    "ble_usart_echo", "wifi_calibration", "ble_test", "ble_per_test"};

// The caller owns the result and frees it with cli_registry_free().
CliRegistry *system_registry() {
  CliRegistry *registry = cli_registry_alloc();
  for (const char *name : kSystemNames) cli_registry_add_command(registry, name, 0, nothing, nullptr);
  return registry;
}

// The cells of the list below the prompt, in layout order, and which one
// is in reverse video (-1 for none).
struct List {
  std::vector<std::string> names;
  int selected = -1;
};

// The list is taken as three cells of 30 columns per row, starting on the row under the cursor, so
// the cursor must be back on the prompt line when this is called. Blank cells are skipped. Other
// text down there, such as a message, would be read as names too.
List list_below(Terminal &terminal) {
  const vt100::Screen &screen = terminal.screen();
  List list;
  for (int row = screen.cursor_row() + 1; row < screen.rows(); row++) {
    for (int cell = 0; cell < 3; cell++) {
      std::string name;
      for (int x = cell * 30; x < cell * 30 + 30; x++) name += screen.cell(row, x).character;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name.empty()) continue;
      // Taken before the push, the size is the index this name is about to get. The first column
      // of a cell stands for the whole cell.
      if (screen.cell(row, cell * 30).attributes.reverse) list.selected = static_cast<int>(list.names.size());
      list.names.push_back(name);
    }
  }
  return list;
}

TEST(CliCompletions, TabOnAnEmptyLineListsEveryName) {
  run_balanced([] {
    CliRegistry *registry = system_registry();
    {
      // The inner scope destroys the terminal before the registry it was given is freed.
      Terminal terminal(registry);
      terminal.type("\t");
      const List list = list_below(terminal);
      // The global registry in dictionary order, then the built-in one.
      const std::vector<std::string> expected = {
          "crypto",   "crypto_test", "wifi_calibration", "echo",        "log",          "free_blocks",
          "device_info", "ble_test", "wifi_rf_test",     "top",         "crash",        "ble_per_test",
          "ble_ibeacon", "netstat",  "ble_usart_echo",   "nvm_test",    "uptime",       "wifi_cli_test",
          "free",     "help",        "exit",             "?"};
      EXPECT_EQ(list.names, expected);
      EXPECT_EQ(list.selected, 0);
      // The list leaves the input line alone: the cursor stays at column 6, just past the prompt,
      // whose trailing space cursor_line() leaves out.
      EXPECT_EQ(terminal.screen().cursor_line(), "917>:");
      EXPECT_EQ(terminal.screen().cursor_column(), 6);
    }
    cli_registry_free(registry);
  });
}

// Dictionary order, not the order the names were registered in.
TEST(CliCompletions, ThePrefixCrListsItsThreeNamesInDictionaryOrder) {
  // Dictionary means the registry's hash table, not the alphabet, which would put crash first.
  // These three keep the order they have in the full list.
  run_balanced([] {
    CliRegistry *registry = system_registry();
    {
      Terminal terminal(registry);
      terminal.type("cr\t");
      EXPECT_EQ(list_below(terminal).names, (std::vector<std::string>{"crypto", "crypto_test", "crash"}));
      EXPECT_EQ(terminal.screen().cursor_line(), "917>: cr");
      // Enter takes the selected one and closes the list.
      terminal.type(std::string(kRight) + "\r");
      // Right moved the selection from 0 to 1, which is crypto_test; its 11 characters put the
      // cursor at 6 + 11 = 17.
      EXPECT_EQ(terminal.screen().cursor_line(), "917>: crypto_test");
      EXPECT_EQ(terminal.screen().cursor_column(), 17);
      EXPECT_TRUE(list_below(terminal).names.empty());
    }
    cli_registry_free(registry);
  });
}

// With a single match Tab completes the word and opens no list. The columns are the prompt's 6
// plus what stands before the cursor: two spaces and echo give 6 + 2 + 4 = 12. "he" finds help, a
// built-in name that system_registry() does not add.
TEST(CliCompletions, OneCandidateIsInsertedAtOnce) {
  struct Case {
    const char *typed;
    const char *line;
    int column;
  };
  const Case cases[] = {
      {"upt\t", "917>: uptime", 12},
      {"  ec\t", "917>:   echo", 12},  // leading spaces are skipped
      {"ech\t 5", "917>: echo 5", 12},
      {"he\t", "917>: help", 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    // The body captures nothing and reads the case through this static. It is assigned in a
    // separate statement because an initializer would run on the first pass alone, and later
    // passes would test the first case again.
    static const Case *current;
    current = &c;
    run_balanced([] {
      CliRegistry *registry = system_registry();
      {
        Terminal terminal(registry);
        terminal.type(current->typed);
        EXPECT_EQ(terminal.screen().cursor_line(), current->line);
        EXPECT_EQ(terminal.screen().cursor_column(), current->column);
        EXPECT_TRUE(list_below(terminal).names.empty());
      }
      cli_registry_free(registry);
    });
  }
}

// Arguments are never completed; the list says so.
TEST(CliCompletions, AnArgumentPositionHasNoCompletions) {
  for (const char *typed : {"echo \t", "e x\t", "echo 1\t"}) {
    SCOPED_TRACE(typed);
    static const char *current;
    current = typed;
    run_balanced([] {
      CliRegistry *registry = system_registry();
      {
        Terminal terminal(registry);
        terminal.type(current);
        const vt100::Screen &screen = terminal.screen();
        EXPECT_EQ(screen.line(screen.cursor_row() + 1), "no completions");
        EXPECT_EQ(screen.cell(screen.cursor_row() + 1, 0).attributes.foreground, vt100::Colour::indexed(1));
        // Esc closes it and the line is as it was.
        terminal.type("\033\033");
        EXPECT_EQ(screen.line(screen.cursor_row() + 1), "");
        // Drops the Tab, the last key typed. The column is checked before the trailing spaces go,
        // since the cursor still counts them: "echo " puts it at 6 + 5 = 11, while cursor_line()
        // ends at the o.
        std::string typed(current, strlen(current) - 1);
        EXPECT_EQ(screen.cursor_column(), static_cast<int>(6 + typed.size()));
        while (typed.back() == ' ') typed.pop_back();
        EXPECT_EQ(screen.cursor_line(), "917>: " + typed);
      }
      cli_registry_free(registry);
    });
  }
}

// Seven candidates in three columns (rows 0 1 2 / 3 4 5 / 6).
TEST(CliCompletions, TheSelectionMovesThroughSevenCandidates) {
  // Down goes 0, 3, 6 and then to the top of the next column, 1. The third column has no cell in
  // the last row, so its bottom is 5, which is where up from 0 arrives and from where down returns
  // to 0. Right and left step through the indexes and wrap between 0 and 6.
  struct Case {
    const char *what;
    std::vector<std::string> keys;
    int selected;
  };
  const std::vector<Case> cases = {
      {"opens on the first", {}, 0},
      {"right", {kRight}, 1},
      {"tab moves right", {"\t"}, 1},
      {"left from 0 wraps to the last", {kLeft}, 6},
      {"down a row", {kDown}, 3},
      {"down from 6 goes to the top of the second column", {kDown, kDown, kDown}, 1},
      {"up from 0 goes to the bottom of the third column", {kUp}, 5},
      {"right from 6 wraps to 0", {kLeft, kRight}, 0},
      {"up from 1 goes to the bottom of the first column", {kRight, kUp}, 6},
      {"down from 5 goes back to the first column", {kUp, kDown}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    static const Case *current;
    current = &c;
    run_balanced([] {
      CliRegistry *registry = cli_registry_alloc();
      for (const char *name : {"s0", "s1", "s2", "s3", "s4", "s5", "s6"}) {
        cli_registry_add_command(registry, name, 0, nothing, nullptr);
      }
      {
        Terminal terminal(registry);
        terminal.type("s\t");
        // The list follows hash order, which need not be s0 to s6, so the cases count positions
        // and the names are read from the screen first.
        const std::vector<std::string> order = list_below(terminal).names;
        ASSERT_EQ(order.size(), 7u);
        for (const std::string &keys : current->keys) terminal.type(keys);
        const List list = list_below(terminal);
        EXPECT_EQ(list.names, order);
        EXPECT_EQ(list.selected, current->selected);
        EXPECT_EQ(terminal.screen().cursor_line(), "917>: s");
        // Enter takes the highlighted name.
        terminal.type("\r");
        EXPECT_EQ(terminal.screen().cursor_line(), "917>: " + order[current->selected]);
        EXPECT_EQ(terminal.screen().unhandled(), std::vector<std::string>{});
      }
      cli_registry_free(registry);
    });
  }
}

TEST(CliCompletions, TypingWhileTheListIsOpenClosesItAndInsertsTheKey) {
  run_balanced([] {
    CliRegistry *registry = system_registry();
    {
      Terminal terminal(registry);
      terminal.type("cr\t");
      ASSERT_EQ(list_below(terminal).names.size(), 3u);
      terminal.type("y");
      EXPECT_TRUE(list_below(terminal).names.empty());
      EXPECT_EQ(terminal.screen().cursor_line(), "917>: cry");
      // Tab again: the two names that begin with "cry".
      terminal.type("\t");
      EXPECT_EQ(list_below(terminal).names, (std::vector<std::string>{"crypto", "crypto_test"}));
      // With the list closed, Enter runs the line.
      terminal.type("\033\033\r");
      // With the list open Enter would take the selected name, hence the Esc keys before it. The
      // message stands one row above the new prompt.
      EXPECT_EQ(terminal.screen().line(terminal.screen().cursor_row() - 1),
                "could not find command `cry`, try `help`");
    }
    cli_registry_free(registry);
  });
}

// Completing the word in front of text already typed keeps the text and
// the cursor after the completed word.
TEST(CliCompletions, CompletingBeforeTheArgumentsKeepsThem) {
  run_balanced([] {
    CliRegistry *registry = system_registry();
    {
      Terminal terminal(registry);
      terminal.type("upt 5");
      // Two steps left from the end of "upt 5" put the cursor right after upt. The X typed later
      // lands between uptime and the space, so the completion did not move past the word.
      terminal.type(std::string(kLeft) + kLeft + "\t");
      EXPECT_EQ(terminal.screen().cursor_line(), "917>: uptime 5");
      EXPECT_EQ(terminal.screen().cursor_column(), 12);
      terminal.type("X");
      EXPECT_EQ(terminal.screen().cursor_line(), "917>: uptimeX 5");
    }
    cli_registry_free(registry);
  });
}

}  // namespace
