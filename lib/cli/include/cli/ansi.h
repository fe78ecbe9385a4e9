// The terminal's input: an escape-sequence parser that turns the bytes a
// terminal sends into key presses with modifiers (ECMA-48 CSI sequences for
// the cursor keys, Home and End, with an optional modifier parameter).
//
// A parser belongs to one thread (the shell's): not thread-safe, NOT
// interrupt-safe. A null parser is fatal.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Any value not listed stands for itself (a printable character).
typedef enum {
  CliKeyUnrecognized = 0,
  CliKeySOH = 1,
  CliKeyETX = 3,  // Ctrl+C
  CliKeyEOT = 4,  // Ctrl+D
  CliKeyBell = 7,
  CliKeyBackspace = 8,
  CliKeyTab = 9,
  CliKeyLF = 10,
  CliKeyFF = 12,  // Ctrl+L
  CliKeyCR = 13,
  CliKeyETB = 23,  // Ctrl+W
  CliKeyEsc = 27,
  CliKeyUS = 31,
  CliKeySpace = 32,
  CliKeyDEL = 127,
  CliKeySpecial = 128,
  CliKeyLeft = 129,
  CliKeyRight = 130,
  CliKeyUp = 131,
  CliKeyDown = 132,
  CliKeyHome = 133,
  CliKeyEnd = 134,
} CliKeyValue;
typedef uint8_t CliKey;

typedef enum {
  CliModKeyNo = 0,
  CliModKeyAlt = 2,
  CliModKeyCtrl = 4,
  CliModKeyMeta = 8,
} CliModKeyValue;
typedef uint8_t CliModKey;

typedef struct {
  CliModKey modifiers;
  CliKey key;
} CliKeyCombo;

typedef struct {
  bool is_done;  // a key press is complete
  CliKeyCombo result;
} CliAnsiParserResult;

typedef enum {
  CliAnsiParserStateInitial = 0,
  CliAnsiParserStateEscape = 1,
  CliAnsiParserStateEscapeBrace = 2,
  CliAnsiParserStateEscapeBraceOne = 3,
  CliAnsiParserStateEscapeBraceOneSemicolon = 4,
  CliAnsiParserStateEscapeBraceOneSemicolonModifiers = 5,
} CliAnsiParserStateValue;
typedef uint8_t CliAnsiParserState;

typedef struct CliAnsiParser CliAnsiParser;

// A parser in the Initial state.
CliAnsiParser *cli_ansi_parser_alloc(void);
void cli_ansi_parser_free(CliAnsiParser *parser);

// Feeds one byte. ESC [ A/B/C/D/F/H give Up, Down, Right, Left, End, Home;
// ESC [ 1 ; d <letter> the same with the modifiers (d - '0') with bit 0
// cleared ("5" Ctrl, "3" Alt, "9" Meta); ESC x gives x with Alt; ESC ESC
// gives Esc; any other final letter, or ESC [ 1 followed by anything but
// ";", gives CliKeyUnrecognized. A byte of 0x80 or above (alone or after
// ESC) also gives CliKeyUnrecognized: it would read as a special key.
CliAnsiParserResult cli_ansi_parser_feed(CliAnsiParser *parser, char byte);
// No byte followed for 10 ms: a pending lone ESC is the Esc key; any other
// half-received sequence is dropped.
CliAnsiParserResult cli_ansi_parser_feed_timeout(CliAnsiParser *parser);

#ifdef __cplusplus
}
#endif
