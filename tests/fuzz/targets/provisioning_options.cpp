// The provisioning tool's command line: the input is the argument list,
// arguments separated by NUL bytes, handed to the tool's own reader. A
// refused list must say why; an accepted one that runs must hold a serial
// number of 1 to 43 letters, digits and hyphens and a PKI folder name
// without a quote or newline. Reading touches no file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool_options.h"

namespace {

[[noreturn]] void fault(const char *what, const std::string &value) {
  fprintf(stderr, "fault: %s: \"%s\"\n", what, value.c_str());
  abort();
}

bool serial_holds(const std::string &serial) {
  if (serial.empty() || serial.size() > 43) return false;
  for (const unsigned char c : serial) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> args;
  if (size > 0) args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  provisioning::ToolOptions options;
  const provisioning::ToolOptionsError error = provisioning::parse_tool_options(args, &options);
  if (error == provisioning::ToolOptionsError::kSerial && serial_holds(options.factory.serial_number)) {
    fault("a serial number within the rule refused", options.factory.serial_number);
  }
  if (error != provisioning::ToolOptionsError::kNone || options.help) return 0;
  if (!serial_holds(options.factory.serial_number)) fault("a serial number outside the rule taken", options.factory.serial_number);
  if (options.keep_pki.find_first_of("'\n") != std::string::npos) fault("a PKI folder with a quote taken", options.keep_pki);
  return 0;
}
