/*
 * Walks the arguments once, storing each value as it comes, so a repeated option keeps its last
 * value. The serial and folder checks run on the stored result afterwards, and so cover defaults
 * as well as given values.
 */
#include "tool_options.h"

namespace provisioning {
namespace {

// Letters, digits and hyphens only: nothing that openssl's subject syntax
// ("/", "+", "=", quotes) or a shell could read as structure.
bool serial_is_valid(const std::string &serial) {
  if (serial.empty() || serial.size() > kMaxSerialLength) return false;
  for (const char c : serial) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

}  // namespace

ToolOptionsError parse_tool_options(const std::vector<std::string> &args, ToolOptions *options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // Tested before the missing-value check because help takes no value; the checks at the end are
    // skipped.
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      return ToolOptionsError::kNone;
    }
    if (i + 1 >= args.size()) return ToolOptionsError::kUsage;
    // The next word is taken whatever it looks like: "--image --help" stores "--help" as the
    // image.
    if (arg == "--image") {
      options->image = args[++i];
    } else if (arg == "--serial") {
      options->factory.serial_number = args[++i];
    } else if (arg == "--keep-pki") {
      options->keep_pki = args[++i];
    } else {
      return ToolOptionsError::kUsage;
    }
  }
  if (!serial_is_valid(options->factory.serial_number)) return ToolOptionsError::kSerial;
  if (options->keep_pki.find_first_of("'\n") != std::string::npos) return ToolOptionsError::kPkiFolder;
  return ToolOptionsError::kNone;
}

}  // namespace provisioning
