// Escape-sequence parser (see cli/ansi.h). A small state machine; only the
// sequences the line editor acts on are decoded, everything else ends as
// CliKeyUnrecognized, which the shell ignores.
#include "cli/ansi.h"
#include "vuno/check.h"
#include "vuno/heap.h"

struct CliAnsiParser {
  CliAnsiParserState state;
  CliModKey modifiers;
};

namespace {

CliAnsiParserResult wait() { return CliAnsiParserResult{false, {CliModKeyNo, CliKeyUnrecognized}}; }

CliAnsiParserResult done(CliKey key, CliModKey modifiers = CliModKeyNo) {
  return CliAnsiParserResult{true, {modifiers, key}};
}

// A byte from the terminal as a key: bytes of 0x80 and above would read as
// the special keys (a UTF-8 byte 0x81 as Left), so they are no key.
CliKey plain_key(CliKey key) { return key < CliKeySpecial ? key : static_cast<CliKey>(CliKeyUnrecognized); }

bool is_letter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

CliKey final_letter_key(char byte) {
  switch (byte) {
    case 'A': return CliKeyUp;
    case 'B': return CliKeyDown;
    case 'C': return CliKeyRight;
    case 'D': return CliKeyLeft;
    case 'F': return CliKeyEnd;
    case 'H': return CliKeyHome;
    default: return CliKeyUnrecognized;
  }
}

}  // namespace

extern "C" {

CliAnsiParser *cli_ansi_parser_alloc(void) {
  CliAnsiParser *parser = static_cast<CliAnsiParser *>(memmgr_malloc(sizeof(CliAnsiParser)));
  parser->state = CliAnsiParserStateInitial;
  return parser;
}

void cli_ansi_parser_free(CliAnsiParser *parser) {
  vuno_check(parser != nullptr);
  memmgr_free(parser);
}

CliAnsiParserResult cli_ansi_parser_feed(CliAnsiParser *parser, char byte) {
  vuno_check(parser != nullptr);
  const CliKey key = static_cast<CliKey>(byte);
  switch (parser->state) {
    case CliAnsiParserStateInitial:
      if (key == CliKeyEsc) {
        parser->state = CliAnsiParserStateEscape;
        return wait();
      }
      return done(plain_key(key));
    case CliAnsiParserStateEscape:
      if (key == CliKeyEsc) {
        parser->state = CliAnsiParserStateInitial;
        return done(CliKeyEsc);
      }
      if (byte == '[') {
        parser->state = CliAnsiParserStateEscapeBrace;
        return wait();
      }
      parser->state = CliAnsiParserStateInitial;
      return done(plain_key(key), CliModKeyAlt);
    case CliAnsiParserStateEscapeBrace:
      if (byte == '1') {
        parser->state = CliAnsiParserStateEscapeBraceOne;
        return wait();
      }
      parser->state = CliAnsiParserStateInitial;
      return done(is_letter(byte) ? final_letter_key(byte) : static_cast<CliKey>(CliKeyUnrecognized));
    case CliAnsiParserStateEscapeBraceOne:
      if (byte == ';') {
        parser->state = CliAnsiParserStateEscapeBraceOneSemicolon;
        return wait();
      }
      parser->state = CliAnsiParserStateInitial;
      return done(CliKeyUnrecognized);
    case CliAnsiParserStateEscapeBraceOneSemicolon:
      if (byte >= '0' && byte <= '9') {
        parser->modifiers = static_cast<CliModKey>((byte - '0') & ~1);
        parser->state = CliAnsiParserStateEscapeBraceOneSemicolonModifiers;
        return wait();
      }
      parser->state = CliAnsiParserStateInitial;
      return done(CliKeyUnrecognized);
    case CliAnsiParserStateEscapeBraceOneSemicolonModifiers:
      parser->state = CliAnsiParserStateInitial;
      return done(is_letter(byte) ? final_letter_key(byte) : static_cast<CliKey>(CliKeyUnrecognized), parser->modifiers);
    default:
      vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
}

CliAnsiParserResult cli_ansi_parser_feed_timeout(CliAnsiParser *parser) {
  vuno_check(parser != nullptr);
  const bool lone_escape = parser->state == CliAnsiParserStateEscape;
  parser->state = CliAnsiParserStateInitial;
  return lone_escape ? done(CliKeyEsc) : wait();
}

}  // extern "C"
