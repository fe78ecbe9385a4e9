// The launcher's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcore.h"
#include "world/debug_console.h"

namespace launcher {

struct Options {
  vcore_time_mode time_mode = VCORE_TIME_REAL;
  uint64_t run_for_ms = 0;  // virtual milliseconds; 0 runs until stopped
  uint64_t seed = 1;
  world::DebugConsole::Kind console = world::DebugConsole::Kind::Terminal;
  std::string console_path;  // for Kind::File
  std::string trace_path;    // empty: no trace
  // The chip's flash: an image file that keeps the device's data between
  // runs (empty: the default path), or only memory.
  std::string flash_path;
  bool flash_in_memory = false;
  bool control = true;       // board commands on stdin
  // The host on USART0: the in-world host model (default), a Unix socket
  // for a host program outside the launcher, or none at all.
  enum class Host { Model, Socket, None } host = Host::Model;
  std::string host_socket_path;  // for Host::Socket
  // Linux TAP devices (by name, in the launcher's network namespace): the
  // network behind the air's access points, and the in-world host's own
  // network on channel 2. Empty: the access points' network drops frames,
  // and the host model reports the frames it gets.
  std::string air_tap;
  std::string host_tap;
  // The simulated Matter controller's Unix socket (empty: no controller).
  std::string matter_controller_path;
  bool help = false;
};

// Exit codes of the launcher.
enum ExitCode : int {
  kExitRunEnded = 0,     // the run length passed, or the firmware returned
  kExitDeviceHalted = 1,  // a crash halted the device; the report is on the console
  kExitLauncherFailed = 2,
};

// Parses the arguments (without the program name); false with `error` set.
bool parse(const std::vector<std::string> &args, Options *options, std::string *error);
const char *usage();

}  // namespace launcher
