// The Matter test binaries' main.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

// Firmware objects live for the system's life and are never destroyed on
// the device (the launcher, too, ends with _exit): the test process ends
// the same way, so that no firmware destructor runs after the virtual core
// has halted. The destructors' own checks have tests of their own.
int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(result);
}
