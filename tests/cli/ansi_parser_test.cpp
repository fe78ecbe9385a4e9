// The escape-sequence parser as a table: bytes typed (and silences of
// 10 ms, written '~T') against the key presses the shell receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ansi.h"
#include "support/runtime_test.h"

namespace {

using runtime_test::run_balanced;

struct Key {
  CliModKey modifiers;
  CliKey key;
  bool operator==(const Key &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Key &k) {
  return out << "{mod " << int(k.modifiers) << ", key " << int(k.key) << "}";
}

// A silence between bytes is "\x01T" in the input: the shell's time-out.
constexpr char kSilence[] = "\x01T";

struct Case {
  const char *what;
  std::string input;
  std::vector<Key> keys;
};

std::vector<Key> parse(const std::string &input) {
  std::vector<Key> keys;
  CliAnsiParser *parser = cli_ansi_parser_alloc();
  for (size_t i = 0; i < input.size(); i++) {
    CliAnsiParserResult result;
    if (input.compare(i, 2, kSilence) == 0) {
      result = cli_ansi_parser_feed_timeout(parser);
      i++;
    } else {
      result = cli_ansi_parser_feed(parser, input[i]);
    }
    if (result.is_done) keys.push_back({result.result.modifiers, result.result.key});
  }
  cli_ansi_parser_free(parser);
  return keys;
}

TEST(CliAnsiParser, TurnsBytesIntoKeyPresses) {
  const std::vector<Case> cases = {
      {"plain characters", "a1 ~", {{0, 'a'}, {0, '1'}, {0, ' '}, {0, '~'}}},
      {"controls stand for themselves", "\x03\x04\r\t\x7f", {{0, 3}, {0, 4}, {0, 13}, {0, 9}, {0, 127}}},
      {"cursor keys", "\033[A\033[B\033[C\033[D", {{0, CliKeyUp}, {0, CliKeyDown}, {0, CliKeyRight}, {0, CliKeyLeft}}},
      {"home and end", "\033[H\033[F", {{0, CliKeyHome}, {0, CliKeyEnd}}},
      {"ctrl+right", "\033[1;5C", {{CliModKeyCtrl, CliKeyRight}}},
      {"ctrl+left", "\033[1;5D", {{CliModKeyCtrl, CliKeyLeft}}},
      {"alt is 3", "\033[1;3A", {{CliModKeyAlt, CliKeyUp}}},
      {"meta is 9", "\033[1;9B", {{CliModKeyMeta, CliKeyDown}}},
      {"shift (2) reads as alt: bit 0 is cleared", "\033[1;2C", {{CliModKeyAlt, CliKeyRight}}},
      {"escape then a letter is alt+letter", "\033x", {{CliModKeyAlt, 'x'}}},
      {"two escapes give one esc", "\033\033", {{0, CliKeyEsc}}},
      {"unknown final letter", "\033[Zq", {{0, CliKeyUnrecognized}, {0, 'q'}}},
      {"the delete key's sequence", "\033[3~", {{0, CliKeyUnrecognized}, {0, '~'}}},
      {"ESC [ 1 without ;", "\033[1Ab", {{0, CliKeyUnrecognized}, {0, 'b'}}},
      {"a lone escape then silence", std::string("\033") + kSilence, {{0, CliKeyEsc}}},
      {"a half sequence then silence is dropped", std::string("\033[") + kSilence + "a", {{0, 'a'}}},
      {"a modifier sequence cut short", std::string("\033[1;5") + kSilence + "z", {{0, 'z'}}},
      {"bytes of 0x80 and above are no special key (Left, End, the UTF-8 of an accented A)",
       "\x81\x86\xc3\x81",
       {{0, CliKeyUnrecognized}, {0, CliKeyUnrecognized}, {0, CliKeyUnrecognized}, {0, CliKeyUnrecognized}}},
      {"nor after an escape", "\033\x83", {{CliModKeyAlt, CliKeyUnrecognized}}},
      {"silence in the initial state is nothing", std::string(kSilence) + "k", {{0, 'k'}}},
  };
  run_balanced([&] {
    for (const Case &c : cases) EXPECT_EQ(parse(c.input), c.keys) << c.what;
  });
}

}  // namespace
