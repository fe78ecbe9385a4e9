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
#include <optional>
#include <string>
#include <string_view>

#include "host_intercom/clients/ble_host.h"
#include "host_intercom/clients/matter.h"
#include "host_intercom/clients/sl_info.h"
#include "host_intercom/clients/wifi.h"
#include "host_intercom/engine.h"
#include "host_tap/tap_device.h"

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

// The Wi-Fi command (wifi_commands.cpp): wifi init | scan | join SSID
// [PASSPHRASE [SECURITY]] | leave | state | tap NAME.
std::unique_ptr<HostCommand> make_wifi_command(std::string_view arguments, std::string *error);

// The host's side of the device's Wi-Fi that outlives the commands: the
// last backend information, and the bridge of channel 2 to a TAP device
// once `wifi tap` has opened one. The tool feeds it every engine event and
// steps it on every pass of its loop.
class WifiHost {
 public:
  void on_event(const host_intercom::Event &event);
  // Sends what the TAP device has read to the device on channel 2.
  void step(host_intercom::Engine &engine);
  bool open_tap(const std::string &name, std::string *error);
  bool tap_open() const { return tap_.is_open(); }
  int tap_fd() const { return tap_.fd(); }
  const std::optional<host_intercom::wifi::Response> &last_state() const { return last_state_; }
  // Frames lost on the way: the link or the kernel did not take them.
  uint64_t dropped() const { return dropped_; }

 private:
  host_tap::TapDevice tap_;
  host_intercom::wifi::EthernetFramer framer_;
  std::optional<host_intercom::wifi::Response> last_state_;
  uint64_t dropped_ = 0;
};
WifiHost &wifi_host();
// The Wi-Fi response an event carries, if any.
std::optional<host_intercom::wifi::Response> response_of(const host_intercom::Event &event);

// The BLE command (ble_command.cpp) and the host's side of channel 5 behind
// it: the tool feeds it every event and flushes what it answers (the
// central's writes confirmed) on every pass.
std::unique_ptr<HostCommand> make_ble_command(std::string_view arguments, std::string *error);
host_intercom::ble::HostScript &ble_host();
void ble_host_on_event(const host_intercom::Event &event);
void ble_host_flush(host_intercom::Engine &engine);
// The BLE state and every mirrored value, one line each.
std::string ble_show();

// The Matter command (matter_command.cpp): matter init [DECLARATION_FILE] |
// commission | switch on|off | startup off|on|toggle|last | reset.
std::unique_ptr<HostCommand> make_matter_command(std::string_view arguments, std::string *error);
// The pairing codes for a person: the manual code and the QR text, one
// line each, then the QR code drawn for the terminal, a line each.
std::vector<std::string> show_pairing_codes(const host_intercom::matter::PairingCodes &codes);

}  // namespace host_tools
