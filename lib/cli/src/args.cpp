// Argument readers and command utilities (see cli/args.h).
#include <stdio.h>

#include "cli/args.h"
#include "cli/ansi.h"
#include "toolbox/hex.h"
#include "toolbox/strint.h"
#include "vuno/check.h"

namespace {

const char kTrimmed[] = " \n\r\t";

// Cuts the first word and trims what is left.
void cut_first_word(VunoString *args) {
  vuno_string_right(args, args_get_first_word_length(args));
  vuno_string_trim(args, kTrimmed);
}

}  // namespace

extern "C" {

size_t args_get_first_word_length(const VunoString *args) {
  vuno_check(args != nullptr);
  const size_t space = vuno_string_search_char(args, ' ', 0);
  return space == VUNO_STRING_NOT_FOUND ? vuno_string_size(args) : space;
}

bool args_read_int_and_trim(VunoString *args, int32_t *value) {
  vuno_check(value != nullptr);
  if (args_get_first_word_length(args) == 0) return false;
  int32_t parsed = 0;
  if (strint_to_int32(vuno_string_get_cstr(args), nullptr, &parsed, 0) != StrintParseNoError) return false;
  *value = parsed;
  cut_first_word(args);
  return true;
}

bool args_read_string_and_trim(VunoString *args, VunoString *word) {
  vuno_check(word != nullptr);
  const size_t length = args_get_first_word_length(args);
  if (length == 0) return false;
  vuno_string_set_n(word, args, 0, length);
  cut_first_word(args);
  return true;
}

bool args_read_hex_bytes(const VunoString *args, uint8_t *bytes, size_t count) {
  vuno_check(bytes != nullptr);
  const size_t length = args_get_first_word_length(args);
  if (length != count * 2) return false;
  if (count == 0) return true;
  VunoString *word = vuno_string_alloc();
  vuno_string_set_n(word, args, 0, length);
  size_t written = 0;
  const bool decoded = hex_string_to_bytes(word, bytes, count, &written);
  vuno_string_free(word);
  return decoded && written == count;
}

bool args_read_rest_and_trim(VunoString *args, VunoString *rest) {
  vuno_check(args != nullptr && rest != nullptr);
  VunoString *text = vuno_string_alloc_set(args);
  vuno_string_trim(text, kTrimmed);
  const bool found = !vuno_string_empty(text);
  if (found) {
    vuno_string_move(rest, text);
    vuno_string_reset(args);
  } else {
    vuno_string_free(text);
  }
  return found;
}

void cli_print_usage(const char *command, const char *usage, const char *argument) {
  vuno_check(command != nullptr);
  vuno_check(usage != nullptr);
  if (argument != nullptr) {
    printf("%s: illegal option -- %s\r\nusage: %s %s", command, argument, command, usage);
  } else {
    printf("usage: %s %s", command, usage);
  }
}

bool cli_is_pipe_broken_or_is_etx_next_char(PipeSide *pipe) {
  if (pipe_state(pipe) == PipeStateBroken) return true;
  if (pipe_bytes_available(pipe) == 0) return false;
  return getchar() == CliKeyETX;
}

}  // extern "C"
