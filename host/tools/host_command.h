// The commands a person gives intercom_host, one line each ("light blink
// ff0000"): from --command arguments and from standard input, run one at a
// time, in order, while the tool goes on being the device's host.
//
// A command is made from its line's words after the first; it then steps
// on every pass of the tool's loop until it is done, and sees every event
// of the engine meanwhile (for commands that wait for the device's
// answers). Each command kind is one row of the table in host_command.cpp.
//
// Not thread-safe: the tool's one thread drives everything.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host_intercom/clients/sl_info.h"
#include "host_intercom/engine.h"

namespace host_tools {

class HostCommand {
 public:
  enum class Progress { Waiting, Done };
  virtual ~HostCommand() = default;
  // Runs what can run now; `say` prints one line for the person.
  virtual Progress step(host_intercom::Engine &engine, const std::function<void(const std::string &)> &say) = 0;
  // Every engine event while the command is current.
  virtual void on_event(const host_intercom::Event &event) {}
};

// Makes a command from the words after the command's name; null with
// `error` set when they do not fit.
using HostCommandFactory = std::unique_ptr<HostCommand> (*)(std::string_view arguments, std::string *error);

struct HostCommandKind {
  const char *name;
  const char *usage;  // the arguments
  HostCommandFactory make;
};

// The table's rows, for the usage text.
const HostCommandKind *host_command_kinds(size_t *count);

class HostCommandRunner {
 public:
  explicit HostCommandRunner(std::function<void(const std::string &)> say) : say_(std::move(say)) {}
  // Queues one line; an empty line is ignored, an unknown or malformed one
  // is reported at once.
  void add(std::string_view line);
  // Steps the current command, and the next ones as they finish.
  void step(host_intercom::Engine &engine);
  void on_event(const host_intercom::Event &event);
  bool idle() const { return !current_ && pending_.empty(); }

 private:
  std::function<void(const std::string &)> say_;
  std::deque<std::unique_ptr<HostCommand>> pending_;
  std::unique_ptr<HostCommand> current_;
};

// The light command (light_command.cpp).
std::unique_ptr<HostCommand> make_light_command(std::string_view arguments, std::string *error);

// The commands of the identity channels (device_key_commands.cpp): info,
// cert, sign, backup.
std::unique_ptr<HostCommand> make_info_command(std::string_view arguments, std::string *error);
std::unique_ptr<HostCommand> make_cert_command(std::string_view arguments, std::string *error);
std::unique_ptr<HostCommand> make_sign_command(std::string_view arguments, std::string *error);
std::unique_ptr<HostCommand> make_backup_command(std::string_view arguments, std::string *error);
// The device-information report as it arrives; the tool feeds it every
// engine event, the info command prints it.
host_intercom::sl_info::Collector &device_info();

}  // namespace host_tools
