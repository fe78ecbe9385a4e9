// intercom_host: be the host of a running simulated device over the world's
// Unix-socket host-link endpoint; synchronise, announce channels and print
// every event, one line each, input events as what they are.
//
//   intercom_host --socket PATH --hash GITHASH [--responder]
//                 [--announce LIST] [--record-size CH=BYTES]...
//                 [--command LINE]...
//
// LIST is comma-separated channels or ranges ("0-9", the default). Commands
// ("light blink ff0000", "wifi join NAME PASSPHRASE", "matter commission")
// come from --command and from standard input, one a line, and run in order
// once the link can carry them; "wifi tap NAME" bridges channel 2 to a Linux
// TAP device; "matter commission" shows the pairing codes as text and as a
// QR code. Exits 0 when the peer closes the connection, 1 when the link
// fails, 2 on bad usage.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "host_command.h"
#include "host_intercom/clients/ble.h"
#include "host_intercom/clients/input.h"
#include "host_intercom/clients/matter.h"
#include "host_intercom/clients/sl_info.h"
#include "channel_list.h"
#include "host_intercom/clients/wifi.h"
#include "host_intercom/engine.h"
#include "host_intercom/unix_socket_link.h"

namespace {

using namespace host_intercom;

// Every path into here is argument parsing, before the socket is opened. [[noreturn]] lets the
// parsers below use their values right after the check, since a failed check does not come back.
[[noreturn]] void usage() {
  std::fputs(
      "usage: intercom_host --socket PATH --hash GITHASH [--responder]\n"
      "                     [--announce LIST] [--record-size CH=BYTES]...\n"
      "                     [--command LINE]...\n"
      "commands (--command or standard input, one a line):\n",
      stderr);
  size_t count = 0;
  const host_tools::HostCommandKind *kinds = host_tools::host_command_kinds(&count);
  for (size_t n = 0; n < count; ++n) std::fprintf(stderr, "  %s %s\n", kinds[n].name, kinds[n].usage);
  std::exit(2);
}

void say(const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Whole lines from standard input, without waiting; false once it has
// ended.
bool read_stdin_lines(std::string *partial, host_tools::HostCommandRunner *runner) {
  pollfd fd = {STDIN_FILENO, POLLIN, 0};
  // A zero timeout makes poll answer at once, so the loop drains what has already arrived and does
  // not hold up the link. A poll error also leaves the loop and counts as still open, to be polled
  // again at the next call.
  while (::poll(&fd, 1, 0) > 0) {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // End of input and a read error are treated alike. A last line without '\n' still becomes a
    // command, and clearing it keeps it from being added twice.
    if (n <= 0) {
      if (!partial->empty()) runner->add(*partial);
      partial->clear();
      return false;
    }
    partial->append(buffer, static_cast<size_t>(n));
    // One read can carry several lines or stop in the middle of one: "a\nb\nwi" adds two commands
    // and leaves "wi" for the next read or call to complete.
    for (size_t end; (end = partial->find('\n')) != std::string::npos;) {
      runner->add(partial->substr(0, end));
      partial->erase(0, end + 1);
    }
  }
  return true;
}

unsigned parse_number(const std::string& text, unsigned max) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  // The text must be a number to its last character: "12x" stops at the x and fails. strtoul gives
  // ULONG_MAX on overflow, which is above both limits used here, so the range test catches that
  // too.
  if (text.empty() || *end != '\0' || v > max) usage();
  return static_cast<unsigned>(v);
}

std::vector<uint8_t> parse_channels(const std::string& list) {
  const std::optional<std::vector<uint8_t>> channels = host_tools::parse_channel_list(list);
  if (!channels) usage();
  return *channels;
}

std::string hex_head(const std::vector<uint8_t>& bytes) {
  constexpr size_t kShown = 32;
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
    out += buf;
  }
  if (bytes.size() > kShown) out += "...";
  return out;
}

const char* reason_text(FailReason r) {
  switch (r) {
    case FailReason::NoDevice: return "no device";
    case FailReason::HandshakeTimeout: return "handshake timed out";
    case FailReason::HandshakeMismatch: return "handshake mismatch, possible version mismatch";
    case FailReason::CorruptFrame: return "corrupt frame from the device";
    case FailReason::HeartbeatLost: return "device stopped (heartbeat lost)";
  }
  // Reached only by a value that is none of the cases above; the switch has no default, so a
  // compiler can warn when a new enumerator lacks its text.
  return "?";
}

const char* reject_text(RejectReason r) {
  switch (r) {
    case RejectReason::ChannelOutOfRange: return "channel out of range";
    case RejectReason::MetaWrongSize: return "meta frame of wrong size";
    case RejectReason::MetaUnknownType: return "meta frame of unknown type";
    case RejectReason::MetaChannelOutOfRange: return "ChannelReady for a channel out of range";
    case RejectReason::RecordSizeMismatch: return "frame does not fit the record size";
  }
  return "?";
}

// The first match wins, so the order counts: the input, ble, matter, info and wifi decoders get
// the event before the plain frame and record branches, and what they recognise is not printed
// again as hex. An event that no branch matches prints nothing.
void print(const Event& e) {
  if (const auto* x = std::get_if<event::Synchronised>(&e)) {
    (void)x;
    std::printf("synchronised\n");
  } else if (const auto* a = std::get_if<event::ChannelAnnounced>(&e)) {
    std::printf("device ready: %.*s\n", static_cast<int>(channel_name(a->channel).size()),
                channel_name(a->channel).data());
  } else if (const auto input = host_intercom::input::from_event(e)) {
    std::printf("input: %s\n", host_intercom::input::describe(*input).c_str());
  } else if (const auto ble = host_intercom::ble::from_event(e)) {
    std::printf("ble: %s\n", host_intercom::ble::describe(*ble).c_str());
  } else if (const auto matter = host_intercom::matter::from_event(e)) {
    // The pairing codes are the commission command's to show.
    if (std::holds_alternative<host_intercom::matter::PairingCodes>(*matter)) return;
    std::printf("matter: %s\n", host_intercom::matter::describe(*matter).c_str());
  } else if (const auto info = host_intercom::sl_info::from_event(e)) {
    std::printf("info: %s\n", host_intercom::sl_info::describe(*info).c_str());
  } else if (const auto wifi = host_tools::response_of(e)) {
    // Answers to requests are the commands' to print; backend information
    // comes unasked.
    if (wifi->type != static_cast<uint8_t>(host_intercom::wifi::RequestType::BackendInfo)) return;
    std::printf("%s\n", host_intercom::wifi::describe(*wifi).c_str());
  } else if (const auto* f = std::get_if<event::FrameReceived>(&e)) {
    // With the TAP device open, channel 2's frames go there instead.
    if (f->channel == host_intercom::wifi::kDataChannel && host_tools::wifi_host().tap_open()) return;
    std::printf("frame ch %u (%zu bytes): %s\n", f->channel, f->payload.size(), hex_head(f->payload).c_str());
  } else if (const auto* r = std::get_if<event::RecordReceived>(&e)) {
    std::printf("record ch %u (%zu bytes): %s\n", r->channel, r->record.size(), hex_head(r->record).c_str());
  } else if (const auto* j = std::get_if<event::FrameRejected>(&e)) {
    std::printf("dropped frame ch %u (%u bytes): %s\n", j->channel, j->size, reject_text(j->reason));
  } else if (std::holds_alternative<event::HeartbeatSeen>(e)) {
    std::printf("heartbeat\n");
  } else if (std::holds_alternative<event::HeartbeatMissed>(e)) {
    std::printf("heartbeat missed\n");
  } else if (const auto* l = std::get_if<event::LinkFailed>(&e)) {
    std::printf("link failed: %s (%s)%s\n", reason_text(l->reason), l->detail.c_str(),
                l->after_injected_fault ? " after an injected fault" : "");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string socket_path;
  EngineConfig config;
  std::vector<uint8_t> announce = parse_channels("0-9");
  std::vector<std::pair<uint8_t, size_t>> record_sizes;
  std::vector<std::string> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference, so taking a value moves the loop past it. An option that stands
    // last has no value and ends in usage().
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--socket") {
      socket_path = value();
    } else if (arg == "--hash") {
      config.control_string = value();
    } else if (arg == "--responder") {
      config.variant = HandshakeVariant::Responder;
    } else if (arg == "--announce") {
      // Replaces the whole list, the default included; a second --announce does not add to the
      // first.
      announce = parse_channels(value());
    } else if (arg == "--command") {
      commands.push_back(value());
    } else if (arg == "--record-size") {
      const std::string v = value();
      // "3=64" splits at the first '=' into channel 3 and 64 bytes. The channel may be 0 to 10,
      // which fits uint8_t, and the size 0 to 1048576.
      const size_t eq = v.find('=');
      if (eq == std::string::npos) usage();
      record_sizes.emplace_back(static_cast<uint8_t>(parse_number(v.substr(0, eq), 10)),
                                parse_number(v.substr(eq + 1), 1u << 20));
    } else {
      usage();
    }
  }
  if (socket_path.empty() || config.control_string.empty()) usage();

  // Announcements, record sizes and the --command lines are all in place before the link opens, so
  // the first event already finds them. Lines from standard input are read only inside the run and
  // thus queue behind them.
  Engine engine(config);
  for (uint8_t ch : announce) engine.announce(ch);
  for (auto [ch, size] : record_sizes) engine.records().set_record_size(ch, size);
  host_tools::HostCommandRunner runner(say);
  for (const std::string &line : commands) runner.add(line);
  std::string partial;
  bool stdin_open = true;
  try {
    UnixSocketLink link(socket_path);
    run_over_socket(
        engine, link,
        [&runner](const Event &e) {
          // Printing comes first, so an event's line stands above whatever a command says about
          // it. The runner comes last, when the device information, Wi-Fi and BLE hosts have been
          // given the event and a command can build on their state.
          print(e);
          host_tools::device_info().on_event(e);
          host_tools::wifi_host().on_event(e);
          host_tools::ble_host_on_event(e);
          runner.on_event(e);
        },
        [&] {
          // An ended standard input polls as ready for good, so it is not asked again; the run
          // itself goes on. Reading before runner.step lets a line just typed start in the same
          // pass.
          if (stdin_open) stdin_open = read_stdin_lines(&partial, &runner);
          runner.step(engine);
          host_tools::wifi_host().step(engine);
          // Handed over on every pass, because a command opens the TAP device in the middle of the
          // run and the descriptor is not known at the start.
          link.also_wake_on(host_tools::wifi_host().tap_fd());
          host_tools::ble_host_flush(engine);
          return true;
        });
  } catch (const std::system_error& err) {
    std::fprintf(stderr, "intercom_host: %s\n", err.what());
    return 1;
  }
  return engine.state() == LinkState::Failed ? 1 : 0;
}
