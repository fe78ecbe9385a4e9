// A person at a terminal running the diagnostics tools: lines typed into
// a shell (the outer one or a tool's nested one) and what each printed.
#pragma once

#include <string>
#include <vector>

#include "support/terminal.h"

namespace diag_test {

using Lines = std::vector<std::string>;

// Types `line` and Enter, waits until the prompt `prompt` (as "917" or
// "nvm_test") follows, and returns the lines printed in between: the
// output after the echoed line up to the prompt, split at "\r\n" (a last
// line end gives no empty line). Empty with a test failure when the
// prompt does not come within `limit_ms` of virtual time.
Lines run_line(cli_test::Terminal &terminal, const std::string &line, const std::string &prompt,
               uint32_t limit_ms = 10000);

// The same, unsplit: every byte printed between the echoed line and the
// prompt's line end, as printed (colour sequences and all).
std::string run_line_raw(cli_test::Terminal &terminal, const std::string &line, const std::string &prompt,
                         uint32_t limit_ms = 10000);

// The same split of a text.
Lines split_lines(const std::string &text);

// The bytes of hex dump lines "ADDRESS: xx xx ... " in order.
std::vector<uint8_t> bytes_of_dump(const Lines &lines);

}  // namespace diag_test
