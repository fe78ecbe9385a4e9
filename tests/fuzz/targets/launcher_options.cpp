// The launcher's command line: the input is the argument list, arguments
// separated by NUL bytes, handed to launcher::parse as the launcher does.
// A refused list must say why; an accepted one must hold what a run needs
// (a path for the file console and for the socket host).
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  launcher::Options options;
  std::string error;
  if (!launcher::parse(args, &options, &error)) {
    if (error.empty()) {
      fprintf(stderr, "fault: a refused command line without a reason\n");
      abort();
    }
    return 0;
  }
  if (options.help) return 0;
  if (options.console == world::DebugConsole::Kind::File && options.console_path.empty()) {
    fprintf(stderr, "fault: a file console without a path\n");
    abort();
  }
  if (options.host == launcher::Options::Host::Socket && options.host_socket_path.empty()) {
    fprintf(stderr, "fault: a socket host without a path\n");
    abort();
  }
  return 0;
}
