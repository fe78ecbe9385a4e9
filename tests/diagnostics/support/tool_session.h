// A person at a terminal running the diagnostics tools: lines typed into
// a shell (the outer one or a tool's nested one) and what each printed
// (tests/cli/support/typed_lines.h), and the tools' hex dumps.
#pragma once

#include <cstdint>
#include <vector>

#include "support/typed_lines.h"

namespace diag_test {

using cli_test::Lines;
using cli_test::run_line;
using cli_test::run_line_raw;
using cli_test::split_lines;

// The bytes of hex dump lines "ADDRESS: xx xx ... " in order.
std::vector<uint8_t> bytes_of_dump(const Lines &lines);

}  // namespace diag_test
