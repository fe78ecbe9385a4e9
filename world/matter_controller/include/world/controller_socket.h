// The simulated controller for a person or a test outside the launcher: a
// Unix socket that takes one client at a time and speaks the line protocol
// of controller_commands.h, one answer line per line.
//
// The socket's host thread hands each line to the simulation through
// vcore_inbox_post; the controller's own task "MatterCtl" looks for lines
// every 10 ms of virtual time and runs each on the controller there, so
// each step goes through the device's Matter loop exactly as the
// in-process controller's do. The answer is written back from that task
// without waiting (a line fits an empty socket buffer; a client that does
// not read loses it).
//
// open() and the destructor: the host thread, outside the run. start_task():
// the simulation's boot context before the scheduler starts. Not
// thread-safe.
#pragma once

#include <memory>
#include <string>

namespace world_matter {

class ControllerSocket {
 public:
  // Listens on `path` (a socket left there by an earlier run is replaced,
  // anything else there is refused); none with `error` set.
  static std::unique_ptr<ControllerSocket> open(const std::string &path, std::string *error);
  ~ControllerSocket();
  ControllerSocket(const ControllerSocket &) = delete;
  ControllerSocket &operator=(const ControllerSocket &) = delete;

  // Creates "MatterCtl", the controller's task.
  void start_task();

  const std::string &path() const;

  struct State;

 private:
  explicit ControllerSocket(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace world_matter
