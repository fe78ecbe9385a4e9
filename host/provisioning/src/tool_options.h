// The provisioning tool's command line:
//
//   vuno-provision [--image PATH] [--serial NUMBER] [--keep-pki DIR]
//
// Read in order; --help or -h ends the reading with `help`. Every option
// takes a value. The serial number is 1 to kMaxSerialLength letters, digits
// and hyphens; the PKI folder's name holds no quote or newline (it ends up
// in openssl command lines). Where the image goes is checked by the tool,
// not here: reading the arguments touches no file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "provisioning/factory_records.h"

namespace provisioning {

// The serial number goes into the subject of every device certificate;
// the longest of them, the Matter DAC's "Vuno Test Matter DAC <serial>",
// must fit X.520's 64 characters of a common name.
inline constexpr size_t kMaxSerialLength = 64 - sizeof("Vuno Test Matter DAC ") + 1;

struct ToolOptions {
  std::string image;       // empty: the launcher's default image
  FactoryOptions factory;  // --serial sets its serial_number
  std::string keep_pki;    // empty: the PKI is made in a removed temporary folder
  bool help = false;
};

// Why a command line was refused.
enum class ToolOptionsError {
  kNone,
  kUsage,     // an unknown option or a missing value
  kSerial,    // a serial number outside the rule above
  kPkiFolder  // a PKI folder name with a quote or newline
};

// Reads `args` (the arguments after the program name) into `options`,
// which starts from its defaults. Returns kNone when accepted.
// Thread-safe (no shared state); not interrupt-safe (host tool).
ToolOptionsError parse_tool_options(const std::vector<std::string> &args, ToolOptions *options);

}  // namespace provisioning
