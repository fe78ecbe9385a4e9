// The command line's input parsers below the shell: the escape-sequence
// parser fed key strokes, and the argument readers fed an argument text.
//
// Input: byte 0 picks the readers (two bits per step, see read_arguments);
// the rest is both the key strokes (a 0x00 byte stands for the 10 ms pause
// that times a pending sequence out) and the argument text.
//
// Faults, besides every halt and sanitizer report: a parser result with a
// key the parser never produces, modifiers outside Alt, Ctrl and Meta; a
// reader that refuses but changed the text; a reader that accepts but
// leaves the rest untrimmed, takes a word that is not the text's first, or
// hex bytes that do not print back to the word.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/ansi.h"
#include "cli/args.h"
#include "fuzz_device.h"
#include "vuno/string.h"

namespace {

const char kTrimmed[] = " \n\r\t";

void check_result(const CliAnsiParserResult &r) {
  if (!r.is_done) return;
  const uint8_t mods = r.result.modifiers;
  if ((mods & ~(CliModKeyAlt | CliModKeyCtrl | CliModKeyMeta)) != 0) {
    fuzz_device::fault("modifiers " + std::to_string(mods));
  }
  const uint8_t key = r.result.key;
  if (key > CliKeyEnd) {
    fuzz_device::fault("key " + std::to_string(key));
  }
}

void feed_keys(const uint8_t *data, size_t size) {
  CliAnsiParser *parser = cli_ansi_parser_alloc();
  for (size_t i = 0; i < size; ++i) {
    check_result(data[i] == 0 ? cli_ansi_parser_feed_timeout(parser)
                              : cli_ansi_parser_feed(parser, static_cast<char>(data[i])));
  }
  check_result(cli_ansi_parser_feed_timeout(parser));
  cli_ansi_parser_free(parser);
}

bool trimmed(const std::string &s) {
  return s.empty() || (strchr(kTrimmed, s.front()) == nullptr && strchr(kTrimmed, s.back()) == nullptr);
}

std::string first_word(const std::string &s) { return s.substr(0, s.find(' ')); }

void read_arguments(uint8_t picks, const std::string &text) {
  VunoString *args = vuno_string_alloc_set_str(text.c_str());
  VunoString *word = vuno_string_alloc();
  for (int step = 0; step < 8 && !vuno_string_empty(args); ++step) {
    const std::string before = vuno_string_get_cstr(args);
    if (args_get_first_word_length(args) != first_word(before).size()) fuzz_device::fault("first word length");
    bool ok = false;
    switch ((picks >> (2 * (step % 4))) & 3) {
      case 0: {
        int32_t value = 0;
        ok = args_read_int_and_trim(args, &value);
        break;
      }
      case 1:
        ok = args_read_string_and_trim(args, word);
        if (ok && vuno_string_get_cstr(word) != first_word(before)) fuzz_device::fault("not the first word");
        break;
      case 2: {
        uint8_t bytes[8];
        const size_t count = static_cast<size_t>(step) % (sizeof bytes + 1);
        if (args_read_hex_bytes(args, bytes, count)) {
          std::string printed;
          char hex[3];
          for (size_t i = 0; i < count; ++i) {
            snprintf(hex, sizeof hex, "%02x", bytes[i]);
            printed += hex;
          }
          std::string given = first_word(before);
          for (char &c : given) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
          if (printed != given) fuzz_device::fault("hex bytes do not print back to " + given);
        }
        if (vuno_string_get_cstr(args) != before) fuzz_device::fault("hex reader changed the text");
        continue;
      }
      default:
        ok = args_read_rest_and_trim(args, word);
        if (ok && (!vuno_string_empty(args) || !trimmed(vuno_string_get_cstr(word)))) fuzz_device::fault("rest");
        break;
    }
    const std::string after = vuno_string_get_cstr(args);
    if (!ok && after != before) fuzz_device::fault("a refusing reader changed the text");
    if (ok && !trimmed(after)) fuzz_device::fault("the rest is not trimmed: [" + after + "]");
    if (ok && after.size() >= before.size()) fuzz_device::fault("an accepting reader took nothing");
  }
  vuno_string_free(word);
  vuno_string_free(args);
}

void one_input(const uint8_t *data, size_t size) {
  if (size == 0) return;
  feed_keys(data + 1, size - 1);
  // The readers work on C strings: the text ends at the first 0x00.
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  read_arguments(data[0], text.substr(0, text.find('\0')));
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.link = false;
  target.one_input = one_input;
  return fuzz_device::main(argc, argv, target);
}
