// Lines typed at a terminal's shell (the outer one or a tool's nested one)
// and what each printed, for the tests of the command-line tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/terminal.h"

namespace cli_test {

using Lines = std::vector<std::string>;

// Types `line` and Enter, waits until the prompt `prompt` (as "917" or
// "nvm_test") follows, and returns every byte printed between the echoed
// line and the prompt's line end, as printed (colour sequences and all).
// Empty with a test failure when the prompt does not come within
// `limit_ms` of virtual time (room for the radio tools' longest sequence,
// the 18 s of the DPD calibration).
std::string run_line_raw(Terminal &terminal, const std::string &line, const std::string &prompt,
                         uint32_t limit_ms = 20000);

// The same, split at "\r\n" (split_lines).
Lines run_line(Terminal &terminal, const std::string &line, const std::string &prompt, uint32_t limit_ms = 20000);

// `text` split at "\r\n"; a last line end gives no empty line.
Lines split_lines(const std::string &text);

// The line a nested shell with `prompt` prints for the notification `text`.
std::string notification(const std::string &prompt, const std::string &text);

}  // namespace cli_test
