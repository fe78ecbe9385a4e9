// Completions of the command word: the shell's first key component.
//
// Tab opens a list of the registered names that begin with the word typed
// before the cursor, global registry first, each in dictionary order, laid
// out in rows of three 30-column cells below the prompt; the arrow keys
// move a reverse-video selection (SGR 7) through it and Enter inserts the
// selected name. While the list is open this component takes the keys the
// line editor would otherwise use for history and cursor moves.
#include <stdio.h>
#include <string.h>

#include "shell_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"

typedef enum {
  CliShellCompletionSegmentTypeCommand = 0,
  CliShellCompletionSegmentTypeArguments = 1,
} CliShellCompletionSegmentType;

typedef struct {
  CliShellCompletionSegmentType type;
  size_t start;
  size_t length;
} CliShellCompletionSegment;

typedef enum {
  CliShellCompletionsActionOpen = 0,
  CliShellCompletionsActionClose = 1,
  CliShellCompletionsActionUp = 2,
  CliShellCompletionsActionDown = 3,
  CliShellCompletionsActionLeft = 4,
  CliShellCompletionsActionRight = 5,
  CliShellCompletionsActionSelect = 6,
  CliShellCompletionsActionSelectNoClose = 7,
  CliShellCompletionsActionFullRerender = 8,
} CliShellCompletionsAction;

struct CliShellCompletions {
  CliRegistry *registries[CliShellRegistryIdCount];
  CliShell *shell;
  CliShellLine *line;
  VunoString **variants;  // owned names, in order
  size_t count;
  size_t capacity;
  size_t selected;
  bool is_displaying;
};

namespace {

constexpr size_t kColumns = 3;
constexpr size_t kCellWidth = 30;

void clear_variants(CliShellCompletions *c) {
  for (size_t i = 0; i < c->count; i++) vuno_string_free(c->variants[i]);
  c->count = 0;
}

void append_variant(CliShellCompletions *c, const VunoString *name) {
  if (c->count == c->capacity) {
    const size_t capacity = 2 * (c->capacity > 8 ? c->capacity : 8);
    c->variants = static_cast<VunoString **>(memmgr_realloc(c->variants, capacity * sizeof(VunoString *)));
    c->capacity = capacity;
  }
  c->variants[c->count++] = vuno_string_alloc_set(name);
}

CliShellCompletionSegment segment_of(CliShellCompletions *c) {
  const VunoString *editing = cli_shell_line_get_editing(c->line);
  size_t cursor = cli_shell_line_get_line_position(c->line);
  if (cursor > vuno_string_size(editing)) cursor = vuno_string_size(editing);
  const char *text = vuno_string_get_cstr(editing);
  size_t start = 0;
  while (start < cursor && text[start] == ' ') start++;
  if (memchr(text + start, ' ', cursor - start) != nullptr) {
    return CliShellCompletionSegment{CliShellCompletionSegmentTypeArguments, 0, 0};
  }
  return CliShellCompletionSegment{CliShellCompletionSegmentTypeCommand, start, cursor - start};
}

void fill(CliShellCompletions *c) {
  clear_variants(c);
  const CliShellCompletionSegment segment = segment_of(c);
  if (segment.type != CliShellCompletionSegmentTypeCommand) return;
  VunoString *word = vuno_string_alloc();
  vuno_string_set_n(word, cli_shell_line_get_editing(c->line), segment.start, segment.length);
  for (CliRegistry *registry : c->registries) {
    cli_registry_lock(registry);
    const CliCommandDict *dict = cli_registry_get_commands(registry);
    for (const CliCommandDictEntry *entry = cli_command_dict_first(dict); entry != nullptr;
         entry = cli_command_dict_next(dict, entry)) {
      const VunoString *name = cli_command_dict_entry_name(entry);
      if (vuno_string_start_with(name, word)) append_variant(c, name);
    }
    cli_registry_unlock(registry);
  }
  vuno_string_free(word);
}

size_t column_of(size_t index) { return (index % kColumns) * kCellWidth + 1; }

// Rows of the layout column `x` holds with n candidates.
size_t rows_in_column(size_t n, size_t x) { return n / kColumns + (x < n % kColumns ? 1 : 0); }

size_t cursor_column(CliShellCompletions *c) {
  return cli_shell_line_column(c->line, cli_shell_line_get_line_position(c->line));
}

void full_rerender(CliShellCompletions *c) {
  printf("\n\r");
  if (c->count == 0) printf("\033[31mno completions\033[0m");
  for (size_t i = 0; i < c->count; i++) {
    const char *name = vuno_string_get_cstr(c->variants[i]);
    if (i == c->selected) {
      printf("\033[7m%-30s\033[0m", name);
    } else {
      printf("%-30s", name);
    }
    if ((i + 1) % kColumns == 0) printf("\r\n");
  }
  printf("\033[0J\033[%zuA\033[%zuG", c->count / kColumns + 1, cursor_column(c));
  c->is_displaying = true;
}

void close_list(CliShellCompletions *c) {
  vuno_check(c->is_displaying);
  const size_t end = cli_shell_line_column(c->line, vuno_string_size(cli_shell_line_get_selected(c->line)));
  printf("\033[%zuG\033[0J\033[%zuG", end, cursor_column(c));
  c->is_displaying = false;
}

void select_no_close(CliShellCompletions *c) {
  if (c->count == 0) return;
  VunoString *editing = cli_shell_line_edit(c->line);
  const CliShellCompletionSegment segment = segment_of(c);
  const VunoString *name = c->variants[c->selected];
  if (segment.type != CliShellCompletionSegmentTypeCommand ||
      vuno_string_size(editing) - segment.length + vuno_string_size(name) > CLI_SHELL_LINE_MAX_LENGTH) {
    printf("\a");
    return;
  }
  vuno_string_replace_at(editing, segment.start, segment.length, vuno_string_get_cstr(name));
  printf("\033[%zuG%s\033[0K", cli_shell_line_column(c->line, 0), vuno_string_get_cstr(editing));
  const size_t position = cli_shell_line_get_line_position(c->line);
  const size_t moved = position + vuno_string_size(name) >= segment.length
                           ? position + vuno_string_size(name) - segment.length
                           : 0;
  cli_shell_line_set_line_position(c->line, moved);
  // The whole line was printed: the cursor goes back to where it belongs.
  printf("\033[%zuG", cursor_column(c));
}

void move_selection(CliShellCompletions *c, CliShellCompletionsAction action) {
  const size_t n = c->count;
  if (n == 0) return;
  const size_t columns = n < kColumns ? n : kColumns;
  const size_t old = c->selected;
  long next = static_cast<long>(old);
  switch (action) {
    case CliShellCompletionsActionLeft:
      next = static_cast<long>(old) - 1;
      break;
    case CliShellCompletionsActionRight:
      next = static_cast<long>(old) + 1;
      break;
    case CliShellCompletionsActionUp:
    case CliShellCompletionsActionDown: {
      size_t x = old % kColumns;
      long y = static_cast<long>(old / kColumns) + (action == CliShellCompletionsActionUp ? -1 : 1);
      if (y < 0) {
        x = x == 0 ? columns - 1 : x - 1;
        y = static_cast<long>(rows_in_column(n, x)) - 1;
      } else if (static_cast<size_t>(y) >= rows_in_column(n, x)) {
        x = x + 1 >= columns ? 0 : x + 1;
        y = 0;
      }
      next = y * static_cast<long>(kColumns) + static_cast<long>(x);
      break;
    }
    default:
      vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  if (next >= static_cast<long>(n)) next = 0;
  if (next < 0) next = static_cast<long>(n) - 1;
  const size_t selected = static_cast<size_t>(next);
  if (selected == old) return;
  c->selected = selected;
  printf("\n\r");
  if (old / kColumns != 0) printf("\033[%zuB", old / kColumns);
  printf("\033[%zuG%-30s", column_of(old), vuno_string_get_cstr(c->variants[old]));
  if (old / kColumns != 0) printf("\033[%zuA", old / kColumns);
  printf("\033[1G");
  if (selected / kColumns != 0) printf("\033[%zuB", selected / kColumns);
  printf("\033[%zuG\033[7m%-30s\033[0m", column_of(selected), vuno_string_get_cstr(c->variants[selected]));
  printf("\033[%zuA\033[%zuG", selected / kColumns + 1,
         cli_shell_line_column(c->line, vuno_string_size(cli_shell_line_get_selected(c->line))));
}

void render(CliShellCompletions *c, CliShellCompletionsAction action) {
  switch (action) {
    case CliShellCompletionsActionOpen:
      vuno_check(!c->is_displaying);
      (void)cli_shell_line_edit(c->line);
      fill(c);
      c->selected = 0;
      if (c->count == 1) {
        select_no_close(c);
      } else {
        full_rerender(c);
      }
      break;
    case CliShellCompletionsActionFullRerender:
      full_rerender(c);
      break;
    case CliShellCompletionsActionClose:
      close_list(c);
      break;
    case CliShellCompletionsActionUp:
    case CliShellCompletionsActionDown:
    case CliShellCompletionsActionLeft:
    case CliShellCompletionsActionRight:
      move_selection(c, action);
      break;
    case CliShellCompletionsActionSelectNoClose:
      select_no_close(c);
      break;
    case CliShellCompletionsActionSelect:
      select_no_close(c);
      close_list(c);
      break;
  }
  fflush(stdout);
}

CliShellCompletions *of(void *component) { return static_cast<CliShellCompletions *>(component); }

bool when_open(void *component, CliShellCompletionsAction action) {
  if (!of(component)->is_displaying) return false;
  render(of(component), action);
  return true;
}

bool on_enter(CliKeyCombo, void *component) { return when_open(component, CliShellCompletionsActionSelect); }
bool on_up(CliKeyCombo, void *component) { return when_open(component, CliShellCompletionsActionUp); }
bool on_down(CliKeyCombo, void *component) { return when_open(component, CliShellCompletionsActionDown); }
bool on_left(CliKeyCombo, void *component) { return when_open(component, CliShellCompletionsActionLeft); }
bool on_right(CliKeyCombo, void *component) { return when_open(component, CliShellCompletionsActionRight); }
bool on_esc(CliKeyCombo, void *component) { return when_open(component, CliShellCompletionsActionClose); }

bool on_tab(CliKeyCombo, void *component) {
  CliShellCompletions *c = of(component);
  render(c, c->is_displaying ? CliShellCompletionsActionRight : CliShellCompletionsActionOpen);
  return true;
}

// Any other key closes the list and goes on to the line editor.
bool on_other(CliKeyCombo, void *component) {
  CliShellCompletions *c = of(component);
  if (c->is_displaying) render(c, CliShellCompletionsActionClose);
  return false;
}

constexpr CliKeyCombo key(CliKey k) { return CliKeyCombo{CliModKeyNo, k}; }

const CliShellKeyComboRecord kRecords[] = {
    {key(CliKeyCR), on_enter},   {key(CliKeyUp), on_up},   {key(CliKeyDown), on_down},
    {key(CliKeyLeft), on_left},  {key(CliKeyRight), on_right}, {key(CliKeyTab), on_tab},
    {key(CliKeyEsc), on_esc},
};

}  // namespace

const CliShellKeyComboSet cli_shell_completions_key_combo_set = {on_other, sizeof(kRecords) / sizeof(kRecords[0]),
                                                                 kRecords};

CliShellCompletions *cli_shell_completions_alloc(CliRegistry *const registries[CliShellRegistryIdCount],
                                                 CliShell *shell, CliShellLine *line) {
  vuno_check(registries != nullptr && shell != nullptr && line != nullptr);
  CliShellCompletions *c = static_cast<CliShellCompletions *>(memmgr_malloc(sizeof(CliShellCompletions)));
  for (size_t i = 0; i < CliShellRegistryIdCount; i++) c->registries[i] = registries[i];
  c->shell = shell;
  c->line = line;
  return c;
}

void cli_shell_completions_free(CliShellCompletions *c) {
  vuno_check(c != nullptr);
  clear_variants(c);
  memmgr_free(c->variants);
  memmgr_free(c);
}

void cli_shell_completions_full_rerender(CliShellCompletions *c) {
  vuno_check(c != nullptr);
  if (c->is_displaying) render(c, CliShellCompletionsActionFullRerender);
}
