// A stand-in for the runtime's log that keeps the last line.
#pragma once

#include <string>

namespace fake {

struct LogLine {
  int level = -1;
  std::string tag;
  std::string message;
  int count = 0;
};

extern LogLine last_log;

}  // namespace fake
