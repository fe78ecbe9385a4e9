// Stand-ins for the calling thread's standard streams and the crash
// routine, recording what the print glue sends.
#pragma once

#include <string>
#include <vector>

namespace fake {

struct ThreadStreams {
  std::vector<std::string> writes;  // every stdout write, in order
  int flushes = 0;                  // stdout flushes
  std::string input;                // bytes stdin hands out, front first
  int reads = 0;                    // stdin reads

  std::string output() const;
};

extern ThreadStreams streams;

}  // namespace fake
