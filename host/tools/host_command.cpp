/*
 * Turns typed lines into commands and runs them one at a time. add() finds the line's first word
 * in the table and has that row's factory check the rest, so only well-formed commands reach the
 * queue. step() then drives the current command until it waits, and on_event() passes events to
 * that command alone.
 */
#include "host_command.h"

namespace host_tools {
namespace {

// The usage texts are for people only; each factory parses its arguments by itself, so the two
// must be changed together.
const HostCommandKind kKinds[] = {
    {"light", "off | static RRGGBB | fade RRGGBB | rainbow | blink RRGGBB | brightness 0..100", make_light_command},
    {"info", "(the device-information report)", make_info_command},
    {"cert", "device|intermediate [FILE]", make_cert_command},
    {"sign", "[device|intermediate] MESSAGE_FILE SIGNATURE_FILE", make_sign_command},
    {"backup", "save FILE | restore FILE", make_backup_command},
    {"wifi", "init | scan | join SSID [PASSPHRASE [SECURITY]] | leave | state | tap NAME", make_wifi_command},
    {"ble", "up | show | enable | disable | status | forget | rename NAME | set SERVICE INDEX VALUE", make_ble_command},
    {"matter", "init [DECLARATION_FILE] | commission | switch on|off | startup off|on|toggle|last | reset",
     make_matter_command},
};

std::string_view trim(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

}  // namespace

const HostCommandKind *host_command_kinds(size_t *count) {
  *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

void HostCommandRunner::add(std::string_view line) {
  line = trim(line);
  if (line.empty()) return;
  const size_t space = line.find_first_of(" \t");
  const std::string_view name = line.substr(0, space);
  // Only one separator is removed; further blanks stay at the front of the arguments.
  const std::string_view arguments = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  for (const HostCommandKind &kind : kKinds) {
    if (name != kind.name) continue;
    std::string error;
    std::unique_ptr<HostCommand> command = kind.make(arguments, &error);
    if (!command) {
      say_(std::string(name) + ": " + error);
      return;
    }
    pending_.push_back(std::move(command));
    return;
  }
  say_("unknown command: " + std::string(line));
}

void HostCommandRunner::step(host_intercom::Engine &engine) {
  for (;;) {
    if (!current_) {
      if (pending_.empty()) return;
      current_ = std::move(pending_.front());
      pending_.pop_front();
    }
    // A waiting command holds back those behind it, which keeps the order of entry; finished ones
    // are followed by the next within the same call.
    if (current_->step(engine, say_) == HostCommand::Progress::Waiting) return;
    current_.reset();
  }
}

void HostCommandRunner::on_event(const host_intercom::Event &event) {
  // Queued commands miss the events that pass before their turn.
  if (current_) current_->on_event(event);
}

}  // namespace host_tools
