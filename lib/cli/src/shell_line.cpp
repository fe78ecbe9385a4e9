// The line editor and its history: the shell's second key component.
//
// Slot 0 of the history is the line being edited, slots 1 to 9 the
// executed lines, newest first. A recalled line is edited as a copy: every
// change of text first makes the editing line the shown one, copying the
// recalled text into it, so a history entry never changes. Edits are
// echoed with ECMA-48 control sequences: CHA (ESC [ n G) for absolute
// columns, CUB/CUF for single steps, EL to clear the rest of the line and
// IRM (ESC [ 4 h / l) around a character inserted mid-line.
#include <stdio.h>
#include <string.h>

#include "shell_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"

struct CliShellLine {
  size_t history_position;  // the shown slot; 0 is the editing line
  size_t line_position;     // cursor index in the shown line
  VunoString *history[CLI_SHELL_LINE_HISTORY_SLOTS];
  size_t history_entries;  // 1 .. 10
  CliShell *shell;
  bool about_to_exit;  // no prompt after the current command
  char prompt_text[31];
};

namespace {

constexpr const char kTrimmed[] = " \n\r\t";
constexpr size_t kPromptMax = 30;

typedef enum {
  CliCharClassWord = 0,
  CliCharClassSpace = 1,
  CliCharClassOther = 2,
} CliCharClass;

CliCharClass char_class(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
    return CliCharClassWord;
  }
  return c == ' ' ? CliCharClassSpace : CliCharClassOther;
}

// The boundary of the word on one side of `p`: spaces next to the cursor
// are skipped first, then the run of characters of the class found there.
size_t word_skip(const VunoString *text, size_t p, bool left) {
  const size_t length = vuno_string_size(text);
  if (p > length) p = length;
  if (length == 0 || (left && p == 0) || (!left && p == length)) return p;
  auto neighbour = [&](size_t at) { return vuno_string_get_char(text, left ? at - 1 : at); };
  auto more = [&](size_t at) { return left ? at > 0 : at < length; };
  while (more(p) && char_class(neighbour(p)) == CliCharClassSpace) p = left ? p - 1 : p + 1;
  if (!more(p)) return p;
  const CliCharClass run = char_class(neighbour(p));
  while (more(p) && char_class(neighbour(p)) == run) p = left ? p - 1 : p + 1;
  return p;
}

void flush() { fflush(stdout); }

VunoString *shown(CliShellLine *line) { return line->history[line->history_position]; }

void print_column(CliShellLine *line, size_t index) { printf("\033[%zuG", cli_shell_line_column(line, index)); }

// The cursor clamped to the editing line's length, which is made shown.
VunoString *edit_clamped(CliShellLine *line) {
  VunoString *editing = cli_shell_line_edit(line);
  if (line->line_position > vuno_string_size(editing)) line->line_position = vuno_string_size(editing);
  return editing;
}

void reset_editing(CliShellLine *line) {
  vuno_string_reset(line->history[0]);
  line->history_position = 0;
  line->line_position = 0;
}

bool on_etx(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  reset_editing(line);
  printf("^C");
  cli_shell_line_prompt(line);
  flush();
  return true;
}

bool on_eot(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  line->about_to_exit = true;
  printf("^D");
  flush();
  VunoString *exit_line = vuno_string_alloc_set_str("exit");
  cli_shell_execute_command(line->shell, exit_line);
  vuno_string_free(exit_line);
  flush();
  return true;
}

// Moves the shown history slot to slot 1 as the newest line.
void remember(CliShellLine *line, VunoString *text) {
  if (line->history_position == 0) {
    for (size_t i = 1; i < line->history_entries; i++) {
      if (vuno_string_equal(line->history[i], text)) {
        line->history_position = i;
        break;
      }
    }
  }
  if (line->history_position > 0) {
    VunoString *recalled = line->history[line->history_position];
    for (size_t i = line->history_position; i + 1 < line->history_entries; i++) line->history[i] = line->history[i + 1];
    vuno_string_free(line->history[0]);
    line->history[0] = recalled;
    line->history_entries--;
  } else {
    vuno_string_set(line->history[0], text);
  }
  if (line->history_entries == CLI_SHELL_LINE_HISTORY_SLOTS) {
    vuno_string_free(line->history[CLI_SHELL_LINE_HISTORY_SLOTS - 1]);
    line->history_entries--;
  }
  for (size_t i = line->history_entries; i > 0; i--) line->history[i] = line->history[i - 1];
  line->history[0] = vuno_string_alloc();
  line->history_entries++;
  line->history_position = 0;
  line->line_position = 0;
}

bool on_enter(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  VunoString *command = vuno_string_alloc_set(shown(line));
  vuno_string_trim(command, kTrimmed);
  if (vuno_string_empty(command)) {
    vuno_string_free(command);
    cli_shell_line_prompt(line);
    flush();
    return true;
  }
  remember(line, command);
  printf("\r\n");
  flush();
  cli_shell_execute_command(line->shell, command);
  vuno_string_free(command);
  if (!line->about_to_exit) cli_shell_line_prompt(line);
  flush();
  return true;
}

bool browse(CliShellLine *line, bool older) {
  size_t position = line->history_position;
  if (older && position + 1 < line->history_entries) position++;
  if (!older && position > 0) position--;
  if (position != line->history_position) {
    line->history_position = position;
    printf("\033[1G%s%s\033[0K", line->prompt_text, vuno_string_get_cstr(shown(line)));
    line->line_position = vuno_string_size(shown(line));
  }
  flush();
  return true;
}

bool on_up(CliKeyCombo, void *component) { return browse(static_cast<CliShellLine *>(component), true); }
bool on_down(CliKeyCombo, void *component) { return browse(static_cast<CliShellLine *>(component), false); }

bool on_left(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  if (line->line_position > 0) {
    line->line_position--;
    printf("\033[1D");
  }
  flush();
  return true;
}

bool on_right(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  if (line->line_position < vuno_string_size(shown(line))) {
    line->line_position++;
    printf("\033[1C");
  }
  flush();
  return true;
}

bool on_home(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  line->line_position = 0;
  print_column(line, 0);
  flush();
  return true;
}

bool on_end(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  line->line_position = vuno_string_size(shown(line));
  print_column(line, line->line_position);
  flush();
  return true;
}

bool on_backspace(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  VunoString *editing = edit_clamped(line);
  if (line->line_position == 0) {
    printf("\a");
  } else {
    line->line_position--;
    vuno_string_replace_at(editing, line->line_position, 1, "");
    const size_t after = vuno_string_size(editing) - line->line_position;
    printf("\033[1D%s\033[0K", vuno_string_get_cstr(editing) + line->line_position);
    if (after != 0) printf("\033[%zuD", after);
  }
  flush();
  return true;
}

bool on_form_feed(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  printf("\033[2J\033[3J\033[1;1H%s%s\033[%zuG", line->prompt_text, vuno_string_get_cstr(shown(line)),
         cli_shell_line_column(line, line->line_position));
  flush();
  return true;
}

bool skip_word(CliShellLine *line, bool left) {
  line->line_position = word_skip(shown(line), line->line_position, left);
  print_column(line, line->line_position);
  flush();
  return true;
}

bool on_ctrl_left(CliKeyCombo, void *component) { return skip_word(static_cast<CliShellLine *>(component), true); }
bool on_ctrl_right(CliKeyCombo, void *component) { return skip_word(static_cast<CliShellLine *>(component), false); }

bool on_delete_word(CliKeyCombo, void *component) {
  CliShellLine *line = static_cast<CliShellLine *>(component);
  VunoString *editing = edit_clamped(line);
  const size_t boundary = word_skip(editing, line->line_position, true);
  vuno_string_replace_at(editing, boundary, line->line_position - boundary, "");
  line->line_position = boundary;
  const size_t column = cli_shell_line_column(line, boundary);
  printf("\033[%zuG%s\033[0K\033[%zuG", column, vuno_string_get_cstr(editing) + boundary, column);
  flush();
  return true;
}

bool on_character(CliKeyCombo combo, void *component) {
  if (combo.modifiers != CliModKeyNo || combo.key < CliKeySpace || combo.key >= CliKeyDEL) return false;
  CliShellLine *line = static_cast<CliShellLine *>(component);
  VunoString *editing = edit_clamped(line);
  const char c = static_cast<char>(combo.key);
  if (vuno_string_size(editing) >= CLI_SHELL_LINE_MAX_LENGTH) {
    printf("\a");
  } else if (line->line_position == vuno_string_size(editing)) {
    vuno_string_push_back(editing, c);
    printf("%c", c);
    line->line_position++;
  } else {
    const char text[2] = {c, '\0'};
    vuno_string_replace_at(editing, line->line_position, 0, text);
    printf("\033[4h%c\033[4l", c);
    line->line_position++;
  }
  flush();
  return true;
}

constexpr CliKeyCombo key(CliKey k, CliModKey modifiers = CliModKeyNo) { return CliKeyCombo{modifiers, k}; }

const CliShellKeyComboRecord kRecords[] = {
    {key(CliKeyETX), on_etx},
    {key(CliKeyEOT), on_eot},
    {key(CliKeyCR), on_enter},
    {key(CliKeyUp), on_up},
    {key(CliKeyDown), on_down},
    {key(CliKeyLeft), on_left},
    {key(CliKeyRight), on_right},
    {key(CliKeyHome), on_home},
    {key(CliKeyEnd), on_end},
    {key(CliKeyBackspace), on_backspace},
    {key(CliKeyDEL), on_backspace},
    {key(CliKeyFF), on_form_feed},
    {key(CliKeyLeft, CliModKeyCtrl), on_ctrl_left},
    {key(CliKeyRight, CliModKeyCtrl), on_ctrl_right},
    {key(CliKeyETB), on_delete_word},
};

}  // namespace

const CliShellKeyComboSet cli_shell_line_key_combo_set = {on_character, sizeof(kRecords) / sizeof(kRecords[0]),
                                                          kRecords};

CliShellLine *cli_shell_line_alloc(CliShell *shell) {
  vuno_check(shell != nullptr);
  CliShellLine *line = static_cast<CliShellLine *>(memmgr_malloc(sizeof(CliShellLine)));
  line->shell = shell;
  line->history[0] = vuno_string_alloc();
  line->history_entries = 1;
  const char *prompt = cli_shell_get_prompt(shell);
  snprintf(line->prompt_text, kPromptMax + 1, "%s>: ", prompt != nullptr ? prompt : "");
  return line;
}

void cli_shell_line_free(CliShellLine *line) {
  vuno_check(line != nullptr);
  for (size_t i = 0; i < line->history_entries; i++) vuno_string_free(line->history[i]);
  memmgr_free(line);
}

VunoString *cli_shell_line_get_editing(CliShellLine *line) { return line->history[0]; }
VunoString *cli_shell_line_get_selected(CliShellLine *line) { return shown(line); }
size_t cli_shell_line_get_line_position(CliShellLine *line) { return line->line_position; }
void cli_shell_line_set_line_position(CliShellLine *line, size_t position) { line->line_position = position; }
void cli_shell_line_set_about_to_exit(CliShellLine *line) { line->about_to_exit = true; }

VunoString *cli_shell_line_edit(CliShellLine *line) {
  if (line->history_position != 0) {
    vuno_string_set(line->history[0], shown(line));
    line->history_position = 0;
  }
  return line->history[0];
}

void cli_shell_line_prompt(CliShellLine *line) { printf("\r\n%s", line->prompt_text); }

void cli_shell_line_full_rerender(CliShellLine *line) {
  printf("\033[1G%s%s\033[0K\033[%zuG", line->prompt_text, vuno_string_get_cstr(shown(line)),
         cli_shell_line_column(line, line->line_position));
}

const char *cli_shell_line_prompt_text(CliShellLine *line) { return line->prompt_text; }
size_t cli_shell_line_prompt_length(CliShellLine *line) { return strlen(line->prompt_text); }
size_t cli_shell_line_column(CliShellLine *line, size_t index) {
  return cli_shell_line_prompt_length(line) + index + 1;
}

size_t cli_shell_line_history_entries(CliShellLine *line) { return line->history_entries; }
const VunoString *cli_shell_line_history_at(CliShellLine *line, size_t index) {
  vuno_check(index < line->history_entries);
  return line->history[index];
}
